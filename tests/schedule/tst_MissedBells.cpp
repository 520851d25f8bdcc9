// Bells that could not sound (program not running, PC asleep, clock stepped) are found by the
// scan's rules and recorded once as "未播放"; those the scan still plays, and those already in
// the run log, are not.
#include "GHelper/Sqlite/MissedBellStore.h"
#include "common/HeldLock.h"
#include "common/ListsOnDatabase.h"
#include "common/RunLog.h"
#include "common/ScopedEnv.h"
#include "schedule/MissedBellWatch.h"
#include "schedule/MissedBells.h"
#include "schedule/NextPlan.h"
#include "schedule/WatchMark.h"

#include <QFile>
#include <QScopeGuard>
#include <QTest>

#include <ctime>

namespace {

const QString kNotPlayed = PlanStatusText(PlanStatus::NotPlayed);

struct Fixture : ListsOnDatabase
{
    // IDs that are not row numbers: every plan gets a gap of placeholder rows before it.
    qint64 AddPlanWithGap(const QString &spec)
    {
        db.Exec(QStringLiteral("insert into tb_Plan (PlanType) values ('占位');"
                               "insert into tb_Plan (PlanType) values ('占位');"));
        return AddPlan(spec);
    }
    void LoadAll()
    {
        db.Exec(QStringLiteral("delete from tb_Plan where PlanType = '占位'"));
        Load();
    }
    // "stamp|K|name|begin|status": a run-log row as the player writes it.
    void AddLog(const QString &spec)
    {
        const QStringList f = spec.split(QLatin1Char('|'));
        const QString kind = f[1] == QLatin1String("O")   ? kOnce
                             : f[1] == QLatin1String("D") ? kDaily
                             : f[1] == QLatin1String("W") ? kWeekly
                                                          : kMonthly;
        db.Exec(QStringLiteral("insert into tb_Log (CreateTime, PlanType, Status, PlanName, "
                               "PlayDate, BeginTime, EndTime, MusicUrl, LimitBeginDate, "
                               "LimitEndDate) values ('%1', '%2', '%3', '%4', '每天', '%5', "
                               "'23:59:59', '/tmp/none.mp3', '不限制', '不限制')")
                    .arg(f[0], kind, f[4], f[2], f[3]));
    }
    QString MarkPath() const { return db.Folder() + QStringLiteral("/plan.dll.watched"); }
    QStringList Log() const
    {
        return RunLog::Rows(db.DbPath(),
                            QStringLiteral("PlanName || ' ' || BeginTime || ' ' || Status"));
    }
};

QStringList Names(const QList<MissedBellStore::TMissedBell> &bells)
{
    QStringList out;
    for (const auto &b : bells)
        out << b.Plan.PlanName + QLatin1Char('@') + b.Begin.toString(PlanText::StampFormat);
    return out;
}

} // namespace

class tst_MissedBells : public QObject
{
    Q_OBJECT

private slots:
    void missed_data();
    void missed();
    void recordedRowsMatchWhatThePlayerWritesAndAreNotRecordedTwice();
    void onceOnlyPlanOfTodayEndsAsNotPlayed();
    void loggedRowCountsFromItsBeginSecondUntilTheNextDays_data();
    void loggedRowCountsFromItsBeginSecondUntilTheNextDays();
    void watchMarkIsWrittenNowAndThenAndReadBack();
    void markAfterNowOrOfAnotherZoneStillFindsTheBells_data();
    void markAfterNowOrOfAnotherZoneStillFindsTheBells();
    void intervalReachesBackAMonthAtMost();
    void aBellInASkippedHourIsRecordedAtTheJump();
    void markStaysWhereACheckCouldNotRun_data();
    void markStaysWhereACheckCouldNotRun();
};

