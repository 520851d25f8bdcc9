// ProfileStore against a real plan.dll: profiles, plan membership and the profile calendar in
// tables of their own, created on the first change; tb_Plan, tb_Holiday and tb_Log untouched.
#include "GHelper/Sqlite/PlanStore.h"
#include "GHelper/Sqlite/ProfileStore.h"
#include "common/FakeClock.h"
#include "common/FakeDialogs.h"
#include "common/PlanTexts.h"
#include "common/TestDatabase.h"
#include "grid/TVirtualTreeAdapter.h"
#include "lists/ListLoaders.h"
#include "lists/MainLists.h"

#include <QTest>

#include <tuple>

using namespace Qt::StringLiterals;

namespace {

using ProfileStore::TProfile;

// Flattens profiles into "ID=Name" strings in the order given, so one QCOMPARE checks the IDs, the
// names and the order that SelectProfiles returns.
QStringList names(const QList<TProfile> &profiles)
{
    QStringList out;
    for (const TProfile &p : profiles)
        out << p.ID + QLatin1Char('=') + p.Name;
    return out;
}

// Finds the profile through a fresh SelectProfiles read, so it sees every change made so far; when
// no profile has the name it returns an empty string, which valuesAndIdsCannotChangeAStatement
// checks with isEmpty.
QString idOf(const QString &name)
{
    for (const TProfile &p : Required(ProfileStore::SelectProfiles()))
        if (p.Name == name)
            return p.ID;
    return {};
}

// The calendar as "profile name|day name|status|begin|end" rows.
QStringList calendar()
{
    QStringList out;
    // Walks the rows of SelectProfileDays until Eof; the field names must match that query's
    // column names, and the row order is the query's own, which
    // calendarChangesTouchOneRowAndSayWhenNone checks.
    for (ResultTable t = Required(ProfileStore::SelectProfileDays()); !t.Eof(); t.Next())
        out << QStringList{t.FieldAsText(u"ProfileName"_s), t.FieldAsText(u"DayName"_s),
                           t.FieldAsText(u"Status"_s), t.FieldAsText(u"BeginDate"_s),
                           t.FieldAsText(u"EndDate"_s)}
                   .join(QLatin1Char('|'));
    return out;
}

// Every column of the three shared tables, and every trigger, index and view: what other
// copies and tools of plan.dll see.
QStringList sharedShape(const TestDatabase &db)
{
    QStringList out;
    for (const char *table : {"tb_Plan", "tb_Holiday", "tb_Log"})
        out << QString::fromLatin1(table) + QLatin1Char(':')
                   + db.Column(QStringLiteral("select name || ' ' || type from "
                                              "pragma_table_info('%1')")
                                   .arg(QLatin1String(table)))
                         .join(QLatin1Char(','));
    // Sorted by name, so the comparison does not depend on the order in which the objects were
    // created.
    out << db.Column(u"select type || ' ' || name from sqlite_master where type in ('trigger', "
                     "'index', 'view') order by name"_s);
    return out;
}

} // namespace

// Each slot opens its own TestDatabase first, so no test sees another's profiles, plans or
// calendar rows.
class tst_ProfileStore : public QObject
{
    Q_OBJECT

private slots:
    void profilesAreAddedRenamedAndDeleted();
    void profileWithPlansIsNotDeleted();
    void membershipFollowsPlansAndRefusesWhatCannotBelong();
    void newPlanGoesIntoItsProfileOrNotAtAll();
    void kindWideCommandsOfOneProfile();
    void planNamesArePerProfile();
    void calendarChangesTouchOneRowAndSayWhenNone();
    void valuesAndIdsCannotChangeAStatement();
    void sharedTablesKeepTheirShape();
};

