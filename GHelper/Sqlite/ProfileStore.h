#pragma once

#include "GHelper/Sqlite/DbResult.h"
#include "GHelper/Sqlite/ResultTable.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// Day profiles (作息方案) in plan.dll: the profiles, which profile each daily, weekly and
// monthly plan belongs to, and the calendar of date ranges assigned to a profile (作息日历).
//
// They live in tables of their own (schema/profiles.sql: quelm_Profile, quelm_PlanProfile,
// quelm_ProfileDay); tb_Plan, tb_Holiday and tb_Log are untouched. A plan.dll without those
// tables reads as one profile, the regular one, holding every plan, and an empty calendar;
// the first write here creates them.
//
// The regular profile "常规作息" has ID RegularId, always exists and cannot be deleted (it can
// be renamed). A plan with no membership row is in it. Once-only plans belong to no profile:
// they play on their date whatever its profile, and SetPlanProfile refuses them.
//
// The plan lists (TMainLists) always hold the plans of every profile, each with its profile in
// the cells PlanCol::ProfileID and PlanCol::ProfileName (LoadPlanList): the scan needs them all.
// A window that shows one profile's plans hides the other rows (DueRules::PlanProfile(row)).
//
// IDs go in and out as text, as the grids hold them. Queries and changes return their
// result and show nothing, like PlanStore. A change that finds no row to change
// (the row was deleted meanwhile) fails with a message that says so, as does a refused one.
namespace ProfileStore {

inline const QString RegularId = QStringLiteral("1");
inline const QString RegularName = QStringLiteral("常规作息");

struct TProfile
{
    QString ID;
    QString Name;
    bool operator==(const TProfile &) const = default;
};

// Statements for a transaction of the caller's (an import that stores plans and their
// membership together).
namespace Sql {
// Creates the missing profile tables (and the regular profile's row), as every change here does.
const QStringList &Schema();
// Places the plan inserted last (last_insert_rowid()) in a profile other than the regular one.
// A profile that does not exist (deleted meanwhile) fails it on the NOT NULL column.
QString PlaceLastInsertedPlan(const QString &profileId);
} // namespace Sql

// Whether plan.dll has the profile tables.
DbValue<bool> TablesExist();
// Creates the missing profile tables (and the regular profile's row). Every change below does
// this itself, in its own transaction.
DbResult EnsureTables();

// --- Profiles ---

// Every profile, the regular one first, the others in the order they were added. Without the
// tables: the regular one alone.
DbValue<QList<TProfile>> SelectProfiles();
// Whether another profile than exceptId has this name (names compare exactly; the window trims
// them first). Without the tables only the regular name exists.
DbValue<bool> ProfileNameExists(const QString &name, const QString &exceptId = {});
// Refused when the name is empty or another profile has it.
DbResult InsertProfile(const QString &name);
DbResult RenameProfile(const QString &id, const QString &name);

// What still refers to a profile: its plans (existing daily, weekly and monthly plans; for the
// regular profile those of no other) and its calendar rows.
struct TProfileUse
{
    int Plans = 0;
    int Days = 0;
};
DbValue<TProfileUse> ProfileUse(const QString &id);
// Refused for the regular profile and while the profile has plans (so that no plan is moved
// to another profile, where it would ring on other days, without the operator doing it); the
// window offers to delete or move them first. Its calendar rows go with it, in one transaction:
// their dates fall back to the regular profile.
DbResult DeleteProfile(const QString &id);

// --- Plan membership ---

// PlanID -> profile of every plan of the kind (a plan without a membership row: the regular
// profile). Empty without the tables: then every plan is in {RegularId, RegularName}. A plan
// whose profile does not exist comes with an empty name.
DbValue<QHash<QString, TProfile>> SelectPlanProfiles(const QString &kind);
// The profile of one plan: RegularId when it has no row.
DbValue<QString> PlanProfile(const QString &planId);
// Moves a daily, weekly or monthly plan into a profile. Refused for a once-only plan, a plan
// or profile that does not exist.
DbResult SetPlanProfile(const QString &planId, const QString &profileId);
// PlanStore::InsertPlan, the new plan placed in the profile in the same transaction. For a
// once-only plan the profile is ignored (it must be RegularId or empty).
DbResult InsertPlanInProfile(const QString &kind, const QString &name, const QString &playDate,
                             const QString &beginTime, const QString &endTime,
                             const QString &musicUrl, const QString &limitBegin,
                             const QString &limitEnd, const QString &profileId);
// Whether a plan of the kind in the profile has the name (the editors' "name exists" check,
// per profile: two profiles may each have a "第一节"). Same statuses as
// PlanStore::PlanNameExists.
DbValue<bool> PlanNameExistsInProfile(const QString &kind, const QString &name,
                                      const QString &profileId);
// "删除全部" / "启用全部" / "禁用全部" of a plan list that shows one profile: the plans of the
// kind in that profile only (PlanStore's kind-wide ones take every profile's). The statuses as
// PlanStore::SetAllPlansStatusOfKind: only enabled and disabled plans change.
DbResult DeleteAllPlansOfKindInProfile(const QString &kind, const QString &profileId);
DbResult SetAllPlansStatusOfKindInProfile(const QString &kind, const QString &profileId,
                                          const QString &status);
// Removes membership rows of plans that no longer exist (deleted here or by another program).
// PlanStore's deletions call it; harmless without the tables.
DbResult ForgetDeletedPlans();

// --- Calendar (作息日历), like the holidays ---

// How a calendar row repeats, or that its days are make-up working days (ProfileDayCol has the
// rule in words). Kept in quelm_ProfileDayRule; a plain row has no row there.
struct TDayRule
{
    int EveryWeeks = 1; // 2..8: a cycle
    int CycleWeek = 1;  // 1..EveryWeeks
    QString CycleStart; // "yyyy-MM-dd": a day of the cycle's first week
    int AsWeekday = 0;  // 1..7: make-up working days run as that weekday
    bool Plain() const { return EveryWeeks <= 1 && AsWeekday == 0; }
    bool operator==(const TDayRule &) const = default;
};

// Columns ID, ProfileID, ProfileName, DayName, Status, BeginDate, EndDate, Rule (empty),
// EveryWeeks, CycleWeek, CycleStart, AsWeekday (null for a plain row), ordered by BeginDate then
// ID. ProfileName is null for a row whose profile does not exist (such a row assigns nothing).
// Without the tables: no rows.
DbRows SelectProfileDays();
// New rows are enabled ("已启用"). Refused when the profile does not exist. A make-up row
// (rule.AsWeekday) is kept under the regular profile, which it does not use.
DbResult InsertProfileDay(const QString &profileId, const QString &name, const QString &beginDate,
                          const QString &endDate, const TDayRule &rule = {});
namespace Sql {
// InsertProfileDay's statements, for a transaction of the caller's after Schema(): a new row,
// enabled or not, with its rule. A profile that does not exist fails them on the NOT NULL
// column.
QStringList InsertProfileDay(const QString &profileId, const QString &name,
                             const QString &beginDate, const QString &endDate,
                             const TDayRule &rule = {}, bool enabled = true);
} // namespace Sql
DbResult UpdateProfileDay(const QString &id, const QString &profileId, const QString &name,
                          const QString &beginDate, const QString &endDate,
                          const TDayRule &rule = {});
DbResult DeleteProfileDay(const QString &id);
DbResult DeleteAllProfileDays();
DbResult SetProfileDayStatus(const QString &id, bool enabled);
DbResult SetAllProfileDaysStatus(bool enabled);

} // namespace ProfileStore
