/*
 * Tests the line that announces the next plan: its text for many mixes of plans, holidays and
 * clock times, and that it walks the lists only when they are reloaded or the day turns. Each case
 * stores pipe-separated plan and holiday rows in a temporary database, loads them and sets the
 * simulated clock before asking for the text. Two longer tests run the due-plan scan beside the
 * finder over the same lists, second by second, and require that what is announced is what the
 * scan queues, and at that second.
 */
#include "GHelper/Sqlite/PlanRecords.h"
#include "common/ListsOnDatabase.h"
#include "schedule/DuePlanScan.h"
#include "schedule/NextPlan.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Lists loaded from a temporary plan.dll, a simulated clock and the next-plan finder.
struct Fixture : ListsOnDatabase
{
    // Built over the fixture's lists, so it sees only what has been loaded; a row stored after
    // Load stays unseen until its list is reloaded.
    TNextPlan next{lists};
};

} // namespace

// Each slot builds its own fixture, so no plans, holidays or clock state pass from one test to the
// next.
class tst_NextPlan : public QObject
{
    Q_OBJECT

private slots:
    void text_data();
    void text();
    void gathersOnlyWhenListsChangeOrDayTurns();
    void agreesWithTheScan();
    void tomorrowsFirstIsWhatTheScanQueuesFirst();
};

