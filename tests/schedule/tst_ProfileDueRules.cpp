// Day profiles (作息方案): on a day of an enabled calendar row only that profile's daily, weekly
// and monthly plans play, elsewhere the regular profile's; once-only plans always, holidays
// hold back every profile. The rules (DueRules) and everything that asks them: the scan, the
// look-ahead, the next-plan line and the missed bells.
#include "GHelper/Sqlite/ProfileStore.h"
#include "common/ListsOnDatabase.h"
#include "common/RunLog.h"
#include "schedule/DuePlanScan.h"
#include "schedule/DueRules.h"
#include "schedule/LookAhead.h"
#include "schedule/MissedBells.h"
#include "schedule/NextPlan.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

struct Fixture : ListsOnDatabase
{
    QHash<QString, QString> profiles{{ProfileStore::RegularName, ProfileStore::RegularId}};

    // Profile IDs that are not 2, 3: one added and deleted before them.
    void AddProfiles(const QStringList &names)
    {
        // Takes the last row of SelectProfiles as the profile just inserted, so this relies on
        // that listing ending with the newest profile; the same holds for each named profile
        // below.
        QVERIFY(ProfileStore::InsertProfile(QStringLiteral("草稿")));
        const QString draft = Required(ProfileStore::SelectProfiles()).constLast().ID;
        // Deleting the draft leaves a hole in the IDs, so the named profiles that follow do not
        // get the next numbers after the regular profile's.
        QVERIFY(ProfileStore::DeleteProfile(draft));
        for (const QString &name : names) {
            QVERIFY(ProfileStore::InsertProfile(name));
            // Names map to the IDs the store gave them; AddPlanIn and AddDay look prefixes and day
            // specs up here.
            profiles.insert(name, Required(ProfileStore::SelectProfiles()).constLast().ID);
        }
    }
    // "[profile:]K|name|..." (ListsOnDatabase::AddPlan), IDs with gaps.
    void AddPlanIn(const QString &spec)
    {
        // One '占位' row goes in before every plan, so two plans added in a row have IDs at least 2
        // apart; LoadAll deletes these rows before loading.
        db.Exec(QStringLiteral("insert into tb_Plan (PlanType) values ('占位')"));
        // A colon counts as a profile prefix only if it comes before the first '|'. For "考试周:D|…",
        // the colon is at 3 and the '|' at 5, so it is a prefix. For "D|早读|每天|07:30:00", the only
        // colon is in the time, past the first '|'. With no '|' at all the bound is -1, so any
        // colon is dropped.
        qsizetype colon = spec.indexOf(QLatin1Char(':'));
        if (colon > spec.indexOf(QLatin1Char('|')))
            colon = -1; // a time's colon
        // Unprefixed plans keep whatever profile AddPlan stores for them.
        const qint64 planId = AddPlan(colon < 0 ? spec : spec.mid(colon + 1));
        // An unknown prefix name looks up as an empty ID, which is then written as the plan's
        // profile.
        if (colon >= 0)
            QVERIFY(ProfileStore::SetPlanProfile(QString::number(planId),
                                                 profiles.value(spec.left(colon))));
    }
    // "profile|begin|end[|off]"; "#id|..." writes a row naming profile id directly.
    void AddDay(const QString &spec)
    {
        const QStringList f = spec.split(QLatin1Char('|'));
        // "#id" goes around ProfileStore: it writes an enabled row for any number, even one no
        // profile has, with its dates unchecked.
        if (f[0].startsWith(QLatin1Char('#'))) {
            db.Exec(QStringLiteral("insert into quelm_ProfileDay (ProfileID, DayName, Status, "
                                   "BeginDate, EndDate) values (%1, '外来', '已启用', '%2', '%3')")
                        .arg(f[0].mid(1), f[1], f[2]));
            return;
        }
        // Only names known to profiles are accepted. The regular profile is there from the start,
        // so it can be assigned like the others.
        QVERIFY(profiles.contains(f[0]));
        QVERIFY(ProfileStore::InsertProfileDay(profiles.value(f[0]), f[0] + QStringLiteral("日"),
                                               f[1], f[2]));
        // Any fourth field disables the row, whatever its text; the row disabled is the one with
        // the highest ID, which is the one just inserted.
        if (f.size() > 3)
            QVERIFY(ProfileStore::SetProfileDayStatus(
                db.Column(QStringLiteral("select max(ID) from quelm_ProfileDay")).value(0), false));
    }
    void LoadAll()
    {
        // The placeholders must go before Load, or they would be read as plans.
        db.Exec(QStringLiteral("delete from tb_Plan where PlanType = '占位'"));
        Load();
        // The calendar list is loaded last, into the same lists the rules are asked with.
        Required(LoadProfileDayList(lists.vstProfileDay));
    }
    // The names of the plans that play on the day, by the rules alone, in the scan's order.
    QStringList PlayingOn(const QDate &day) const
    {
        // The holiday flag and the day's profile are worked out once per day and shared by every
        // row.
        const bool holiday = DueRules::IsHoliday(lists, day);
        const QString profile = DueRules::DayProfile(lists, day);
        QStringList names;
        // Names follow the order of PlanLists and then row order. The expected lists in rules_data
        // put once-only plans first, then daily, weekly and monthly ones.
        for (const auto &[kind, list] : DueRules::PlanLists(lists))
            for (int i = 0; i < list->GetRowCount(); ++i) {
                const TGridData &row = *list->GetRow(i);
                // Only Verdict::Plays adds a name; every other verdict leaves the plan out.
                if (DueRules::PlaysOn(kind, row, day, holiday, profile) == DueRules::Verdict::Plays)
                    names << row.Cells[PlanCol::PlanName];
            }
        return names;
    }
};

