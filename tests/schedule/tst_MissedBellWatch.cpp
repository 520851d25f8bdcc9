// The watch over the scan on a simulated clock, with logind as python3-dbusmock stands it up on
// a private bus: sleep is held off while a plan remains today, and the bells of a sleep are
// recorded once as "未播放" when the PC wakes, while a bell after the wake still plays.
#include "common/ListsOnDatabase.h"
#include "common/RunLog.h"
#include "platform/MockLogind.h"
#include "platform/PrivateBus.h"
#include "platform/SleepInhibitor-logind.h"
#include "platform/SleepWatcher-logind.h"
#include "schedule/DuePlanScan.h"
#include "schedule/MissedBellWatch.h"
#include "schedule/NextPlan.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QSignalSpy>
#include <QTest>

namespace {

QString Hold(const char *name, const char *time)
{
    return TSleepInhibitor::Reason(QString::fromUtf8(name),
                                   QTime::fromString(QLatin1String(time), PlanText::TimeFormat));
}

// The scan, the next plan and the watch as the window joins them, on logind of the bus.
struct Fixture : ListsOnDatabase
{
    PrivateBus bus;
    std::unique_ptr<TLogindSleepInhibitor> inhibitor;
    std::unique_ptr<TLogindSleepWatcher> watcher;
    std::unique_ptr<TDuePlanScan> scan;
    std::unique_ptr<TNextPlan> next;
    std::unique_ptr<TMissedBellWatch> watch;

    QString MarkPath() const { return db.Folder() + QStringLiteral("/plan.dll.watched"); }
    bool Start()
    {
        if (!bus.Start()
            || !bus.StartTemplate(QStringLiteral("logind"),
                                  QStringLiteral("org.freedesktop.login1")))
            return false;
        inhibitor = std::make_unique<TLogindSleepInhibitor>(bus.Bus());
        watcher = std::make_unique<TLogindSleepWatcher>(bus.Bus());
        Load();
        scan = std::make_unique<TDuePlanScan>(lists);
        next = std::make_unique<TNextPlan>(lists);
        watch = std::make_unique<TMissedBellWatch>(lists, *next, inhibitor.get(), watcher.get(),
                                                   nullptr, MarkPath());
        QObject::connect(watch.get(), &TMissedBellWatch::PassWanted, [this] { Pass(); });
        const QDateTime start = clock.Now();
        scan->SetStartSecond(start);
        watch->Started(start);
        return true;
    }
    void Pass()
    {
        scan->tmrCheckPlanTimer();
        watch->PassRan(clock.Now());
    }
    // Passes three times a second up to the time, the last one at it.
    void PassUntil(const QDateTime &until)
    {
        while (clock.Now() < until) {
            clock.AdvanceMs(qMin<qint64>(333, clock.Now().msecsTo(until)));
            Pass();
        }
    }
    QStringList Queued() const
    {
        QStringList out;
        for (int i = 0; i < lists.vstPlaying.GetRowCount(); ++i)
            out << lists.vstPlaying.GetCell(PlanCol::PlanName, i);
        return out;
    }
    QStringList Log() const
    {
        return RunLog::Rows(db.DbPath(),
                            QStringLiteral("PlanName || ' ' || BeginTime || ' ' || Status"), {},
                            QStringLiteral("BeginTime"));
    }
};

} // namespace

class tst_MissedBellWatch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sleepHeldOffWhileAPlanRemainsAndBellsOfASleepRecordedOnce();
    void sleepReleasedAtExitAndTheMarkWritten();
};

void tst_MissedBellWatch::initTestCase()
{
    if (!PrivateBus::HasDbusMock())
        QSKIP("python3-dbusmock is not installed (scripts/bootstrap installs it)");
}