void tst_ProfileStore::profilesAreAddedRenamedAndDeleted()
{
    TestDatabase db;
    // Before any change the regular profile is already listed with ID 1, so SelectProfiles
    // supplies it without the profile tables.
    QCOMPARE(names(Required(ProfileStore::SelectProfiles())), QStringList{u"1=常规作息"_s});
    QVERIFY(Required(ProfileStore::ProfileNameExists(u"常规作息"_s)));
    // Passing RegularId as the second argument leaves that profile itself out of the check, which
    // is what renaming a profile to its own name needs.
    QVERIFY(!Required(ProfileStore::ProfileNameExists(u"常规作息"_s, ProfileStore::RegularId)));

    // The first change makes the tables.
    QVERIFY(ProfileStore::InsertProfile(u"考试周"_s));
    QVERIFY(Required(ProfileStore::TablesExist()));
    QVERIFY(ProfileStore::InsertProfile(u"运动会"_s));
    // A second profile with the same name is refused with a message instead of adding a row.
    const DbResult twice = ProfileStore::InsertProfile(u"考试周"_s);
    QVERIFY(!twice);
    QVERIFY2(twice.Error.contains(u"已存在"_s), qPrintable(twice.Error));
    QVERIFY(!ProfileStore::InsertProfile(QString()));
    // IDs follow the order of the successful inserts: the refused duplicate and the refused empty
    // name took no ID.
    QCOMPARE(names(Required(ProfileStore::SelectProfiles())),
             (QStringList{u"1=常规作息"_s, u"2=考试周"_s, u"3=运动会"_s}));

    // Renamed, also the regular one, which stays first and keeps its ID.
    QVERIFY(ProfileStore::RenameProfile(u"3"_s, u"校运会"_s));
    // Renaming onto another profile's name is refused; the line after shows that keeping a
    // profile's own name is not counted as a clash.
    QVERIFY(!ProfileStore::RenameProfile(u"3"_s, u"考试周"_s));
    QVERIFY(ProfileStore::RenameProfile(u"3"_s, u"校运会"_s)); // to its own name
    QVERIFY(ProfileStore::RenameProfile(ProfileStore::RegularId, u"平时"_s));
    // An ID that matches no row is reported as deleted rather than as a change of zero rows that
    // went through.
    const DbResult gone = ProfileStore::RenameProfile(u"9"_s, u"无"_s);
    QVERIFY(!gone);
    QVERIFY2(gone.Error.contains(u"已被删除"_s), qPrintable(gone.Error));
    QCOMPARE(names(Required(ProfileStore::SelectProfiles())),
             (QStringList{u"1=平时"_s, u"2=考试周"_s, u"3=校运会"_s}));

    // Deleting takes its calendar rows and no other's; the regular one stays.
    QVERIFY(ProfileStore::InsertProfileDay(u"2"_s, u"期中"_s, u"2027-04-12"_s, u"2027-04-16"_s));
    QVERIFY(ProfileStore::InsertProfileDay(u"3"_s, u"运动会"_s, u"2027-04-20"_s, u"2027-04-21"_s));
    // ProfileUse counts a profile's calendar rows in Days and its plans in Plans; both feed the
    // delete decision below.
    QCOMPARE(Required(ProfileStore::ProfileUse(u"2"_s)).Days, 1);
    QVERIFY(ProfileStore::DeleteProfile(u"2"_s));
    // Only profile 3's row is left, and it shows the renamed name, so the calendar reads profile
    // names when it is queried, not when the row was added.
    QCOMPARE(calendar(), QStringList{u"校运会|运动会|已启用|2027-04-20|2027-04-21"_s});
    // Deleting an ID that is already gone fails, and the regular profile is never deleted.
    QVERIFY(!ProfileStore::DeleteProfile(u"2"_s));
    QVERIFY(!ProfileStore::DeleteProfile(ProfileStore::RegularId));
    QCOMPARE(names(Required(ProfileStore::SelectProfiles())),
             (QStringList{u"1=平时"_s, u"3=校运会"_s}));
    // IDs are not handed out twice.
    QVERIFY(ProfileStore::InsertProfile(u"考试周"_s));
    // The new profile gets 4 although 2 is free again: IDs of deleted profiles are not reused.
    QCOMPARE(idOf(u"考试周"_s), u"4"_s);
}

