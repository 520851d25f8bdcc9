/*
 * The operator's exchange commands, all started on the window's thread. CSV export runs there in
 * full. The ICS import reads on its own thread through TFileImportCommand, and its step comes back
 * to Store, which asks, stores, reloads and reports. Backup and restore hand their slow part to
 * TDatabaseJob: the work and then() lambdas share one heap result whose default reads as an
 * interrupted step, so a work() that ends early reports a failure. Every path of these two calls
 * finished exactly once.
 */
#include "exchange/ExchangeCommands.h"

#include "GHelper/AppFilePath.h"
#include "GHelper/Dialogs.h"
#include "GHelper/HolidaySpan.h"
#include "GHelper/Sqlite/SqliteHelper.h"
#include "GHelper/StoredValues.h"
#include "GHelper/TargetFile.h"
#include "exchange/CsvExport.h"
#include "exchange/DatabaseBackup.h"
#include "exchange/DatabaseJob.h"
#include "exchange/IcsImport.h"
#include "grid/TVirtualTreeAdapter.h"
#include "lists/ListLoaders.h"
#include "platform/Clock.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <QTimeZone>

#include <memory>

namespace {
const QString kCsvFilter = QStringLiteral("CSV 文件 (*.csv);;所有文件 (*)");
const QString kIcsFilter = QStringLiteral("iCalendar 日历 (*.ics);;所有文件 (*)");
const QString kDbFilter = QStringLiteral("数据库 (*.dll *.db *.sqlite *.bak);;所有文件 (*)");
const QString kNothingImported = QStringLiteral("未导入任何节假日。");

// How many make-up days the question lists; the rest are counted.
constexpr int kListedMakeUpDays = 10;

// "发现 2 个调休上班日（不是节假日）：", each day on a line of its own
// ("2027-02-07（周日）春节补班，按周三上课"), then the question.
QString makeUpQuestion(const QList<IcsImport::MakeUpRow> &rows)
{
    const auto weekday = [](int day) {
        return QStringLiteral("周") + StoredValues::WeekdayChar(day);
    };
    QStringList lines{QStringLiteral("发现 %1 个调休上班日（不是节假日）：").arg(rows.size())};
    // Lists at most kListedMakeUpDays rows: with 13 rows, 10 are listed and the line after them
    // counts the other 3.
    for (qsizetype i = 0; i < rows.size() && i < kListedMakeUpDays; ++i) {
        const IcsImport::MakeUpRow &r = rows[i];
        lines << QStringLiteral("%1（%2）%3，按%4上课")
                     .arg(StoredValues::DateText(r.Date), weekday(r.Date.dayOfWeek()), r.Name,
                          weekday(r.AsWeekday));
    }
    if (rows.size() > kListedMakeUpDays)
        lines << QStringLiteral("……另有 %1 个。").arg(rows.size() - kListedMakeUpDays);
    lines << QStringLiteral("是否添加到作息日历？这些天照常上课，每周计划按所列星期播放；"
                            "星期可在作息日历中修改。选“否”只导入节假日。");
    // '\r' is the line break of every message box in this file.
    return lines.join(QLatin1Char('\r'));
}
} // namespace

void ExportListCsv(const TVirtualTreeAdapter &list, const QString &suggestedName,
                   CsvExport::Columns columns)
{
    const QString path =
        Dialogs().ChooseSaveFile(QStringLiteral("导出 CSV"), kCsvFilter, suggestedName);
    // An empty path is the operator's cancel: nothing is written and no box is shown.
    if (path.isEmpty())
        return;
    QString error;
    if (!CsvExport::WriteListCsv(list, path, &error, columns)) {
        ShowError(QStringLiteral("无法写入文件“%1”：%2").arg(path, error));
        return;
    }
    // The count is the adapter's row count, read after the write succeeded.
    ShowInfo(QStringLiteral("已导出 %1 行到“%2”。").arg(list.GetRowCount()).arg(path));
}

TIcsImportCommand::TIcsImportCommand(TVirtualTreeAdapter &holidayList,
                                     TVirtualTreeAdapter &calendar, QObject *parent)
    : TFileImportCommand({QStringLiteral("正在读取另一个日历文件，请等它导入完成后再试。"),
                          QStringLiteral("导入节假日"), kIcsFilter},
                         parent)
    , FHolidayList(holidayList)
    , FCalendar(calendar)
{}

TFileImportCommand::TRead TIcsImportCommand::Reader(const QString &path)
{
    // Today is taken once, on the owner's thread, and captured by value for the reading thread.
    const QDate today = Clock::Today();
    // The read lambda does not use this; only the step it returns calls Store, and that step runs
    // on the owner's thread.
    return [this, path, today](const std::atomic_bool *stop) -> TStep {
        const IcsImport::ReadResult read =
            IcsImport::ReadHolidaysFile(path, today, QTimeZone::systemTimeZone(), stop);
        return [this, path, read] { Store(path, read); };
    };
}

