#include "platform/ClockStepWatch.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstdint>
#include <sys/timerfd.h>
#include <unistd.h>

namespace {

// A wall-clock timer set far ahead with TFD_TIMER_CANCEL_ON_SET: the kernel wakes its reader
// only when the wall clock is set, never by time passing.
class TTimerFdStepWatch final : public TClockStepWatch
{
public:
    explicit TTimerFdStepWatch(QObject *parent)
        : TClockStepWatch(parent)
        , FFd(timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC))
    {
        if (FFd < 0 || !Arm())
            return;
        FNotifier = new QSocketNotifier(FFd, QSocketNotifier::Read, this);
        connect(FNotifier, &QSocketNotifier::activated, this, [this] {
            std::uint64_t expirations = 0;
            const ssize_t n = read(FFd, &expirations, sizeof expirations);
            // ECANCELED: the clock was set. Armed again either way.
            const bool stepped = n < 0 && errno == ECANCELED;
            if (!Arm())
                FNotifier->setEnabled(false);
            if (stepped)
                emit Stepped();
        });
    }
    ~TTimerFdStepWatch() override
    {
        if (FFd >= 0)
            close(FFd);
    }

private:
    bool Arm()
    {
        itimerspec spec{};
        spec.it_value.tv_sec = 0x7fffffff; // 2038: far enough, and valid with a 32-bit time_t
        return timerfd_settime(FFd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr)
               == 0;
    }

    int FFd = -1;
    QSocketNotifier *FNotifier = nullptr;
};

} // namespace

std::unique_ptr<TClockStepWatch> CreateClockStepWatch(QObject *parent)
{
    return std::make_unique<TTimerFdStepWatch>(parent);
}