void tst_ProfileStore::profileWithPlansIsNotDeleted()
{
    TestDatabase db;
    QVERIFY(ProfileStore::InsertProfile(u"考试周"_s));
    const QString exam = idOf(u"考试周"_s);
    // AddPlan returns the numeric plan ID, turned into text because every ProfileStore call takes
    // IDs as strings.
    const QString planId = QString::number(
        db.AddPlan(kDaily, kEnabled, u"考前预备"_s, u"每天"_s, u"08:20:00"_s, u"08:21:00"_s));
    QVERIFY(ProfileStore::SetPlanProfile(planId, exam));
    QVERIFY(ProfileStore::InsertProfileDay(exam, u"期中"_s, u"2027-04-12"_s, u"2027-04-16"_s));

    // A profile that still has a plan is refused, and the message names how many plans hold it
    // back.
    const DbResult refused = ProfileStore::DeleteProfile(exam);
    QVERIFY(!refused);
    QVERIFY2(refused.Error.contains(u"1 个计划"_s), qPrintable(refused.Error));
    // The refusal changes nothing: the plan keeps its profile and the calendar keeps its row.
    QCOMPARE(Required(ProfileStore::PlanProfile(planId)), exam);
    QCOMPARE(calendar().size(), 1);

    // Its plan moved away by the operator, it goes.
    QVERIFY(ProfileStore::SetPlanProfile(planId, ProfileStore::RegularId));
    QCOMPARE(Required(ProfileStore::ProfileUse(exam)).Plans, 0);
    QVERIFY(ProfileStore::DeleteProfile(exam));
    // The deleted profile's calendar row goes with it, and the plan it used to hold reads as
    // regular.
    QCOMPARE(calendar(), QStringList());
    QCOMPARE(Required(ProfileStore::PlanProfile(planId)), ProfileStore::RegularId);
}

void tst_ProfileStore::membershipFollowsPlansAndRefusesWhatCannotBelong()
{
    FakeDialogs dialogs;
    TestDatabase db;
    // IDs with gaps, not row numbers.
    db.Exec(u"insert into tb_Plan (PlanType) values ('占位'); insert into tb_Plan (PlanType) "
            "values ('占位'); delete from tb_Plan"_s);
    const QString daily = QString::number(
        db.AddPlan(kDaily, kEnabled, u"早读"_s, u"每天"_s, u"07:30:00"_s, u"07:31:00"_s));
    const QString weekly = QString::number(
        db.AddPlan(kWeekly, kEnabled, u"升旗"_s, u"一"_s, u"07:50:00"_s, u"07:51:00"_s));
    const QString once = QString::number(
        db.AddPlan(kOnce, kEnabled, u"一次"_s, u"2027-04-12"_s, u"09:00:00"_s, u"09:01:00"_s));
    // Before any profile exists a plan already reads as a member of the regular profile.
    QCOMPARE(Required(ProfileStore::PlanProfile(daily)), ProfileStore::RegularId);
    QVERIFY(ProfileStore::InsertProfile(u"考试周"_s));
    const QString exam = idOf(u"考试周"_s);

    QVERIFY(ProfileStore::SetPlanProfile(daily, exam));
    QVERIFY(ProfileStore::SetPlanProfile(weekly, exam));
    // Each refused case names what was wrong: a once-only plan cannot join a profile, plan 999
    // does not exist, profile 77 does not exist.
    for (const auto &[plan, profile, why] :
         {std::tuple{once, exam, u"一次性计划"_s}, std::tuple{u"999"_s, exam, u"计划"_s},
          std::tuple{daily, u"77"_s, u"作息方案"_s}}) {
        const DbResult r = ProfileStore::SetPlanProfile(plan, profile);
        QVERIFY(!r);
        QVERIFY2(r.Error.contains(why), qPrintable(r.Error));
    }
    // The refused calls leave the earlier membership of the daily plan as it was, and the
    // once-only plan stays regular.
    QCOMPARE(Required(ProfileStore::PlanProfile(daily)), exam);
    QCOMPARE(Required(ProfileStore::PlanProfile(once)), ProfileStore::RegularId);

    // The list shows each plan's profile in its extra cells.
    TMainLists lists;
    lists.SetupColumns();
    // vstDay holds only daily plans, and there is one, so row 0 is the plan moved into the exam
    // profile.
    Required(LoadPlanList(lists.vstDay, kDaily));
    QCOMPARE(lists.vstDay.GetCell(PlanCol::ProfileID, 0), exam);
    QCOMPARE(lists.vstDay.GetCell(PlanCol::ProfileName, 0), u"考试周"_s);

    // A deleted plan leaves no membership behind, also a row another program left.
    db.Exec(u"insert into quelm_PlanProfile (PlanID, ProfileID) values (4242, %1)"_s.arg(exam));
    // Deleting one daily plan also removes the row for plan 4242, so the cleanup covers every row
    // whose plan is missing, not just the deleted plan's own.
    QVERIFY(PlanStore::DeletePlan(kDaily, daily));
    QCOMPARE(db.Column(u"select PlanID from quelm_PlanProfile order by PlanID"_s),
             QStringList{weekly});
    // The kind-wide delete removes the weekly plan's membership too, leaving the table empty.
    QVERIFY(PlanStore::DeleteAllPlansOfKind(kWeekly));
    QCOMPARE(db.Column(u"select count(*) from quelm_PlanProfile"_s), QStringList{u"0"_s});
}