void TIcsImportCommand::Store(const QString &path, const IcsImport::ReadResult &read)
{
    // Every failing path below ends through fail, so Done(false) runs exactly once; `return
    // fail(...)` works because fail returns void.
    const auto fail = [this](const QString &message) {
        ShowError(message);
        Done(false);
    };
    switch (read.Status) {
    case IcsImport::ReadStatus::Ok:
        break;
    case IcsImport::ReadStatus::CannotOpen:
        return fail(
            QStringLiteral("无法读取文件“%1”：%2\r%3").arg(path, read.Error, kNothingImported));
    case IcsImport::ReadStatus::NotICalendar:
        return fail(QStringLiteral("“%1”不是 iCalendar 日历文件（.ics）。\r%2")
                        .arg(path, kNothingImported));
    case IcsImport::ReadStatus::Truncated:
        return fail(QStringLiteral("日历文件“%1”不完整（文件在中途截断）。\r%2")
                        .arg(path, kNothingImported));
    case IcsImport::ReadStatus::NameTooLong:
        return fail(
            QStringLiteral("日历文件“%1”中%2。\r%3").arg(path, read.Error, kNothingImported));
    case IcsImport::ReadStatus::NoUsableEvent:
        return fail(
            QStringLiteral("日历文件“%1”中没有可导入的事件。\r%2").arg(path, kNothingImported));
    }
    const bool makeUpDays = !read.MakeUpDays.isEmpty();
    // Checked before the empty test below, so a file whose only events came from rules that could
    // not be expanded gets that reason instead of "no events in the next two years".
    if (read.Holidays.isEmpty() && !makeUpDays && read.RulesCut > 0)
        return fail(QStringLiteral("日历文件“%1”中的 %2 条重复规则无法展开（规则无法识别，"
                                   "或重复过密，超出每条规则 %3 次、每个文件 %4 次或 %5 秒的"
                                   "上限）。\r%6")
                        .arg(path)
                        .arg(read.RulesCut)
                        .arg(IcsImport::MaxStepsPerRule)
                        .arg(IcsImport::MaxStepsPerFile)
                        .arg(IcsImport::MaxExpandSeconds)
                        .arg(kNothingImported));
    if (read.Holidays.isEmpty() && !makeUpDays)
        return fail(
            QStringLiteral("日历文件“%1”中没有今后两年内的事件。\r%2").arg(path, kNothingImported));

    // A holiday of more than a year holds back every repeating bell: asked, not taken silently.
    QList<IcsImport::Holiday> holidays;
    QList<IcsImport::Holiday> longOnes;
    // Splits the holidays by length. A "yes" then takes read.Holidays whole, in its own order. A
    // "no" keeps only the shorter ones: with 3 holidays of which one spans 400 days, 2 are
    // imported and the summary counts 1 left out.
    for (const IcsImport::Holiday &h : read.Holidays)
        (HolidaySpan::LongerThanAYear(h.Begin, h.End) ? longOnes : holidays) << h;
    int longLeftOut = 0;
    if (!longOnes.isEmpty()) {
        const IcsImport::Holiday &first = longOnes.constFirst();
        const QString which = QStringLiteral("“%1”（%2 至 %3）")
                                  .arg(first.Name, StoredValues::DateText(first.Begin),
                                       StoredValues::DateText(first.End));
        const QString question =
            (longOnes.size() == 1
                 ? QStringLiteral("日历文件中的节假日%1长于一年，期间所有每天、每周、每月计划都"
                                  "不会播放。")
                       .arg(which)
                 : QStringLiteral("日历文件中有 %1 个节假日长于一年（如%2），期间所有每天、"
                                  "每周、每月计划都不会播放。")
                       .arg(longOnes.size())
                       .arg(which))
            + QStringLiteral("\r是否也导入这些节假日？选“否”只导入其余的节假日。");
        if (AskYesNo(question))
            holidays = read.Holidays;
        else
            longLeftOut = int(longOnes.size());
    }

    // Make-up days are asked about after the holidays: the weekday each runs as comes from them.
    QList<IcsImport::MakeUpRow> makeUps;
    int makeUpsKnown = 0;
    int makeUpsDeclined = 0;
    if (makeUpDays) {
        // A failure to read the calendar ends the import here, before anything is stored.
        const DbValue<IcsImport::MakeUpRows> rows = IcsImport::NewMakeUpRows(read);
        if (!rows)
            return fail(
                QStringLiteral("无法读取作息日历：%1\r%2").arg(rows.Error(), kNothingImported));
        // Skipped counts make-up days the calendar already has; they are reported but not asked
        // about.
        makeUpsKnown = rows->Skipped;
        // The question comes only when there is something new; declining keeps makeUps empty, so
        // only holidays are stored.
        if (!rows->New.isEmpty()) {
            if (AskYesNo(makeUpQuestion(rows->New)))
                makeUps = rows->New;
            else
                makeUpsDeclined = int(rows->New.size());
        }
    }

    // Two levels of failure: storing has no value when the existing holidays could not be read,
    // and stored.Db fails when the transaction did. Either way nothing is imported.
    const DbValue<IcsImport::StoreResult> storing = IcsImport::StoreHolidays(holidays, makeUps);
    if (!storing)
        return fail(
            QStringLiteral("无法读取已有的节假日：%1\r%2").arg(storing.Error(), kNothingImported));
    const IcsImport::StoreResult &stored = *storing;
    if (!stored.Db)
        return fail(
            QStringLiteral("导入节假日失败：%1\r%2").arg(stored.Db.Error, kNothingImported));
    // The holiday list is reloaded always; the calendar is reloaded only when make-up days went
    // in.
    ShownIfLoadFailed(LoadHolidayList(FHolidayList));
    if (stored.MakeUpDaysAdded > 0)
        ShownIfLoadFailed(LoadProfileDayList(FCalendar));
    // Skipped counts holidays that match a stored one by name, begin and end.
    QStringList summary{QStringLiteral("已导入 %1 个节假日，跳过 %2 个重复的节假日。")
                            .arg(stored.Imported)
                            .arg(stored.Skipped)};
    if (stored.MakeUpDaysAdded > 0)
        summary
            << QStringLiteral("已将 %1 个调休上班日添加到作息日历。").arg(stored.MakeUpDaysAdded);
    if (makeUpsKnown > 0)
        summary << QStringLiteral("%1 个调休上班日已在作息日历中，没有再添加。").arg(makeUpsKnown);
    if (makeUpsDeclined > 0)
        summary << QStringLiteral("%1 个调休上班日没有添加到作息日历。").arg(makeUpsDeclined);
    if (longLeftOut > 0)
        summary << QStringLiteral("%1 个长于一年的节假日没有导入。").arg(longLeftOut);
    if (read.ReadAsGb18030)
        summary << QStringLiteral("文件不是 UTF-8 编码，已按 GB18030（GBK）编码读取。");
    if (read.RulesCut > 0)
        summary << QStringLiteral("%1 条重复规则无法完整展开（规则无法识别，或重复过密，超出每条"
                                  "规则 %2 次、每个文件 %3 次或 %4 秒的上限），其日期可能不全。")
                       .arg(read.RulesCut)
                       .arg(IcsImport::MaxStepsPerRule)
                       .arg(IcsImport::MaxStepsPerFile)
                       .arg(IcsImport::MaxExpandSeconds);
    if (read.HolidaysCut)
        summary << QStringLiteral("日历中的节假日超过每个文件 %1 个的上限，其余的没有导入。")
                       .arg(IcsImport::MaxHolidaysPerFile);
    ShowInfo(summary.join(QLatin1Char('\r')));
    // Finished(true) when holidays or make-up days were added, even if every holiday was a
    // duplicate.
    Done(stored.Imported > 0 || stored.MakeUpDaysAdded > 0);
}

