/*
 * Checks the due-plan scan against plan and holiday rows in a temporary database, with a simulated
 * clock that the fixture moves before each pass. A pass is one PassAt, which sets the clock and
 * then runs the scan's timer handler, and its results are read back from the play queue,
 * vstPlaying, in row order. The table-driven case covers which kinds play, in what order, and on
 * which days, along with limits, catch-up after skipped seconds and clocks stepped back. The other
 * cases cover reports of unreadable dates, yields during a long daily step, duplicate detection,
 * the PlansQueued signal, an unopenable database, the pass timing, and how often today's holiday
 * is worked out.
 */
#include "GHelper/Sqlite/PlanRecords.h"
#include "GHelper/Sqlite/WriteJournal.h"
#include "common/ListsOnDatabase.h"
#include "schedule/DuePlanScan.h"
#include "schedule/LookAhead.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

namespace {

// The program's lists over a temporary plan.dll, a simulated clock and one scan.
struct Fixture : ListsOnDatabase
{
    // Built over the fixture's lists, so each pass reads the same plan and holiday lists that the
    // tests fill and then Load.
    TDuePlanScan scan{lists};
    // The clock is set before the tick so that the pass takes t as now. Back-to-back calls act
    // like timer ticks at those instants.
    void PassAt(const QDateTime &t)
    {
        clock.Set(t);
        scan.tmrCheckPlanTimer();
    }
    // Reads one column from every queued row, in queue order. The plan name is the default; the
    // Status, ID and No columns are also read below.
    QStringList Queued(int col = PlanCol::PlanName) const
    {
        QStringList out;
        for (int i = 0; i < lists.vstPlaying.GetRowCount(); ++i)
            out << lists.vstPlaying.GetCell(col, i);
        return out;
    }
    QStringList Listed(const TVirtualTreeAdapter &list) const
    {
        QStringList out;
        for (int i = 0; i < list.GetRowCount(); ++i)
            out << list.GetCell(PlanCol::PlanName, i);
        return out;
    }
};

QStringList ThreePasses(const QString &second)
{
    return {second + QStringLiteral(".000"), second + QStringLiteral(".333"),
            second + QStringLiteral(".666")};
}

} // namespace

class tst_DuePlanScan : public QObject
{
    Q_OBJECT

private slots:
    void scan_data();
    void scan();
    void undatedPlansAndHolidaysAreSkippedAndReportedOnce();
    void nestedPassesDuringTheDailyYieldQueueNothingTwice();
    void enqueueRecognisesDuplicatesByKindAndId();
    void plansQueuedIsSentByPassesThatQueue();
    void unopenableDatabaseSparesEveryBellOfTheSecond();
    void passesFallJustAfterTheSecondBegins_data();
    void passesFallJustAfterTheSecondBegins();
    void holidayTodayIsWorkedOutOncePerDayAndChange_data();
    void holidayTodayIsWorkedOutOncePerDayAndChange();
};

