/*
 * Plugs the calendar into the shared sheet-import command. It passes the base the busy notice, the
 * dialog title, the file filter and the four result messages. Reader reads the chosen file on the
 * reading thread. It then hands back a step that stores the entries with StoreCalendar and reloads
 * the calendar list.
 */
#include "exchange/CalendarImportCommand.h"

#include "GHelper/Dialogs.h"
#include "lists/ListLoaders.h"

TCalendarImportCommand::TCalendarImportCommand(TVirtualTreeAdapter &calendar, QObject *parent)
    : TCsvSheetImportCommand(
        {QStringLiteral("正在读取另一个作息日历文件，请等它导入完成后再试。"),
         QStringLiteral("导入作息日历 CSV"), QStringLiteral("CSV 文件 (*.csv);;所有文件 (*)")},
        {QStringLiteral("未导入任何作息安排。"), QStringLiteral("无法读取已有的作息日历：%1"),
         QStringLiteral("导入作息日历失败：%1"),
         QStringLiteral("已导入 %1 条作息安排，跳过 %2 条重复的作息安排。")},
        parent)
    , FCalendar(calendar)
{}

TFileImportCommand::TRead TCalendarImportCommand::Reader(const QString &path)
{
    return [this, path](const std::atomic_bool *stop) -> TStep {
        const CalendarImport::ReadResult read = CalendarImport::ReadCalendarFile(path, stop);
        // The read result is captured by value, so the store step still has it after the reading
        // step has returned.
        return [this, path, read] {
            StoreSheet(
                path, read, [read] { return CalendarImport::StoreCalendar(read); },
                [this] { ShownIfLoadFailed(LoadProfileDayList(FCalendar)); });
        };
    };
}