namespace {

const QString kUnchanged = QStringLiteral("当前数据库没有改变。");

// The command refuses politely while another backup or restore runs.
bool refusedWhileBusy(const std::function<void(bool)> &finished)
{
    // Reports the refusal itself and calls finished(false), so callers still get finished on this
    // path.
    if (!TDatabaseJob::Instance().Busy())
        return false;
    ShowError(QStringLiteral("正在备份或恢复数据库，请等它完成后再试。"));
    if (finished)
        finished(false);
    return true;
}

// The rest of a restore, on the window's thread, once the new file is built.
bool finishRestore(const QString &path, const DatabaseBackup::TOutcome &built,
                   const QString &staged, const std::function<QString()> &blocker,
                   const std::function<void()> &reload)
{
    using DatabaseBackup::Verdict;
    // The plan.dll path in use, and the .bak name that SwapIn keeps it under, shown in the
    // question and in the closing box.
    const QString current = AppFilePath(SqliteHelper::DbFile);
    const QString bak = DatabaseBackup::BakPath(current);
    // Runs on every return below, after a successful swap as well as on each refusal.
    const auto discard = qScopeGuard([&] { DatabaseBackup::Discard(staged); });
    // Each verdict of BuildRestore gets its own box and ends without touching plan.dll.
    switch (built.Is) {
    case Verdict::Done:
        break;
    case Verdict::Unfit:
        ShowError(QStringLiteral("“%1”不是本程序的数据库，不能用来恢复：%2\r%3")
                      .arg(path, built.Reason, kUnchanged));
        return false;
    case Verdict::InUse:
        ShowError(QStringLiteral("无法读取“%1”：%2\r%3").arg(path, built.Reason, kUnchanged));
        return false;
    case Verdict::Failed:
        ShowError(QStringLiteral("恢复数据库失败：%1\r%2").arg(built.Reason, kUnchanged));
        return false;
    }
    // Asked only once the file has passed every check; "no" discards the built file and changes
    // nothing.
    if (!AskYesNo(QStringLiteral("恢复将用“%1”中的计划、节假日和运行日志替换现有的全部数据，"
                                 "现有数据库保留为“%2”。\r是否继续？")
                      .arg(path, bak)))
        return false;
    // Asked after the question: playback may have begun while the box was open.
    if (const QString busy = blocker ? blocker() : QString(); !busy.isEmpty()) {
        ShowError(busy + QStringLiteral("\r") + kUnchanged);
        return false;
    }
    // The short step, on this thread: plan.dll becomes the .bak and the built file takes its
    // place.
    const DatabaseBackup::TOutcome swapped = DatabaseBackup::SwapIn(staged, current);
    if (!swapped) {
        ShowError(QStringLiteral("恢复数据库失败：%1\r%2").arg(swapped.Reason, kUnchanged));
        return false;
    }
    // Lists and queue are read again only after a successful swap.
    if (reload)
        reload();
    ShowInfo(QStringLiteral("数据库已从“%1”恢复，原数据库保留为“%2”。").arg(path, bak));
    return true;
}

} // namespace