void tst_DuePlanScan::scan_data()
{
    QTest::addColumn<QStringList>("plans");
    QTest::addColumn<QStringList>("holidays");
    // Pass times, or "clear" to empty the queue as if its items had ended.
    QTest::addColumn<QStringList>("passes");
    QTest::addColumn<QStringList>("queued");

    const QStringList none;
    const QString wed = QStringLiteral("2015-03-18 08:00:00");

    // The first of the three passes queues the plan, the other two find it already queued, and
    // 08:00:01.000 is past its second. The plan therefore appears once.
    QTest::addRow("daily plan queued exactly once in its second")
        << QStringList{"D|早铃|每天|08:00:00"} << none
        << (ThreePasses(wed) << "2015-03-18 08:00:01.000") << QStringList{"早铃"};
    QTest::addRow("not due in the second before") << QStringList{"D|早铃|每天|08:00:00"} << none
                                                  << QStringList{"2015-03-18 07:59:59.900"} << none;
    // With no earlier pass there is nothing to catch up from, unlike the catch-up rows below,
    // which start with a pass at 07:59:59.900.
    QTest::addRow("not due in the second after, at the first pass")
        << QStringList{"D|早铃|每天|08:00:00"} << none << QStringList{"2015-03-18 08:00:01.000"}
        << none;
    QTest::addRow("once-only before daily in the same second")
        << QStringList{"D|每日|每天|08:00:00", "O|一次|2015-03-18|08:00:00"} << none
        << ThreePasses(wed) << QStringList{"一次", "每日"};
    QTest::addRow("once-only on another date is not played")
        << QStringList{"O|昨天|2015-03-17|08:00:00", "O|明天|2015-03-19|08:00:00"} << none
        << ThreePasses(wed) << none;
    QTest::addRow("kinds queue in step order")
        << QStringList{"M|月|每月18号|08:00:00", "W|周|三|08:00:00", "D|日|每天|08:00:00",
                       "O|一次|2015-03-18|08:00:00"}
        << none << ThreePasses(wed) << QStringList{"一次", "日", "周", "月"};

    // One plan of each kind, all due at 09:00:00 on the given day of October 2015.
    auto onDay = [](int day) {
        return QStringList{
            QStringLiteral("O|一次|2015-10-%1|09:00:00").arg(day, 2, 10, QLatin1Char('0')),
            QStringLiteral("D|每日|每天|09:00:00"),
            QStringLiteral("W|每周|日一二三四五六|09:00:00"),
            QStringLiteral("M|每月|每月%1号|09:00:00").arg(day)};
    };
    // The first-day and last-day rows below show that both end dates of the range count as
    // holiday.
    const QStringList holiday{"on|2015-10-01|2015-10-07"};
    QTest::addRow("holiday first day holds back all but once-only")
        << onDay(1) << holiday << ThreePasses("2015-10-01 09:00:00") << QStringList{"一次"};
    QTest::addRow("holiday last day holds back all but once-only")
        << onDay(7) << holiday << ThreePasses("2015-10-07 09:00:00") << QStringList{"一次"};
    QTest::addRow("day after the holiday plays again")
        << onDay(8) << holiday << ThreePasses("2015-10-08 09:00:00")
        << QStringList{"一次", "每日", "每周", "每月"};
    QTest::addRow("day before the holiday plays")
        << QStringList{"D|每日|每天|09:00:00"} << holiday << ThreePasses("2015-09-30 09:00:00")
        << QStringList{"每日"};
    QTest::addRow("disabled holiday changes nothing")
        << onDay(3) << QStringList{"off|2015-10-01|2015-10-07"}
        << ThreePasses("2015-10-03 09:00:00") << QStringList{"一次", "每日", "每周", "每月"};

    // The limited plan is held back on the days inside its range, both ends included. On 06-30 and
    // 09-01 it plays before the unlimited plan, and on 07-01 and 08-31 only the unlimited plan
    // plays.
    const QString limited = QStringLiteral("D|限|每天|08:00:00|2015-07-01|2015-08-31");
    for (const char *day : {"2015-06-30", "2015-07-01", "2015-08-31", "2015-09-01"}) {
        const bool plays = QByteArray(day) == "2015-06-30" || QByteArray(day) == "2015-09-01";
        QTest::addRow("limit range on %s", day)
            << QStringList{limited, "D|不限|每天|08:00:00"} << none
            << ThreePasses(QStringLiteral("%1 08:00:00").arg(QLatin1String(day)))
            << (plays ? QStringList{"限", "不限"} : QStringList{"不限"});
    }

    // The Sunday, Monday, Tuesday and Wednesday rows each expect only the plans whose day list
    // names that weekday. Tuesday matches neither plan.
    const QStringList weekly{"W|周日|日|08:00:00", "W|一三|一、三|08:00:00"};
    QTest::addRow("weekly on Sunday")
        << weekly << none << ThreePasses("2015-03-22 08:00:00") << QStringList{"周日"};
    QTest::addRow("weekly on Monday")
        << weekly << none << ThreePasses("2015-03-23 08:00:00") << QStringList{"一三"};
    QTest::addRow("weekly on Tuesday")
        << weekly << none << ThreePasses("2015-03-24 08:00:00") << none;
    QTest::addRow("weekly on Wednesday")
        << weekly << none << ThreePasses(wed) << QStringList{"一三"};

    // The day-31 plan plays only in a month that has a 31st. Passes on 04-30 and 05-01 queue
    // nothing, so the day does not carry over into the next month.
    const QStringList monthly{"M|三十一|每月31号|08:00:00", "M|零八|每月08号|08:00:00",
                              "M|八|每月 8 号|08:00:00"};
    QTest::addRow("monthly day 31 in a 31-day month")
        << monthly << none << ThreePasses("2015-03-31 08:00:00") << QStringList{"三十一"};
    QTest::addRow("monthly day 31 after a 30-day month")
        << monthly << none
        << (ThreePasses("2015-04-30 08:00:00") << ThreePasses("2015-05-01 08:00:00")) << none;
    QTest::addRow("monthly leading zero and blanks are read")
        << monthly << none << ThreePasses("2015-03-08 08:00:00") << QStringList{"零八", "八"};

    QTest::addRow("disabled plans are never queued")
        << QStringList{"O|一|2015-03-18|08:00:00|off", "D|日|每天|08:00:00|off",
                       "W|周|三|08:00:00|off", "M|月|每月18号|08:00:00|off"}
        << none << ThreePasses(wed) << none;

    // The 03-17 item is never cleared, so on 03-18 the same plan is still in the queue and is not
    // queued a second time.
    QTest::addRow("a plan still queued from yesterday is not queued again")
        << QStringList{"D|早铃|每天|08:00:00"} << none
        << (ThreePasses("2015-03-17 08:00:00") << ThreePasses(wed)) << QStringList{"早铃"};
    QTest::addRow("queued again the next day once the item ended")
        << QStringList{"D|早铃|每天|08:00:00"} << none
        << (ThreePasses("2015-03-17 08:00:00") << "clear" << ThreePasses(wed))
        << QStringList{"早铃"};
    // The pass at .100 queues both plans and the queue is cleared. The pass at .500, in the same
    // second, must not queue them again. The pass at 08:00:03.000 is within catch-up reach of
    // 08:00:00, but that second has already been served.
    QTest::addRow("an item that ended within its second is not queued again")
        << QStringList{"D|早铃|每天|08:00:00", "O|一次|2015-03-18|08:00:00"} << none
        << QStringList{"2015-03-18 08:00:00.100", "clear", "2015-03-18 08:00:00.500", "clear",
                       "2015-03-18 08:00:03.000"}
        << none;
    QTest::addRow("same name twice in one kind both play")
        << QStringList{"D|铃|每天|08:00:00", "D|铃|每天|08:00:00"} << none << ThreePasses(wed)
        << QStringList{"铃", "铃"};

    // The pass at 08:00:03.100 follows one at 07:59:59.900, so the bells at :00, :01 and :02 were
    // all skipped. All three are queued in begin-second order.
    QTest::addRow("begin second skipped by 3 s is caught")
        << QStringList{"D|早铃|每天|08:00:00", "O|一次|2015-03-18|08:00:01", "W|周|三|08:00:02"}
        << none << QStringList{"2015-03-18 07:59:59.900", "2015-03-18 08:00:03.100"}
        << QStringList{"早铃", "一次", "周"};
    // One pass catching up queues by begin second, and within a second in step order.
    QTest::addRow("catch-up queues in begin-second order")
        << QStringList{"D|日一|每天|08:00:01", "M|月零|每月18号|08:00:00",
                       "O|一次一|2015-03-18|08:00:01", "W|周零|三|08:00:00", "D|日零|每天|08:00:00"}
        << none << QStringList{"2015-03-18 07:59:59.900", "2015-03-18 08:00:03.100"}
        << QStringList{"日零", "周零", "月零", "一次一", "日一"};
    // A 10 s gap is too long to catch up, so neither bell at 08:00:00 plays.
    QTest::addRow("begin second skipped by 10 s is not caught")
        << QStringList{"D|早铃|每天|08:00:00", "O|一次|2015-03-18|08:00:00"} << none
        << QStringList{"2015-03-18 07:59:59.900", "2015-03-18 08:00:10.000"} << none;
    // At 08:00:06.000 the bell at 08:00:01, 5 s back, is caught, while the one at 08:00:00, 6 s
    // back, is not.
    QTest::addRow("catching up stops 5 s back")
        << QStringList{"D|六秒前|每天|08:00:00", "D|五秒前|每天|08:00:01"} << none
        << QStringList{"2015-03-18 07:59:59.900", "2015-03-18 08:00:06.000"}
        << QStringList{"五秒前"};
    // 23:59:59 lies inside the 5 s reach of the pass at 00:00:01.000, but it belongs to the day
    // before, so only the midnight bell plays.
    QTest::addRow("catching up never reaches into yesterday")
        << QStringList{"D|午夜前|每天|23:59:59", "D|午夜|每天|00:00:00"} << none
        << QStringList{"2015-03-18 23:59:58.900", "2015-03-19 00:00:01.000"} << QStringList{"午夜"};
    // The items ended in between: only the scan's memory keeps them from playing twice.
    QTest::addRow("a clock stepped back over midnight does not replay yesterday's bells")
        << QStringList{"D|晚铃|每天|23:59:58", "W|周晚|三|23:59:59", "D|午夜|每天|00:00:00"} << none
        << QStringList{"2015-03-18 23:59:58.100",
                       "2015-03-18 23:59:59.100",
                       "clear",
                       "2015-03-19 00:00:00.100",
                       "clear",
                       "2015-03-18 23:59:57.500",
                       "2015-03-18 23:59:58.100",
                       "2015-03-18 23:59:59.100",
                       "2015-03-19 00:00:00.100"}
        << none;
    // After 08:00:00 is queued and cleared, the clock goes to :02 and back to :00.000. Returning
    // to an already queued second plays nothing.
    QTest::addRow("a clock stepped back does not replay a queued second")
        << QStringList{"D|早铃|每天|08:00:00"} << none
        << QStringList{"2015-03-18 08:00:00.100", "clear", "2015-03-18 08:00:02.000",
                       "2015-03-18 08:00:00.000"}
        << none;
}

