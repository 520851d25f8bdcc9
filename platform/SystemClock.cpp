#include "platform/Clock.h"

#include <QElapsedTimer>

#include <limits>

// The only place that reads the wall clock. Turning it into local time looks at the time zone
// file each time (tens of microseconds); the reads of one pass or one tick fall mostly within
// one millisecond and share one turning. A step of the clock changes the millisecond and is
// seen at once; a new time zone a millisecond later at most.
QDateTime SystemClock::Now() const
{
    thread_local qint64 lastMs = std::numeric_limits<qint64>::min();
    thread_local QDateTime last;
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    if (ms != lastMs) {
        last = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
        lastMs = ms;
    }
    return last;
}

qint64 SystemClock::SteadyMs() const
{
    static const QElapsedTimer since = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return since.elapsed();
}

namespace {
const SystemClock systemClock;
const Clock *current = &systemClock;
} // namespace

const Clock &Clock::Instance()
{
    return *current;
}

void Clock::SetInstance(const Clock *clock)
{
    current = clock ? clock : &systemClock;
}
