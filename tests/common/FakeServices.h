#pragma once

#include "app/MainServices.h"
#include "common/FakeAutorun.h"
#include "common/FakeMediaPlayer.h"
#include "common/FakePowerCommand.h"

// A volume that is just a number.
class FakeSoundVolume final : public TSoundVolume
{
public:
    bool Available() override { return IsAvailable; }
    QString Reason() const override
    {
        return IsAvailable ? QString() : QStringLiteral("no server");
    }
    quint32 GetVolume() override { return IsAvailable ? Value : 0; }
    bool SetVolume(quint32 value) override
    {
        if (!IsAvailable)
            return false;
        Value = value;
        return true;
    }
    bool IsAvailable = true;
    quint32 Value = 0xFFFFFFFF;
};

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
        Player = player.get();
        Preview = preview.get();
        Volume = volume.get();
        Power = power.get();
        Autorun = autorun.get();
        Services.Player = std::move(player);
        Services.Preview = std::move(preview);
        Services.Volume = std::move(volume);
        Services.Power = std::move(power);
        Services.Autorun = std::move(autorun);
    }
    // Hand the services to the window (once).
    TMainServices Take() { return std::move(Services); }

    FakeMediaPlayer *Player;
    FakeMediaPlayer *Preview;
    FakeSoundVolume *Volume;
    FakePowerCommand *Power;
    FakeAutorun *Autorun;

private:
    TMainServices Services;
};