void tst_DuePlanScan::scan()
{
    QFETCH(QStringList, plans);
    QFETCH(QStringList, holidays);
    QFETCH(QStringList, passes);
    QFETCH(QStringList, queued);

    Fixture f;
    // Maps each once-only plan's name to its database ID, so the plan's stored status can be
    // looked up at the end. Once-only names are distinct within each data row.
    QHash<QString, qint64> onceIds;
    for (const QString &p : plans) {
        const qint64 id = f.AddPlan(p);
        if (p.startsWith(QLatin1String("O|")))
            onceIds.insert(p.section(QLatin1Char('|'), 1, 1), id);
    }
    for (const QString &h : holidays)
        f.AddHoliday(h);
    // Loads only after every row is inserted, so the lists reflect the full database contents.
    f.Load();

    QStringList everQueuedOnce;
    for (const QString &p : passes) {
        if (p == QLatin1String("clear")) {
            f.lists.vstPlaying.Clear();
            continue;
        }
        f.PassAt(At(p));
        // Once-only names are gathered after every pass, because a later "clear" can empty the
        // queue before the final checks.
        for (int i = 0; i < f.lists.vstPlaying.GetRowCount(); ++i)
            if (f.lists.vstPlaying.GetCell(PlanCol::PlanType, i) == kOnce)
                everQueuedOnce << f.lists.vstPlaying.GetCell(PlanCol::PlanName, i);
    }

    QCOMPARE(f.Queued(), queued);
    // Every queued row must wait with status kWaiting, whichever kind it is.
    for (const QString &status : f.Queued(PlanCol::Status))
        QCOMPARE(status, kWaiting);
    QVERIFY(f.dialogs.Messages.isEmpty());
    QVERIFY(f.dialogs.Errors.isEmpty());

    // A queued once-only plan is "等待播放" in the database and gone from its list; one that
    // was not queued is untouched.
    const QStringList onceListed = f.Listed(f.lists.vstOnce);
    // Checks each once-only plan. One that was ever queued must be stored as waiting and gone from
    // vstOnce. One that was never queued keeps its enabled or disabled status, as in the
    // disabled-plans row.
    for (auto it = onceIds.cbegin(); it != onceIds.cend(); ++it) {
        const QString stored =
            f.db.Column(QStringLiteral("select Status from tb_Plan where ID = %1").arg(it.value()))
                .value(0);
        if (everQueuedOnce.contains(it.key())) {
            QCOMPARE(stored, kWaiting);
            QVERIFY(!onceListed.contains(it.key()));
        } else {
            QVERIFY(stored == kEnabled || stored == kDisabled);
        }
    }
}