void tst_MissedBells::missed_data()
{
    QTest::addColumn<QStringList>("plans");    // ListsOnDatabase::AddPlan specs
    QTest::addColumn<QStringList>("holidays"); // ListsOnDatabase::AddHoliday specs
    QTest::addColumn<QStringList>("log");      // Fixture::AddLog specs
    // The watch mark stored before the start ("none": no file), used when from is empty.
    QTest::addColumn<QString>("mark");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<int>("catchUp");
    QTest::addColumn<QStringList>("missed");

    const QStringList none;
    // 2015-03-18 is a Wednesday.
    QTest::addRow("started late: every bell of today before the start second")
        << QStringList{"D|早读|每天|07:30:00", "D|第一节|每天|08:00:00", "D|开机那秒|每天|09:30:00",
                       "D|前一秒|每天|09:29:59", "D|晚上|每天|21:00:00"}
        << none << none << "none"
        << ""
        << "2015-03-18 09:30:00.999" << 0
        << QStringList{"早读@2015-03-18 07:30:00", "第一节@2015-03-18 08:00:00",
                       "前一秒@2015-03-18 09:29:59"};
    QTest::addRow("resumed: the interval in the middle of the day, the scan catches its last "
                  "five seconds")
        << QStringList{"D|入睡前|每天|10:00:00", "D|睡着后|每天|10:00:01",
                       "D|醒前六秒|每天|10:59:54", "D|醒前五秒|每天|10:59:55",
                       "D|醒来|每天|11:00:00"}
        << none << none << ""
        << "2015-03-18 10:00:01"
        << "2015-03-18 11:00:00.000" << 5
        << QStringList{"睡着后@2015-03-18 10:00:01", "醒前六秒@2015-03-18 10:59:54"};
    QTest::addRow("clock stepped forward one hour")
        << QStringList{"W|周三|三|14:45:17", "W|周四|四|14:45:17", "M|月中|每月 18 号|15:02:09",
                       "M|十八号|每月18号|15:20:26"}
        << none << none << ""
        << "2015-03-18 14:20:31"
        << "2015-03-18 15:20:31.500" << 5
        << QStringList{"周三@2015-03-18 14:45:17", "月中@2015-03-18 15:02:09"};
    QTest::addRow("disabled plan")
        << QStringList{"D|停用|每天|08:00:00|off", "O|停用一次|2015-03-18|08:00:00|off"} << none
        << none << ""
        << "2015-03-18 00:00:00"
        << "2015-03-18 09:00:00" << 0 << none;
    QTest::addRow("holiday holds back all but once-only plans")
        << QStringList{"D|每日|每天|08:00:00", "W|每周|三|08:00:00", "O|一次|2015-03-18|08:00:00"}
        << QStringList{"on|2015-03-16|2015-03-20"} << none << ""
        << "2015-03-18 00:00:00"
        << "2015-03-18 09:00:00" << 0 << QStringList{"一次@2015-03-18 08:00:00"};
    QTest::addRow("disabled holiday holds back nothing")
        << QStringList{"D|每日|每天|08:00:00"} << QStringList{"off|2015-03-16|2015-03-20"} << none
        << ""
        << "2015-03-18 00:00:00"
        << "2015-03-18 09:00:00" << 0 << QStringList{"每日@2015-03-18 08:00:00"};
    QTest::addRow("inside a limit range the plan is held back")
        << QStringList{"D|限内|每天|08:00:00|2015-03-01|2015-03-31",
                       "D|限外|每天|08:00:00|2015-04-01|2015-04-30"}
        << none << none << ""
        << "2015-03-18 00:00:00"
        << "2015-03-18 09:00:00" << 0 << QStringList{"限外@2015-03-18 08:00:00"};
    QTest::addRow("already logged, whatever its status; other days and kinds do not count")
        << QStringList{"D|成功|每天|08:00:00", "D|终止|每天|08:10:00",   "D|失败|每天|08:20:00",
                       "D|记过|每天|08:30:00", "D|昨天的|每天|08:40:00", "D|别的类型|每天|08:50:00"}
        << none
        << QStringList{"2015-03-18 08:01:00|D|成功|08:00:00|成功完成",
                       "2015-03-18 08:10:00|D|终止|08:10:00|用户终止播放",
                       "2015-03-18 08:20:02|D|失败|8:20|播放失败",
                       "2015-03-18 08:30:00|D|记过|08:30:00|未播放",
                       "2015-03-17 08:41:00|D|昨天的|08:40:00|成功完成",
                       "2015-03-18 08:51:00|W|别的类型|08:50:00|成功完成"}
        << ""
        << "2015-03-18 00:00:00"
        << "2015-03-18 09:00:00" << 0
        << QStringList{"昨天的@2015-03-18 08:40:00", "别的类型@2015-03-18 08:50:00"};
    QTest::addRow("once-only dated yesterday, with yesterday in the interval")
        << QStringList{"O|昨天下午|2015-03-17|16:30:00", "O|昨天上午|2015-03-17|09:00:00",
                       "D|每日|每天|17:00:00"}
        << none << none << ""
        << "2015-03-17 15:00:00"
        << "2015-03-18 08:00:00" << 0
        << QStringList{"昨天下午@2015-03-17 16:30:00", "每日@2015-03-17 17:00:00"};
    QTest::addRow("once-only dated yesterday, interval of today only")
        << QStringList{"O|昨天|2015-03-17|16:30:00"} << none << none << "none"
        << ""
        << "2015-03-18 08:00:00" << 0 << none;
    QTest::addRow("across midnight the scan catches nothing of the day before")
        << QStringList{"D|前十一秒|每天|23:59:49", "D|前两秒|每天|23:59:58", "D|零点|每天|00:00:00"}
        << none << none << ""
        << "2015-03-17 23:59:50"
        << "2015-03-18 00:00:03.000" << 5 << QStringList{"前两秒@2015-03-17 23:59:58"};
    // tb_Plan keeps no creation time: a plan added while the program ran is told by the watch
    // mark, which covers the time it was added.
    QTest::addRow("plan added after its time today, while the program ran")
        << QStringList{"D|后加的|每天|09:00:00", "D|停机时|每天|10:45:00"} << none << none
        << "2015-03-18 10:30:00"
        << ""
        << "2015-03-18 11:00:00" << 0 << QStringList{"停机时@2015-03-18 10:45:00"};
    QTest::addRow("without a watch mark (first start) it counts from midnight: once")
        << QStringList{"D|后加的|每天|09:00:00"} << none << none << "none"
        << ""
        << "2015-03-18 11:00:00" << 0 << QStringList{"后加的@2015-03-18 09:00:00"};
    QTest::addRow("within the catch-up window the scan still plays it")
        << QStringList{"D|刚过|每天|08:00:00"} << none << none << ""
        << "2015-03-18 07:59:00"
        << "2015-03-18 08:00:05.000" << 5 << none;
    QTest::addRow("kinds in the scan's order within one second")
        << QStringList{"M|月|每月18号|08:00:00", "W|周|三|08:00:00", "D|日|每天|08:00:00",
                       "O|一次|2015-03-18|08:00:00", "D|日二|每天|08:00:00"}
        << none << none << ""
        << "2015-03-18 07:00:00"
        << "2015-03-18 09:00:00" << 5
        << QStringList{"一次@2015-03-18 08:00:00", "日@2015-03-18 08:00:00",
                       "日二@2015-03-18 08:00:00", "周@2015-03-18 08:00:00",
                       "月@2015-03-18 08:00:00"};
    QTest::addRow("an empty or backward interval finds nothing")
        << QStringList{"D|每日|每天|08:00:00"} << none << none << ""
        << "2015-03-18 09:00:00"
        << "2015-03-18 07:00:00" << 0 << none;
}