void BackupDatabaseCommand(const std::function<void(bool)> &finished)
{
    if (refusedWhileBusy(finished))
        return;
    // The suggested name carries today's date in yyyy-MM-dd form.
    const QString suggested =
        QStringLiteral("plan-%1.dll").arg(Clock::Today().toString(QStringLiteral("yyyy-MM-dd")));
    const QString path =
        Dialogs().ChooseSaveFile(QStringLiteral("备份数据库"), kDbFilter, suggested);
    if (path.isEmpty()) {
        if (finished)
            finished(false);
        return;
    }
    // Checked here, so an unusable target is reported at once and no job is started for it.
    if (const QString why = TargetFile::WhyNotWritable(path); !why.isEmpty()) {
        ShowError(QStringLiteral("备份数据库失败：%1").arg(why));
        if (finished)
            finished(false);
        return;
    }
    const QString source = AppFilePath(SqliteHelper::DbFile);
    // Shared by the two lambdas below: work() writes it on the worker thread, and then() reads it
    // on this thread after the thread has been waited for. Its default stands when Backup never
    // returns.
    auto copied = std::make_shared<DatabaseBackup::TOutcome>(
        DatabaseBackup::TOutcome{DatabaseBackup::Verdict::Failed, QStringLiteral("复制中断。")});
    TDatabaseJob::Instance().Start(
        QStringLiteral("正在备份数据库……"), [=] { *copied = DatabaseBackup::Backup(source, path); },
        [=](bool stopped) {
            // Stopped means the program is ending: no box is shown, but finished still hears
            // false.
            if (!stopped) {
                if (*copied)
                    ShowInfo(QStringLiteral("数据库已备份到“%1”。").arg(path));
                else
                    ShowError(QStringLiteral("备份数据库失败：%1").arg(copied->Reason));
            }
            // True only for a copy that finished and was not stopped.
            if (finished)
                finished(bool(*copied) && !stopped);
        });
}

void RestoreDatabaseCommand(const std::function<QString()> &blocker,
                            const std::function<void()> &reload,
                            const std::function<void(bool)> &finished)
{
    if (refusedWhileBusy(finished))
        return;
    const QString path = Dialogs().ChooseOpenFile(QStringLiteral("恢复数据库"), kDbFilter);
    if (path.isEmpty()) {
        if (finished)
            finished(false);
        return;
    }
    const QString current = AppFilePath(SqliteHelper::DbFile);
    struct Built
    {
        // Stands as the outcome when BuildRestore never returns, so finishRestore shows a failure.
        DatabaseBackup::TOutcome Outcome{DatabaseBackup::Verdict::Failed,
                                         QStringLiteral("检查中断。")};
        QString Staged;
    };
    auto built = std::make_shared<Built>();
    // The activity names only the file, not its folder.
    TDatabaseJob::Instance().Start(
        QStringLiteral("正在检查“%1”……").arg(QFileInfo(path).fileName()),
        [=] { built->Outcome = DatabaseBackup::BuildRestore(path, current, &built->Staged); },
        [=](bool stopped) {
            bool replaced = false;
            // At quit the built file is removed without asking and without a box; nothing was
            // swapped.
            if (stopped)
                DatabaseBackup::Discard(built->Staged);
            else
                replaced = finishRestore(path, built->Outcome, built->Staged, blocker, reload);
            // Called on both paths, with true only when finishRestore swapped the file in.
            if (finished)
                finished(replaced);
        });
}
