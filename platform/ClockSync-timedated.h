#pragma once

#include "platform/ClockSync.h"

#include <QDBusConnection>
#include <QTimer>

// timedated's NTPSynchronized property, read at once and then every IntervalMs (a coarse timer:
// a minute late is fine). Reads go out without waiting for the answer. Where timedated does not
// answer the state stays unknown and nothing is said.
class TTimedateClockSync final : public TClockSync
{
    Q_OBJECT

public:
    static constexpr int IntervalMs = 10 * 60 * 1000;

    // bus: the system bus, or a test's own.
    explicit TTimedateClockSync(const QDBusConnection &bus, int intervalMs = IntervalMs,
                                QObject *parent = nullptr);

    std::optional<bool> Synchronized() const override { return FSynchronized; }

    // Reads the property now (the timer does it on its own).
    void Refresh();
    // Reads answered so far, for tests that wait for one.
    int Answers() const { return FAnswers; }

private:
    void Take(std::optional<bool> synchronized);

    QDBusConnection FBus;
    QTimer FTimer;
    std::optional<bool> FSynchronized;
    bool FAsking = false;
    int FAnswers = 0;
};
