#include "app/MainServices.h"

#include "GHelper/TextHelpers.h"
#include "platform/GstMediaPlayer.h"
#include "platform/PulseSoundVolume.h"

#include <QGuiApplication>
#include <QTimer>

TMainServices TMainServices::System()
{
    TMainServices s;
    s.Player = std::make_unique<TGstMediaPlayer>();
    // The first bell should not pay for connecting to the sound server, nor the window for
    // showing: connected half a second after the start.
    QTimer::singleShot(500, [] { TGstMediaPlayer::WarmUp(); });
    s.Preview = std::make_unique<TGstMediaPlayer>();
    s.Standby = std::make_unique<TGstMediaPlayer>();
    s.Volume = std::make_unique<TPulseSoundVolume>();
    s.Power = CreateSystemPowerCommand();
    s.Autorun = CreateSystemAutorun();
    s.Inhibitor = CreateSleepInhibitor();
    s.SleepWatcher = CreateSleepWatcher();
    s.ClockSync = CreateClockSync();
    // QUELM_NO_KEEP_AWAKE=1 leaves the output to the sound server's own idling (benchmarks).
    if (!qEnvironmentVariableIsSet("QUELM_NO_KEEP_AWAKE"))
        s.KeepAwake = CreateOutputKeepAwake();
    s.ClockSteps = CreateClockStepWatch();
    // Named as the window's title; the icon is the launcher's.
    s.Notices = CreateDesktopNotices(
        {ProgramCaption(), QStringLiteral("quelmChimedeck"), QGuiApplication::desktopFileName()});
    s.ReadListsInBackground = true;
    return s;
}
