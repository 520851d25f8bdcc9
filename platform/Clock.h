#pragma once

#include <QDateTime>

// Every "now", "today", weekday and day of month of the program comes from here,
// so tests can run any second of any day.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime Now() const = 0;
    // Milliseconds on a clock that only runs forward and never steps with the wall clock:
    // what the sound output times itself by.
    virtual qint64 SteadyMs() const = 0;

    // The clock in force: the system clock unless a test installed another.
    static const Clock &Instance();
    // nullptr restores the system clock. The caller keeps ownership.
    static void SetInstance(const Clock *clock);

    static QDateTime CurrentDateTime() { return Instance().Now(); }
    static QDate Today() { return Instance().Now().date(); }
};

// Reads the PC's local time.
class SystemClock final : public Clock
{
public:
    QDateTime Now() const override;
    qint64 SteadyMs() const override;
};