// Four unreadable texts: a bad limit start, a bad limit end, a bad holiday begin and a bad holiday
// end. The good daily plan and the Wednesday weekly plan still play.
void tst_DuePlanScan::undatedPlansAndHolidaysAreSkippedAndReportedOnce()
{
    Fixture f;
    f.AddPlan(QStringLiteral("D|坏开始|每天|08:00:00|2015-13-01|2015-12-31"));
    f.AddPlan(QStringLiteral("D|坏结束|每天|08:00:00|2015-01-01|明天"));
    f.AddPlan(QStringLiteral("D|好|每天|08:00:00"));
    f.AddPlan(QStringLiteral("W|周|三|08:00:00"));
    f.AddHoliday(QStringLiteral("on|国庆|2015-10-07"));
    f.AddHoliday(QStringLiteral("on|2015-03-01|三月底"));
    f.Load();
    QSignalSpy reports(&f.scan, &TDuePlanScan::Report);

    // Several passes in the due second and on the next day: each bad text is reported once.
    for (const QString &p : ThreePasses(QStringLiteral("2015-03-18 08:00:00"))
                                + ThreePasses(QStringLiteral("2015-03-19 08:00:00")))
        f.PassAt(At(p));

    // The good plan is still in the queue on the second day.
    QCOMPARE(f.Queued(), (QStringList{"好", "周"}));
    // Six passes over two days give exactly four reports, one for each bad text. A report repeated
    // on every pass or every day would push the count past 4.
    QCOMPARE(reports.count(), 4);
    // Joins all reported texts, so that each bad text can be searched for once and the whole set
    // printed if one is missing.
    const QString all = [&] {
        QStringList texts;
        for (const auto &args : reports)
            texts << args.at(0).toString();
        return texts.join(QLatin1Char('\n'));
    }();
    for (const char *bad : {"2015-13-01", "明天", "国庆", "三月底"})
        QVERIFY2(all.contains(QString::fromUtf8(bad)), qPrintable(all));
    QVERIFY(f.dialogs.Messages.isEmpty() && f.dialogs.Errors.isEmpty());
}

