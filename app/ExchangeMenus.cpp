/*
 * Adds file import and export commands to the list popup menus, and installs the check that can
 * hold back a database restore. A table pairs each menu with its list, a name suffix and a base
 * file name. For each menu that exists, the loop appends commands, each after its own separator:
 * the .ics holiday import, a plan CSV import when the file name maps to a plan kind, a calendar
 * CSV import for the profile calendar, and always a CSV export. Every command is parented to
 * owner. The restore check is stored in setting as a closure over lists.
 */
#include "app/ExchangeMenus.h"

#include "GHelper/Sqlite/WriteJournal.h"
#include "app/MainMenus.h"
#include "exchange/CalendarImportCommand.h"
#include "exchange/CsvImportCommand.h"
#include "exchange/ExchangeCommands.h"
#include "lists/MainLists.h"
#include "settings/ufrmSetting.h"
#include "widgets/StandardIcons.h"

#include <QAction>
#include <QMenu>
#include <QStyle>
#include <QWidget>

void AddExchangeCommands(const TMainMenus &menus, TMainLists &lists, TfrmSetting &setting,
                         QWidget &owner)
{
    // Each call adds a separator first, so every command stands apart from the menu's earlier
    // items and from the others. The object name lets the action be found by name.
    auto add = [](QMenu *menu, const QString &caption, const QString &name,
                  QStyle::StandardPixmap icon) {
        menu->addSeparator();
        QAction *action = menu->addAction(StandardIcon(icon), caption);
        action->setObjectName(name);
        return action;
    };
    // Suffix makes each action's name unique per list, for example mniExportCsvWeek. FileName is
    // both the base of the suggested export file and, through PlanKindFromText, the test for
    // whether the list takes a plan CSV import.
    const struct
    {
        QMenu *Menu;
        TVirtualTreeAdapter *List;
        QString Suffix;
        QString FileName;
    } shown[] = {
        {menus.pmOnce, &lists.vstOnce, QStringLiteral("Once"), PlanKindText(PlanKind::Once)},
        {menus.pmDay, &lists.vstDay, QStringLiteral("Day"), PlanKindText(PlanKind::Daily)},
        {menus.pmWeek, &lists.vstWeek, QStringLiteral("Week"), PlanKindText(PlanKind::Weekly)},
        {menus.pmMonth, &lists.vstMonth, QStringLiteral("Month"), PlanKindText(PlanKind::Monthly)},
        {menus.pmHoliday, &lists.vstHoliday, QStringLiteral("Holiday"), QStringLiteral("节假日")},
        {menus.pmLog, &lists.vstLog, QStringLiteral("Log"), QStringLiteral("运行日志")},
        {menus.pmProfileDay, &lists.vstProfileDay, QStringLiteral("ProfileDay"),
         QStringLiteral("作息日历")},
    };
    // One .ics import command serves the holiday menu. It is given both the holiday list and the
    // profile-day list, and is created even when the loop adds no item for it.
    auto *icsImport = new TIcsImportCommand(lists.vstHoliday, lists.vstProfileDay, &owner);
    icsImport->setObjectName(QStringLiteral("icsImport"));
    for (const auto &l : shown) {
        // A menu that was never built is skipped together with all of its commands.
        if (!l.Menu)
            continue;
        if (l.Menu == menus.pmHoliday) {
            QAction *import =
                add(menus.pmHoliday, QStringLiteral("导入节假日 (.ics)"),
                    QStringLiteral("mniImportIcsHoliday"), QStyle::SP_DialogOpenButton);
            QObject::connect(import, &QAction::triggered, icsImport, &TIcsImportCommand::Start);
        }
        // Only a file name that parses back to a plan kind gets a plan CSV import, and that
        // command is given the parsed kind.
        if (PlanKind kind; PlanKindFromText(l.FileName, &kind)) {
            auto *csvImport = new TCsvImportCommand(*l.List, kind, &owner);
            QAction *import =
                add(l.Menu, QStringLiteral("导入 CSV"), QStringLiteral("mniImportCsv") + l.Suffix,
                    QStyle::SP_DialogOpenButton);
            QObject::connect(import, &QAction::triggered, csvImport, &TCsvImportCommand::Start);
        }
        // The profile calendar gets its own import command and the calendar format help as the
        // tooltip of both its import and export items.
        const bool calendar = l.Menu == menus.pmProfileDay;
        if (calendar) {
            auto *calendarImport = new TCalendarImportCommand(*l.List, &owner);
            QAction *import =
                add(l.Menu, QStringLiteral("导入 CSV"), QStringLiteral("mniImportCsv") + l.Suffix,
                    QStyle::SP_DialogOpenButton);
            import->setToolTip(CalendarImport::FormatHelp());
            QObject::connect(import, &QAction::triggered, calendarImport,
                             &TCalendarImportCommand::Start);
            // The forms of 规则 are told where the items are.
            l.Menu->setToolTipsVisible(true);
        }
        QAction *exportCsv =
            add(l.Menu, QStringLiteral("导出 CSV"), QStringLiteral("mniExportCsv") + l.Suffix,
                QStyle::SP_DialogSaveButton);
        if (calendar)
            exportCsv->setToolTip(CalendarImport::FormatHelp());
        TVirtualTreeAdapter *list = l.List;
        const QString fileName = l.FileName + QStringLiteral(".csv");
        // The order of the tests decides the columns: pmLog gives RunLog and pmProfileDay gives
        // Calendar. pmOnce and pmHoliday give Shown, and pmDay, pmWeek and pmMonth fall through to
        // RepeatingPlans.
        const CsvExport::Columns columns = l.Menu == menus.pmLog ? CsvExport::Columns::RunLog
                                           : calendar            ? CsvExport::Columns::Calendar
                                           : l.Menu == menus.pmOnce || l.Menu == menus.pmHoliday
                                               ? CsvExport::Columns::Shown
                                               : CsvExport::Columns::RepeatingPlans;
        // The lambda captures the pointer, name and columns by value, because l and the table live
        // on this function's stack and are gone when the action fires.
        QObject::connect(exportCsv, &QAction::triggered, &owner,
                         [list, fileName, columns] { ExportListCsv(*list, fileName, columns); });
    }

    TMainLists *all = &lists;
    // Returns an empty string when neither check holds the restore back; otherwise it returns the
    // text that names the blocker.
    setting.RestoreBlocker = [all]() -> QString {
        const std::optional<PlanFields> head = all->Queue.Head();
        // The check for a playing plan comes first, so a restore refused for that reason forces no
        // write into the database.
        if (head && head->Status == PlanStatusText(PlanStatus::Playing))
            return QStringLiteral("计划“%1”正在播放，请先用“停止所选计划”结束它，再恢复数据库。")
                .arg(head->PlanName);
        // Writes kept for the current plan.dll go into it before it is replaced: the restored
        // file is another database, and they would never be written.
        if (const DbResult kept = TWriteJournal::Instance().WriteAllNow(); !kept)
            return QStringLiteral(
                       "有 %1 条运行日志或计划状态还未写入当前数据库（%2），请稍后再恢复。")
                .arg(TWriteJournal::Instance().Pending())
                .arg(kept.Error);
        return {};
    };
}
