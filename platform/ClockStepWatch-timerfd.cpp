/*
 * Watches for wall-clock steps through a timerfd armed far ahead with cancel-on-set. A
 * QSocketNotifier on the descriptor calls OnReadable, which reads the timer, arms it again and
 * emits Stepped on ECANCELED. If creating or arming the timer fails, no notifier is made, so
 * Watching is false and Stepped never comes.
 */
#include "platform/ClockStepWatch-timerfd.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstdint>
#include <unistd.h>

TTimerFdStepWatch::TTimerFdStepWatch(QObject *parent, TReader reader)
    : TClockStepWatch(parent)
    , FFd(timerfd_create(TimerClock, TFD_NONBLOCK | TFD_CLOEXEC))
    , FRead(reader ? reader : &::read)
{
    if (FFd < 0 || !Arm(FFd))
        return;
    FNotifier = new QSocketNotifier(FFd, QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &TTimerFdStepWatch::OnReadable);
}

TTimerFdStepWatch::~TTimerFdStepWatch()
{
    delete FNotifier;
    if (FFd >= 0)
        close(FFd);
}

bool TTimerFdStepWatch::Arm(int fd)
{
    itimerspec setting{};
    setting.it_value.tv_sec = FarAhead;
    return timerfd_settime(fd, ArmFlags, &setting, nullptr) == 0;
}

bool TTimerFdStepWatch::Watching() const
{
    return FNotifier && FNotifier->isEnabled();
}

void TTimerFdStepWatch::OnReadable()
{
    std::uint64_t expirations = 0;
    const ssize_t n = FRead(FFd, &expirations, sizeof expirations);
    // ECANCELED: the clock was set. Armed again either way.
    const bool stepped = n < 0 && errno == ECANCELED;
    // If arming again fails, the notifier is switched off so the descriptor stops calling back.
    // Stepped still follows for this read.
    if (!Arm(FFd) && FNotifier)
        FNotifier->setEnabled(false);
    if (stepped)
        emit Stepped();
}

std::unique_ptr<TClockStepWatch> CreateClockStepWatch(QObject *parent)
{
    return std::make_unique<TTimerFdStepWatch>(parent);
}