void tst_NextPlan::text_data()
{
    QTest::addColumn<QString>("now");
    QTest::addColumn<QStringList>("plans");
    QTest::addColumn<QStringList>("holidays");
    QTest::addColumn<QString>("expected");

    // Expected text whenever neither today nor tomorrow has a plan left.
    const QString none = QStringLiteral("今天没有待播放的计划");
    // 2015-03-18 is a Wednesday.
    const QString morning = QStringLiteral("2015-03-18 07:47:26");
    // From 07:47:26 to 08:00:00 is 12 min 34 s, so the remaining time reads 00:12:34.
    QTest::addRow("daily plan ahead")
        << morning << QStringList{u"D|早铃|每天|08:00:00"_s} << QStringList{}
        << u"下一个计划：08:00:00 早铃（还有 00:12:34）"_s;
    QTest::addRow("earliest of all kinds")
        << morning
        << QStringList{u"D|日|每天|09:00:00"_s, u"W|周|三|08:30:00"_s,
                       u"M|月|每月 18 号|08:10:00"_s, u"O|单|2015-03-18|08:20:00"_s}
        << QStringList{} << u"下一个计划：08:10:00 月（还有 00:22:34）"_s;
    // Both plans fall on 08:00:00; the once-only one is expected, because the finder breaks ties
    // in the order the scan takes the kinds.
    QTest::addRow("same second: the scan's kind order")
        << morning << QStringList{u"M|月|每月18号|08:00:00"_s, u"O|单|2015-03-18|08:00:00"_s}
        << QStringList{} << u"下一个计划：08:00:00 单（还有 00:12:34）"_s;
    // The holiday runs from 03-16 to 03-18 and so covers today: the daily, weekly and monthly
    // plans are held back, but the once-only plan still plays, 1 h 12 min 34 s ahead.
    QTest::addRow("holiday today holds back the repeating kinds only")
        << morning
        << QStringList{u"D|日|每天|08:00:00"_s, u"W|周|三|08:01:00"_s, u"M|月|每月18号|08:02:00"_s,
                       u"O|单|2015-03-18|09:00:00"_s}
        << QStringList{u"on|2015-03-16|2015-03-18"_s}
        << u"下一个计划：09:00:00 单（还有 01:12:34）"_s;
    QTest::addRow("holiday over yesterday") << morning << QStringList{u"D|日|每天|08:00:00"_s}
                                            << QStringList{u"on|2015-03-10|2015-03-17"_s}
                                            << u"下一个计划：08:00:00 日（还有 00:12:34）"_s;
    QTest::addRow("disabled holiday") << morning << QStringList{u"D|日|每天|08:00:00"_s}
                                      << QStringList{u"off|2015-03-18|2015-03-18"_s}
                                      << u"下一个计划：08:00:00 日（还有 00:12:34）"_s;
    // The expected results show a plan held back on the days its limit range covers, so the
    // 10:00:00 plan is announced instead.
    QTest::addRow("limit range covers today")
        << morning
        << QStringList{u"D|限|每天|08:00:00|2015-03-18|2015-03-31"_s, u"D|日|每天|10:00:00"_s}
        << QStringList{} << u"下一个计划：10:00:00 日（还有 02:12:34）"_s;
    QTest::addRow("limit range ended yesterday")
        << morning << QStringList{u"W|限|三|08:00:00|2015-03-01|2015-03-17"_s} << QStringList{}
        << u"下一个计划：08:00:00 限（还有 00:12:34）"_s;
    // 2015-02-30 is no date, so the plan with that limit date is dropped rather than treated as
    // unlimited.
    QTest::addRow("unreadable limit date is skipped")
        << morning
        << QStringList{u"D|坏|每天|08:00:00|2015-02-30|2015-03-31"_s, u"D|日|每天|10:00:00"_s}
        << QStringList{} << u"下一个计划：10:00:00 日（还有 02:12:34）"_s;
    // Nothing left today: tomorrow's first plan, by the same rules.
    QTest::addRow("weekday not today, tomorrow")
        << morning << QStringList{u"W|周|一二四五六日|08:00:00"_s} << QStringList{}
        << u"下一个计划：明天 08:00:00 周（还有 24:12:34）"_s;
    // The finder looks at today and tomorrow only. Wednesday and Thursday are both missing from
    // the weekday set, so nothing is announced even though Friday follows.
    QTest::addRow("weekday neither today nor tomorrow")
        << morning << QStringList{u"W|周|一二五六日|08:00:00"_s} << QStringList{} << none;
    QTest::addRow("month day today")
        << morning << QStringList{u"M|月|每月18号|20:00:00"_s} << QStringList{}
        << u"下一个计划：20:00:00 月（还有 12:12:34）"_s;
    // The 19th is tomorrow, so that plan is announced. The 8th is past and is never taken as next
    // month's.
    QTest::addRow("month day not today, tomorrow")
        << morning << QStringList{u"M|月|每月19号|08:00:00"_s, u"M|零|每月08号|08:00:00"_s}
        << QStringList{} << u"下一个计划：明天 08:00:00 月（还有 24:12:34）"_s;
    QTest::addRow("month day neither today nor tomorrow")
        << morning << QStringList{u"M|零|每月08号|08:00:00"_s} << QStringList{} << none;
    QTest::addRow("once-only plan tomorrow")
        << morning << QStringList{u"O|单|2015-03-19|08:00:00"_s} << QStringList{}
        << u"下一个计划：明天 08:00:00 单（还有 24:12:34）"_s;
    QTest::addRow("once-only plan the day after tomorrow")
        << morning << QStringList{u"O|单|2015-03-20|08:00:00"_s} << QStringList{} << none;
    QTest::addRow("nothing left today")
        << morning << QStringList{u"D|早|每天|07:00:00"_s, u"O|单|2015-03-18|07:47:25"_s}
        << QStringList{} << u"下一个计划：明天 07:00:00 早（还有 23:12:34）"_s;
    // A plan at the current second is already due, not ahead, so the next one is a full day off
    // and reads 24:00:00.
    QTest::addRow("the current second is no longer ahead")
        << morning << QStringList{u"D|日|每天|07:47:26"_s} << QStringList{}
        << u"下一个计划：明天 07:47:26 日（还有 24:00:00）"_s;
    QTest::addRow("a plan left today comes before tomorrow's earlier one")
        << morning << QStringList{u"D|早|每天|07:00:00"_s, u"O|晚|2015-03-18|23:00:00"_s}
        << QStringList{} << u"下一个计划：23:00:00 晚（还有 15:12:34）"_s;
    // Only 10 seconds to midnight: the plan is tomorrow's even though it is seconds away.
    QTest::addRow("at 23:59:50, a plan at 00:00:00")
        << u"2015-03-18 23:59:50"_s << QStringList{u"D|零点|每天|00:00:00"_s} << QStringList{}
        << u"下一个计划：明天 00:00:00 零点（还有 00:00:10）"_s;
    QTest::addRow("tomorrow's holiday holds back its repeating kinds only")
        << u"2015-03-18 23:00:00"_s
        << QStringList{u"D|日|每天|07:00:00"_s, u"W|周|四|07:30:00"_s, u"M|月|每月19号|08:00:00"_s,
                       u"O|单|2015-03-19|09:00:00"_s}
        << QStringList{u"on|2015-03-19|2015-03-20"_s}
        << u"下一个计划：明天 09:00:00 单（还有 10:00:00）"_s;
    QTest::addRow("holiday ending today")
        << u"2015-03-18 23:00:00"_s << QStringList{u"D|日|每天|07:00:00"_s}
        << QStringList{u"on|2015-03-10|2015-03-18"_s}
        << u"下一个计划：明天 07:00:00 日（还有 08:00:00）"_s;
    QTest::addRow("limit range holds it back from tomorrow")
        << u"2015-03-18 23:00:00"_s
        << QStringList{u"D|限|每天|06:00:00|2015-03-19|2015-03-19"_s, u"D|日|每天|07:00:00"_s}
        << QStringList{} << u"下一个计划：明天 07:00:00 日（还有 08:00:00）"_s;
    QTest::addRow("limit range ending today")
        << u"2015-03-18 23:00:00"_s
        << QStringList{u"D|限|每天|06:00:00|2015-03-01|2015-03-18"_s, u"D|日|每天|07:00:00"_s}
        << QStringList{} << u"下一个计划：明天 06:00:00 限（还有 07:00:00）"_s;
    // On 03-31 the 06:00:00 plan is past, and 04-01 is tomorrow, so the 1st-of-month plan at
    // 00:00:00 is one second off.
    QTest::addRow("month's end to the first")
        << u"2015-03-31 23:59:59"_s
        << QStringList{u"M|首|每月1号|00:00:00"_s, u"M|末|每月31号|06:00:00"_s} << QStringList{}
        << u"下一个计划：明天 00:00:00 首（还有 00:00:01）"_s;
    QTest::addRow("disabled plan tomorrow")
        << u"2015-03-18 23:00:00"_s << QStringList{u"O|关|2015-03-19|08:00:00|off"_s}
        << QStringList{} << none;
    QTest::addRow("a plan at 23:59:59")
        << u"2015-03-18 23:59:58"_s << QStringList{u"D|晚|每天|23:59:59"_s} << QStringList{}
        << u"下一个计划：23:59:59 晚（还有 00:00:01）"_s;
    // As at 07:47:26, a plan at this very second rolls over to tomorrow, 24:00:00 ahead.
    QTest::addRow("at 23:59:59 itself")
        << u"2015-03-18 23:59:59"_s << QStringList{u"D|晚|每天|23:59:59"_s} << QStringList{}
        << u"下一个计划：明天 23:59:59 晚（还有 24:00:00）"_s;
    QTest::addRow("disabled plan")
        << morning << QStringList{u"D|关|每天|08:00:00|off"_s, u"O|关单|2015-03-18|08:00:00|off"_s}
        << QStringList{} << none;
    QTest::addRow("begin time the scan never matches")
        << morning << QStringList{u"D|短|每天|25:00:00"_s} << QStringList{} << none;
    // The line is laid out every second: a long name is cut to what it can show, never in
    // the middle of a character.
    const auto named = [](const QString &name) {
        return QStringList{u"D|%1|每天|08:00:00"_s.arg(name)};
    };
    QTest::addRow("a name of 60 characters is whole")
        << morning << named(QString(60, u'钟')) << QStringList{}
        << u"下一个计划：08:00:00 %1（还有 00:12:34）"_s.arg(QString(60, u'钟'));
    // Sixty characters fit. For a longer name, 59 are kept and an ellipsis takes the sixtieth
    // place.
    QTest::addRow("a name of 61 characters is cut")
        << morning << named(QString(61, u'钟')) << QStringList{}
        << u"下一个计划：08:00:00 %1…（还有 00:12:34）"_s.arg(QString(59, u'钟'));
    QTest::addRow("a name of a megabyte, tomorrow")
        << u"2015-03-18 09:00:00"_s << named(QString(1 << 20, u'a')) << QStringList{}
        << u"下一个计划：明天 08:00:00 %1…（还有 23:00:00）"_s.arg(QString(59, u'a'));
    // 58 letters and then two surrogate pairs. A cut after 59 units would split the first pair, so
    // the pair is dropped and 58 letters remain before the ellipsis.
    QTest::addRow("a cut falling inside a surrogate pair")
        << morning << named(QString(58, u'a') + u"𝄞𝄞"_s) << QStringList{}
        << u"下一个计划：08:00:00 %1…（还有 00:12:34）"_s.arg(QString(58, u'a'));
    // An hour without its leading zero is still read, and is shown padded.
    QTest::addRow("begin time without its leading zero")
        << morning << QStringList{u"D|短|每天|8:00:00"_s} << QStringList{}
        << u"下一个计划：08:00:00 短（还有 00:12:34）"_s;
}