void tst_MissedBells::missed()
{
    QFETCH(QStringList, plans);
    QFETCH(QStringList, holidays);
    QFETCH(QStringList, log);
    QFETCH(QString, mark);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(int, catchUp);
    QFETCH(QStringList, missed);

    Fixture f;
    for (const QString &p : plans)
        f.AddPlanWithGap(p);
    for (const QString &h : holidays)
        f.AddHoliday(h);
    for (const QString &l : log)
        f.AddLog(l);
    f.LoadAll();
    const QDateTime now = At(to);
    f.clock.Set(now);

    TWatchMark watch(f.MarkPath());
    if (mark != QLatin1String("none") && !mark.isEmpty())
        QVERIFY(watch.Touch(At(mark), true));
    const QDateTime since = from.isEmpty() ? watch.UnwatchedSince(now) : At(from);

    const MissedBells::TOutcome outcome = MissedBells::Record(f.lists, since, now, catchUp);
    QVERIFY2(outcome.Checked, qPrintable(outcome.Error));
    QCOMPARE(outcome.Error, QString());
    QCOMPARE(Names(outcome.Missed), missed);

    // One row each, stamped with its begin second, and nothing more on a second look.
    QStringList logged =
        RunLog::Rows(f.db.DbPath(), QStringLiteral("PlanName || '@' || CreateTime"),
                     QStringLiteral("Status = '未播放'"));
    for (const QString &l : log)
        if (l.endsWith(kNotPlayed))
            logged.removeFirst();
    QCOMPARE(logged, missed);
    QCOMPARE(Names(MissedBells::Record(f.lists, since, now, catchUp).Missed), QStringList());
}

