#include "GHelper/Sqlite/WriteJournal.h"
#include "app/ufrmMain.h"
#include "editors/ufrmEditDay.h"
#include "editors/ufrmEditHoliday.h"
#include "editors/ufrmEditMonth.h"
#include "editors/ufrmEditOnce.h"
#include "editors/ufrmEditWeek.h"
#include "exchange/ExchangeCommands.h"
#include "settings/ufrmSetting.h"

#include <QAction>
#include <QMenu>
#include <QStyle>

// Moving data in and out: "导出 CSV" at the end of every list's menu, "导入节假日 (.ics)" in the
// holiday menu, backup and restore in the settings dialog.
void TfrmMain::ConnectExchangeCommands()
{
    auto add = [this](QMenu *menu, const QString &caption, const QString &name,
                      QStyle::StandardPixmap icon) {
        menu->addSeparator();
        QAction *action = menu->addAction(style()->standardIcon(icon), caption);
        action->setObjectName(name);
        return action;
    };
    const struct
    {
        QMenu *Menu;
        TVirtualTreeAdapter *List;
        QString Suffix;
        QString FileName;
    } lists[] = {
        {pmOnce, &Lists.vstOnce, QStringLiteral("Once"), PlanKindText(PlanKind::Once)},
        {pmDay, &Lists.vstDay, QStringLiteral("Day"), PlanKindText(PlanKind::Daily)},
        {pmWeek, &Lists.vstWeek, QStringLiteral("Week"), PlanKindText(PlanKind::Weekly)},
        {pmMonth, &Lists.vstMonth, QStringLiteral("Month"), PlanKindText(PlanKind::Monthly)},
        {pmHoliday, &Lists.vstHoliday, QStringLiteral("Holiday"), QStringLiteral("节假日")},
        {pmLog, &Lists.vstLog, QStringLiteral("Log"), QStringLiteral("运行日志")},
    };
    auto *icsImport = new TIcsImportCommand(Lists.vstHoliday, this);
    icsImport->setObjectName(QStringLiteral("icsImport"));
    for (const auto &l : lists) {
        if (l.Menu == pmHoliday) {
            QAction *import =
                add(pmHoliday, QStringLiteral("导入节假日 (.ics)"),
                    QStringLiteral("mniImportIcsHoliday"), QStyle::SP_DialogOpenButton);
            connect(import, &QAction::triggered, icsImport, &TIcsImportCommand::Start);
        }
        QAction *exportCsv =
            add(l.Menu, QStringLiteral("导出 CSV"), QStringLiteral("mniExportCsv") + l.Suffix,
                QStyle::SP_DialogSaveButton);
        TVirtualTreeAdapter *list = l.List;
        const QString fileName = l.FileName + QStringLiteral(".csv");
        const CsvExport::Columns columns = l.Menu == pmLog ? CsvExport::Columns::RunLog
                                           : l.Menu == pmOnce || l.Menu == pmHoliday
                                               ? CsvExport::Columns::Shown
                                               : CsvExport::Columns::RepeatingPlans;
        connect(exportCsv, &QAction::triggered, this,
                [list, fileName, columns] { ExportListCsv(*list, fileName, columns); });
    }

    frmSetting->RestoreBlocker = [this]() -> QString {
        const TVirtualTreeAdapter &queue = Lists.vstPlaying;
        if (queue.GetRowCount() > 0
            && queue.GetCell(PlanCol::Status, 0) == PlanStatusText(PlanStatus::Playing))
            return QStringLiteral("计划“%1”正在播放，请先用“停止所选计划”结束它，再恢复数据库。")
                .arg(queue.GetCell(PlanCol::PlanName, 0));
        // Writes kept for the current plan.dll go into it before it is replaced: the restored
        // file is another database, and they would never be written.
        if (const DbResult kept = TWriteJournal::Instance().WriteAllNow(); !kept)
            return QStringLiteral(
                       "有 %1 条运行日志或计划状态还未写入当前数据库（%2），请稍后再恢复。")
                .arg(TWriteJournal::Instance().Pending())
                .arg(kept.Error);
        return {};
    };
    connect(frmSetting, &TfrmSetting::DatabaseRestored, this, &TfrmMain::ReloadAfterRestore);
}

void TfrmMain::ReloadAfterRestore()
{
    // An editor changing a row of the old database would write into another row of the new one.
    for (QWidget *editor : std::initializer_list<QWidget *>{frmEditOnce, frmEditDay, frmEditWeek,
                                                            frmEditMonth, frmEditHoliday})
        editor->hide();
    // The very loads of the start (the queue through LoadPlayQueue and its rule for plans left
    // queued): a restored file is read as one found at start-up.
    FPendingLoads = AllLoads;
    LoadPendingLists();
}