void tst_NextPlan::text()
{
    QFETCH(QString, now);
    QFETCH(QStringList, plans);
    QFETCH(QStringList, holidays);
    QFETCH(QString, expected);

    Fixture f;
    for (const QString &p : plans)
        f.AddPlan(p);
    for (const QString &h : holidays)
        f.AddHoliday(h);
    // Load comes before the clock is set, so the first Text call does the first gathering over
    // loaded lists.
    f.Load();
    f.clock.Set(At(now));
    QCOMPARE(f.next.Text(), expected);
}

void tst_NextPlan::gathersOnlyWhenListsChangeOrDayTurns()
{
    Fixture f;
    f.AddPlan(u"D|早|每天|00:00:05"_s);
    f.AddPlan(u"D|午|每天|12:00:00"_s);
    f.Load();
    f.clock.Set(At(u"2015-03-18 11:59:50"_s));
    // This Text call does the first walk over the lists; Gathered counts such walks.
    QCOMPARE(f.next.Text(), u"下一个计划：12:00:00 午（还有 00:00:10）"_s);

    // The seconds go by and a plan's second passes: no walk over the lists.
    for (int i = 0; i < 20; ++i) {
        f.clock.AdvanceSeconds(1);
        f.next.Text();
    }
    // After 20 s the clock reads 12:00:10, so the midday plan has passed. The early plan is 11 h
    // 59 min 55 s off, at 00:00:05 tomorrow, and switching to it takes no new walk.
    const QString tomorrow = u"下一个计划：明天 00:00:05 早（还有 11:59:55）"_s;
    QCOMPARE(f.next.Text(), tomorrow);
    QCOMPARE(f.next.Gathered(), 1);

    // A plan stored but not yet loaded is not seen; the reload shows it.
    f.AddPlan(u"W|周|三|13:00:00"_s);
    QCOMPARE(f.next.Text(), tomorrow);
    // Reloading the weekly list is what makes the new row visible. The next Text walks the lists
    // again: 13:00:00 is 59 min 50 s after 12:00:10.
    Required(LoadPlanList(f.lists.vstWeek, kWeekly));
    QCOMPARE(f.next.Text(), u"下一个计划：13:00:00 周（还有 00:59:50）"_s);
    QCOMPARE(f.next.Gathered(), 2);

    // A holiday loaded for today holds it back.
    f.AddHoliday(u"on|2015-03-18|2015-03-18"_s);
    // The holiday reload is a third change, so the following Text walks again and holds back the
    // repeating plans.
    Required(LoadHolidayList(f.lists.vstHoliday));
    QCOMPARE(f.next.Text(), tomorrow);

    // The day turns: the holiday is over and the early plan is ahead again.
    f.clock.Set(At(u"2015-03-19 00:00:00"_s));
    QCOMPARE(f.next.Text(), u"下一个计划：00:00:05 早（还有 00:00:05）"_s);
    // The day turning is the fourth walk; the one-day holiday no longer covers the new date.
    QCOMPARE(f.next.Gathered(), 4);
}

