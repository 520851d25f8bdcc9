/*
 * Keeps the day profiles, each daily, weekly and monthly plan's profile membership, and the
 * profile calendar in plan.dll, building every statement as text with quoted literals. Every write
 * goes through change(), which puts the schema statements first so a file without the tables gains
 * them in the same transaction. oneRow and the follow-up checks turn a write that changed nothing
 * into a failure with a reason. Reads first look the tables up in sqlite_master and, when they are
 * absent, answer as if the regular profile alone held every plan. A plan without a membership row
 * counts as profile 1 through coalesce(..., 1) throughout.
 */
#include "GHelper/Sqlite/ProfileStore.h"

#include "GHelper/Sqlite/PlanRecords.h"
#include "GHelper/Sqlite/PlanStore.h"
#include "GHelper/Sqlite/SqliteHelper.h"
#include "PlanSchema.h"

#include <QCoreApplication>

using SqliteHelper::JoinLines;

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("ProfileStore", text);
}

QString q(const QString &value)
{
    return SqliteHelper::Quoted(value);
}

QString id(const QString &value)
{
    return SqliteHelper::IdLiteral(value);
}

// The once-only kind's text, compared with PlanType so that once-only plans are kept out of every
// membership query and count.
const QString kOnce = PlanKindText(PlanKind::Once);

// The statements of schema/profiles.sql, one by one.
const QStringList &schemaStatements()
{
    // Built once: comment lines (trimmed text starting with "--") are dropped, the rest rejoined
    // and split on ';', and empty pieces dropped. For example "create A;\n-- note\ninsert B;"
    // yields the two statements "create A" and "insert B".
    static const QStringList statements = [] {
        QStringList lines;
        for (const QString &line : QString::fromUtf8(kProfileSchemaSql).split(QLatin1Char('\n')))
            if (!line.trimmed().startsWith(QLatin1String("--")))
                lines << line;
        QStringList out;
        for (const QString &s : lines.join(QLatin1Char('\n')).split(QLatin1Char(';')))
            if (!s.trimmed().isEmpty())
                out << s.trimmed();
        return out;
    }();
    return statements;
}

// The name is placed between quotes as it stands; every caller in this file passes a fixed table
// name.
DbValue<bool> tableExists(const char *name)
{
    return SqliteHelper::RecordExists(
        QStringLiteral("select 1 from sqlite_master where type = 'table' and name = '%1'")
            .arg(QLatin1String(name)));
}

// The tables first (when missing), then the statements, all in one transaction. The result's
// Changes are those of the last statement.
DbResult change(const QStringList &statements)
{
    // Callers that need to know whether a row was hit put that row's statement last, since only
    // its Changes come back.
    return SqliteHelper::ExecInTransaction(schemaStatements() + statements);
}

// A change that went through but changed no row: why, in the operator's words.
DbResult refused(const QString &why)
{
    return DbResult::Failure(0, why);
}

DbResult oneRow(const DbResult &r, const QString &whyNone)
{
    // Only a successful result with zero changes becomes a refusal; a failure, or a success that
    // changed rows, is returned as it is.
    return r && r.Changes == 0 ? refused(whyNone) : r;
}

QString enabledText(bool enabled)
{
    return PlanStatusText(enabled ? PlanStatus::Enabled : PlanStatus::Disabled);
}

// The existing daily, weekly and monthly plans of a profile (the regular one's have no
// membership row, or one naming it).
QString plansOf(const QString &profileId)
{
    // Returned as a subquery for "exists (...)" and "count(*) from (...)". The regular profile's
    // plans are those with no membership row or one naming 1; any other profile's need a row
    // naming it. Both forms leave out once-only plans.
    if (profileId == ProfileStore::RegularId)
        return QStringLiteral("select 1 from tb_Plan p where p.PlanType <> %1 and coalesce((select "
                              "ProfileID from quelm_PlanProfile m where m.PlanID = p.ID), 1) = 1")
            .arg(q(kOnce));
    return QStringLiteral("select 1 from quelm_PlanProfile m join tb_Plan p on p.ID = m.PlanID "
                          "where m.ProfileID = %1 and p.PlanType <> %2")
        .arg(id(profileId), q(kOnce));
}