// One set of plans for every row. 2027-03-08 and 03-15 are Mondays; 03-10 is the 10th.
const QStringList kPlans = {
    QStringLiteral("D|早读|每天|07:30:00"),
    QStringLiteral("W|升旗|一|07:50:00"),
    QStringLiteral("M|常规月会|每月 10 号|10:30:00"),
    QStringLiteral("考试周:D|考前预备|每天|08:20:00"),
    QStringLiteral("考试周:W|周一考试|一|09:00:00"),
    QStringLiteral("考试周:M|月考|每月10号|10:00:00"),
    QStringLiteral("考试周:D|考试周停用|每天|12:00:00|off"),
    QStringLiteral("运动会:D|入场|每天|08:00:00"),
    QStringLiteral("O|一次|2027-03-10|11:00:00"),
    QStringLiteral("O|另一次|2027-03-11|11:00:00"),
};

} // namespace

class tst_ProfileDueRules : public QObject
{
    Q_OBJECT

private slots:
    void rules_data();
    void rules();
    void withoutProfileTablesEveryPlanIsRegular();
    void scanLookAheadAndNextPlanFollowTheDaysProfile();
    void unreadableCalendarDateIsReportedOnceAndIgnored();
    void missedBellsUseEachDaysProfile();
};

void tst_ProfileDueRules::rules_data()
{
    QTest::addColumn<QStringList>("days");     // Fixture::AddDay specs, in the order added
    QTest::addColumn<QStringList>("holidays"); // ListsOnDatabase::AddHoliday specs
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QStringList>("playing");

    const QStringList none;
    const QStringList exam{QStringLiteral("考试周|2027-03-08|2027-03-12")};
    // On Wednesday 03-10 inside exam week, three plans play: 一次 is dated that day, 考前预备 is the
    // week's daily plan, and 月考 is its monthly plan for the 10th. 周一考试 does not play (wrong
    // weekday), nor does the disabled 考试周停用.
    const QStringList examTenth{"一次", "考前预备", "月考"};
    QTest::addRow("outside every assignment: the regular profile")
        << exam << none << QDate(2027, 3, 15) << QStringList{"早读", "升旗"};
    QTest::addRow("inside: that profile's plans only, once-only too")
        << exam << none << QDate(2027, 3, 10) << examTenth;
    QTest::addRow("weekly plans of the profile on their weekday, first day included")
        << exam << none << QDate(2027, 3, 8) << QStringList{"考前预备", "周一考试"};
    QTest::addRow("last day included")
        << exam << none << QDate(2027, 3, 12) << QStringList{"考前预备"};
    QTest::addRow("day after: regular again")
        << exam << none << QDate(2027, 3, 13) << QStringList{"早读"};
    QTest::addRow("overlap: the one beginning later wins")
        << QStringList{"考试周|2027-03-01|2027-03-31", "运动会|2027-03-10|2027-03-10"} << none
        << QDate(2027, 3, 10) << QStringList{"一次", "入场"};
    QTest::addRow("overlap: the later begin wins though added first")
        << QStringList{"运动会|2027-03-10|2027-03-10", "考试周|2027-03-01|2027-03-31"} << none
        << QDate(2027, 3, 10) << QStringList{"一次", "入场"};
    QTest::addRow("overlap: outside the later one the earlier holds")
        << QStringList{"考试周|2027-03-01|2027-03-31", "运动会|2027-03-10|2027-03-10"} << none
        << QDate(2027, 3, 11) << QStringList{"另一次", "考前预备"};
    QTest::addRow("same begin: the one added later wins")
        << QStringList{"运动会|2027-03-10|2027-03-12", "考试周|2027-03-10|2027-03-11"} << none
        << QDate(2027, 3, 10) << examTenth;
    QTest::addRow("same begin, added the other way round")
        << QStringList{"考试周|2027-03-10|2027-03-11", "运动会|2027-03-10|2027-03-12"} << none
        << QDate(2027, 3, 10) << QStringList{"一次", "入场"};
    QTest::addRow("disabled assignment assigns nothing")
        << QStringList{"考试周|2027-03-08|2027-03-12|off"} << none << QDate(2027, 3, 10)
        << QStringList{"一次", "早读", "常规月会"};
    QTest::addRow("a disabled later assignment does not win")
        << QStringList{"考试周|2027-03-01|2027-03-31", "运动会|2027-03-10|2027-03-10|off"} << none
        << QDate(2027, 3, 10) << examTenth;
    QTest::addRow("the regular profile assigned inside a longer one")
        << QStringList{"考试周|2027-03-01|2027-03-31", "常规作息|2027-03-10|2027-03-10"} << none
        << QDate(2027, 3, 10) << QStringList{"一次", "早读", "常规月会"};
    QTest::addRow("holiday over a profile day: once-only plans alone")
        << exam << QStringList{"on|2027-03-09|2027-03-11"} << QDate(2027, 3, 10)
        << QStringList{"一次"};
    QTest::addRow("disabled holiday over a profile day")
        << exam << QStringList{"off|2027-03-09|2027-03-11"} << QDate(2027, 3, 10) << examTenth;
    QTest::addRow("assignment whose date does not read assigns nothing")
        << QStringList{"考试周|2027-02-30|2027-03-12"} << none << QDate(2027, 3, 10)
        << QStringList{"一次", "早读", "常规月会"};
    QTest::addRow("assignment naming no profile assigns nothing")
        << QStringList{"#77|2027-03-01|2027-03-31"} << none << QDate(2027, 3, 10)
        << QStringList{"一次", "早读", "常规月会"};
}

