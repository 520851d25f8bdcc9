// The sleep hold, the sleep watcher and the clock-sync note against logind and timedated as
// python3-dbusmock stands them up on a private bus; and what each does where they are missing.
#include "MockLogind.h"
#include "PrivateBus.h"
#include "platform/ClockSync-timedated.h"
#include "platform/SleepInhibitor-logind.h"
#include "platform/SleepWatcher-logind.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QSignalSpy>
#include <QTest>

namespace {

// This name serves as the bus service, as the interface named in Properties.Set, and as the
// template service started below.
const QString kTimedate = QStringLiteral("org.freedesktop.timedate1");
const QString kTimedatePath = QStringLiteral("/org/freedesktop/timedate1");

QString Expected(const QString &why)
{
    // Builds the entry MockLogind::Inhibitors is expected to list for a lock taken with reason
    // why. Only the reason changes between locks; the other fields are fixed.
    return QStringLiteral("sleep:idle|Quelm定时播放音乐软件|%1|block").arg(why);
}

// Sends the standard Properties.Set call with the value wrapped in QDBusVariant, so it goes out as
// a D-Bus variant. Only a method-return reply counts as success; an error reply or no reply gives
// false.
bool SetNtpSynchronized(const QDBusConnection &bus, bool value)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        kTimedate, kTimedatePath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Set"));
    call << kTimedate << QStringLiteral("NTPSynchronized")
         << QVariant::fromValue(QDBusVariant(value));
    return bus.call(call).type() == QDBusMessage::ReplyMessage;
}

// Connects to a socket path that does not exist. The returned connection is not connected, which
// lets the classes be tested with no bus at all.
QDBusConnection NoBus()
{
    return QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/quelm-bus"),
                                         QStringLiteral("no-bus"));
}

} // namespace

class tst_SystemServices : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void reasonNamesThePlanAndItsTime();
    void inhibitorIsHeldWhileToldAndReleased();
    void reasonChangedOrReleasedBeforeLogindAnswersLeavesOnlyTheNewest();
    void withoutLogindOrBusTheInhibitorSaysSoOnce();
    void sleepWatcherFollowsPrepareForSleep();
    void clockNoteFollowsNtpSynchronized();
    void withoutTimedatedOrBusTheClockSaysNothing();
};

void tst_SystemServices::initTestCase()
{
    // Skipping in initTestCase skips every slot, including the Reason check, which needs no bus.
    if (!PrivateBus::HasDbusMock())
        QSKIP("python3-dbusmock is not installed (scripts/bootstrap installs it)");
}

void tst_SystemServices::reasonNamesThePlanAndItsTime()
{
    // The time always shows seconds as two-digit fields: QTime(14, 30) gives 14:30:00, and
    // QTime(7, 5, 9) gives 07:05:09.
    QCOMPARE(TSleepInhibitor::Reason(QStringLiteral("上课铃"), QTime(14, 30)),
             QStringLiteral("等待播放计划“上课铃”（14:30:00）"));
    QCOMPARE(TSleepInhibitor::Reason(QStringLiteral("早读"), QTime(7, 5, 9)),
             QStringLiteral("等待播放计划“早读”（07:05:09）"));
}

