#include "app/ufrmMain.h"
#include "schedule/Player.h"
#include "schedule/Scheduler.h"

#include <QAction>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QSystemTrayIcon>
#include <QToolButton>

void TfrmMain::BindScheduler()
{
    connect(Scheduler, &TScheduler::Status, this, &TfrmMain::ShowStatus);
    connect(Scheduler, &TScheduler::DisplayChanged, this, &TfrmMain::ShowPlayerState);
    connect(Scheduler, &TScheduler::LogShown, this,
            [this](bool todayOnly) { ui.ShowLogTip(todayOnly); });
    connect(Scheduler, &TScheduler::ListsLoaded, this, &TfrmMain::ShowNextPlan);
    connect(Scheduler, &TScheduler::VolumeChanged, this, &TfrmMain::ShowVolume);
    connect(Scheduler, &TScheduler::ClockNote, this, &TfrmMain::ShowClockNote);
    connect(Scheduler, &TScheduler::Notify, this, [this](const QString &text) {
        if (trayIcon && QSystemTrayIcon::supportsMessages())
            trayIcon->showMessage(windowTitle(), text, QSystemTrayIcon::Warning);
    });

    connect(ui.btnPlay, &QToolButton::clicked, Player, &TPlayer::btnPlayClick);
    connect(ui.btnPause, &QToolButton::clicked, Player, &TPlayer::btnPauseClick);
    connect(ui.btnStop, &QToolButton::clicked, Player, &TPlayer::btnStopClick);
    connect(menus.mniStopThisPlan, &QAction::triggered, Player, &TPlayer::mniStopThisPlanClick);
    for (auto [item, list] : {std::pair{menus.OnceMenu.mniTest, &Lists.vstOnce},
                              {menus.DayMenu.mniTest, &Lists.vstDay},
                              {menus.WeekMenu.mniTest, &Lists.vstWeek},
                              {menus.MonthMenu.mniTest, &Lists.vstMonth}})
        connect(item, &QAction::triggered, Player, [this, list] { Player->TestListen(*list); });
    connect(ui.trckbrLeft, &QSlider::valueChanged, Player, &TPlayer::trckbrLeftChange);
    connect(ui.trckbrRight, &QSlider::valueChanged, Player, &TPlayer::trckbrRightChange);
    ShowPlayerState();
}

void TfrmMain::ShowVolume(int left, int right)
{
    // The bars start where the sound card stands; moving them by code writes nothing.
    const bool available = Player->VolumeAvailable();
    {
        const QSignalBlocker blockLeft(ui.trckbrLeft), blockRight(ui.trckbrRight);
        ui.trckbrLeft->setValue(left);
        ui.trckbrRight->setValue(right);
    }
    ui.trckbrLeft->setEnabled(available);
    ui.trckbrRight->setEnabled(available);
    ui.trckbrLeft->setToolTip(available ? QStringLiteral("调整左声道")
                                        : Player->VolumeUnavailableReason());
    ui.trckbrRight->setToolTip(available ? QStringLiteral("调整右声道")
                                         : Player->VolumeUnavailableReason());
}

void TfrmMain::ShowPlayerState()
{
    ui.lblRemainingPlan->setText(Player->lblRemainingPlan());
    ui.lblAllTime->setText(Player->lblAllTime());
    ui.lblRemainingTime->setText(Player->lblRemainingTime());
    ui.btnPlay->setEnabled(Player->btnPlayEnabled());
    ui.btnPause->setEnabled(Player->btnPauseEnabled());
    ui.btnStop->setEnabled(Player->btnStopEnabled());
    // ■, ❚❚ and ▶ show in the tray's tooltip at once, not at the next clock tick.
    if (trayIcon)
        trayIcon->setToolTip(TrayToolTip());
}

void TfrmMain::ShowClockNote(const QString &text)
{
    ui.lblClockNote->setText(text);
    ui.lblClockNote->setVisible(!text.isEmpty());
    if (trayIcon)
        trayIcon->setToolTip(TrayToolTip());
}