void tst_MissedBells::recordedRowsMatchWhatThePlayerWritesAndAreNotRecordedTwice()
{
    Fixture f;
    f.AddPlanWithGap(QStringLiteral("D|占位后|每天|23:00:00|off"));
    // A begin time written leniently, as an older editor may have left it.
    const qint64 id = f.db.AddPlan(kWeekly, kEnabled, QStringLiteral("周课"),
                                   QStringLiteral("一三五"), QStringLiteral("8:05"),
                                   QStringLiteral("08:06:00"), QStringLiteral("/tmp/none.mp3"),
                                   QStringLiteral("2015-07-01"), QStringLiteral("2015-08-31"));
    f.LoadAll();
    f.clock.Set(At("2015-03-18 09:00:00.731"));
    const auto outcome = MissedBells::Record(f.lists, At("2015-03-18 06:00:00"), f.clock.Now(), 0);
    QCOMPARE(Names(outcome.Missed), QStringList{"周课@2015-03-18 08:05:00"});
    QCOMPARE(outcome.Missed[0].Plan.ID, QString::number(id));
    // Every column the player's row has, from the plan as the list holds it (the begin time
    // as the list reads it).
    QCOMPARE(RunLog::Rows(f.db.DbPath(),
                          QStringLiteral("CreateTime || '|' || PlanType || '|' || Status || '|' || "
                                         "PlanName || '|' || PlayDate || '|' || BeginTime || '|' "
                                         "|| EndTime || '|' || MusicUrl || '|' || LimitBeginDate "
                                         "|| '|' || LimitEndDate")),
             QStringList{"2015-03-18 08:05:00|每周定时播放|未播放|周课|一三五|08:05:00|08:06:00|"
                         "/tmp/none.mp3|2015-07-01|2015-08-31"});
    // The repeating plan stays enabled; today's log list shows the row.
    QCOMPARE(f.db.Column(QStringLiteral("select Status from tb_Plan where ID = %1").arg(id)),
             QStringList{kEnabled});
    QCOMPARE(f.lists.vstLog.GetRowCount(), 1);
    QCOMPARE(f.lists.vstLog.GetCell(LogCol::Status, 0), kNotPlayed);
    QCOMPARE(MissedBells::ReportText(outcome),
             QStringLiteral("今天有 1 个计划未播放：“周课”（2015-03-18 08:05:00）"));

    // A later interval over the same bell (the clock stepped back and forward) adds nothing.
    f.clock.Set(At("2015-03-18 10:00:00"));
    const auto again = MissedBells::Record(f.lists, At("2015-03-18 08:00:00"), f.clock.Now(), 5);
    QVERIFY(again.Checked);
    QVERIFY(again.Missed.isEmpty());
    QCOMPARE(MissedBells::ReportText(again), QString());
    QCOMPARE(RunLog::Count(f.db.DbPath()), 1);
}