void tst_MissedBellWatch::sleepHeldOffWhileAPlanRemainsAndBellsOfASleepRecordedOnce()
{
    Fixture f;
    f.clock.Set(At("2015-03-18 08:00:00.010"));
    // IDs that are not row numbers.
    f.db.Exec(QStringLiteral("insert into tb_Plan (PlanType) values ('占位')"));
    f.AddPlan(QStringLiteral("D|早铃|每天|09:00:00"));
    f.AddPlan(QStringLiteral("W|周三|三|09:30:17"));
    f.AddPlan(QStringLiteral("D|停用|每天|09:40:00|off"));
    f.AddPlan(QStringLiteral("D|刚过|每天|10:00:02"));
    f.AddPlan(QStringLiteral("D|醒后|每天|10:00:09"));
    f.db.Exec(QStringLiteral("delete from tb_Plan where PlanType = '占位'"));
    QVERIFY(f.Start());
    QCOMPARE(f.Log(), QStringList());

    f.Pass();
    QTRY_COMPARE(MockLogind::Reasons(f.bus.Bus()), QStringList{Hold("早铃", "09:00:00")});

    f.PassUntil(At("2015-03-18 08:00:05.000"));
    QSignalSpy asleep(f.watcher.get(), &TSleepWatcher::AboutToSleep);
    QVERIFY(MockLogind::EmitPrepareForSleep(f.bus.Bus(), true));
    QTRY_COMPARE(asleep.size(), 1);
    QCOMPARE(TWatchMark(f.MarkPath()).Read(), At("2015-03-18 08:00:05"));

    // Two hours asleep: the steady clock stood still.
    f.clock.Step(2 * 3600 * 1000);
    QVERIFY(MockLogind::EmitPrepareForSleep(f.bus.Bus(), false));
    const QStringList missed{QStringLiteral("早铃 09:00:00 未播放"),
                             QStringLiteral("周三 09:30:17 未播放")};
    QTRY_COMPARE(f.Log(), missed);
    // Three seconds before the wake: within the scan's catch-up, so it plays late instead.
    QCOMPARE(f.Queued(), QStringList{QStringLiteral("刚过")});
    QTRY_COMPARE(MockLogind::Reasons(f.bus.Bus()), QStringList{Hold("醒后", "10:00:09")});

    // The bell after the wake plays on its second; then nothing is left today.
    f.PassUntil(At("2015-03-18 10:00:08.990"));
    QCOMPARE(f.Queued(), QStringList{QStringLiteral("刚过")});
    f.PassUntil(At("2015-03-18 10:00:09.400"));
    QCOMPARE(f.Queued(), (QStringList{QStringLiteral("刚过"), QStringLiteral("醒后")}));
    // Nothing is left to come, but the last bells still play: sleep stays held until they end.
    f.PassUntil(At("2015-03-18 10:00:10.000"));
    QTRY_COMPARE(MockLogind::Reasons(f.bus.Bus()), QStringList{Hold("刚过", "10:00:02")});
    QVERIFY(f.lists.Queue.TakeHead());
    f.watch->ListsChanged();
    QTRY_COMPARE(MockLogind::Reasons(f.bus.Bus()), QStringList{Hold("醒后", "10:00:09")});
    QVERIFY(f.lists.Queue.TakeHead());
    f.watch->ListsChanged();
    QTRY_COMPARE(MockLogind::Reasons(f.bus.Bus()), QStringList());

    // Another sleep of the same span, or a wake said twice, records nothing again.
    QVERIFY(MockLogind::EmitPrepareForSleep(f.bus.Bus(), false));
    f.PassUntil(At("2015-03-18 10:00:12.000"));
    QCOMPARE(f.Log(), missed);
}

void tst_MissedBellWatch::sleepReleasedAtExitAndTheMarkWritten()
{
    Fixture f;
    f.clock.Set(At("2015-03-18 13:59:58.300"));
    f.AddPlan(QStringLiteral("D|下午|每天|14:30:00"));
    QVERIFY(f.Start());
    f.Pass();
    QTRY_COMPARE(MockLogind::Reasons(f.bus.Bus()), QStringList{Hold("下午", "14:30:00")});
    f.PassUntil(At("2015-03-18 14:00:02.000"));
    f.watch->Exiting();
    QTRY_COMPARE(MockLogind::Reasons(f.bus.Bus()), QStringList());
    QCOMPARE(TWatchMark(f.MarkPath()).Read(), At("2015-03-18 14:00:02"));
}

QTEST_GUILESS_MAIN(tst_MissedBellWatch)
#include "tst_MissedBellWatch.moc"