void tst_DuePlanScan::nestedPassesDuringTheDailyYieldQueueNothingTwice()
{
    Fixture f;
    constexpr int kPlans = 300;
    QStringList values;
    for (int i = 0; i < kPlans; ++i)
        values << QStringLiteral("('%1','%2','P%3','每天','08:00:00','08:01:00','/tmp/x.mp3',"
                                 "'不限制','不限制')")
                      .arg(kDaily, kEnabled)
                      .arg(i);
    // Inserts 300 enabled daily plans, P0 to P299, all due at 08:00:00, in one statement, so the
    // daily step has many rows to work through.
    f.db.Exec(QStringLiteral("insert into tb_Plan (PlanType, Status, PlanName, PlayDate, "
                             "BeginTime, EndTime, MusicUrl, LimitBeginDate, LimitEndDate) values ")
              + values.join(QLatin1Char(',')));
    // Adds one once-only plan due in the same second; it must still come first in the queue.
    f.AddPlan(QStringLiteral("O|一次|2015-03-18|08:00:00"));
    f.Load();
    // Only sets the clock; the first pass is the direct tick below.
    f.clock.Set(At(QStringLiteral("2015-03-18 08:00:00.000")));

    int yields = 0;
    // Every yield lets a new pass run (as a timer tick would) and moves the clock on.
    f.scan.SetYield(
        [&] {
            // Each yield moves the clock on 100 ms and runs a nested pass inside the outer one.
            // The nested pass must not queue rows that the outer pass has queued or is still to
            // queue.
            ++yields;
            f.clock.AdvanceMs(100);
            f.scan.tmrCheckPlanTimer();
        },
        0);
    f.scan.tmrCheckPlanTimer();

    QVERIFY(yields > 0);
    // With 300 plans, fewer than 30 yields are allowed. A yield before every row would give about
    // 300.
    QVERIFY2(yields < kPlans / 10, "the daily step yields on a budget, not before every row");
    const QStringList queued = f.Queued();
    // 301 rows with 301 distinct names means every plan was queued, and none twice.
    QCOMPARE(queued.size(), kPlans + 1);
    QCOMPARE(queued.first(), QStringLiteral("一次"));
    QCOMPARE(QSet<QString>(queued.cbegin(), queued.cend()).size(), kPlans + 1);
}