void tst_MissedBells::onceOnlyPlanOfTodayEndsAsNotPlayed()
{
    Fixture f;
    const qint64 missedId = f.AddPlanWithGap(QStringLiteral("O|期中考试|2015-03-18|08:40:13"));
    const qint64 laterId = f.AddPlanWithGap(QStringLiteral("O|下午|2015-03-18|14:00:00"));
    f.LoadAll();
    QCOMPARE(f.lists.vstOnce.GetRowCount(), 2);
    f.clock.Set(At("2015-03-18 09:12:44.002"));

    const auto outcome = MissedBells::Record(f.lists, At("2015-03-18 00:00:00"), f.clock.Now(), 0);
    QCOMPARE(Names(outcome.Missed), QStringList{"期中考试@2015-03-18 08:40:13"});
    QCOMPARE(f.db.Column(QStringLiteral("select Status from tb_Plan where ID = %1").arg(missedId)),
             QStringList{kNotPlayed});
    QCOMPARE(f.db.Column(QStringLiteral("select Status from tb_Plan where ID = %1").arg(laterId)),
             QStringList{kEnabled});
    // The once-only list shows only plans still to come.
    QCOMPARE(f.lists.vstOnce.GetRowCount(), 1);
    QCOMPARE(f.lists.vstOnce.GetCell(PlanCol::ID, 0), QString::number(laterId));
}

void tst_MissedBells::loggedRowCountsFromItsBeginSecondUntilTheNextDays_data()
{
    QTest::addColumn<QString>("stamp");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("begin");
    QTest::addColumn<bool>("has");

    QTest::addRow("at its begin second") << "2015-03-18 23:30:00" << kDaily << "晚铃"
                                         << "23:30:00" << true;
    QTest::addRow("a second before its begin second") << "2015-03-18 23:29:59" << kDaily << "晚铃"
                                                      << "23:30:00" << false;
    QTest::addRow("ended after midnight") << "2015-03-19 00:12:00" << kDaily << "晚铃"
                                          << "23:30:00" << true;
    QTest::addRow("a second before the next day's bell")
        << "2015-03-19 23:29:59" << kDaily << "晚铃"
        << "23:30:00" << true;
    QTest::addRow("the next day's bell") << "2015-03-19 23:30:00" << kDaily << "晚铃"
                                         << "23:30:00" << false;
    QTest::addRow("begin time written leniently") << "2015-03-18 23:31:00" << kDaily << "晚铃"
                                                  << "23:30" << true;
    QTest::addRow("another name") << "2015-03-18 23:31:00" << kDaily << "晚铃2"
                                  << "23:30:00" << false;
    QTest::addRow("another kind") << "2015-03-18 23:31:00" << kWeekly << "晚铃"
                                  << "23:30:00" << false;
    QTest::addRow("another begin time") << "2015-03-18 23:31:00" << kDaily << "晚铃"
                                        << "23:30:01" << false;
    QTest::addRow("stamp that does not read") << "2015-03-18T23:31:00" << kDaily << "晚铃"
                                              << "23:30:00" << false;
}

