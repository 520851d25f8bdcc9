#include "common/ListsOnDatabase.h"
#include "common/RunLog.h"
#include "schedule/DuePlanScan.h"
#include "schedule/MissedBellWatch.h"
#include "schedule/NextPlan.h"
#include "schedule/PassCadence.h"

#include <QTest>

#include <algorithm>
#include <functional>
#include <map>

using namespace Qt::StringLiterals;

namespace {

// The scan driven as the window drives it: a pass, then the next one armed after the delay the
// cadence gives; after a quiet wait the pass looks only at its own second, as if passes had
// run in every second of the wait. Dense: three passes a second, whatever is due.
struct Driven : ListsOnDatabase
{
    TDuePlanScan scan{lists};
    TNextPlan next{lists};
    TPassCadence cadence;
    bool dense = false;
    QDateTime nextPass;
    int passes = 0;
    // "name HH:mm:ss": each plan queued and the second of the pass that queued it.
    QStringList queued;
    // Things that happen during the run, on the wall clock as the run finds it.
    std::multimap<QDateTime, std::function<void()>> events;

    void Pass()
    {
        const QDateTime now = clock.Now();
        if (!dense && cadence.Quiet(now, clock.SteadyMs()))
            scan.SetStartSecond(now);
        const int before = lists.vstPlaying.GetRowCount();
        scan.tmrCheckPlanTimer();
        ++passes;
        for (int r = before; r < lists.vstPlaying.GetRowCount(); ++r)
            queued << lists.vstPlaying.GetCell(PlanCol::PlanName, r) + u' '
                          + now.toString(u"HH:mm:ss"_s);
        const QDateTime due = next.NextDue();
        const int delay = dense ? scan.MsUntilNextPass() : TPassCadence::DelayMs(now, due);
        cadence.Armed(now, clock.SteadyMs(), delay, due);
        nextPass = now.addMSecs(delay);
    }

    // Runs until `end`; after each event a pass follows, as the window's list and clock-step
    // signals start one.
    void Run(const QDateTime &end)
    {
        scan.SetStartSecond(clock.Now());
        Pass();
        while (clock.Now() < end) {
            const bool event = !events.empty() && events.begin()->first < nextPass;
            const QDateTime at = event ? events.begin()->first : nextPass;
            clock.AdvanceMs(std::max<qint64>(0, clock.Now().msecsTo(at)));
            if (event) {
                events.begin()->second();
                events.erase(events.begin());
            }
            Pass();
        }
    }
};

using Scenario = std::function<void(Driven &)>;

} // namespace

class tst_PassCadence : public QObject
{
    Q_OBJECT

private slots:
    void delay_data();
    void delay();
    void quiet_data();
    void quiet();
    void queuesWhatDensePassesQueue_data();
    void queuesWhatDensePassesQueue();
    void watchTakesAQuietWaitAsWatched();
};

void tst_PassCadence::delay_data()
{
    QTest::addColumn<QString>("now");
    QTest::addColumn<QString>("due"); // empty: nothing due
    QTest::addColumn<int>("expected");

    // Nothing due: the longest wait, ending early in a second.
    QTest::addRow("nothing due") << u"2015-03-18 08:00:00.000"_s << QString() << 30005;
    QTest::addRow("nothing due, mid-second") << u"2015-03-18 08:00:00.437"_s << QString() << 29568;
    QTest::addRow("due in an hour")
        << u"2015-03-18 08:00:00.999"_s << u"2015-03-18 09:00:00"_s << 29006;
    // Woken SoonMs before the plan, on its second.
    QTest::addRow("due in 25 s") << u"2015-03-18 08:00:00.120"_s << u"2015-03-18 08:00:25"_s
                                 << 14885;
    QTest::addRow("due in 12 s") << u"2015-03-18 08:00:00.000"_s << u"2015-03-18 08:00:12"_s
                                 << 2005;
    QTest::addRow("due tomorrow, just after midnight")
        << u"2015-03-18 23:59:45.500"_s << u"2015-03-19 00:00:05"_s << 9505;
    // Soon: three passes a second, early in each.
    QTest::addRow("due in 10.9 s, before the second pass")
        << u"2015-03-18 08:00:00.100"_s << u"2015-03-18 08:00:11"_s << 238;
    QTest::addRow("due in 5 s, between passes")
        << u"2015-03-18 08:00:00.500"_s << u"2015-03-18 08:00:05"_s << 171;
    QTest::addRow("due next second, after the last pass")
        << u"2015-03-18 08:00:00.700"_s << u"2015-03-18 08:00:01"_s << 305;
    QTest::addRow("due next second, right on a pass")
        << u"2015-03-18 08:00:00.005"_s << u"2015-03-18 08:00:01"_s << 333;
    QTest::addRow("a quiet wait shorter than a second is none")
        << u"2015-03-18 08:00:00.200"_s << u"2015-03-18 08:00:11.100"_s << 138;
}