void tst_ProfileStore::newPlanGoesIntoItsProfileOrNotAtAll()
{
    TestDatabase db;
    QVERIFY(ProfileStore::InsertProfile(u"考试周"_s));
    const QString exam = idOf(u"考试周"_s);
    // Adds the plan and its membership row in one call; the profile ID comes last.
    QVERIFY(ProfileStore::InsertPlanInProfile(kDaily, u"考前预备"_s, u"每天"_s, u"08:20:00"_s,
                                              u"08:21:00"_s, u"/a.mp3"_s, u"不限制"_s, u"不限制"_s,
                                              exam));
    // tb_Plan holds only this plan, so max(ID) is its ID.
    const QString planId = db.Column(u"select max(ID) from tb_Plan"_s).value(0);
    QCOMPARE(Required(ProfileStore::PlanProfile(planId)), exam);

    // Profile 77 does not exist, so the call fails.
    const DbResult missing = ProfileStore::InsertPlanInProfile(
        kDaily, u"孤儿"_s, u"每天"_s, u"09:00:00"_s, u"09:01:00"_s, u"/a.mp3"_s, u"不限制"_s,
        u"不限制"_s, u"77"_s);
    QVERIFY(!missing);
    // No plan row is left behind by the failed call: the plan and its membership go in together or
    // not at all.
    QCOMPARE(db.Column(u"select count(*) from tb_Plan"_s), QStringList{u"1"_s});
    // The regular profile and once-only plans need no membership row.
    QVERIFY(ProfileStore::InsertPlanInProfile(kOnce, u"一次"_s, u"2027-04-12"_s, u"09:00:00"_s,
                                              u"09:01:00"_s, u"/a.mp3"_s, u"不限制"_s, u"不限制"_s,
                                              exam));
    QCOMPARE(db.Column(u"select count(*) from quelm_PlanProfile"_s), QStringList{u"1"_s});
}

