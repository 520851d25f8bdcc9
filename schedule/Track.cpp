/*
 * Keeps a track's countdown. The first length sets what is left after the current position,
 * positions that move forward shrink it, and CountSecond otherwise takes whole seconds off.
 * TrackFileProblem checks a music file before it is tried.
 */
#include "schedule/Track.h"

#include "GHelper/StoredValues.h"
#include "platform/MediaPlayer.h"

#include <QFileInfo>

bool TTrack::TakeLength(qint64 lengthMs, qint64 positionMs)
{
    if (IsIdle() || Loaded)
        return false;
    Loaded = true;
    LengthMs = qMax<qint64>(0, lengthMs);
    // Example: a length of 180000 told at position 5000 leaves 175000.
    RemainingMs = qMax<qint64>(0, LengthMs - positionMs);
    PositionMs = positionMs;
    return true;
}

bool TTrack::FollowPosition(qint64 positionMs)
{
    if (!Loaded || positionMs <= PositionMs)
        return false;
    PositionMs = positionMs;
    RemainingMs = qMax<qint64>(0, LengthMs - positionMs);
    return true;
}

bool TTrack::EndTimePassed(const QString &endTime, const QTime &now)
{
    const auto end = StoredValues::ParseTime(endTime);
    return end && now >= *end;
}

bool TTrack::CountSecond()
{
    if (!Loaded)
        return true;
    // With 800 ms left, no second is taken and the item ends.
    if (RemainingMs < 1000)
        return false;
    RemainingMs -= 1000;
    return true;
}

QString TrackFileProblem(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return MediaFailureText(TMediaFailure::Missing, path);
    if (!info.isFile() || !info.isReadable())
        return MediaFailureText(TMediaFailure::Unreadable, path);
    if (info.size() == 0)
        return MediaFailureText(TMediaFailure::Empty, path);
    return {};
}