void tst_ProfileDueRules::rules()
{
    QFETCH(QStringList, days);
    QFETCH(QStringList, holidays);
    QFETCH(QDate, date);
    QFETCH(QStringList, playing);

    Fixture f;
    // Profiles come first because AddPlanIn and AddDay look their names up.
    f.AddProfiles({QStringLiteral("考试周"), QStringLiteral("运动会")});
    for (const QString &spec : kPlans)
        f.AddPlanIn(spec);
    for (const QString &spec : days)
        f.AddDay(spec);
    for (const QString &spec : holidays)
        f.AddHoliday(spec);
    // Loading comes after every write, so the lists see all the rows.
    f.LoadAll();

    QCOMPARE(f.PlayingOn(date), playing);
    // "In force" is the profile part of the rule alone: every plan of the day's profile, and
    // every once-only plan.
    const QString profile = DueRules::DayProfile(f.lists, date);
    // InForce ignores holidays and a plan's own status. With the holiday on, 考前预备 is in force
    // though it does not play, and the disabled 考试周停用 is in force on an exam day.
    for (const auto &[kind, list] : DueRules::PlanLists(f.lists))
        for (int i = 0; i < list->GetRowCount(); ++i) {
            const TGridData &row = *list->GetRow(i);
            QCOMPARE(DueRules::InForce(f.lists, kind, row, date),
                     kind == PlanKind::Once || row.Cells[PlanCol::ProfileID] == profile);
        }
}

