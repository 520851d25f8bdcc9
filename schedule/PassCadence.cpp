#include "schedule/PassCadence.h"

#include <algorithm>
#include <cstdlib>

int TPassCadence::DelayMs(const QDateTime &now, const QDateTime &nextDue)
{
    const int ms = now.time().msec();
    int dense = 1000 + PassOffsetsMs[0] - ms;
    for (int offset : PassOffsetsMs)
        if (offset > ms) {
            dense = offset - ms;
            break;
        }
    // Wake this long from now at the latest, or earlier for a plan due soon.
    qint64 quiet = MaxQuietMs;
    if (nextDue.isValid())
        quiet = std::min<qint64>(quiet, now.msecsTo(nextDue) - SoonMs);
    // Quiet waits end early in a second, like the dense passes.
    const qint64 landing = quiet - (ms + quiet) % 1000 + PassOffsetsMs[0];
    if (landing <= dense || landing < 1000)
        return dense;
    return int(landing);
}

void TPassCadence::Armed(const QDateTime &wall, qint64 steadyMs, int delayMs,
                         const QDateTime &nextDue)
{
    FWall = wall;
    FDue = nextDue;
    FSteadyMs = steadyMs;
    FQuietWait = delayMs > 1000;
}

bool TPassCadence::Quiet(const QDateTime &wall, qint64 steadyMs) const
{
    if (!FQuietWait || !FWall.isValid())
        return false;
    const qint64 wallMs = FWall.msecsTo(wall);
    const qint64 steady = steadyMs - FSteadyMs;
    if (wallMs < 0 || std::abs(wallMs - steady) > ClockStepMs)
        return false;
    // A wait that overran its plan's second (the thread stalled) is no quiet one.
    const QTime t = wall.time();
    return !FDue.isValid()
           || QDateTime(wall.date(), QTime(t.hour(), t.minute(), t.second())) < FDue;
}
