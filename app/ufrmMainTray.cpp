#include "app/DayProfiles.h"
#include "app/ufrmMain.h"
#include "schedule/Player.h"
#include "schedule/Scheduler.h"
#include "settings/ufrmSetting.h"
#include "widgets/SteadyLabel.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QSystemTrayIcon>

void TfrmMain::ShowNextPlan()
{
    // From the lists in memory: the plans are gathered again only after a reload or at
    // midnight, so this costs a lookup each second, never a query.
    Profiles->ShowToday();
    const QString text = Scheduler->NextPlanText();
    ui.lblNextPlan->SetSteadyText(text);
    if (trayIcon) {
        const QString tip = TrayToolTip();
        if (trayIcon->toolTip() != tip)
            trayIcon->setToolTip(tip);
    }
}

QString TfrmMain::TrayToolTip() const
{
    QString tip = windowTitle() + u'\n' + ui.lblNextPlan->text();
    if (ui.lblClockNote && !ui.lblClockNote->text().isEmpty())
        tip += u'\n' + ui.lblClockNote->text();
    if (const std::optional<PlanFields> playing = Lists.Queue.FirstPlaying()) {
        // The row stays "正在播放" after ■ (▶ starts it again); the tip says what is heard.
        const QString line = Player->QueuePaused()     ? tr("已暂停：%1")
                             : Player->QueueSounding() ? tr("正在播放：%1")
                                                       : tr("已停止：%1");
        tip += u'\n' + line.arg(playing->PlanName);
    }
    return tip;
}

void TfrmMain::ShowNotice(const QString &text)
{
    // Stock GNOME has no tray: there the desktop's own service shows the notice. Either way
    // the status bar has its line already.
    if (trayIcon && QSystemTrayIcon::supportsMessages())
        trayIcon->showMessage(windowTitle(), text, QSystemTrayIcon::Warning);
    else if (FServices.Notices)
        FServices.Notices->Show(windowTitle(), text, TDesktopNotices::TLevel::Warning);
}

void TfrmMain::CreateTrayIcon()
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    pmTray = new QMenu(this);
    pmTray->setObjectName(QStringLiteral("pmTray"));
    mniTrayShow = pmTray->addAction(tr("显示主窗口"), this, &TfrmMain::ShowFromTray);
    mniTraySetting = pmTray->addAction(tr("系统设置"), this, &TfrmMain::ShowSettingWindow);
    pmTray->addSeparator();
    // A bell by hand without opening the window: today's plans and the ones rung lately.
    pmTrayRingNow = pmTray->addMenu(tr("立即播放"));
    pmTrayRingNow->setObjectName(QStringLiteral("pmTrayRingNow"));
    connect(pmTrayRingNow, &QMenu::aboutToShow, this, &TfrmMain::FillTrayRingNow);
    pmTray->addSeparator();
    // Through close(): the same question as closing the window.
    mniTrayQuit = pmTray->addAction(tr("退出"), this, &TfrmMain::close);
    mniTrayShow->setObjectName(QStringLiteral("mniTrayShow"));
    mniTraySetting->setObjectName(QStringLiteral("mniTraySetting"));
    mniTrayQuit->setObjectName(QStringLiteral("mniTrayQuit"));

    QIcon icon = QApplication::windowIcon();
    if (icon.isNull())
        icon = QIcon(QStringLiteral(":/icons/quelmChimedeck.png"));
    trayIcon = new QSystemTrayIcon(icon, this);
    trayIcon->setObjectName(QStringLiteral("trayIcon"));
    trayIcon->setContextMenu(pmTray);
    connect(trayIcon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                    ShowFromTray();
            });
    trayIcon->setToolTip(TrayToolTip());
    trayIcon->show();
}

void TfrmMain::ShowFromTray()
{
    if (isMinimized())
        showMaximized();
    else
        show();
    raise();
    activateWindow();
}

void TfrmMain::ShowSettingWindow()
{
    frmSetting->show();
    frmSetting->raise();
    frmSetting->activateWindow();
}