void tst_ProfileDueRules::withoutProfileTablesEveryPlanIsRegular()
{
    Fixture f;
    // Plain AddPlan and no AddProfiles: the profile tables are never written.
    f.AddPlan(QStringLiteral("D|早读|每天|07:30:00"));
    f.AddPlan(QStringLiteral("M|月会|每月 10 号|10:30:00"));
    f.AddPlan(QStringLiteral("O|一次|2027-03-10|11:00:00"));
    f.LoadAll();
    QCOMPARE(f.PlayingOn(QDate(2027, 3, 10)), (QStringList{"一次", "早读", "月会"}));
    // Loading gives a plan with no profile tables the regular profile's ID and name.
    QCOMPARE(f.lists.vstDay.GetCell(PlanCol::ProfileID, 0), ProfileStore::RegularId);
    QCOMPARE(f.lists.vstDay.GetCell(PlanCol::ProfileName, 0), ProfileStore::RegularName);
    QCOMPARE(f.lists.vstProfileDay.GetRowCount(), 0);
    // Even with no tables, the regular profile is listed, and it is the only one.
    QCOMPARE(Required(ProfileStore::SelectProfiles()),
             (QList<ProfileStore::TProfile>{{ProfileStore::RegularId, ProfileStore::RegularName}}));
    // Reading made no table: the file stays as an older copy left it.
    QVERIFY(!Required(ProfileStore::TablesExist()));
    QCOMPARE(f.db.Column(QStringLiteral("select count(*) from sqlite_master where name like "
                                        "'quelm_%'")),
             QStringList{"0"});
}

void tst_ProfileDueRules::scanLookAheadAndNextPlanFollowTheDaysProfile()
{
    Fixture f;
    f.AddProfiles({QStringLiteral("考试周"), QStringLiteral("运动会")});
    f.AddPlanIn(QStringLiteral("D|早读|每天|07:30:00"));
    f.AddPlanIn(QStringLiteral("考试周:D|考前预备|每天|08:20:00"));
    f.AddDay(QStringLiteral("考试周|2027-03-10|2027-03-10"));
    // The clock is set before the lists are built, so the next-plan line is first read at 07:00,
    // when 08:20 is 01:20:00 away.
    f.clock.Set(At(QStringLiteral("2027-03-10 07:00:00")));
    f.LoadAll();
    TDuePlanScan scan(f.lists);
    TNextPlan next(f.lists);

    // The exam day: the regular 07:30 bell neither shows, nor is looked ahead at, nor queued.
    QCOMPARE(next.Text(), u"下一个计划：08:20:00 考前预备（还有 01:20:00）"_s);
    f.clock.Set(At(QStringLiteral("2027-03-10 07:29:58.100")));
    // The regular bell is under two seconds away, yet the look-ahead finds nothing.
    QVERIFY(!TLookAhead::FirstDue(f.lists, f.clock.Now(), 5));
    f.clock.Set(At(QStringLiteral("2027-03-10 07:30:00.005")));
    // A pass just after 07:30 queues nothing.
    scan.tmrCheckPlanTimer();
    QCOMPARE(f.lists.vstPlaying.GetRowCount(), 0);
    f.clock.Set(At(QStringLiteral("2027-03-10 08:19:57.400")));
    // 2.6 s before 08:20 the exam plan is found ahead.
    const auto ahead = TLookAhead::FirstDue(f.lists, f.clock.Now(), 5);
    QVERIFY(ahead);
    QCOMPARE(ahead->Plan.PlanName, u"考前预备"_s);
    f.clock.Set(At(QStringLiteral("2027-03-10 08:20:00.005")));
    scan.tmrCheckPlanTimer();
    QCOMPARE(f.lists.vstPlaying.GetRowCount(), 1);
    QCOMPARE(f.lists.vstPlaying.GetCell(PlanCol::PlanName, 0), u"考前预备"_s);

    // Tomorrow is a regular day again, and the line says so tonight.
    f.clock.Set(At(QStringLiteral("2027-03-10 23:00:00")));
    // From 23:00 to 07:30 tomorrow is 08:30:00.
    QCOMPARE(next.Text(), u"下一个计划：明天 07:30:00 早读（还有 08:30:00）"_s);
    // The queue is emptied so the next count shows only what the 03-11 pass adds.
    f.lists.vstPlaying.Clear();
    f.clock.Set(At(QStringLiteral("2027-03-11 08:20:00.005")));
    scan.tmrCheckPlanTimer();
    QCOMPARE(f.lists.vstPlaying.GetRowCount(), 0);

    // The calendar changes while the program runs: the next pass and the line follow it.
    QVERIFY(ProfileStore::InsertProfileDay(f.profiles.value(u"考试周"_s), u"补考"_s,
                                           u"2027-03-11"_s, u"2027-03-11"_s));
    // Only the calendar is reloaded, not the plans, and both the scan and the line pick it up.
    Required(LoadProfileDayList(f.lists.vstProfileDay));
    // This is the same second as the empty pass at .005, yet after the reload this pass queues the
    // plan.
    f.clock.Set(At(QStringLiteral("2027-03-11 08:20:00.340")));
    scan.tmrCheckPlanTimer();
    QCOMPARE(f.lists.vstPlaying.GetRowCount(), 1);
    // The clock goes back to 07:00 only to read the line again.
    f.clock.Set(At(QStringLiteral("2027-03-11 07:00:00")));
    QCOMPARE(next.Text(), u"下一个计划：08:20:00 考前预备（还有 01:20:00）"_s);
}

