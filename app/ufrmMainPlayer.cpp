/*
 * Ties the scheduler to the window. BindScheduler connects the scheduler's reports to display
 * slots, and the play buttons and "test" items to the player. It also connects the volume sliders
 * to the volume control. It needs Scheduler and Player already set, as FormCreate does before
 * calling it. ShowPlayerState, ShowVolume and ShowClockNote copy what was reported into labels,
 * buttons and sliders. They also refresh the tray's tooltip once a tray icon exists; it is created
 * later, in CreateOtherWindows.
 */
#include "GHelper/Dialogs.h"
#include "app/DayProfiles.h"
#include "app/ufrmMain.h"
#include "lists/MissingMusicCheck.h"
#include "schedule/Player.h"
#include "schedule/Scheduler.h"
#include "schedule/VolumeControl.h"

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
    // Two slots hang on ListsLoaded and run in connection order. The profiles are loaded and the
    // next plan shown before the missing-music check marks the lists.
    connect(Scheduler, &TScheduler::ListsLoaded, this, [this] {
        ShownIfLoadFailed(Profiles->Load());
        ShowNextPlan();
    });
    // Plans whose music file is gone are marked in the lists and counted in the status bar.
    auto *musicCheck = new TMissingMusicCheck(Lists, this);
    connect(Scheduler, &TScheduler::ListsLoaded, musicCheck, &TMissingMusicCheck::Check);
    connect(musicCheck, &TMissingMusicCheck::Report, this, &TfrmMain::ShowStatus);
    connect(Scheduler, &TScheduler::ReadingChanged, this, &TfrmMain::ShowReading);
    connect(Scheduler, &TScheduler::VolumeChanged, this, &TfrmMain::ShowVolume);
    connect(Scheduler, &TScheduler::ClockNote, this, &TfrmMain::ShowClockNote);
    connect(Scheduler, &TScheduler::Notify, this, &TfrmMain::ShowNotice);

    connect(ui.btnPlay, &QToolButton::clicked, Player, &TPlayer::btnPlayClick);
    connect(ui.btnPause, &QToolButton::clicked, Player, &TPlayer::btnPauseClick);
    connect(ui.btnStop, &QToolButton::clicked, Player, &TPlayer::btnStopClick);
    connect(menus.mniStopThisPlan, &QAction::triggered, Player, &TPlayer::mniStopThisPlanClick);
    // Only the four plan kinds have a test item. The player is the context, so the connection ends
    // with the player.
    for (auto [item, list] : {std::pair{menus.OnceMenu.mniTest, &Lists.vstOnce},
                              {menus.DayMenu.mniTest, &Lists.vstDay},
                              {menus.WeekMenu.mniTest, &Lists.vstWeek},
                              {menus.MonthMenu.mniTest, &Lists.vstMonth}})
        connect(item, &QAction::triggered, Player, [this, list] { Player->TestListen(*list); });
    ConnectRingNow();
    // The sliders write each move straight to the sound card through the volume control.
    TVolumeControl *volume = &Scheduler->Volume();
    connect(ui.trckbrLeft, &QSlider::valueChanged, volume, &TVolumeControl::SetLeft);
    connect(ui.trckbrRight, &QSlider::valueChanged, volume, &TVolumeControl::SetRight);
    // Called once here so the buttons and labels match the player before its first DisplayChanged.
    ShowPlayerState();
}

void TfrmMain::ShowVolume(int left, int right)
{
    // The bars stand where the sound card stands; moving them by code writes nothing. A bar
    // the operator holds is left under his hand: the server's word on his own earlier moves
    // comes after them.
    const TVolumeControl &volume = Scheduler->Volume();
    const bool available = volume.Available();
    {
        // The blockers last only to the closing brace. setValue here does not reach SetLeft or
        // SetRight, while the enable and tooltip changes below stay unblocked.
        const QSignalBlocker blockLeft(ui.trckbrLeft), blockRight(ui.trckbrRight);
        if (!ui.trckbrLeft->isSliderDown())
            ui.trckbrLeft->setValue(left);
        if (!ui.trckbrRight->isSliderDown())
            ui.trckbrRight->setValue(right);
    }
    // Without a usable mixer, both bars are disabled and their tooltips carry the control's reason
    // instead of the hint.
    ui.trckbrLeft->setEnabled(available);
    ui.trckbrRight->setEnabled(available);
    ui.trckbrLeft->setToolTip(available ? QStringLiteral("调整左声道")
                                        : volume.UnavailableReason());
    ui.trckbrRight->setToolTip(available ? QStringLiteral("调整右声道")
                                         : volume.UnavailableReason());
}

void TfrmMain::ShowPlayerState()
{
    const TPlayerDisplay &display = Player->Display();
    ui.lblRemainingPlan->setText(display.RemainingPlan);
    ui.lblAllTime->setText(display.AllTime);
    ui.lblRemainingTime->setText(display.RemainingTime);
    ui.btnPlay->setEnabled(display.PlayEnabled);
    ui.btnPause->setEnabled(display.PauseEnabled);
    ui.btnStop->setEnabled(display.StopEnabled);
    // ■, ❚❚ and ▶ show in the tray's tooltip at once, not at the next clock tick.
    if (trayIcon)
        trayIcon->setToolTip(TrayToolTip());
}

void TfrmMain::ShowClockNote(const QString &text)
{
    ui.lblClockNote->setText(text);
    ui.lblClockNote->setVisible(!text.isEmpty());
    // The clock note also shows in the tray's tooltip, so a hidden window still shows it.
    if (trayIcon)
        trayIcon->setToolTip(TrayToolTip());
}