// Over whole days, second by second, the plan the line announces is the one the scan queues
// next, and at the second it announces.
void tst_NextPlan::agreesWithTheScan()
{
    Fixture f;
    TDuePlanScan scan(f.lists);
    for (const QString &p : {
             u"O|单|2015-10-01|06:00:00"_s,
             u"O|后|2015-10-09|06:30:00"_s,
             u"D|日|每天|07:00:00"_s,
             u"D|限|每天|07:30:00|2015-10-08|2015-10-08"_s,
             u"D|关|每天|07:45:00|off"_s,
             u"W|周|四五|08:00:00"_s,
             u"M|月|每月 9 号|09:00:00"_s,
             u"M|末|每月31号|23:59:59"_s,
         })
        f.AddPlan(p);
    f.AddHoliday(u"on|2015-10-01|2015-10-07"_s);
    f.Load();

    // The four days are chosen for their cases: 10-01 is inside the holiday, where only the
    // once-only plan plays; the limit range holds one plan back on 10-08; the 9th brings the
    // once-only and month-day plans together; and 10-31 holds a plan at 23:59:59.
    for (const QDate &day :
         {QDate(2015, 10, 1), QDate(2015, 10, 8), QDate(2015, 10, 9), QDate(2015, 10, 31)}) {
        QStringList announced, queued;
        f.clock.Set(day, QTime(0, 0, 0));
        for (int s = 0; s < 86400; ++s) {
            f.clock.Set(day, QTime(0, 0, 0).addSecs(s));
            scan.tmrCheckPlanTimer();
            for (int i = 0; i < f.lists.vstPlaying.GetRowCount(); ++i)
                queued << f.lists.vstPlaying.GetCell(PlanCol::BeginTime, i) + u' '
                              + f.lists.vstPlaying.GetCell(PlanCol::PlanName, i);
            // Clearing the queue after each pass leaves only rows that this pass queued.
            f.lists.vstPlaying.Clear();
            // Asked after the pass, so at a plan's second the finder already points past it.
            const TNextPlan::Entry e = f.next.Next();
            const QString line = e.Begin.toString(u"HH:mm:ss"_s) + u' ' + e.Name;
            // Consecutive repeats are dropped, so a plan announced for many seconds is listed once
            // and the list can match the queue order.
            if (e.Begin.isValid() && (announced.isEmpty() || announced.last() != line))
                announced << line;
        }
        // The line looks ahead from each second, so a plan at 00:00:00 is never announced.
        QVERIFY2(!queued.isEmpty(), qPrintable(day.toString()));
        QCOMPARE(announced, queued);
    }
}