// Enqueue returns true when it adds a row and false when the queue already holds the same kind and
// ID. A new ID or a new kind with the same ID is accepted.
void tst_DuePlanScan::enqueueRecognisesDuplicatesByKindAndId()
{
    Fixture f;
    PlanFields plan;
    plan.ID = QStringLiteral("7");
    plan.PlanType = kDaily;
    plan.PlanName = QStringLiteral("铃");
    plan.BeginTime = QStringLiteral("08:00:00");
    QVERIFY(f.lists.Queue.Enqueue(plan));
    QVERIFY(!f.lists.Queue.Enqueue(plan));
    PlanFields sameNameOtherId = plan;
    sameNameOtherId.ID = QStringLiteral("8");
    QVERIFY(f.lists.Queue.Enqueue(sameNameOtherId));
    PlanFields sameIdOtherKind = plan;
    sameIdOtherKind.PlanType = kWeekly;
    QVERIFY(f.lists.Queue.Enqueue(sameIdOtherKind));

    // Three rows numbered 1 to 3 show that the rejected duplicate neither got a row nor used up a
    // number.
    QCOMPARE(f.Queued(PlanCol::No), (QStringList{"1", "2", "3"}));
    QCOMPARE(f.Queued(PlanCol::Status), (QStringList{kWaiting, kWaiting, kWaiting}));
}

// PlansQueued counts passes, not plans. The pass before the due second sends nothing. Of the three
// passes in the due second, only the first queues both plans, so the count is 1.
void tst_DuePlanScan::plansQueuedIsSentByPassesThatQueue()
{
    Fixture f;
    f.AddPlan(QStringLiteral("D|早铃|每天|08:00:00"));
    f.AddPlan(QStringLiteral("W|周|三|08:00:00"));
    f.Load();
    QSignalSpy queued(&f.scan, &TDuePlanScan::PlansQueued);
    f.PassAt(At(QStringLiteral("2015-03-18 07:59:59.900")));
    QCOMPARE(queued.count(), 0);
    for (const QString &p : ThreePasses(QStringLiteral("2015-03-18 08:00:00")))
        f.PassAt(At(p));
    QCOMPARE(queued.count(), 1);
}

