/*
 * Builds the missed-bell watch for the main window and wires its signals into the window: status
 * lines go to ShowStatus, notices refresh the log hint and raise a tray message, clock notes fill
 * a status-bar label and the tray tip, and a wake from sleep reruns the scan. CreateWatch
 * dereferences NextPlan and reads Lists and the services, so these must exist first, and
 * ReadInhibitSleep needs MissedWatch already built.
 */
#include "app/ufrmMain.h"
#include "platform/Clock.h"
#include "schedule/DuePlanScan.h"
#include "schedule/MissedBellWatch.h"
#include "settings/IniHelper.h"
#include "settings/SettingsSchema.h"

#include <QLabel>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTimer>

void TfrmMain::CreateWatch()
{
    lblClockNote = new QLabel(this);
    lblClockNote->setObjectName(QStringLiteral("lblClockNote"));
    statusBar()->addPermanentWidget(lblClockNote);
    // Stays hidden until the ClockNote handler gets a non-empty text.
    lblClockNote->hide();

    MissedWatch =
        std::make_unique<TMissedBellWatch>(Lists, *NextPlan, FServices.Inhibitor.get(),
                                           FServices.SleepWatcher.get(), FServices.ClockSync.get());
    connect(MissedWatch.get(), &TMissedBellWatch::Status, this, &TfrmMain::ShowStatus);
    connect(MissedWatch.get(), &TMissedBellWatch::Notify, this, [this](const QString &text) {
        // The watch has read today's log again.
        lblLogTip->setText(QStringLiteral("↓ 今天运行日志 (筛选: 请在列表框中点击鼠标右键)"));
        if (trayIcon && QSystemTrayIcon::supportsMessages())
            trayIcon->showMessage(windowTitle(), text, QSystemTrayIcon::Warning);
    });
    connect(MissedWatch.get(), &TMissedBellWatch::ClockNote, this, [this](const QString &text) {
        lblClockNote->setText(text);
        lblClockNote->setVisible(!text.isEmpty());
        // Rebuilt at once, without waiting for the next ShowNextPlan refresh.
        if (trayIcon)
            trayIcon->setToolTip(TrayToolTip());
    });
    // Woken from sleep: a pass at once, and the scan's timer armed for the second it is now.
    connect(MissedWatch.get(), &TMissedBellWatch::PassWanted, this, [this] {
        // The timer may not exist yet; restarting it lines the scan's passes up with the current
        // second.
        if (tmrCheckPlan)
            tmrCheckPlan->start(Scan->MsUntilNextPass());
        RunScanPass();
    });
    // Applies the stored inhibit-sleep setting to the newly built watch.
    ReadInhibitSleep();
}

void TfrmMain::ReadInhibitSleep()
{
    MissedWatch->SetInhibitSleep(SettingsSchema::ReadInhibitSleep(IniHelper::ConfigFile));
}