void tst_SystemServices::inhibitorIsHeldWhileToldAndReleased()
{
    PrivateBus bus;
    QVERIFY(bus.Start());
    QVERIFY(bus.StartTemplate(QStringLiteral("logind"), MockLogind::Service));
    const QDBusConnection c = bus.Bus();
    const QString first = TSleepInhibitor::Reason(QStringLiteral("上课铃"), QTime(14, 30));
    const QString second = TSleepInhibitor::Reason(QStringLiteral("下课铃"), QTime(15, 15, 1));
    {
        TLogindSleepInhibitor inhibitor(c);
        QSignalSpy unavailable(&inhibitor, &TSleepInhibitor::Unavailable);
        // Before any Hold nothing is held, and the mock lists no inhibitor.
        QVERIFY(!inhibitor.Holding());
        QCOMPARE(MockLogind::Inhibitors(c), QStringList());

        inhibitor.Hold(first);
        // The lock arrives through a bus reply, so Holding turns true only after the event loop
        // has run. QTRY_ polls while letting it run.
        QTRY_VERIFY(inhibitor.Holding());
        QCOMPARE(MockLogind::Inhibitors(c), QStringList{Expected(first)});
        QCOMPARE(inhibitor.HeldReason(), first);

        // The same reason again takes no second lock.
        inhibitor.Hold(first);
        // The 200 ms wait gives a duplicate request time to reach the mock before the list is
        // checked.
        QTest::qWait(200);
        QCOMPARE(MockLogind::Inhibitors(c), QStringList{Expected(first)});

        // A new reason: the new lock, then the old one goes.
        inhibitor.Hold(second);
        QTRY_COMPARE(MockLogind::Inhibitors(c), QStringList{Expected(second)});
        QCOMPARE(inhibitor.HeldReason(), second);

        inhibitor.Release();
        // Holding drops at once on Release, while the mock's list empties only after the bus round
        // trip.
        QVERIFY(!inhibitor.Holding());
        QTRY_COMPARE(MockLogind::Inhibitors(c), QStringList());

        // Held again, then the inhibitor ends (the program exits).
        inhibitor.Hold(first);
        QTRY_COMPARE(MockLogind::Inhibitors(c), QStringList{Expected(first)});
        QCOMPARE(unavailable.count(), 0);
    }
    // The destroyed inhibitor's lock must leave logind's list.
    QTRY_COMPARE(MockLogind::Inhibitors(c), QStringList());
}

void tst_SystemServices::reasonChangedOrReleasedBeforeLogindAnswersLeavesOnlyTheNewest()
{
    PrivateBus bus;
    QVERIFY(bus.Start());
    QVERIFY(bus.StartTemplate(QStringLiteral("logind"), MockLogind::Service));
    const QDBusConnection c = bus.Bus();
    TLogindSleepInhibitor inhibitor(c);

    // Four calls are made with no event loop between them, so none is answered yet. Only the last
    // reason may end up held.
    inhibitor.Hold(QStringLiteral("甲"));
    inhibitor.Hold(QStringLiteral("乙"));
    inhibitor.Release();
    inhibitor.Hold(QStringLiteral("丙"));
    QTRY_COMPARE(inhibitor.HeldReason(), QStringLiteral("丙"));
    QTRY_COMPARE(MockLogind::Inhibitors(c), QStringList{Expected(QStringLiteral("丙"))});

    // Released while the lock is on its way: none stays once logind has answered.
    inhibitor.Release();
    inhibitor.Hold(QStringLiteral("丁"));
    inhibitor.Release();
    QTRY_COMPARE(MockLogind::Inhibitors(c), QStringList());
    // The answer for 丁 came and went: a later hold still works.
    inhibitor.Hold(QStringLiteral("戊"));
    QTRY_COMPARE(MockLogind::Inhibitors(c), QStringList{Expected(QStringLiteral("戊"))});
    // The list is checked again after 300 ms, so a late answer to an earlier request that added or
    // dropped a lock would show.
    QTest::qWait(300);
    QCOMPARE(MockLogind::Inhibitors(c), QStringList{Expected(QStringLiteral("戊"))});
}

void tst_SystemServices::withoutLogindOrBusTheInhibitorSaysSoOnce()
{
    {
        PrivateBus bus; // a system bus without logind
        QVERIFY(bus.Start());
        TLogindSleepInhibitor inhibitor(bus.Bus());
        QSignalSpy unavailable(&inhibitor, &TSleepInhibitor::Unavailable);
        inhibitor.Hold(QStringLiteral("甲"));
        // On a bus without logind the failure comes back through the bus, so it is awaited.
        QTRY_COMPARE(unavailable.count(), 1);
        QCOMPARE(unavailable.at(0).at(0).toString(), TLogindSleepInhibitor::NoLogindText);
        QCOMPARE(TLogindSleepInhibitor::NoLogindText,
                 QStringLiteral("无法阻止电脑休眠：系统没有 logind"));
        // Later calls in the same state must not report the failure a second time.
        inhibitor.Hold(QStringLiteral("乙"));
        inhibitor.Release();
        inhibitor.Hold(QStringLiteral("丙"));
        QTest::qWait(300);
        QCOMPARE(unavailable.count(), 1);
        QVERIFY(!inhibitor.Holding());
    }
    {
        TLogindSleepInhibitor inhibitor(NoBus());
        QSignalSpy unavailable(&inhibitor, &TSleepInhibitor::Unavailable);
        inhibitor.Hold(QStringLiteral("甲"));
        inhibitor.Hold(QStringLiteral("乙"));
        // With no bus the signal has already fired by the time Hold returns, so it is compared
        // without waiting.
        QCOMPARE(unavailable.count(), 1);
        QCOMPARE(unavailable.at(0).at(0).toString(), TLogindSleepInhibitor::NoBusText);
        QVERIFY(!inhibitor.Holding());
    }
}

