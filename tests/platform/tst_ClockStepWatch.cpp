// The clock-step watch itself reports a step. The wall clock can't be set here, so the test
// checks how the kernel holds the watch's timer (read back from the descriptor) and hands the
// watch the answer a read gives after a step (ECANCELED).
#include "platform/ClockStepWatch-timerfd.h"

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// What the next read of the descriptor answers, for the reader handed to the watch.
ssize_t gResult = 0;
int gErrno = 0;
int gReads = 0;

ssize_t ScriptedRead(int, void *buffer, size_t size)
{
    ++gReads;
    if (gResult < 0) {
        errno = gErrno;
        return -1;
    }
    std::memset(buffer, 0, size);
    *static_cast<std::uint64_t *>(buffer) = 1;
    return gResult;
}

// The kernel's own account of a timerfd (Linux 3.17 and later): its clock and settime flags.
struct TFdInfo
{
    bool Read = false;
    int ClockId = -1;
    int SettimeFlags = -1;
};

TFdInfo FdInfo(int fd)
{
    TFdInfo info;
    QFile file(u"/proc/self/fdinfo/%1"_s.arg(fd));
    if (!file.open(QIODevice::ReadOnly))
        return info;
    const QString text = QString::fromLatin1(file.readAll());
    const QRegularExpressionMatch clock =
        QRegularExpression(u"^clockid:\\s*(\\d+)"_s, QRegularExpression::MultilineOption)
            .match(text);
    const QRegularExpressionMatch flags =
        QRegularExpression(u"^settime flags:\\s*([0-7]+)"_s, QRegularExpression::MultilineOption)
            .match(text);
    if (!clock.hasMatch() || !flags.hasMatch())
        return info;
    info.Read = true;
    info.ClockId = clock.captured(1).toInt();
    info.SettimeFlags = flags.captured(1).toInt(nullptr, 8);
    return info;
}

// Seconds until the timer fires, as timerfd_gettime says; -1 when that fails, 0 when disarmed.
qint64 SecondsLeft(int fd)
{
    itimerspec setting{};
    if (timerfd_gettime(fd, &setting) != 0)
        return -1;
    return setting.it_value.tv_sec;
}

void Disarm(int fd)
{
    itimerspec none{};
    QCOMPARE(timerfd_settime(fd, 0, &none, nullptr), 0);
    QCOMPARE(SecondsLeft(fd), qint64(0));
}

} // namespace

class tst_ClockStepWatch : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        gResult = 0;
        gErrno = 0;
        gReads = 0;
    }

    // On the wall clock, at an absolute time in 2038, cancelled when the clock is set.
    void timerIsArmedToBeCancelledBySettingTheClock()
    {
        TTimerFdStepWatch watch;
        QVERIFY2(watch.Fd() >= 0, "no timerfd on this system");
        QVERIFY(watch.Watching());

        // An absolute time on the wall clock: what is left is 2038 less now. A relative time
        // would leave 68 years, a time on the monotonic clock 2^31 s less the uptime.
        const qint64 left = SecondsLeft(watch.Fd());
        const qint64 expected = qint64(0x7fffffff) - qint64(std::time(nullptr));
        QVERIFY2(qAbs(left - expected) <= 2,
                 qPrintable(u"%1 s left, %2 expected"_s.arg(left).arg(expected)));

        // The flags as the kernel keeps them: TFD_TIMER_ABSTIME (1) | TFD_TIMER_CANCEL_ON_SET
        // (2), on CLOCK_REALTIME (0). Only the kernel's own account shows CANCEL_ON_SET.
        const TFdInfo info = FdInfo(watch.Fd());
        if (!info.Read)
            QSKIP("this kernel does not show a timerfd's settime flags in /proc/self/fdinfo");
        QCOMPARE(info.ClockId, 0);
        QCOMPARE(info.SettimeFlags, 03);
    }

    // The arming on its own, on a timer of the test's: the same account.
    void armSetsTheFlagsOnAnyTimer()
    {
        const int fd = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
        QVERIFY(fd >= 0);
        QVERIFY(TTimerFdStepWatch::Arm(fd));
        const qint64 left = SecondsLeft(fd);
        const TFdInfo info = FdInfo(fd);
        close(fd);
        QVERIFY(qAbs(left - (qint64(0x7fffffff) - qint64(std::time(nullptr)))) <= 2);
        if (info.Read)
            QCOMPARE(info.SettimeFlags, 03);
    }

    // A read cancelled by a step: Stepped, and the timer armed again (a cancelled timer would
    // go on failing its reads until it is set anew).
    void cancelledReadSaysSteppedAndArmsAgain()
    {
        TTimerFdStepWatch watch(nullptr, &ScriptedRead);
        QVERIFY(watch.Fd() >= 0);
        QSignalSpy stepped(&watch, &TClockStepWatch::Stepped);
        Disarm(watch.Fd());

        gResult = -1;
        gErrno = ECANCELED;
        watch.OnReadable();
        QCOMPARE(gReads, 1);
        QCOMPARE(stepped.count(), 1);
        QVERIFY(watch.Watching());
        QVERIFY(qAbs(SecondsLeft(watch.Fd()) - (qint64(0x7fffffff) - qint64(std::time(nullptr))))
                <= 2);
        if (const TFdInfo info = FdInfo(watch.Fd()); info.Read)
            QCOMPARE(info.SettimeFlags, 03);

        // A second step is told too.
        watch.OnReadable();
        QCOMPARE(stepped.count(), 2);
    }

    // Anything else a read may answer is no step; the timer stays armed.
    void otherReadsSayNothing_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("error");
        QTest::addRow("woken for nothing (EAGAIN)") << -1 << EAGAIN;
        QTest::addRow("interrupted (EINTR)") << -1 << EINTR;
        QTest::addRow("the timer ran out (2038)") << 8 << 0;
    }

    void otherReadsSayNothing()
    {
        QFETCH(int, result);
        QFETCH(int, error);
        TTimerFdStepWatch watch(nullptr, &ScriptedRead);
        QVERIFY(watch.Fd() >= 0);
        QSignalSpy stepped(&watch, &TClockStepWatch::Stepped);
        Disarm(watch.Fd());
        gResult = result;
        gErrno = error;
        watch.OnReadable();
        QCOMPARE(gReads, 1);
        QCOMPARE(stepped.count(), 0);
        QVERIFY(SecondsLeft(watch.Fd()) > 0);
    }

    // The real descriptor, read as the program reads it: nothing to read, no step.
    void realReadWithoutAStepSaysNothing()
    {
        TTimerFdStepWatch watch;
        QVERIFY(watch.Fd() >= 0);
        QSignalSpy stepped(&watch, &TClockStepWatch::Stepped);
        watch.OnReadable();
        QCOMPARE(stepped.count(), 0);
        QVERIFY(watch.Watching());
        // Nothing wakes it while the clock is left alone.
        QTest::qWait(200);
        QCOMPARE(stepped.count(), 0);
    }
};

QTEST_GUILESS_MAIN(tst_ClockStepWatch)
#include "tst_ClockStepWatch.moc"