void tst_PassCadence::delay()
{
    QFETCH(QString, now);
    QFETCH(QString, due);
    QFETCH(int, expected);
    QCOMPARE(TPassCadence::DelayMs(At(now), due.isEmpty() ? QDateTime() : At(due)), expected);
}

void tst_PassCadence::quiet_data()
{
    QTest::addColumn<int>("armedMs");
    QTest::addColumn<qint64>("wallMs");   // how far the wall clock went
    QTest::addColumn<qint64>("steadyMs"); // how far the steady clock went
    QTest::addColumn<bool>("expected");

    QTest::addRow("waited as armed") << 20005 << qint64(20005) << qint64(20005) << true;
    QTest::addRow("woken early by a list change") << 20005 << qint64(7300) << qint64(7300) << true;
    QTest::addRow("network time slewed the clock")
        << 29006 << qint64(29060) << qint64(29006) << true;
    QTest::addRow("dense pass") << 333 << qint64(333) << qint64(333) << false;
    QTest::addRow("clock stepped forward") << 20005 << qint64(12000) << qint64(9000) << false;
    QTest::addRow("clock stepped back") << 20005 << qint64(-3000) << qint64(9000) << false;
    QTest::addRow("asleep") << 20005 << qint64(3600000) << qint64(20005) << false;
    // The wait was for a plan at 08:00:30 (armed at 08:00:00.000 for 20 s).
    QTest::addRow("stalled past the plan's second")
        << 20005 << qint64(31000) << qint64(31000) << false;
    QTest::addRow("stalled, still before the plan's second")
        << 20005 << qint64(29900) << qint64(29900) << true;
}

void tst_PassCadence::quiet()
{
    QFETCH(int, armedMs);
    QFETCH(qint64, wallMs);
    QFETCH(qint64, steadyMs);
    QFETCH(bool, expected);
    const QDateTime armed = At(u"2015-03-18 08:00:00.000"_s);
    TPassCadence cadence;
    QVERIFY(!cadence.Quiet(armed.addMSecs(wallMs), 5000 + steadyMs));
    cadence.Armed(armed, 5000, armedMs, At(u"2015-03-18 08:00:30"_s));
    QCOMPARE(cadence.Quiet(armed.addMSecs(wallMs), 5000 + steadyMs), expected);
}