void tst_MissedBells::loggedRowCountsFromItsBeginSecondUntilTheNextDays()
{
    QFETCH(QString, stamp);
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(QString, begin);
    QFETCH(bool, has);

    // Through the database: the query must bring the row in for the days asked.
    Fixture f;
    f.db.Exec(QStringLiteral("insert into tb_Log (CreateTime, PlanType, Status, PlanName, "
                             "BeginTime) values ('%1', '%2', '成功完成', '%3', '%4')")
                  .arg(stamp, kind, name, begin));
    PlanFields plan;
    plan.PlanType = kDaily;
    plan.PlanName = QStringLiteral("晚铃");
    plan.BeginTime = QStringLiteral("23:30:00");
    const QDate day(2015, 3, 18);
    const auto logged = Required(MissedBellStore::TLoggedBells::Read(day, day));
    QCOMPARE(logged.Has(plan, day), has);
}

void tst_MissedBells::watchMarkIsWrittenNowAndThenAndReadBack()
{
    Fixture f;
    TWatchMark mark(f.MarkPath());
    QVERIFY(!mark.Read().isValid());
    // No mark: today's midnight, never after now.
    QCOMPARE(mark.UnwatchedSince(At("2015-03-18 09:00:00.500")), At("2015-03-18 00:00:00"));

    QVERIFY(mark.Touch(At("2015-03-18 09:00:00.999")));
    QCOMPARE(mark.Read(), At("2015-03-18 09:00:00"));
    QCOMPARE(mark.UnwatchedSince(At("2015-03-18 09:30:00")), At("2015-03-18 09:00:01"));
    // Not again within WriteEverySeconds...
    QVERIFY(mark.Touch(At("2015-03-18 09:00:09.900")));
    QCOMPARE(mark.Read(), At("2015-03-18 09:00:00"));
    // ...but after them, when forced, and when the clock went back.
    QVERIFY(mark.Touch(At("2015-03-18 09:00:10.000")));
    QCOMPARE(mark.Read(), At("2015-03-18 09:00:10"));
    QVERIFY(mark.Touch(At("2015-03-18 09:00:11.000"), true));
    QCOMPARE(mark.Read(), At("2015-03-18 09:00:11"));
    QVERIFY(mark.Touch(At("2015-03-18 08:00:00.000")));
    QCOMPARE(mark.Read(), At("2015-03-18 08:00:00"));
    // A mark after now (the clock set back while the program was off) is not trusted: the day
    // is checked from midnight.
    QCOMPARE(mark.UnwatchedSince(At("2015-03-18 07:00:00")), At("2015-03-18 00:00:00"));
    // Another process (the next start) reads what this one wrote.
    QCOMPARE(TWatchMark(f.MarkPath()).Read(), At("2015-03-18 08:00:00"));

    // A mark that does not read counts as none.
    QFile garbage(f.MarkPath());
    QVERIFY(garbage.open(QIODevice::WriteOnly | QIODevice::Truncate));
    garbage.write("\x01\x02 not a time");
    garbage.close();
    QVERIFY(!mark.Read().isValid());
    // A folder it cannot write to: false, nothing thrown.
    TWatchMark nowhere(f.db.Folder() + QStringLiteral("/no/such/folder/plan.dll.watched"));
    QVERIFY(!nowhere.Touch(At("2015-03-18 09:00:00"), true));
}

