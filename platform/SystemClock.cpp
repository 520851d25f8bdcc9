#include "platform/Clock.h"

#include <QElapsedTimer>

// The only place that reads the wall clock.
QDateTime SystemClock::Now() const
{
    return QDateTime::currentDateTime();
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
