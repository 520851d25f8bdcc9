#pragma once

#include "platform/Clock.h"

// A clock that tests set and step; installed for the lifetime of the object. Time that passes
// (Advance*) moves the steady clock too; a step of the wall clock (Set, Step, or going back)
// leaves it where it was.
class FakeClock final : public Clock
{
public:
    explicit FakeClock(QDateTime now = QDateTime(QDate(2015, 3, 18), QTime(8, 0, 0)))
        : FNow(std::move(now))
    {
        Clock::SetInstance(this);
    }
    ~FakeClock() override { Clock::SetInstance(nullptr); }
    FakeClock(const FakeClock &) = delete;
    FakeClock &operator=(const FakeClock &) = delete;

    QDateTime Now() const override { return FNow; }
    qint64 SteadyMs() const override { return FSteadyMs; }
    void Set(const QDateTime &now) { FNow = now; }
    void Set(const QDate &date, const QTime &time) { FNow = QDateTime(date, time); }
    void AdvanceMs(qint64 ms)
    {
        FNow = FNow.addMSecs(ms);
        if (ms > 0)
            FSteadyMs += ms;
    }
    void AdvanceSeconds(int s) { AdvanceMs(qint64(s) * 1000); }
    void Step(qint64 ms) { FNow = FNow.addMSecs(ms); }

private:
    QDateTime FNow;
    qint64 FSteadyMs = 0;
};