void tst_MissedBells::markAfterNowOrOfAnotherZoneStillFindsTheBells_data()
{
    // Zones in POSIX form: no time zone files needed.
    QTest::addColumn<QByteArray>("writeZone");
    // "=text": the file's text as it stands; otherwise the local second the program wrote.
    QTest::addColumn<QString>("mark");
    QTest::addColumn<QByteArray>("readZone");
    QTest::addColumn<QStringList>("missed");
    // The plans are at 09:00, 10:03 and 10:07 and the program starts at 10:10, read-zone time.
    const QStringList all{"早", "甲", "乙"};
    const QStringList offTenMinutes{"甲", "乙"};
    const QByteArray china("CST-8"), utc("UTC0");
    QTest::addRow("mark two hours ahead") << china << "2015-03-18 12:10:00" << china << all;
    QTest::addRow("mark tomorrow") << china << "2015-03-19 10:00:00" << china << all;
    QTest::addRow("mark in year 9999") << china << "=9999-12-31 23:59:59" << china << all;
    QTest::addRow("earlier version's local form")
        << china << "=2015-03-18 10:00:00" << china << offTenMinutes;
    QTest::addRow("earlier version's local form after the bells")
        << china << "=2015-03-18 10:08:00" << china << QStringList{};
    QTest::addRow("seconds since the epoch")
        << china << "2015-03-18 10:00:00" << china << offTenMinutes;
    QTest::addRow("seconds since the epoch after the bells")
        << china << "2015-03-18 10:08:00" << china << QStringList{};
    QTest::addRow("written in Shanghai, read in UTC")
        << china << "2015-03-18 18:00:00" << utc << offTenMinutes;
    QTest::addRow("written in UTC, read in Shanghai")
        << utc << "2015-03-18 02:00:00" << china << offTenMinutes;
}