// "删除全部" and "启用全部"/"禁用全部" of a list showing one profile leave the others' plans.
void tst_ProfileStore::kindWideCommandsOfOneProfile()
{
    TestDatabase db;
    // Every plan gets the same day text and times, so only kind, name and profile tell them apart.
    const auto add = [&](const QString &kind, const QString &name) {
        return QString::number(
            db.AddPlan(kind, kEnabled, name, u"每天"_s, u"08:00:00"_s, u"08:01:00"_s));
    };
    const QString regular = add(kDaily, u"常规"_s);
    QCOMPARE(Required(ProfileStore::ProfileUse(ProfileStore::RegularId)).Plans, 1);
    // Without the tables a profile other than the regular one has no plans.
    QVERIFY(ProfileStore::SetAllPlansStatusOfKindInProfile(kDaily, u"2"_s, kDisabled));
    QCOMPARE(db.Column(u"select Status from tb_Plan"_s), QStringList{kEnabled});
    QVERIFY(ProfileStore::InsertProfile(u"考试周"_s));
    const QString exam = idOf(u"考试周"_s);
    const QString examDaily = add(kDaily, u"考试"_s);
    const QString examWeekly = add(kWeekly, u"考试周会"_s);
    const QString queued = add(kDaily, u"另一个"_s);
    // A status that is neither enabled nor disabled, used to see whether a kind-wide status change
    // touches it.
    db.Exec(u"update tb_Plan set Status = '等待播放' where ID = %1"_s.arg(queued));
    QVERIFY(ProfileStore::SetPlanProfile(examDaily, exam));
    QVERIFY(ProfileStore::SetPlanProfile(examWeekly, exam));
    QVERIFY(ProfileStore::SetPlanProfile(queued, exam));

    QCOMPARE(Required(ProfileStore::ProfileUse(ProfileStore::RegularId)).Plans, 1);
    QCOMPARE(Required(ProfileStore::ProfileUse(exam)).Plans, 3);
    // Only the exam profile's daily plans are candidates: the regular daily plan and the exam
    // weekly plan keep their status.
    QVERIFY(ProfileStore::SetAllPlansStatusOfKindInProfile(kDaily, exam, kDisabled));
    // The queued plan is daily and in the exam profile, yet it keeps its own status after the
    // disable.
    QCOMPARE(db.Column(u"select PlanName || '|' || Status from tb_Plan order by ID"_s),
             (QStringList{u"常规|已启用"_s, u"考试|已禁用"_s, u"考试周会|已启用"_s,
                          u"另一个|等待播放"_s}));
    // Deletes only the regular daily plan; the exam profile's daily plans stay until the next line
    // removes them.
    QVERIFY(ProfileStore::DeleteAllPlansOfKindInProfile(kDaily, ProfileStore::RegularId));
    QVERIFY(ProfileStore::DeleteAllPlansOfKindInProfile(kDaily, exam));
    QCOMPARE(db.Column(u"select PlanName from tb_Plan"_s), QStringList{u"考试周会"_s});
    // The memberships of the deleted plans are gone too, leaving only the weekly plan's row.
    QCOMPARE(db.Column(u"select PlanID from quelm_PlanProfile"_s), QStringList{examWeekly});
    Q_UNUSED(regular);
}

void tst_ProfileStore::planNamesArePerProfile()
{
    TestDatabase db;
    QVERIFY(!Required(
        ProfileStore::PlanNameExistsInProfile(kDaily, u"第一节"_s, ProfileStore::RegularId)));
    // The plan is added straight into tb_Plan, with no membership row.
    db.AddPlan(kDaily, kEnabled, u"第一节"_s, u"每天"_s, u"08:00:00"_s, u"08:01:00"_s);
    // Without the tables every plan is regular.
    QVERIFY(Required(
        ProfileStore::PlanNameExistsInProfile(kDaily, u"第一节"_s, ProfileStore::RegularId)));
    QVERIFY(!Required(ProfileStore::PlanNameExistsInProfile(kDaily, u"第一节"_s, u"2"_s)));
    QVERIFY(ProfileStore::InsertProfile(u"考试周"_s));
    const QString exam = idOf(u"考试周"_s);
    // An empty profile ID is looked up like the regular profile.
    QVERIFY(Required(ProfileStore::PlanNameExistsInProfile(kDaily, u"第一节"_s, QString())));
    // The same name is still free in the exam profile and in another plan kind: names are checked
    // per kind and per profile.
    QVERIFY(!Required(ProfileStore::PlanNameExistsInProfile(kDaily, u"第一节"_s, exam)));
    QVERIFY(!Required(
        ProfileStore::PlanNameExistsInProfile(kWeekly, u"第一节"_s, ProfileStore::RegularId)));
    QVERIFY(ProfileStore::InsertPlanInProfile(kDaily, u"第一节"_s, u"每天"_s, u"08:30:00"_s,
                                              u"08:31:00"_s, u"/a.mp3"_s, u"不限制"_s, u"不限制"_s,
                                              exam));
    // Once the exam profile has its own plan with that name, it is taken there too.
    QVERIFY(Required(ProfileStore::PlanNameExistsInProfile(kDaily, u"第一节"_s, exam)));
}

