#pragma once

#include "platform/Autorun.h"
#include "platform/ClockStepWatch.h"
#include "platform/ClockSync.h"
#include "platform/DesktopNotices.h"
#include "platform/MediaPlayer.h"
#include "platform/OutputKeepAwake.h"
#include "platform/PowerCommand.h"
#include "platform/SleepInhibitor.h"
#include "platform/SleepWatcher.h"
#include "platform/SoundVolume.h"

#include <functional>
#include <memory>

// The operating-system services the main window works through. The program passes the real
// ones; tests pass fakes, so no test can shut the PC down, touch the logon entries or change
// a sound card's volume.
struct TMainServices
{
    std::unique_ptr<TMediaPlayer> Player;  // the queue's player (`mp`)
    std::unique_ptr<TMediaPlayer> Preview; // test-listen, apart from the queue
    // Takes turns with Player, so the next bell opens while an item sounds; may stay null.
    std::unique_ptr<TMediaPlayer> Standby;
    std::unique_ptr<TSoundVolume> Volume;
    std::unique_ptr<TPowerCommand> Power;
    std::unique_ptr<TAutorun> Autorun;
    // Each may stay null (tests that do not look at sleep or the clock's sync).
    std::unique_ptr<TSleepInhibitor> Inhibitor;
    std::unique_ptr<TSleepWatcher> SleepWatcher;
    std::unique_ptr<TClockSync> ClockSync;
    // Keeps the output awake for a bell; tells of a step of the wall clock.
    std::unique_ptr<TOutputKeepAwake> KeepAwake;
    std::unique_ptr<TClockStepWatch> ClockSteps;
    // Where the desktop has no tray, notices go to its own notice service (null: nowhere).
    std::unique_ptr<TDesktopNotices> Notices;
    // The lists are read off the window's thread after it shows (the program); tests of the
    // window read them as it shows, unless they ask otherwise. BeforeListRead runs on the
    // reading thread first (a test holds the read there).
    bool ReadListsInBackground = false;
    std::function<void()> BeforeListRead;

    static TMainServices System();
};
