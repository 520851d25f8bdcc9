#pragma once

#include "platform/SoundVolume.h"

// A volume that is just a number; unavailable, it stands for no sound server, and the sound
// card's real volume is never touched. ChangeElsewhere stands for another mixer.
class FakeSoundVolume final : public TSoundVolume
{
public:
    explicit FakeSoundVolume(bool available = true)
        : IsAvailable(available)
    {}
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
    void Follow() override { Following = true; }

    // Another mixer sets the volume: Changed follows while following, as the sound server
    // would tell it.
    void ChangeElsewhere(quint32 value)
    {
        Value = value;
        if (Following)
            emit Changed(value);
    }
    // The sound server goes away while followed.
    void LoseServer()
    {
        IsAvailable = false;
        if (Following) {
            Following = false;
            emit FollowLost();
        }
    }

    bool IsAvailable = true;
    quint32 Value = 0xFFFFFFFF;
    bool Following = false;
};
