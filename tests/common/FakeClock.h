#pragma once

#include "platform/Clock.h"

// A clock that tests set and step; installed for the lifetime of the object.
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
    void Set(const QDateTime &now) { FNow = now; }
    void Set(const QDate &date, const QTime &time) { FNow = QDateTime(date, time); }
    void AdvanceMs(qint64 ms) { FNow = FNow.addMSecs(ms); }
    void AdvanceSeconds(int s) { FNow = FNow.addSecs(s); }

private:
    QDateTime FNow;
};
