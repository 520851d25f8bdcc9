#pragma once

#include "GHelper/Sqlite/DbResult.h"
#include "GHelper/Sqlite/PlanRecords.h"
#include "GHelper/Sqlite/ResultTable.h"

#include <QString>

// One operation per SQL statement of the program, on plan.dll.
// Queries return their rows or value, changes their result; nothing throws or shows anything.
namespace PlanStore {

// The exact statement texts (each line followed by CR LF), also used by the operations below.
namespace Sql {
QString SelectPlansOfKind(const QString &kind);
QString SelectOnceQueue();
QString PlanNameExists(const QString &kind, const QString &name);
QString InsertPlan(const QString &kind, const QString &name, const QString &playDate,
                   const QString &beginTime, const QString &endTime, const QString &musicUrl,
                   const QString &limitBegin, const QString &limitEnd);
QString UpdatePlan(const QString &id, const QString &name, const QString &playDate,
                   const QString &beginTime, const QString &endTime, const QString &musicUrl,
                   const QString &limitBegin, const QString &limitEnd);
QString DeletePlan(const QString &kind, const QString &id);
QString DeleteAllPlansOfKind(const QString &kind);
QString SetPlanStatus(const QString &id, const QString &status);
QString SetAllPlansStatusOfKind(const QString &kind, const QString &status);
QString SelectHolidays();
QString HolidayNameExists(const QString &name);
QString InsertHoliday(const QString &name, const QString &beginDate, const QString &endDate);
QString UpdateHoliday(const QString &id, const QString &name, const QString &beginDate,
                      const QString &endDate);
QString DeleteHoliday(const QString &id);
QString DeleteAllHolidays();
QString SetHolidayStatus(const QString &id, bool enabled);
QString SetAllHolidaysStatus(bool enabled);
// now: "yyyy-MM-dd hh:mm:ss"; the plan fields as in PlanFields.
QString AppendLog(const QString &now, const PlanFields &plan, const QString &status);
// The same row, added only while fewer than occurrence rows with all these values are stored: a
// row kept for later may have been written just before the program was killed. occurrence
// counts the equal rows kept before it too (two plans of one name failing in one second).
QString AppendLogOnce(const QString &now, const PlanFields &plan, const QString &status,
                      int occurrence = 1);
// The row or the status, written only where condition (an SQL expression) holds.
QString AppendLogIf(const QString &now, const PlanFields &plan, const QString &status,
                    const QString &condition);
QString SetPlanStatusIf(const QString &id, const QString &status, const QString &condition);
// today: "yyyy-MM-dd", used only when todayOnly.
QString SelectLog(bool todayOnly, const QString &today);
QString DeleteAllLog();
} // namespace Sql

DbRows SelectPlansOfKind(const QString &kind);
DbRows SelectOnceQueue();
DbValue<bool> PlanNameExists(const QString &kind, const QString &name);
DbResult InsertPlan(const QString &kind, const QString &name, const QString &playDate,
                    const QString &beginTime, const QString &endTime, const QString &musicUrl,
                    const QString &limitBegin, const QString &limitEnd);
DbResult UpdatePlan(const QString &id, const QString &name, const QString &playDate,
                    const QString &beginTime, const QString &endTime, const QString &musicUrl,
                    const QString &limitBegin, const QString &limitEnd);
// The deletions also drop the deleted plans' profile membership (ProfileStore), afterwards
// and on a best-effort basis: a row left behind names no plan and is swept with the next one.
DbResult DeletePlan(const QString &kind, const QString &id);
DbResult DeleteAllPlansOfKind(const QString &kind);
DbResult SetPlanStatus(const QString &id, const QString &status);
DbResult SetAllPlansStatusOfKind(const QString &kind, const QString &status);

DbRows SelectHolidays();
DbValue<bool> HolidayNameExists(const QString &name);
DbResult InsertHoliday(const QString &name, const QString &beginDate, const QString &endDate);
DbResult UpdateHoliday(const QString &id, const QString &name, const QString &beginDate,
                       const QString &endDate);
DbResult DeleteHoliday(const QString &id);
DbResult DeleteAllHolidays();
DbResult SetHolidayStatus(const QString &id, bool enabled);
DbResult SetAllHolidaysStatus(bool enabled);

// Stamps the clock's current local date and time.
DbResult AppendLog(const PlanFields &plan, const QString &status);
// Stamps the given time ("yyyy-MM-dd hh:mm:ss"): the moment the item ended, also when the row
// is written later.
DbResult AppendLog(const QString &stamp, const PlanFields &plan, const QString &status);
// todayOnly: rows whose CreateTime begins with the clock's date.
DbRows SelectLog(bool todayOnly);
DbResult DeleteAllLog();

} // namespace PlanStore
