#include "exchange/CsvImportCommand.h"

#include "GHelper/Dialogs.h"
#include "lists/ListLoaders.h"

#include <QStringList>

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
    if (read.Status != CsvImport::ReadStatus::Ok)
        return Fail(CsvSheet::FailureText(path, read.Status, read.Error));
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
    const QString busy = StoreAsJob(
        path,
        [outcome, kind, read] {
            DbValue<CsvImport::StoreResult> stored = CsvImport::StorePlans(kind, read);
            if (stored) {
                outcome->Stored = *stored;
                outcome->ReadError.clear();
            } else {
                outcome->ReadError = stored.Error();
            }
        },
        [this, path, read, outcome](bool stopped) {
            if (stopped) // the program ends: nothing to show
                return Done(outcome->Stored.Imported > 0);
            Report(path, read, outcome->Stored, outcome->ReadError);
        });
    if (!busy.isEmpty())
        Fail(busy);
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
        ShowError(CsvSheet::RefusalsText(path, stored.Refused, kNothingImported));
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
