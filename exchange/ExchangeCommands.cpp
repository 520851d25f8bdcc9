#include "exchange/ExchangeCommands.h"

#include "GHelper/AppFilePath.h"
#include "GHelper/Dialogs.h"
#include "GHelper/Sqlite/DatabaseError.h"
#include "GHelper/Sqlite/SqliteHelper.h"
#include "exchange/CsvExport.h"
#include "exchange/DatabaseBackup.h"
#include "exchange/DatabaseJob.h"
#include "exchange/IcsImport.h"
#include "grid/TVirtualTreeAdapter.h"
#include "lists/ListLoaders.h"
#include "platform/Clock.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <memory>

namespace {
const QString kCsvFilter = QStringLiteral("CSV 文件 (*.csv);;所有文件 (*)");
const QString kIcsFilter = QStringLiteral("iCalendar 日历 (*.ics);;所有文件 (*)");
const QString kDbFilter = QStringLiteral("数据库 (*.dll *.db *.sqlite *.bak);;所有文件 (*)");
const QString kNothingImported = QStringLiteral("未导入任何节假日。");
} // namespace

void ExportListCsv(const TVirtualTreeAdapter &list, const QString &suggestedName,
                   CsvExport::Columns columns)
{
    const QString path =
        Dialogs().ChooseSaveFile(QStringLiteral("导出 CSV"), kCsvFilter, suggestedName);
    if (path.isEmpty())
        return;
    QString error;
    if (!CsvExport::WriteListCsv(list, path, &error, columns)) {
        ShowError(QStringLiteral("无法写入文件“%1”：%2").arg(path, error));
        return;
    }
    ShowInfo(QStringLiteral("已导出 %1 行到“%2”。").arg(list.GetRowCount()).arg(path));
}

bool ImportHolidaysIcs(TVirtualTreeAdapter &holidayList)
{
    const QString path = Dialogs().ChooseOpenFile(QStringLiteral("导入节假日"), kIcsFilter);
    if (path.isEmpty())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowError(QStringLiteral("无法读取文件“%1”：%2\r%3")
                      .arg(path, file.errorString(), kNothingImported));
        return false;
    }
    const IcsImport::ReadResult read =
        IcsImport::ReadHolidays(file.readAll(), QFileInfo(path).completeBaseName(), Clock::Today(),
                                QTimeZone::systemTimeZone());
    switch (read.Status) {
    case IcsImport::ReadStatus::Ok:
        break;
    case IcsImport::ReadStatus::NotICalendar:
        ShowError(QStringLiteral("“%1”不是 iCalendar 日历文件（.ics）。\r%2")
                      .arg(path, kNothingImported));
        return false;
    case IcsImport::ReadStatus::Truncated:
        ShowError(QStringLiteral("日历文件“%1”不完整（文件在中途截断）。\r%2")
                      .arg(path, kNothingImported));
        return false;
    case IcsImport::ReadStatus::NoUsableEvent:
        ShowError(
            QStringLiteral("日历文件“%1”中没有可导入的事件。\r%2").arg(path, kNothingImported));
        return false;
    }
    if (read.Holidays.isEmpty()) {
        // Only recurring events, none of them in the coming two years.
        ShowError(
            QStringLiteral("日历文件“%1”中没有今后两年内的事件。\r%2").arg(path, kNothingImported));
        return false;
    }

    IcsImport::StoreResult stored;
    try {
        stored = IcsImport::StoreHolidays(read.Holidays);
    } catch (const DatabaseError &e) {
        ShowError(
            QStringLiteral("无法读取已有的节假日：%1\r%2").arg(e.Message(), kNothingImported));
        return false;
    }
    if (!stored.Db) {
        ShowError(QStringLiteral("导入节假日失败：%1\r%2").arg(stored.Db.Error, kNothingImported));
        return false;
    }
    try {
        LoadHolidayList(holidayList);
    } catch (const DatabaseError &e) {
        ShowError(e.Message());
    }
    ShowInfo(QStringLiteral("已导入 %1 个节假日，跳过 %2 个重复的节假日。")
                 .arg(stored.Imported)
                 .arg(stored.Skipped));
    return stored.Imported > 0;
}

namespace {

const QString kUnchanged = QStringLiteral("当前数据库没有改变。");

// The command refuses politely while another backup or restore runs.
bool refusedWhileBusy(const std::function<void(bool)> &finished)
{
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
    const QString current = AppFilePath(SqliteHelper::DbFile);
    const QString bak = DatabaseBackup::BakPath(current);
    const auto discard = qScopeGuard([&] { DatabaseBackup::Discard(staged); });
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
    if (!AskYesNo(QStringLiteral("恢复将用“%1”中的计划、节假日和运行日志替换现有的全部数据，"
                                 "现有数据库保留为“%2”。\r是否继续？")
                      .arg(path, bak)))
        return false;
    // Asked after the question: playback may have begun while the box was open.
    if (const QString busy = blocker ? blocker() : QString(); !busy.isEmpty()) {
        ShowError(busy + QStringLiteral("\r") + kUnchanged);
        return false;
    }
    const DatabaseBackup::TOutcome swapped = DatabaseBackup::SwapIn(staged, current);
    if (!swapped) {
        ShowError(QStringLiteral("恢复数据库失败：%1\r%2").arg(swapped.Reason, kUnchanged));
        return false;
    }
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
    const QString suggested =
        QStringLiteral("plan-%1.dll").arg(Clock::Today().toString(QStringLiteral("yyyy-MM-dd")));
    const QString path =
        Dialogs().ChooseSaveFile(QStringLiteral("备份数据库"), kDbFilter, suggested);
    if (path.isEmpty()) {
        if (finished)
            finished(false);
        return;
    }
    const QString source = AppFilePath(SqliteHelper::DbFile);
    auto error = std::make_shared<QString>(QStringLiteral("复制中断。"));
    auto copied = std::make_shared<bool>(false);
    TDatabaseJob::Instance().Start(
        QStringLiteral("正在备份数据库……"),
        [=] { *copied = DatabaseBackup::Backup(source, path, error.get()); },
        [=](bool stopped) {
            if (!stopped) {
                if (*copied)
                    ShowInfo(QStringLiteral("数据库已备份到“%1”。").arg(path));
                else
                    ShowError(QStringLiteral("备份数据库失败：%1").arg(*error));
            }
            if (finished)
                finished(*copied && !stopped);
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
        DatabaseBackup::TOutcome Outcome{DatabaseBackup::Verdict::Failed,
                                         QStringLiteral("检查中断。")};
        QString Staged;
    };
    auto built = std::make_shared<Built>();
    TDatabaseJob::Instance().Start(
        QStringLiteral("正在检查“%1”……").arg(QFileInfo(path).fileName()),
        [=] { built->Outcome = DatabaseBackup::BuildRestore(path, current, &built->Staged); },
        [=](bool stopped) {
            bool replaced = false;
            if (stopped)
                DatabaseBackup::Discard(built->Staged);
            else
                replaced = finishRestore(path, built->Outcome, built->Staged, blocker, reload);
            if (finished)
                finished(replaced);
        });
}
