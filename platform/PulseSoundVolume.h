#pragma once

#include "platform/SoundVolume.h"

#include <memory>
#include <optional>

// The default output device of the sound server (PulseAudio, or PipeWire's pulse server):
// its front-left and front-right volume, 65535 standing for 100 %. Every call connects,
// does its work and disconnects within a short time limit, so a missing or stuck server
// costs the caller at most that long and never hangs it.
//
// Following (Follow) keeps one connection of its own on a thread of its own (libpulse's
// threaded main loop), subscribed to the server's sink and server events. That thread sleeps
// in poll until the server says something; it reads the default sink again on each event that
// may concern it (a change of that sink, a new default sink) and wakes the caller's thread only
// when the left or right level has changed.
class TPulseSoundVolume final : public TSoundVolume
{
    Q_OBJECT

public:
    static constexpr int DefaultTimeoutMs = 2000;

    explicit TPulseSoundVolume(int timeoutMs = DefaultTimeoutMs, QObject *parent = nullptr);
    ~TPulseSoundVolume() override;

    bool Available() override;
    QString Reason() const override;
    quint32 GetVolume() override;
    bool SetVolume(quint32 value) override;
    void Follow() override;

    // Subscribed to the server's events, with the volume as it was then known.
    bool Following() const;

    // One channel's 16-bit level and the server's volume, both ways (exact round trip).
    static quint32 ToPulse(quint16 level);
    static quint16 FromPulse(quint32 volume);

private:
    class TFollower;
    void OnFollowed(quint64 generation, quint32 value);
    void OnFollowLost(quint64 generation);

    int FTimeoutMs;
    QString FReason;
    std::optional<quint32> FLastRead; // what GetVolume last found
    std::unique_ptr<TFollower> FFollower;
    quint64 FGeneration = 0; // each follower's own number: a late word of an old one is dropped
};