void tst_PassCadence::queuesWhatDensePassesQueue_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<Scenario>("scenario");
    QTest::addColumn<QStringList>("missing"); // plans neither run queues

    const QString day = u"2015-03-18 "_s; // a Wednesday
    QTest::addRow("plans near and far, of every kind")
        << day + u"07:59:12.437"_s << day + u"08:40:00"_s << Scenario([](Driven &d) {
               for (const QString &p :
                    {u"D|a|每天|07:59:13"_s, u"D|b|每天|07:59:16"_s, u"O|c|2015-03-18|07:59:27"_s,
                     u"W|d|三|08:00:00"_s, u"M|e|每月18号|08:00:00"_s, u"D|f|每天|08:00:11"_s,
                     u"D|g|每天|08:17:43"_s, u"D|h|每天|08:17:43|off"_s, u"W|i|四|08:20:00"_s})
                   d.AddPlan(p);
           })
        << QStringList{u"h"_s, u"i"_s};
    QTest::addRow("across midnight")
        << day + u"23:58:31.850"_s << u"2015-03-19 00:01:00"_s << Scenario([](Driven &d) {
               d.AddPlan(u"D|late|每天|23:59:59"_s);
               d.AddPlan(u"O|midnight|2015-03-19|00:00:00"_s);
               d.AddPlan(u"W|thursday|四|00:00:40"_s);
           })
        << QStringList{};
    // A plan added during a wait, due sooner than the wait lasts: the change wakes the scan.
    QTest::addRow("plan added during a quiet wait")
        << day + u"09:00:00.610"_s << day + u"09:02:00"_s << Scenario([](Driven &d) {
               d.AddPlan(u"D|far|每天|09:01:30"_s);
               d.events.emplace(At(u"2015-03-18 09:00:07.250"_s), [&d] {
                   d.AddPlan(u"D|soon|每天|09:00:12"_s);
                   d.AddPlan(u"D|gone|每天|09:00:05"_s); // already past when it arrives
                   if (!LoadPlanList(d.lists.vstDay, kDaily))
                       QFAIL("the daily list did not load");
               });
           })
        << QStringList{u"gone"_s};
    // The clock steps forward over a plan's second: the step wakes the scan, which catches up
    // as dense passes would (at most five seconds back).
    QTest::addRow("clock steps forward over plans")
        << day + u"10:00:00.300"_s << day + u"10:05:00"_s << Scenario([](Driven &d) {
               d.AddPlan(u"D|caught|每天|10:01:00"_s);
               d.AddPlan(u"D|lost|每天|10:03:00"_s);
               d.events.emplace(At(u"2015-03-18 10:00:40.000"_s),
                                [&d] { d.clock.Step(22000); }); // to 10:01:02
               d.events.emplace(At(u"2015-03-18 10:02:30.000"_s),
                                [&d] { d.clock.Step(40000); }); // to 10:03:10
           })
        << QStringList{u"lost"_s};
    QTest::addRow("clock steps back over a plan it played")
        << day + u"11:00:00.900"_s << day + u"11:03:00"_s << Scenario([](Driven &d) {
               d.AddPlan(u"D|once|每天|11:01:00"_s);
               d.AddPlan(u"D|again|每天|11:00:50"_s);
               d.events.emplace(At(u"2015-03-18 11:01:05.000"_s), [&d] { d.clock.Step(-20000); });
           })
        << QStringList{};
}

void tst_PassCadence::queuesWhatDensePassesQueue()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(Scenario, scenario);
    QFETCH(QStringList, missing);

    QStringList got[2];
    int passes[2] = {};
    for (const bool dense : {true, false}) {
        Driven d;
        d.dense = dense;
        d.clock.Set(At(start));
        scenario(d);
        d.Load();
        d.Run(At(end));
        got[dense] = d.queued;
        passes[dense] = d.passes;
    }
    // The same plans, each queued in the same second as by dense passes.
    QCOMPARE(got[false], got[true]);
    for (const QString &name : missing)
        QVERIFY2(std::none_of(got[false].cbegin(), got[false].cend(),
                              [&](const QString &e) { return e.startsWith(name + u' '); }),
                 qPrintable(name));
    // And with far fewer passes.
    QVERIFY2(passes[false] * 5 < passes[true],
             qPrintable(u"%1 passes against %2"_s.arg(passes[false]).arg(passes[true])));
}

// A quiet wait is no gap: nothing is looked up or recorded for it. The same wait with the clock
// stepped is one, and its bells are recorded as missed.
void tst_PassCadence::watchTakesAQuietWaitAsWatched()
{
    for (const bool quiet : {true, false}) {
        ListsOnDatabase f;
        f.clock.Set(At(u"2015-03-18 08:00:00.210"_s));
        f.db.Exec(u"insert into tb_Plan (PlanType) values ('x')"_s); // IDs that are no row numbers
        f.AddPlan(u"D|早铃|每天|08:00:40"_s);
        f.Load();
        TNextPlan next(f.lists);
        TMissedBellWatch watch(f.lists, next, nullptr, nullptr, nullptr,
                               f.db.Folder() + u"/plan.dll.watched"_s);
        watch.Started(f.clock.Now());
        watch.PassRan(f.clock.Now());
        f.clock.AdvanceSeconds(50);
        if (quiet)
            watch.Watched(f.clock.Now());
        watch.PassRan(f.clock.Now());
        const QStringList log = RunLog::Rows(f.db.DbPath(), u"PlanName || ' ' || Status"_s);
        QCOMPARE(log, quiet ? QStringList() : QStringList{u"早铃 未播放"_s});
    }
}

QTEST_GUILESS_MAIN(tst_PassCadence)
#include "tst_PassCadence.moc"
