/*
 * Builds one of each fake service, keeps a plain pointer to every one for the test to drive and
 * inspect, and moves the owning pointers into a TMainServices that Take hands over. The plain
 * pointers own nothing. They stay usable only while whoever took the services keeps them alive.
 */
#pragma once

#include "app/MainServices.h"
#include "common/FakeAutorun.h"
#include "common/FakeClockSync.h"
#include "common/FakeMediaPlayer.h"
#include "common/FakePowerCommand.h"
#include "common/FakeSoundVolume.h"

// Fakes for every service; the pointers stay valid while the window owns them.
struct FakeServices
{
    FakeServices()
    {
        auto player = std::make_unique<FakeMediaPlayer>();
        auto preview = std::make_unique<FakeMediaPlayer>();
        auto volume = std::make_unique<FakeSoundVolume>();
        auto power = std::make_unique<FakePowerCommand>();
        auto autorun = std::make_unique<FakeAutorun>();
        auto clockSync = std::make_unique<FakeClockSync>();
        // The plain pointers are read before the moves below, because each moved-from local is
        // empty afterwards.
        Player = player.get();
        Preview = preview.get();
        Volume = volume.get();
        Power = power.get();
        Autorun = autorun.get();
        ClockSync = clockSync.get();
        Services.Player = std::move(player);
        Services.Preview = std::move(preview);
        Services.Volume = std::move(volume);
        Services.Power = std::move(power);
        Services.Autorun = std::move(autorun);
        Services.ClockSync = std::move(clockSync);
    }
    // Hand the services to the window (once).
    TMainServices Take() { return std::move(Services); }

    // Typed as the fakes rather than the service interfaces, so tests can reach fake-only members
    // such as Runs or ChangeElsewhere.
    FakeMediaPlayer *Player;
    FakeMediaPlayer *Preview;
    FakeSoundVolume *Volume;
    FakePowerCommand *Power;
    FakeAutorun *Autorun;
    FakeClockSync *ClockSync;

private:
    TMainServices Services;
};