void tst_DuePlanScan::unopenableDatabaseSparesEveryBellOfTheSecond()
{
    Fixture f;
    f.AddPlan(QStringLiteral("O|一次|2015-03-18|08:00:00"));
    f.AddPlan(QStringLiteral("D|每日|每天|08:00:00"));
    f.Load();
    // A directory now stands at the database path, so opening the database there fails.
    QVERIFY(QFile::remove(f.db.DbPath()));
    QVERIFY(QDir().mkdir(f.db.DbPath())); // plan.dll can no longer be opened
    QSignalSpy reports(&f.scan, &TDuePlanScan::Report);

    // The once-only bell plays too; its status waits for the database, and it is not taken
    // for an enabled plan again meanwhile.
    for (const QString &p : ThreePasses(QStringLiteral("2015-03-18 08:00:00")))
        f.PassAt(At(p));
    // Both bells still play in order, even though nothing can be written to the database.
    QCOMPARE(f.Queued(), (QStringList{QStringLiteral("一次"), QStringLiteral("每日")}));
    // The once-only plan's waiting status is held in the write journal, under the ID of the queued
    // row.
    QCOMPARE(TWriteJournal::Instance().PendingStatus(f.Queued(PlanCol::ID).value(0)), kWaiting);
    QVERIFY(!reports.isEmpty());
    QVERIFY(f.dialogs.Messages.isEmpty() && f.dialogs.Errors.isEmpty());
    // After the queue is emptied, a later pass in the same second must queue nothing. This holds
    // for the once-only plan, whose status is still unwritten, as well as for the daily plan.
    f.lists.vstPlaying.Clear();
    f.PassAt(At(QStringLiteral("2015-03-18 08:00:00.900")));
    QVERIFY(f.Queued().isEmpty());
}

// Passes fall 5, 338 and 671 ms into each second. For example, 500 waits 171 ms to reach 671, 671
// waits 334 ms to reach 1005 (the next second's 5), and 999 waits 6.
void tst_DuePlanScan::passesFallJustAfterTheSecondBegins_data()
{
    QTest::addColumn<int>("msec");
    QTest::addColumn<int>("wait");
    QTest::addRow("at the second") << 0 << 5;
    QTest::addRow("just before the first pass") << 4 << 1;
    QTest::addRow("at the first pass") << 5 << 333;
    QTest::addRow("mid second") << 500 << 171;
    QTest::addRow("at the last pass") << 671 << 334;
    QTest::addRow("end of the second") << 999 << 6;
}

void tst_DuePlanScan::passesFallJustAfterTheSecondBegins()
{
    QFETCH(int, msec);
    QFETCH(int, wait);
    // The clock is set before the scan exists, and MsUntilNextPass is read with no pass run.
    FakeClock clock(QDateTime(QDate(2015, 3, 18), QTime(8, 0, 0, msec)));
    TMainLists lists;
    TDuePlanScan scan(lists);
    QCOMPARE(scan.MsUntilNextPass(), wait);
}

void tst_DuePlanScan::holidayTodayIsWorkedOutOncePerDayAndChange_data()
{
    QTest::addColumn<bool>("holidayToday");
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("queued");
    // walks is how many times the holiday list was walked to answer whether today is a holiday.
    QTest::addColumn<int>("walks");
    QTest::addRow("no change: one walk for all passes") << true << "none" << false << 1;
    QTest::addRow("holiday added, list reloaded") << false << "add" << false << 2;
    QTest::addRow("holiday ended by an edit") << true << "edit end" << true << 2;
    QTest::addRow("holiday disabled") << true << "disable" << true << 2;
    QTest::addRow("holiday deleted") << true << "delete" << true << 2;
    QTest::addRow("list emptied, as by a restore") << true << "clear" << true << 2;
    // Sorting leaves the answer unchanged, but it still changes the list, so it costs a second
    // walk.
    QTest::addRow("list sorted: same answer") << true << "sort" << false << 2;
    QTest::addRow("day turns") << true << "next day" << true << 2;
}

