#include "exchange/CsvImportCommand.h"

#include "GHelper/Dialogs.h"
#include "exchange/DatabaseJob.h"
#include "lists/ListLoaders.h"

#include <QFileInfo>
#include <QPointer>
#include <QStringList>

#include <algorithm>
#include <memory>

namespace {
const QString kCsvFilter = QStringLiteral("CSV 文件 (*.csv);;所有文件 (*)");
const QString kNothingImported = QStringLiteral("未导入任何计划。");
} // namespace

TCsvImportCommand::TCsvImportCommand(TVirtualTreeAdapter &list, PlanKind kind, QObject *parent)
    : TFileImportCommand({QStringLiteral("正在读取另一个 CSV 文件，请等它导入完成后再试。"),
                          QStringLiteral("导入 CSV"), kCsvFilter},
                         parent)
    , FList(list)
    , FKind(kind)
{}

TFileImportCommand::TRead TCsvImportCommand::Reader(const QString &path)
{
    const PlanKind kind = FKind;
    return [this, path, kind](const std::atomic_bool *stop) -> TStep {
        const CsvImport::ReadResult read = CsvImport::ReadPlansFile(path, kind, stop);
        return [this, path, read] { Store(path, read); };
    };
}

void TCsvImportCommand::Store(const QString &path, const CsvImport::ReadResult &read)
{
    using CsvImport::ReadStatus;
    switch (read.Status) {
    case ReadStatus::Ok:
        break;
    case ReadStatus::CannotOpen:
        return Fail(QStringLiteral("无法读取文件“%1”：%2").arg(path, read.Error));
    case ReadStatus::NotCsv:
        return Fail(QStringLiteral("“%1”不是可以导入的 CSV 文件：%2").arg(path, read.Error));
    case ReadStatus::NoHeader:
    case ReadStatus::TooManyRows:
        return Fail(QStringLiteral("无法导入“%1”：%2").arg(path, read.Error));
    }
    // Ten thousand rows take a few hundred milliseconds to compare and write: not on this
    // thread, where the bells are timed. As a database job it also keeps a backup or a
    // restore from running meanwhile.
    struct Outcome
    {
        CsvImport::StoreResult Stored;
        QString ReadError; // the stored plans could not be read
    };
    auto outcome = std::make_shared<Outcome>();
    outcome->ReadError = QStringLiteral("导入中断。");
    const PlanKind kind = FKind;
    QPointer<TCsvImportCommand> self(this);
    const bool started = TDatabaseJob::Instance().Start(
        QStringLiteral("正在导入“%1”……").arg(QFileInfo(path).fileName()),
        [outcome, kind, read] {
            DbValue<CsvImport::StoreResult> stored = CsvImport::StorePlans(kind, read);
            if (stored) {
                outcome->Stored = *stored;
                outcome->ReadError.clear();
            } else {
                outcome->ReadError = stored.Error();
            }
        },
        [self, path, read, outcome](bool stopped) {
            if (!self)
                return;
            if (stopped) { // the program ends: nothing to show
                self->Done(outcome->Stored.Imported > 0);
                return;
            }
            self->Report(path, read, outcome->Stored, outcome->ReadError);
        });
    if (!started) {
        // A backup, a restore or another list's import.
        QString busy = TDatabaseJob::Instance().Activity();
        busy.remove(QStringLiteral("……"));
        Fail(QStringLiteral("数据库正忙（%1），请等它完成后再试。").arg(busy));
    }
}

void TCsvImportCommand::Fail(const QString &message)
{
    ShowError(message + QLatin1Char('\r') + kNothingImported);
    Done(false);
}

void TCsvImportCommand::Report(const QString &path, const CsvImport::ReadResult &read,
                               const CsvImport::StoreResult &stored, const QString &readError)
{
    if (!readError.isEmpty())
        return Fail(QStringLiteral("无法读取已有的计划：%1").arg(readError));
    if (!stored.Refused.isEmpty()) {
        QStringList lines{QStringLiteral("“%1”中有 %2 行不能导入。所有行都无误时才导入，%3")
                              // in one pass: a % in the path stays as it is
                              .arg(path, QString::number(stored.Refused.size()), kNothingImported)};
        const int listed = std::min<int>(int(stored.Refused.size()), CsvImport::ListedRefusals);
        for (int i = 0; i < listed; ++i)
            lines << stored.Refused[i].Text();
        if (stored.Refused.size() > listed)
            lines << QStringLiteral("……另有 %1 行不能导入。").arg(stored.Refused.size() - listed);
        ShowError(lines.join(QLatin1Char('\r')));
        Done(false);
        return;
    }
    if (!stored.Db)
        return Fail(QStringLiteral("导入计划失败：%1").arg(stored.Db.Error));
    if (stored.Imported > 0) {
        ShownIfLoadFailed(LoadPlanList(FList, PlanKindText(FKind)));
    }
    QStringList summary{QStringLiteral("已导入 %1 个计划，跳过 %2 个重复的计划。")
                            .arg(stored.Imported)
                            .arg(stored.Skipped)};
    if (read.ReadAsGb18030)
        summary << QStringLiteral("文件不是 UTF-8 编码，已按 GB18030（GBK）编码读取。");
    if (!read.Ignored.isEmpty())
        summary << QStringLiteral("以下列没有读取：%1。").arg(read.Ignored.join(QChar(u'、')));
    ShowInfo(summary.join(QLatin1Char('\r')));
    Done(stored.Imported > 0);
}
