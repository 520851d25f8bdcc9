#include "exchange/CalendarImportCommand.h"

#include "GHelper/Dialogs.h"
#include "lists/ListLoaders.h"

#include <QStringList>

#include <memory>

namespace {
const QString kNothingImported = QStringLiteral("未导入任何作息安排。");
} // namespace

TCalendarImportCommand::TCalendarImportCommand(TVirtualTreeAdapter &calendar, QObject *parent)
    : TFileImportCommand({QStringLiteral("正在读取另一个作息日历文件，请等它导入完成后再试。"),
                          QStringLiteral("导入作息日历 CSV"),
                          QStringLiteral("CSV 文件 (*.csv);;所有文件 (*)")},
                         parent)
    , FCalendar(calendar)
{}

TFileImportCommand::TRead TCalendarImportCommand::Reader(const QString &path)
{
    return [this, path](const std::atomic_bool *stop) -> TStep {
        const CalendarImport::ReadResult read = CalendarImport::ReadCalendarFile(path, stop);
        return [this, path, read] { Store(path, read); };
    };
}

void TCalendarImportCommand::Store(const QString &path, const CalendarImport::ReadResult &read)
{
    if (read.Status != CalendarImport::ReadStatus::Ok)
        return Fail(CsvSheet::FailureText(path, read.Status, read.Error));
    struct Outcome
    {
        CalendarImport::StoreResult Stored;
        QString ReadError = QStringLiteral("导入中断。"); // the stored rows could not be read
    };
    auto outcome = std::make_shared<Outcome>();
    const QString busy = StoreAsJob(
        path,
        [outcome, read] {
            DbValue<CalendarImport::StoreResult> stored = CalendarImport::StoreCalendar(read);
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

void TCalendarImportCommand::Fail(const QString &message)
{
    ShowError(message + QLatin1Char('\r') + kNothingImported);
    Done(false);
}

void TCalendarImportCommand::Report(const QString &path, const CalendarImport::ReadResult &read,
                                    const CalendarImport::StoreResult &stored,
                                    const QString &readError)
{
    if (!readError.isEmpty())
        return Fail(QStringLiteral("无法读取已有的作息日历：%1").arg(readError));
    if (!stored.Refused.isEmpty()) {
        ShowError(CsvSheet::RefusalsText(path, stored.Refused, kNothingImported));
        Done(false);
        return;
    }
    if (!stored.Db)
        return Fail(QStringLiteral("导入作息日历失败：%1").arg(stored.Db.Error));
    if (stored.Imported > 0)
        ShownIfLoadFailed(LoadProfileDayList(FCalendar));
    QStringList summary{QStringLiteral("已导入 %1 条作息安排，跳过 %2 条重复的作息安排。")
                            .arg(stored.Imported)
                            .arg(stored.Skipped)};
    if (read.ReadAsGb18030)
        summary << QStringLiteral("文件不是 UTF-8 编码，已按 GB18030（GBK）编码读取。");
    if (!read.Ignored.isEmpty())
        summary << QStringLiteral("以下列没有读取：%1。").arg(read.Ignored.join(QChar(u'、')));
    ShowInfo(summary.join(QLatin1Char('\r')));
    Done(stored.Imported > 0);
}