// The scan and the look-ahead ask about today's holiday on every pass; a walk over 100,000
// holidays each time cost a tenth of a core. They walk once per day and change of the list,
// and every change of the list counts.
void tst_DuePlanScan::holidayTodayIsWorkedOutOncePerDayAndChange()
{
    QFETCH(bool, holidayToday);
    QFETCH(QString, change);
    QFETCH(bool, queued);
    QFETCH(int, walks);
    Fixture f;
    f.AddPlan(QStringLiteral("D|铃|每天|08:00:05"));
    // Forty holidays on January days 10 to 28 of 2014 (10 + i % 19), with repeats, so there are
    // rows to walk that never match.
    for (int i = 0; i < 40; ++i) // other holidays, none of them today
        f.AddHoliday(QStringLiteral("on|2014-01-%1|2014-01-%1").arg(10 + i % 19));
    // Appended last, so when it exists it is the row that the changes below edit, disable or
    // delete.
    if (holidayToday)
        f.AddHoliday(QStringLiteral("on|2015-03-17|2015-03-18"));
    f.Load();
    const TMainLists::HolidayAnswer &memo = f.lists.HolidayMemo();
    // Twelve passes 333 ms apart, from 08:00:00.017 to 08:00:03.680, each followed by a
    // look-ahead. The bell is at 08:00:05, so these passes only ask about the holiday and queue
    // nothing.
    for (int i = 0; i < 12; ++i) {
        f.PassAt(At(QStringLiteral("2015-03-18 08:00:00.017")).addMSecs(i * 333));
        TLookAhead::FirstDue(f.lists, Clock::CurrentDateTime(), 3);
    }
    QCOMPARE(memo.Walks, 1);
    QVERIFY(f.Queued().isEmpty());

    TVirtualTreeAdapter &holidays = f.lists.vstHoliday;
    const int last = holidays.GetRowCount() - 1;
    // This instant falls in the bell's second, just after it begins, so a pass here queues the
    // bell unless today is a holiday.
    QDateTime due = At(QStringLiteral("2015-03-18 08:00:05.004"));
    if (change == QLatin1String("add")) {
        f.AddHoliday(QStringLiteral("on|2015-03-18|2015-03-20"));
        // Reloads the list from the database, so that the new holiday reaches the in-memory rows.
        Required(LoadHolidayList(holidays));
    } else if (change == QLatin1String("edit end")) {
        holidays.SetCell(HolidayCol::EndDate, last, QStringLiteral("2015-03-17"));
    } else if (change == QLatin1String("disable")) {
        holidays.SetCell(HolidayCol::Status, last, kDisabled);
    } else if (change == QLatin1String("delete")) {
        holidays.DeleteRow(last);
    } else if (change == QLatin1String("clear")) {
        holidays.Clear();
    } else if (change == QLatin1String("sort")) {
        holidays.HeaderClick(HolidayCol::BeginDate, Qt::LeftButton);
    } else if (change == QLatin1String("next day")) {
        // 03-19 is past the holiday that ends on 03-18, and a new day forces a new walk.
        due = due.addDays(1);
    }
    // A pass, a look-ahead and a second pass after the change together add only one walk.
    f.PassAt(due);
    TLookAhead::FirstDue(f.lists, Clock::CurrentDateTime(), 3);
    f.PassAt(due.addMSecs(333));
    QCOMPARE(f.Queued(), queued ? QStringList{QStringLiteral("铃")} : QStringList());
    QCOMPARE(memo.Walks, walks);
}

QTEST_GUILESS_MAIN(tst_DuePlanScan)
#include "tst_DuePlanScan.moc"
