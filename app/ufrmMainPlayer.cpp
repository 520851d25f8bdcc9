#include "app/ufrmMain.h"
#include "grid/TVirtualTreeView.h"
#include "platform/Clock.h"
#include "schedule/DuePlanScan.h"
#include "schedule/Player.h"
#include "settings/ShutdownScheduler.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QSystemTrayIcon>
#include <QToolButton>

void TfrmMain::CreatePlayer()
{
    Scan = std::make_unique<TDuePlanScan>(Lists);
    // The program starts now: a plan due in this second plays, however long the start takes.
    FStartSecond = Clock::CurrentDateTime();
    Scan->SetStartSecond(FStartSecond);
    // The daily step lets pending events run now and then, so a long pass never stalls the
    // clock, the player or the operator.
    Scan->SetYield([] { QCoreApplication::processEvents(); });
    connect(Scan.get(), &TDuePlanScan::Report, this, &TfrmMain::ShowStatus);

    Player =
        std::make_unique<TPlayer>(Lists, *FServices.Player, *FServices.Preview, *FServices.Volume);
    Player->SetOutputKeepAwake(FServices.KeepAwake.get());
    connect(Player.get(), &TPlayer::DisplayChanged, this, &TfrmMain::ShowPlayerState);
    connect(Player.get(), &TPlayer::Report, this, &TfrmMain::ShowStatus);
    connect(Player.get(), &TPlayer::LogChanged, this, [this] {
        lblLogTip->setText(QStringLiteral("↓ 今天运行日志 (筛选: 请在列表框中点击鼠标右键)"));
    });

    connect(btnPlay, &QToolButton::clicked, Player.get(), &TPlayer::btnPlayClick);
    connect(btnPause, &QToolButton::clicked, Player.get(), &TPlayer::btnPauseClick);
    connect(btnStop, &QToolButton::clicked, Player.get(), &TPlayer::btnStopClick);
    connect(mniStopThisPlan, &QAction::triggered, Player.get(), &TPlayer::mniStopThisPlanClick);
    for (auto [item, list] : {std::pair{OnceMenu.mniTest, &Lists.vstOnce},
                              {DayMenu.mniTest, &Lists.vstDay},
                              {WeekMenu.mniTest, &Lists.vstWeek},
                              {MonthMenu.mniTest, &Lists.vstMonth}})
        connect(item, &QAction::triggered, Player.get(),
                [this, list] { Player->TestListen(*list); });

    // A sound server missing at start (desktop still starting, restarted after a suspend)
    // is looked for again now and then, so the bars come back without a restart.
    tmrVolumeRetry = new QTimer(this);
    tmrVolumeRetry->setObjectName(QStringLiteral("tmrVolumeRetry"));
    tmrVolumeRetry->setInterval(10000);
    connect(tmrVolumeRetry, &QTimer::timeout, this, &TfrmMain::ShowVolume);
    ShowVolume();
    connect(trckbrLeft, &QSlider::valueChanged, Player.get(), &TPlayer::trckbrLeftChange);
    connect(trckbrRight, &QSlider::valueChanged, Player.get(), &TPlayer::trckbrRightChange);

    Shutdown = std::make_unique<TShutdownScheduler>(*FServices.Power);
    ShowPlayerState();
}

void TfrmMain::ShowVolume()
{
    // The bars start where the sound card stands; moving them by code writes nothing.
    const TPlayer::TrackBars bars = Player->ReadVolume();
    const bool available = Player->VolumeAvailable();
    {
        const QSignalBlocker left(trckbrLeft), right(trckbrRight);
        trckbrLeft->setValue(bars.Left);
        trckbrRight->setValue(bars.Right);
    }
    trckbrLeft->setEnabled(available);
    trckbrRight->setEnabled(available);
    trckbrLeft->setToolTip(available ? QStringLiteral("调整左声道")
                                     : Player->VolumeUnavailableReason());
    trckbrRight->setToolTip(available ? QStringLiteral("调整右声道")
                                      : Player->VolumeUnavailableReason());
    if (available)
        tmrVolumeRetry->stop();
    else if (!tmrVolumeRetry->isActive())
        tmrVolumeRetry->start();
}

void TfrmMain::ShowPlayerState()
{
    lblRemainingPlan->setText(Player->lblRemainingPlan());
    lblAllTime->setText(Player->lblAllTime());
    lblRemainingTime->setText(Player->lblRemainingTime());
    btnPlay->setEnabled(Player->btnPlayEnabled());
    btnPause->setEnabled(Player->btnPauseEnabled());
    btnStop->setEnabled(Player->btnStopEnabled());
    // ■, ❚❚ and ▶ show in the tray's tooltip at once, not at the next clock tick.
    if (trayIcon)
        trayIcon->setToolTip(TrayToolTip());
}