void tst_ProfileStore::calendarChangesTouchOneRowAndSayWhenNone()
{
    FakeDialogs dialogs;
    TestDatabase db;
    QCOMPARE(calendar(), QStringList());
    // Deleting a calendar row fails even when the tables do not exist.
    QVERIFY(!ProfileStore::DeleteProfileDay(u"1"_s)); // also without the tables
    QVERIFY(ProfileStore::InsertProfile(u"考试周"_s));
    QVERIFY(ProfileStore::InsertProfile(u"运动会"_s));
    const QString exam = idOf(u"考试周"_s);
    const QString sports = idOf(u"运动会"_s);
    // A row for profile 77, which does not exist, is refused.
    QVERIFY(!ProfileStore::InsertProfileDay(u"77"_s, u"无主"_s, u"2027-04-01"_s, u"2027-04-02"_s));
    QVERIFY(ProfileStore::InsertProfileDay(exam, u"期末"_s, u"2027-06-20"_s, u"2027-06-25"_s));
    QVERIFY(ProfileStore::InsertProfileDay(exam, u"期中"_s, u"2027-04-12"_s, u"2027-04-16"_s));
    // The sports row has the same begin date as 期中 but was added after it, which decides their
    // order in the check below.
    QVERIFY(ProfileStore::InsertProfileDay(sports, u"运动会"_s, u"2027-04-12"_s, u"2027-04-12"_s));
    // By begin date, then in the order added.
    QCOMPARE(calendar(), (QStringList{u"考试周|期中|已启用|2027-04-12|2027-04-16"_s,
                                      u"运动会|运动会|已启用|2027-04-12|2027-04-12"_s,
                                      u"考试周|期末|已启用|2027-06-20|2027-06-25"_s}));
    // IDs in the order added: ids[0] is 期末, ids[1] is 期中, ids[2] is the sports row.
    const QStringList ids = db.Column(u"select ID from quelm_ProfileDay order by ID"_s);

    // Moves the 期末 row to the sports profile with a new name and dates, which also changes where
    // it sorts.
    QVERIFY(ProfileStore::UpdateProfileDay(ids[0], sports, u"期末运动"_s, u"2027-06-21"_s,
                                           u"2027-06-21"_s));
    // An update to profile 77 is refused and the row keeps the values just set.
    QVERIFY(!ProfileStore::UpdateProfileDay(ids[0], u"77"_s, u"无主"_s, u"2027-06-21"_s,
                                            u"2027-06-21"_s));
    // Only a row that exists can be disabled; ID 999 fails.
    QVERIFY(ProfileStore::SetProfileDayStatus(ids[1], false));
    QVERIFY(!ProfileStore::SetProfileDayStatus(u"999"_s, false));
    // The second delete of the same ID fails and reports the row as already deleted.
    QVERIFY(ProfileStore::DeleteProfileDay(ids[2]));
    const DbResult again = ProfileStore::DeleteProfileDay(ids[2]);
    QVERIFY(!again);
    QVERIFY2(again.Error.contains(u"已被删除"_s), qPrintable(again.Error));
    QCOMPARE(calendar(), (QStringList{u"考试周|期中|已禁用|2027-04-12|2027-04-16"_s,
                                      u"运动会|期末运动|已启用|2027-06-21|2027-06-21"_s}));

    // The list as the window shows it.
    TMainLists lists;
    lists.SetupColumns();
    // The window's list uses the calendar's order, so row 1 is the row with the later begin date.
    Required(LoadProfileDayList(lists.vstProfileDay));
    QCOMPARE(lists.vstProfileDay.GetRowCount(), 2);
    QCOMPARE(lists.vstProfileDay.GetCell(ProfileDayCol::ProfileName, 1), u"运动会"_s);
    QCOMPARE(lists.vstProfileDay.GetCell(ProfileDayCol::ProfileID, 1), sports);
    QCOMPARE(lists.vstProfileDay.GetCell(ProfileDayCol::DayName, 1), u"期末运动"_s);

    // The status change covers every calendar row, so one distinct status is left.
    QVERIFY(ProfileStore::SetAllProfileDaysStatus(true));
    QCOMPARE(db.Column(u"select distinct Status from quelm_ProfileDay"_s), QStringList{kEnabled});
    QVERIFY(ProfileStore::DeleteAllProfileDays());
    QCOMPARE(calendar(), QStringList());
}