// Announced the evening before, tomorrow's first plan is the first the scan queues after
// midnight, at the second announced: across a holiday's start, the days a limit range holds a
// plan back and a month's end.
void tst_NextPlan::tomorrowsFirstIsWhatTheScanQueuesFirst()
{
    Fixture f;
    TDuePlanScan scan(f.lists);
    for (const QString &p : {
             u"O|单|2015-10-01|06:00:00"_s,
             u"D|日|每天|07:00:00"_s,
             u"D|零|每天|00:00:00|2015-10-09|2015-11-01"_s,
             u"W|周|四五|08:00:00"_s,
             u"M|首|每月1号|00:00:01"_s,
         })
        f.AddPlan(p);
    f.AddHoliday(u"on|2015-10-01|2015-10-07"_s);
    f.Load();

    const std::pair<QDate, QString> evenings[] = {
        {QDate(2015, 9, 30), u"06:00:00 单"_s},
        {QDate(2015, 10, 7), u"00:00:00 零"_s},
        {QDate(2015, 10, 8), u"07:00:00 日"_s},
        {QDate(2015, 10, 31), u"00:00:01 首"_s},
    };
    for (const auto &[evening, expected] : evenings) {
        f.clock.Set(evening, QTime(23, 59, 59));
        // A pass at 23:59:59, then clearing its rows, keeps today's plans out of the walk through
        // the next day.
        scan.tmrCheckPlanTimer();
        f.lists.vstPlaying.Clear();
        const TNextPlan::Entry e = f.next.Upcoming();
        // At 23:59:59 nothing of today can be left, so the announced entry must be tomorrow's.
        QVERIFY2(e.Tomorrow, qPrintable(evening.toString()));
        QCOMPARE(e.Begin.toString(u"HH:mm:ss"_s) + u' ' + e.Name, expected);

        QString first;
        const QDate day = evening.addDays(1);
        // The walk stops at the first second whose pass queues anything. On 10-01 that is the
        // once-only plan at 06:00:00, because the holiday holds back the 00:00:01 month-day plan.
        for (int s = 0; s < 86400 && first.isEmpty(); ++s) {
            f.clock.Set(day, QTime(0, 0, 0).addSecs(s));
            scan.tmrCheckPlanTimer();
            if (f.lists.vstPlaying.GetRowCount() > 0)
                first = f.lists.vstPlaying.GetCell(PlanCol::BeginTime, 0) + u' '
                        + f.lists.vstPlaying.GetCell(PlanCol::PlanName, 0);
        }
        // Cleared so that the next evening's pass starts from an empty queue.
        f.lists.vstPlaying.Clear();
        QCOMPARE(first, expected);
    }
}

// Runs the test object with no GUI application object.
QTEST_GUILESS_MAIN(tst_NextPlan)
#include "tst_NextPlan.moc"
