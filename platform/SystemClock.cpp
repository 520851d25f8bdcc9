#include "platform/Clock.h"

// The only place that reads the wall clock.
QDateTime SystemClock::Now() const
{
    return QDateTime::currentDateTime();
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