void tst_ProfileStore::valuesAndIdsCannotChangeAStatement()
{
    TestDatabase db;
    // A value holding a quote, a second statement and a comment marker, used as a name, as dates
    // and as a profile ID below.
    const QString hostile = u"x'); delete from tb_Plan; --"_s;
    db.AddPlan(kDaily, kEnabled, u"早读"_s, u"每天"_s, u"07:30:00"_s, u"07:31:00"_s);
    QVERIFY(ProfileStore::InsertProfile(hostile));
    const QString id = idOf(hostile);
    QVERIFY(!id.isEmpty());
    // The hostile text is passed as the day name and the begin date and is stored as written, as
    // the calendar check below shows.
    QVERIFY(ProfileStore::InsertProfileDay(id, hostile, hostile, u"2027-04-12"_s));
    // IDs that carry an extra condition match no row, so each of these calls fails instead of
    // acting on every row.
    QVERIFY(!ProfileStore::DeleteProfile(u"2 or 1=1"_s));
    QVERIFY(!ProfileStore::SetProfileDayStatus(u"1 or 1=1"_s, false));
    QVERIFY(!ProfileStore::SetPlanProfile(u"1 or 1=1"_s, id));
    QCOMPARE(calendar(),
             QStringList{hostile + u"|"_s + hostile + u"|已启用|"_s + hostile + u"|2027-04-12"_s});
    // tb_Plan still has its one plan, and the profile list holds only the regular profile and the
    // hostile one.
    QCOMPARE(db.Column(u"select count(*) from tb_Plan"_s), QStringList{u"1"_s});
    QCOMPARE(Required(ProfileStore::SelectProfiles()).size(), 2);
}

void tst_ProfileStore::sharedTablesKeepTheirShape()
{
    TestDatabase fresh;
    // Taken before any profile change, so it is the shape the profile tables must not alter.
    const QStringList before = sharedShape(fresh);
    QVERIFY(ProfileStore::InsertProfile(u"考试周"_s));
    const QString planId = QString::number(
        fresh.AddPlan(kDaily, kEnabled, u"早读"_s, u"每天"_s, u"07:30:00"_s, u"07:31:00"_s));
    QVERIFY(ProfileStore::SetPlanProfile(planId, idOf(u"考试周"_s)));
    QVERIFY(ProfileStore::InsertProfileDay(idOf(u"考试周"_s), u"期中"_s, u"2027-04-12"_s,
                                           u"2027-04-16"_s));
    // Deleting the plan also clears its membership row, one more write near the shared tables.
    QVERIFY(PlanStore::DeletePlan(kDaily, planId));
    QCOMPARE(sharedShape(fresh), before);
    // The underscore in LIKE matches any one character; here the prefix still picks out the four
    // profile tables, sorted by name.
    QCOMPARE(fresh.Column(u"select name from sqlite_master where type = 'table' and name like "
                          "'quelm_%' order by name"_s),
             (QStringList{u"quelm_PlanProfile"_s, u"quelm_Profile"_s, u"quelm_ProfileDay"_s,
                          u"quelm_ProfileDayRule"_s}));
}

QTEST_GUILESS_MAIN(tst_ProfileStore)
#include "tst_profilestore.moc"