void tst_ProfileDueRules::unreadableCalendarDateIsReportedOnceAndIgnored()
{
    Fixture f;
    f.AddProfiles({QStringLiteral("考试周")});
    f.AddPlanIn(QStringLiteral("D|早读|每天|07:30:00"));
    f.AddPlanIn(QStringLiteral("考试周:D|考前预备|每天|07:30:00"));
    // The end date does not read as a date, so the row is ignored and every day stays regular.
    f.AddDay(QStringLiteral("考试周|2027-03-01|三月底"));
    f.LoadAll();
    TDuePlanScan scan(f.lists);
    QSignalSpy reports(&scan, &TDuePlanScan::Report);
    // Two passes fall in the second 07:30:00 and one in the next.
    for (const char *t :
         {"2027-03-10 07:30:00.005", "2027-03-10 07:30:00.340", "2027-03-10 07:30:01.005"}) {
        f.clock.Set(At(QString::fromLatin1(t)));
        scan.tmrCheckPlanTimer();
    }
    // Both plans are due at 07:30, but only the regular one is queued, once over all three passes.
    QCOMPARE(f.lists.vstPlaying.GetRowCount(), 1);
    QCOMPARE(f.lists.vstPlaying.GetCell(PlanCol::PlanName, 0), u"早读"_s);
    // The unreadable date is reported once, not once per pass.
    QCOMPARE(reports.size(), 1);
    QVERIFY2(reports[0][0].toString().contains(u"三月底"_s), qPrintable(reports[0][0].toString()));
}

void tst_ProfileDueRules::missedBellsUseEachDaysProfile()
{
    Fixture f;
    f.AddProfiles({QStringLiteral("考试周")});
    f.AddPlanIn(QStringLiteral("D|早读|每天|07:30:00"));
    f.AddPlanIn(QStringLiteral("考试周:D|考前预备|每天|08:20:00"));
    f.AddPlanIn(QStringLiteral("考试周:W|周四考试|四|09:00:00"));
    // 03-11 is a Thursday, the one exam day.
    f.AddDay(QStringLiteral("考试周|2027-03-11|2027-03-11"));
    f.clock.Set(At(QStringLiteral("2027-03-12 10:00:00")));
    f.LoadAll();
    // The PC was off from Wednesday evening until Friday morning.
    const MissedBells::TOutcome out =
        MissedBells::Record(f.lists, At(QStringLiteral("2027-03-10 18:00:00")),
                            At(QStringLiteral("2027-03-12 10:00:00")), 0);
    QVERIFY2(out.Checked, qPrintable(out.Error));
    QStringList recorded;
    for (const auto &bell : out.Missed)
        recorded << bell.Plan.PlanName + QLatin1Char('@')
                        + bell.Begin.toString(PlanText::StampFormat);
    QCOMPARE(recorded, (QStringList{"考前预备@2027-03-11 08:20:00", "周四考试@2027-03-11 09:00:00",
                                    "早读@2027-03-12 07:30:00"}));
    // Each missed bell has one '未播放' row in the run log, with CreateTime equal to its bell time,
    // in the same order.
    QCOMPARE(RunLog::Rows(f.db.DbPath(), QStringLiteral("PlanName || '@' || CreateTime"),
                          QStringLiteral("Status = '未播放'"), QStringLiteral("CreateTime")),
             recorded);
}

QTEST_GUILESS_MAIN(tst_ProfileDueRules)
#include "tst_ProfileDueRules.moc"
