#pragma once

#include "platform/SoundVolume.h"

// The default output device of the sound server (PulseAudio, or PipeWire's pulse server):
// its front-left and front-right volume, 65535 standing for 100 %. Every call connects,
// does its work and disconnects within a short time limit, so a missing or stuck server
// costs the caller at most that long and never hangs it.
class TPulseSoundVolume final : public TSoundVolume
{
public:
    static constexpr int DefaultTimeoutMs = 2000;

    explicit TPulseSoundVolume(int timeoutMs = DefaultTimeoutMs);

    bool Available() override;
    QString Reason() const override;
    quint32 GetVolume() override;
    bool SetVolume(quint32 value) override;

    // One channel's 16-bit level and the server's volume, both ways (exact round trip).
    static quint32 ToPulse(quint16 level);
    static quint16 FromPulse(quint32 volume);

private:
    int FTimeoutMs;
    QString FReason;
};
