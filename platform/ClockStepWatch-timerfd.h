#pragma once

#include "platform/ClockStepWatch.h"

#include <ctime>
#include <sys/timerfd.h>
#include <sys/types.h>

class QSocketNotifier;

// A wall-clock timer set far ahead with TFD_TIMER_CANCEL_ON_SET: the kernel wakes its reader
// only when the wall clock is set, never by time passing. A read that fails with ECANCELED is
// a step: Stepped follows, and the timer is armed again (a cancelled timer keeps failing its
// reads until it is set anew).
class TTimerFdStepWatch final : public TClockStepWatch
{
    Q_OBJECT

public:
    // How the timer is armed: on the wall clock, at an absolute time, cancelled when that
    // clock is set.
    static constexpr clockid_t TimerClock = CLOCK_REALTIME;
    static constexpr int ArmFlags = TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET;
    // 2038-01-19: far enough, and valid with a 32-bit time_t.
    static constexpr time_t FarAhead = 0x7fffffff;

    // read(2) on the timer's descriptor; a test hands in what the kernel would have answered.
    using TReader = ssize_t (*)(int fd, void *buffer, size_t size);

    explicit TTimerFdStepWatch(QObject *parent = nullptr, TReader reader = nullptr);
    ~TTimerFdStepWatch() override;

    // Arms fd (a timerfd on TimerClock) as the watch does; false when the kernel refuses.
    static bool Arm(int fd);

    // The timer's descriptor (-1 when the system has none), and whether it is watched.
    int Fd() const { return FFd; }
    bool Watching() const;
    // The descriptor became readable: reads it, arms it again, and says Stepped on ECANCELED.
    void OnReadable();

private:
    int FFd = -1;
    TReader FRead;
    QSocketNotifier *FNotifier = nullptr;
};