DbValue<bool> profileExists(const QString &profileId)
{
    // Without quelm_Profile only the regular profile exists. Callers read a failed check with
    // ValueOr(true), so a read error never refuses on its own.
    const DbValue<bool> tables = tableExists("quelm_Profile");
    if (!tables.Ok())
        return tables;
    if (!*tables)
        return profileId == ProfileStore::RegularId;
    return SqliteHelper::RecordExists(
        QStringLiteral("select 1 from quelm_Profile where ID = %1").arg(id(profileId)));
}

QString profileGone()
{
    return tr("找不到该作息方案，它可能已被删除");
}

} // namespace

namespace ProfileStore {

namespace Sql {

const QStringList &Schema()
{
    return schemaStatements();
}

// Meant to follow the plan's insert directly, so that last_insert_rowid() is that plan's ID; the
// subquery gives the profile ID only while the profile row exists.
QString PlaceLastInsertedPlan(const QString &profileId)
{
    return QStringLiteral("insert into quelm_PlanProfile (PlanID, ProfileID) values "
                          "(last_insert_rowid(), (select ID from quelm_Profile where ID = %1))")
        .arg(id(profileId));
}

} // namespace Sql

DbValue<bool> TablesExist()
{
    // Returns at the first table that is missing (false) or whose check failed (that error); true
    // only when all three exist. quelm_ProfileDayRule is not checked here; SelectProfileDays
    // checks it on its own.
    for (const char *table : {"quelm_Profile", "quelm_PlanProfile", "quelm_ProfileDay"})
        if (const DbValue<bool> exists = tableExists(table); !exists.Ok() || !*exists)
            return exists;
    return true;
}

DbResult EnsureTables()
{
    return SqliteHelper::ExecInTransaction(schemaStatements());
}

DbValue<QList<TProfile>> SelectProfiles()
{
    // The regular profile is placed first before reading, so it leads the list even without the
    // tables; its stored row, if any, replaces the slot (carrying a rename), and the others follow
    // in ID order.
    QList<TProfile> profiles{{RegularId, RegularName}};
    const DbValue<bool> tables = tableExists("quelm_Profile");
    if (!tables.Ok())
        return tables.Result();
    if (!*tables)
        return profiles;
    DbRows query = SqliteHelper::QueryTable(
        QStringLiteral("select ID, ProfileName from quelm_Profile order by ID asc"));
    if (!query)
        return query.Result();
    ResultTable &rows = *query;
    for (; !rows.Eof(); rows.Next()) {
        const TProfile p{rows.FieldAt(0), rows.FieldAt(1)};
        if (p.ID == RegularId)
            profiles[0] = p;
        else
            profiles << p;
    }
    return profiles;
}

DbValue<bool> ProfileNameExists(const QString &name, const QString &exceptId)
{
    const DbValue<bool> tables = tableExists("quelm_Profile");
    if (!tables.Ok())
        return tables;
    // Without the tables the only name is the regular one, and it does not count when the regular
    // profile itself is the one excepted.
    if (!*tables)
        return name == RegularName && exceptId != RegularId;
    return SqliteHelper::RecordExists(
        QStringLiteral("select 1 from quelm_Profile where ProfileName = %1 and ID <> %2")
            .arg(q(name), id(exceptId)));
}

DbResult InsertProfile(const QString &name)
{
    if (name.isEmpty())
        return refused(tr("作息方案名称不能为空"));
    // The duplicate check and the insert are one statement, so zero changes means the name was
    // already taken when it ran.
    return oneRow(
        change({QStringLiteral("insert into quelm_Profile (ProfileName) select %1 where not "
                               "exists (select 1 from quelm_Profile where ProfileName = %1)")
                    .arg(q(name))}),
        tr("作息方案“%1”已存在").arg(name));
}

DbResult RenameProfile(const QString &profileId, const QString &name)
{
    if (name.isEmpty())
        return refused(tr("作息方案名称不能为空"));
    const DbResult r =
        change({QStringLiteral("update quelm_Profile set ProfileName = %1 where ID = %2 and "
                               "not exists (select 1 from quelm_Profile where ProfileName = "
                               "%1 and ID <> %2)")
                    .arg(q(name), id(profileId))});
    // Zero changes has two causes: another profile has the name, or the row is gone. A failed name
    // check reads as false, so that case reports the profile as gone.
    if (!r || r.Changes > 0)
        return r;
    if (ProfileNameExists(name, profileId).ValueOr(false))
        return refused(tr("作息方案“%1”已存在").arg(name));
    return refused(profileGone());
}

DbValue<TProfileUse> ProfileUse(const QString &profileId)
{
    TProfileUse use;
    const DbValue<bool> members = tableExists("quelm_PlanProfile");
    const DbValue<bool> days = tableExists("quelm_ProfileDay");
    // Both table checks run before either result is looked at; the first error is returned.
    if (!members.Ok())
        return members.Result();
    if (!days.Ok())
        return days.Result();
    if (!*members || !*days) {
        // Without the tables a profile other than the regular one holds nothing, and the regular
        // one holds every daily, weekly and monthly plan; Days stays 0.
        if (profileId != RegularId)
            return use;
        const DbRows count = SqliteHelper::QueryTable(
            QStringLiteral("select count(*) from tb_Plan where PlanType <> %1").arg(q(kOnce)));
        if (!count)
            return count.Result();
        use.Plans = count->FieldAt(0).toInt();
        return use;
    }
    // One query with two scalar subqueries: the plan count over plansOf's rows, and the profile's
    // calendar rows.
    const DbRows counts = SqliteHelper::QueryTable(
        QStringLiteral("select (select count(*) from (%1)) as Plans, (select count(*) from "
                       "quelm_ProfileDay where ProfileID = %2) as Days")
            .arg(plansOf(profileId), id(profileId)));
    if (!counts)
        return counts.Result();
    use.Plans = counts->FieldAsText(QStringLiteral("Plans")).toInt();
    use.Days = counts->FieldAsText(QStringLiteral("Days")).toInt();
    return use;
}

DbResult DeleteProfile(const QString &profileId)
{
    if (profileId == RegularId)
        return refused(tr("常规作息方案不能删除"));
    // The last three statements carry the noPlans guard, so while the profile still holds plans
    // only the first cleanup runs. Rules go before days because they are found through the days,
    // and days before the profile. The final delete's Changes decide success; "ID <> 1" keeps the
    // regular row out of reach whatever the caller passes.
    const QString p = id(profileId);
    const QString noPlans = QStringLiteral(" and not exists (%1)").arg(plansOf(profileId));
    const DbResult r = change({
        // Rows that name no plan the profile could hold.
        QStringLiteral("delete from quelm_PlanProfile where ProfileID = %1 and PlanID not in "
                       "(select ID from tb_Plan where PlanType <> %2)")
            .arg(p, q(kOnce)),
        QStringLiteral("delete from quelm_ProfileDayRule where DayID in (select ID from "
                       "quelm_ProfileDay where ProfileID = %1)")
                .arg(p)
            + noPlans,
        QStringLiteral("delete from quelm_ProfileDay where ProfileID = %1").arg(p) + noPlans,
        QStringLiteral("delete from quelm_Profile where ID = %1 and ID <> 1").arg(p) + noPlans,
    });
    if (!r || r.Changes > 0)
        return r;
    // If the count cannot be read or is 0, the zero changes are put down to the profile being
    // gone.
    if (const DbValue<TProfileUse> use = ProfileUse(profileId); use && use->Plans > 0)
        return refused(tr("该作息方案还有 %1 个计划，请先删除这些计划或把它们移到其他作息方案")
                           .arg(use->Plans));
    return refused(profileGone());
}

DbValue<QHash<QString, TProfile>> SelectPlanProfiles(const QString &kind)
{
    QHash<QString, TProfile> profiles;
    // Either table missing gives an empty hash, which callers read as every plan in the regular
    // profile.
    for (const char *table : {"quelm_Profile", "quelm_PlanProfile"}) {
        const DbValue<bool> exists = tableExists(table);
        if (!exists.Ok())
            return exists.Result();
        if (!*exists)
            return profiles;
    }
    // Left joins keep every plan of the kind: one without a row gets ProfileID 1, and one whose
    // profile row is missing gets a null name.
    DbRows query = SqliteHelper::QueryTable(JoinLines({
        QStringLiteral(" select p.ID, coalesce(m.ProfileID, 1) as ProfileID, f.ProfileName "),
        QStringLiteral(" from tb_Plan p "),
        QStringLiteral(" left join quelm_PlanProfile m on m.PlanID = p.ID "),
        QStringLiteral(" left join quelm_Profile f on f.ID = coalesce(m.ProfileID, 1) "),
        QStringLiteral(" where p.PlanType = ") + q(kind),
    }));
    if (!query)
        return query.Result();
    ResultTable &rows = *query;
    profiles.reserve(rows.RowCount());
    for (; !rows.Eof(); rows.Next())
        profiles.insert(rows.FieldAt(0), TProfile{rows.FieldAt(1), rows.FieldAt(2)});
    return profiles;
}

DbValue<QString> PlanProfile(const QString &planId)
{
    const DbValue<bool> tables = tableExists("quelm_PlanProfile");
    if (!tables.Ok())
        return tables.Result();
    // Without the table, or with no row for the plan, the plan is in the regular profile;
    // otherwise the first row's ProfileID is returned.
    if (!*tables)
        return RegularId;
    const DbRows row = SqliteHelper::QueryTable(
        QStringLiteral("select ProfileID from quelm_PlanProfile where PlanID = %1")
            .arg(id(planId)));
    if (!row)
        return row.Result();
    return row->Eof() ? RegularId : row->FieldAt(0);
}

DbResult SetPlanProfile(const QString &planId, const QString &profileId)
{
    // The select yields a row only when the plan exists, is not once-only and the profile exists,
    // so zero changes means one of these failed. Moving a plan to the regular profile writes a row
    // naming 1, which the coalesce reads the same as no row.
    const DbResult r =
        change({QStringLiteral("insert or replace into quelm_PlanProfile (PlanID, ProfileID) "
                               "select p.ID, f.ID from tb_Plan p, quelm_Profile f where p.ID "
                               "= %1 and p.PlanType <> %2 and f.ID = %3")
                    .arg(id(planId), q(kOnce), id(profileId))});
    if (!r || r.Changes > 0)
        return r;
    // The profile is checked first; if it exists and the plan does too, the plan can only have
    // been once-only.
    if (!profileExists(profileId).ValueOr(true))
        return refused(profileGone());
    if (SqliteHelper::RecordExists(
            QStringLiteral("select 1 from tb_Plan where ID = %1").arg(id(planId)))
            .ValueOr(false))
        return refused(tr("一次性计划不属于任何作息方案"));
    return refused(tr("找不到该计划，它可能已被删除"));
}

DbResult InsertPlanInProfile(const QString &kind, const QString &name, const QString &playDate,
                             const QString &beginTime, const QString &endTime,
                             const QString &musicUrl, const QString &limitBegin,
                             const QString &limitEnd, const QString &profileId)
{
    const QString insert = PlanStore::Sql::InsertPlan(kind, name, playDate, beginTime, endTime,
                                                      musicUrl, limitBegin, limitEnd);
    // Once-only plans and the regular profile need no membership row, so the plain insert is
    // enough.
    if (kind == kOnce || profileId.isEmpty() || profileId == RegularId)
        return SqliteHelper::InsertSql(insert);
    // A failing check leaves it to the transaction below to say what is wrong with the file.
    if (!profileExists(profileId).ValueOr(true))
        return refused(profileGone());
    // A profile deleted meanwhile leaves the subquery NULL: the NOT NULL column then undoes the
    // whole transaction, plan included.
    const DbResult r = change({insert, Sql::PlaceLastInsertedPlan(profileId)});
    return r;
}

DbValue<bool> PlanNameExistsInProfile(const QString &kind, const QString &name,
                                      const QString &profileId)
{
    const DbValue<bool> tables = tableExists("quelm_PlanProfile");
    if (!tables.Ok())
        return tables;
    // Without the membership table a profile other than the regular one holds no plans, so its
    // answer is false; otherwise, as for once-only kinds, PlanStore's kind-wide check answers.
    if (kind == kOnce || !*tables) {
        if (kind != kOnce && !profileId.isEmpty() && profileId != RegularId)
            return false;
        return PlanStore::PlanNameExists(kind, name);
    }
    // An empty profileId means the regular profile; only plans in the two listed statuses count.
    const QString profile = profileId.isEmpty() ? RegularId : id(profileId);
    return SqliteHelper::RecordExists(JoinLines({
        QStringLiteral(" select PlanName "),
        QStringLiteral(" from tb_Plan p "),
        QStringLiteral(" where Status in ('已启用','已禁用')"),
        QStringLiteral(" and PlanName =") + q(name),
        QStringLiteral(" and PlanType =") + q(kind),
        QStringLiteral(" and coalesce((select ProfileID from quelm_PlanProfile m where m.PlanID = "
                       "p.ID), 1) = ")
            + profile,
    }));
}

namespace {
// The plans of the kind in the profile, as a condition on tb_Plan's rows.
QString inProfile(const QString &kind, const QString &profileId)
{
    // Starts with a space because callers append it straight after "where" or "and"; the subquery
    // is correlated on tb_Plan.ID since the outer statements use no alias.
    const QString profile = profileId.isEmpty() ? ProfileStore::RegularId : id(profileId);
    return QStringLiteral(" PlanType = %1 and coalesce((select ProfileID from quelm_PlanProfile m "
                          "where m.PlanID = tb_Plan.ID), 1) = %2")
        .arg(q(kind), profile);
}
} // namespace

DbResult DeleteAllPlansOfKindInProfile(const QString &kind, const QString &profileId)
{
    const DbResult r =
        change({QStringLiteral("delete from tb_Plan where") + inProfile(kind, profileId)});
    // The membership cleanup runs only after a successful delete, in its own statement; its result
    // is not returned, so a leftover row stays until the next cleanup.
    if (r)
        ForgetDeletedPlans();
    return r;
}

DbResult SetAllPlansStatusOfKindInProfile(const QString &kind, const QString &profileId,
                                          const QString &status)
{
    // Only plans now enabled or disabled change; plans in any other status keep it.
    return change({QStringLiteral("update tb_Plan set Status = %1 where Status in "
                                  "('已禁用','已启用') and")
                       .arg(q(status))
                   + inProfile(kind, profileId)});
}

// Runs outside change(), so it never creates the tables; with no membership table there is nothing
// to forget.
DbResult ForgetDeletedPlans()
{
    const DbValue<bool> tables = tableExists("quelm_PlanProfile");
    if (!tables.Ok())
        return tables.Result();
    if (!*tables)
        return DbResult::Success();
    return SqliteHelper::DeleteSql(QStringLiteral(
        "delete from quelm_PlanProfile where PlanID not in (select ID from tb_Plan)"));
}

DbRows SelectProfileDays()
{
    // A missing day or profile table gives an empty table, not an error.
    for (const char *table : {"quelm_ProfileDay", "quelm_Profile"}) {
        const DbValue<bool> exists = tableExists(table);
        if (!exists.Ok())
            return exists.Result();
        if (!*exists)
            return ResultTable();
    }
    // A file written before rows had rules reads as rows without one.
    const DbValue<bool> rules = tableExists("quelm_ProfileDayRule");
    if (!rules.Ok())
        return rules.Result();
    // Without the rule table the four rule columns are selected as nulls, so the column layout is
    // the same either way.
    return SqliteHelper::QueryTable(JoinLines({
        QStringLiteral(" select d.ID, d.ProfileID, f.ProfileName, d.DayName, d.Status, "
                       "d.BeginDate, d.EndDate, '' as Rule, "),
        *rules ? QStringLiteral(" r.EveryWeeks, r.CycleWeek, r.CycleStart, r.AsWeekday ")
               : QStringLiteral(" null as EveryWeeks, null as CycleWeek, null as CycleStart, "
                                "null as AsWeekday "),
        QStringLiteral(" from quelm_ProfileDay d "),
        QStringLiteral(" left join quelm_Profile f on f.ID = d.ProfileID "),
        *rules ? QStringLiteral(" left join quelm_ProfileDayRule r on r.DayID = d.ID ") : QString(),
        QStringLiteral(" order by d.BeginDate asc, d.ID asc "),
    }));
}

namespace {
// The rule of a calendar row that exists, written or (plain) removed; dayId an SQL expression.
QString ruleStatement(const QString &dayId, const ProfileStore::TDayRule &rule)
{
    // A plain rule deletes the rule row. Otherwise the upsert selects from quelm_ProfileDay, so
    // nothing is written for a day that is gone. EveryWeeks and CycleWeek are raised to at least
    // 1: a rule with EveryWeeks 0 and AsWeekday 3 stores EveryWeeks 1.
    if (rule.Plain())
        return QStringLiteral("delete from quelm_ProfileDayRule where DayID = %1").arg(dayId);
    return QStringLiteral("insert or replace into quelm_ProfileDayRule (DayID, EveryWeeks, "
                          "CycleWeek, CycleStart, AsWeekday) select ID, %2, %3, %4, %5 from "
                          "quelm_ProfileDay where ID = %1")
        .arg(dayId, QString::number(qMax(1, rule.EveryWeeks)),
             QString::number(qMax(1, rule.CycleWeek)), q(rule.CycleStart),
             QString::number(rule.AsWeekday));
}
} // namespace

QStringList Sql::InsertProfileDay(const QString &profileId, const QString &name,
                                  const QString &beginDate, const QString &endDate,
                                  const TDayRule &rule, bool enabled)
{
    // A make-up rule stores the row under the regular profile whatever profileId says. The rule
    // statement, when there is one, follows the day's insert directly so last_insert_rowid() is
    // the new day.
    const QString profile = rule.AsWeekday ? RegularId : profileId;
    QStringList statements{
        QStringLiteral("insert into quelm_ProfileDay (ProfileID, DayName, Status, "
                       "BeginDate, EndDate) values ((select ID from quelm_Profile "
                       "where ID = %1), %2, %3, %4, %5)")
            .arg(id(profile), q(name), q(enabledText(enabled)), q(beginDate), q(endDate))};
    if (!rule.Plain())
        statements << ruleStatement(QStringLiteral("last_insert_rowid()"), rule);
    return statements;
}

DbResult InsertProfileDay(const QString &profileId, const QString &name, const QString &beginDate,
                          const QString &endDate, const TDayRule &rule)
{
    // The profile checked is the one that will be stored; the caller's profileId is passed on
    // unchanged because Sql::InsertProfileDay makes the same substitution.
    const QString profile = rule.AsWeekday ? RegularId : profileId;
    if (!profileExists(profile).ValueOr(true))
        return refused(profileGone());
    // A profile deleted meanwhile makes the NOT NULL column refuse the row.
    return change(Sql::InsertProfileDay(profileId, name, beginDate, endDate, rule));
}

DbResult UpdateProfileDay(const QString &dayId, const QString &profileId, const QString &name,
                          const QString &beginDate, const QString &endDate, const TDayRule &rule)
{
    // The rule is written first, then the day row is updated; Status is left as it was. Because
    // the rule upsert selects from quelm_ProfileDay, a day deleted meanwhile gets no rule row
    // either.
    const QString profile = rule.AsWeekday ? RegularId : profileId;
    if (!profileExists(profile).ValueOr(true))
        return refused(profileGone());
    // The row's own statement last: its changes tell whether the row was still there.
    return oneRow(change({ruleStatement(id(dayId), rule),
                          QStringLiteral("update quelm_ProfileDay set ProfileID = (select ID "
                                         "from quelm_Profile where ID = %1), DayName = %2, "
                                         "BeginDate = %3, EndDate = %4 where ID = %5")
                              .arg(id(profile), q(name), q(beginDate), q(endDate), id(dayId))}),
                  tr("找不到该作息日历，它可能已被删除"));
}

DbResult DeleteProfileDay(const QString &dayId)
{
    // The rule row goes first, then the day; the day's delete decides whether the row was still
    // there.
    return oneRow(
        change({QStringLiteral("delete from quelm_ProfileDayRule where DayID = %1").arg(id(dayId)),
                QStringLiteral("delete from quelm_ProfileDay where ID = %1").arg(id(dayId))}),
        tr("找不到该作息日历，它可能已被删除"));
}

DbResult DeleteAllProfileDays()
{
    // Not checked for zero changes: an empty calendar succeeds.
    return change({QStringLiteral("delete from quelm_ProfileDayRule"),
                   QStringLiteral("delete from quelm_ProfileDay")});
}

DbResult SetProfileDayStatus(const QString &dayId, bool enabled)
{
    // Zero changes means the day row no longer exists; setting the status it already has still
    // counts as a change in SQLite.
    return oneRow(change({QStringLiteral("update quelm_ProfileDay set Status = %1 where ID = %2")
                              .arg(q(enabledText(enabled)), id(dayId))}),
                  tr("找不到该作息日历，它可能已被删除"));
}

DbResult SetAllProfileDaysStatus(bool enabled)
{
    // Applies to every calendar row whatever its profile or rule; an empty calendar succeeds.
    return change(
        {QStringLiteral("update quelm_ProfileDay set Status = %1").arg(q(enabledText(enabled)))});
}

} // namespace ProfileStore
