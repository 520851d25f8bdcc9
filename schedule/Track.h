#pragma once

#include <QString>
#include <QTime>
#include <QtGlobal>

// A track to play: its music file, how long it may play, and how far it has got. The queue's
// item and the test-listen preview each hold one; the countdown and the display read it.
struct TTrack
{
    enum class State { Idle, Playing, Paused };

    QString MusicUrl;
    // The queue item's end time ("HH:mm:ss"): the music stops there whatever is left of it.
    // Empty for the preview.
    QString EndTime;
    State St = State::Idle;
    bool Loaded = false; // the length has arrived
    qint64 LengthMs = 0;
    qint64 RemainingMs = 0;
    qint64 PositionMs = 0; // how far the sound had got at the last look

    bool IsIdle() const { return St == State::Idle; }
    bool IsPlaying() const { return St == State::Playing; }
    bool IsPaused() const { return St == State::Paused; }

    // The length arrived while the track is open: the countdown runs from what is left after
    // positionMs (a length told only once the sound ran). False when open no more or told before.
    bool TakeLength(qint64 lengthMs, qint64 positionMs);
    // Whether the end time has come at `now`.
    bool PastEndTime(const QTime &now) const { return EndTimePassed(EndTime, now); }
    // Whether an end time ("HH:mm:ss", leniently read) has come at `now`; one that does not
    // read never comes.
    static bool EndTimePassed(const QString &endTime, const QTime &now);
    // The player's position at a tick. While the sound moves on, the countdown shows what is
    // left of it and the music's own end closes the item, so a sound that started late keeps
    // its tail; true then. A position that stands still leaves the countdown to the clock.
    bool FollowPosition(qint64 positionMs);
    // One second off the countdown; false when less than a second was left: the music is over.
    bool CountSecond();
};

// Why a music file cannot be played, or an empty text when it can be tried.
QString TrackFileProblem(const QString &path);