void tst_MissedBells::markAfterNowOrOfAnotherZoneStillFindsTheBells()
{
    QFETCH(QByteArray, writeZone);
    QFETCH(QString, mark);
    QFETCH(QByteArray, readZone);
    QFETCH(QStringList, missed);
    const QByteArray zone = qgetenv("TZ");
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    const auto restore = qScopeGuard([&] {
        if (hadZone)
            qputenv("TZ", zone);
        else
            qunsetenv("TZ");
        tzset();
    });
    const auto setZone = [](const QByteArray &z) {
        qputenv("TZ", z);
        tzset();
    };

    Fixture f;
    for (const char *p : {"D|早|每天|09:00:00", "D|甲|每天|10:03:00", "D|乙|每天|10:07:00"})
        f.AddPlanWithGap(QString::fromUtf8(p));
    f.LoadAll();
    setZone(writeZone);
    if (mark.startsWith(QLatin1Char('='))) {
        QFile file(f.MarkPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(mark.mid(1).toUtf8() + '\n');
    } else {
        QVERIFY(TWatchMark(f.MarkPath()).Touch(At(mark), true));
    }

    // The next run, off ten minutes.
    setZone(readZone);
    const QDateTime start = At("2015-03-18 10:10:00");
    f.clock.Set(start);
    TNextPlan next(f.lists);
    {
        TMissedBellWatch watch(f.lists, next, nullptr, nullptr, nullptr, f.MarkPath());
        watch.Started(start);
        QVERIFY(watch.Settled());
    }
    QCOMPARE(RunLog::Rows(f.db.DbPath(), QStringLiteral("PlanName"),
                          QStringLiteral("Status = '未播放'")),
             missed);
    // The mark now holds the start, so the next start checks only from there.
    QCOMPARE(TWatchMark(f.MarkPath()).Read(), start);
}

void tst_MissedBells::intervalReachesBackAMonthAtMost()
{
    Fixture f;
    f.AddPlanWithGap(QStringLiteral("D|每日|每天|08:00:00"));
    f.LoadAll();
    f.clock.Set(At("2015-03-18 07:00:00"));
    const auto bells = MissedBells::Find(f.lists, At("2014-03-18 07:00:00"), f.clock.Now(), {}, 5);
    QCOMPARE(bells.size(), MissedBells::MaxDaysBack);
    QCOMPARE(bells.first().Begin, At("2015-02-15 08:00:00"));
    QCOMPARE(bells.last().Begin, At("2015-03-17 08:00:00"));
}

void tst_MissedBells::aBellInASkippedHourIsRecordedAtTheJump()
{
    // Central Europe: on 2015-03-29 the clock goes from 02:00 to 03:00.
    const ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    Fixture f;
    f.AddPlanWithGap(QStringLiteral("D|夜铃|每天|02:30:00"));
    f.LoadAll();
    f.clock.Set(At("2015-03-29 09:00:00"));
    const auto bells = MissedBells::Find(f.lists, At("2015-03-29 01:00:00"), f.clock.Now(), {}, 5);
    QCOMPARE(bells.size(), 1);
    // Stamped with the second the clock showed for it, so the record names it and is not
    // made again.
    QVERIFY(bells.first().Begin.isValid());
    QCOMPARE(bells.first().Begin, At("2015-03-29 03:00:00"));
}

void tst_MissedBells::markStaysWhereACheckCouldNotRun_data()
{
    // Which check finds plan.dll locked: the start's, or a gap's later on.
    QTest::addColumn<bool>("atStart");
    // How the program ends before the retry: Exiting(), or the watch destroyed with it.
    QTest::addColumn<bool>("exits");
    QTest::addRow("start check, program exits") << true << true;
    QTest::addRow("start check, watch destroyed") << true << false;
    QTest::addRow("gap check, program exits") << false << true;
    QTest::addRow("gap check, watch destroyed") << false << false;
}

// plan.dll is locked (nobody reads) when the missed bells are to be checked, and the program
// ends before the retry: the mark stays before the unchecked seconds, so the next start
// records their bell, once.
void tst_MissedBells::markStaysWhereACheckCouldNotRun()
{
    QFETCH(bool, atStart);
    QFETCH(bool, exits);

    Fixture f;
    f.AddPlanWithGap(QStringLiteral("D|早读|每天|07:30:00"));
    f.AddPlanWithGap(QStringLiteral("D|课间|每天|08:15:00"));
    f.LoadAll();
    const QDateTime before = At("2015-03-18 07:00:00");
    QVERIFY(TWatchMark(f.MarkPath()).Touch(before, true));
    f.clock.Set(At("2015-03-18 08:10:00.437"));

    HeldLock lock(f.db.DbPath());
    if (atStart)
        QVERIFY(lock.Take(HeldLock::Exclusive));
    TNextPlan next(f.lists);
    auto watch =
        std::make_unique<TMissedBellWatch>(f.lists, next, nullptr, nullptr, nullptr, f.MarkPath());
    watch->Started(f.clock.Now());
    QCOMPARE(watch->Settled(), !atStart);
    const auto passUntil = [&](const QDateTime &until) {
        while (f.clock.Now() < until) {
            f.clock.AdvanceMs(qMin<qint64>(331, f.clock.Now().msecsTo(until)));
            watch->PassRan(f.clock.Now());
        }
    };
    passUntil(At("2015-03-18 08:10:30.000"));
    // The last second watched before the gap.
    const QDateTime watched = TWatchMark(f.MarkPath()).Read();
    if (!atStart) {
        QVERIFY(watched > before);
        QVERIFY(lock.Take(HeldLock::Exclusive));
        // Asleep over 08:15:00.
        f.clock.Step(10 * 60 * 1000);
    }
    passUntil(f.clock.Now().addSecs(25));
    QVERIFY(!watch->Settled());
    if (exits)
        watch->Exiting();
    watch.reset();
    QCOMPARE(TWatchMark(f.MarkPath()).Read(), atStart ? before : watched);
    lock.Release();
    // What the start recorded before a gap's check failed.
    const QStringList early{QStringLiteral("早读 07:30:00 未播放")};
    QCOMPARE(f.Log(), atStart ? QStringList() : early);

    // The next start, with plan.dll free: the bells of the unchecked seconds, once.
    watch =
        std::make_unique<TMissedBellWatch>(f.lists, next, nullptr, nullptr, nullptr, f.MarkPath());
    watch->Started(f.clock.Now());
    QVERIFY(watch->Settled());
    QCOMPARE(f.Log(), atStart ? early : early + QStringList{"课间 08:15:00 未播放"});
}

QTEST_GUILESS_MAIN(tst_MissedBells)
#include "tst_MissedBells.moc"