void tst_SystemServices::sleepWatcherFollowsPrepareForSleep()
{
    PrivateBus bus;
    QVERIFY(bus.Start());
    QVERIFY(bus.StartTemplate(QStringLiteral("logind"), MockLogind::Service));
    const QDBusConnection c = bus.Bus();
    TLogindSleepWatcher watcher(c);
    // Listening is true right after construction on a bus where logind exists.
    QVERIFY(watcher.Listening());
    QStringList heard;
    connect(&watcher, &TSleepWatcher::AboutToSleep, this, [&] { heard << "sleep"; });
    connect(&watcher, &TSleepWatcher::Resumed, this, [&] { heard << "resume"; });

    // The argument true must give AboutToSleep and false must give Resumed, heard in that order.
    QVERIFY(MockLogind::EmitPrepareForSleep(c, true));
    QTRY_COMPARE(heard, QStringList{"sleep"});
    QVERIFY(MockLogind::EmitPrepareForSleep(c, false));
    QTRY_COMPARE(heard, (QStringList{"sleep", "resume"}));

    // Without a bus it listens to nothing and says nothing.
    TLogindSleepWatcher deaf(NoBus());
    QVERIFY(!deaf.Listening());
}

void tst_SystemServices::clockNoteFollowsNtpSynchronized()
{
    PrivateBus bus;
    QVERIFY(bus.Start());
    QVERIFY(bus.StartTemplate(QStringLiteral("timedated"), kTimedate));
    const QDBusConnection c = bus.Bus();

    TTimedateClockSync sync(c, 250);
    QSignalSpy changed(&sync, &TClockSync::Changed);
    // Synchronized stays an empty optional until the first answer. The first answer, true, emits
    // Changed once and leaves Note empty.
    QTRY_COMPARE(sync.Synchronized(), std::optional<bool>(true));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(sync.Note(), QString());

    // The timer reads again on its own; an unchanged value says nothing.
    const int answers = sync.Answers();
    // Answers counts replies received. Two more prove the sync asked again without being told to,
    // while Changed stays at 1 because the value did not change.
    QTRY_VERIFY(sync.Answers() >= answers + 2);
    QCOMPARE(changed.count(), 1);

    QVERIFY(SetNtpSynchronized(c, false));
    QTRY_COMPARE(sync.Synchronized(), std::optional<bool>(false));
    QCOMPARE(changed.count(), 2);
    QCOMPARE(sync.Note(), QStringLiteral("系统时钟未与网络时间同步"));

    QVERIFY(SetNtpSynchronized(c, true));
    // Refresh asks at once instead of waiting for the next timed read.
    sync.Refresh();
    QTRY_COMPARE(sync.Synchronized(), std::optional<bool>(true));
    QCOMPARE(changed.count(), 3);
    QCOMPARE(sync.Note(), QString());
}

void tst_SystemServices::withoutTimedatedOrBusTheClockSaysNothing()
{
    {
        PrivateBus bus; // a system bus without timedated
        QVERIFY(bus.Start());
        TTimedateClockSync sync(bus.Bus(), 100);
        QSignalSpy changed(&sync, &TClockSync::Changed);
        // Answers still rises with no timedated, yet Synchronized stays empty and Changed never
        // fires, so a failed read is not treated as a value.
        QTRY_VERIFY(sync.Answers() >= 2);
        QCOMPARE(sync.Synchronized(), std::nullopt);
        QCOMPARE(sync.Note(), QString());
        QCOMPARE(changed.count(), 0);
    }
    {
        TTimedateClockSync sync(NoBus(), 100);
        QSignalSpy changed(&sync, &TClockSync::Changed);
        QTest::qWait(300);
        // With no bus no reply ever comes, so Answers stays 0.
        QCOMPARE(sync.Answers(), 0);
        QCOMPARE(sync.Synchronized(), std::nullopt);
        QCOMPARE(changed.count(), 0);
    }
}

QTEST_GUILESS_MAIN(tst_SystemServices)
#include "tst_SystemServices.moc"
