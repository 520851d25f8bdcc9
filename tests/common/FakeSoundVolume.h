#pragma once

#include "platform/SoundVolume.h"

// A volume that is just a number; unavailable, it stands for no sound server, and the sound
// card's real volume is never touched.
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
    bool IsAvailable = true;
    quint32 Value = 0xFFFFFFFF;
};
