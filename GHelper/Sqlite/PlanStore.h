#pragma once

#include "GHelper/Sqlite/PlanRecords.h"
#include "GHelper/Sqlite/ResultTable.h"

#include <QString>

// One operation per SQL statement of the program, on plan.dll.
// Queries throw DatabaseError; changes show a failed statement's message and return false.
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
// today: "yyyy-MM-dd", used only when todayOnly.
QString SelectLog(bool todayOnly, const QString &today);
QString DeleteAllLog();
} // namespace Sql

ResultTable SelectPlansOfKind(const QString &kind);
ResultTable SelectOnceQueue();
bool PlanNameExists(const QString &kind, const QString &name);
bool InsertPlan(const QString &kind, const QString &name, const QString &playDate,
                const QString &beginTime, const QString &endTime, const QString &musicUrl,
                const QString &limitBegin, const QString &limitEnd);
bool UpdatePlan(const QString &id, const QString &name, const QString &playDate,
                const QString &beginTime, const QString &endTime, const QString &musicUrl,
                const QString &limitBegin, const QString &limitEnd);
bool DeletePlan(const QString &kind, const QString &id);
bool DeleteAllPlansOfKind(const QString &kind);
bool SetPlanStatus(const QString &id, const QString &status);
bool SetAllPlansStatusOfKind(const QString &kind, const QString &status);

ResultTable SelectHolidays();
bool HolidayNameExists(const QString &name);
bool InsertHoliday(const QString &name, const QString &beginDate, const QString &endDate);
bool UpdateHoliday(const QString &id, const QString &name, const QString &beginDate,
                   const QString &endDate);
bool DeleteHoliday(const QString &id);
bool DeleteAllHolidays();
bool SetHolidayStatus(const QString &id, bool enabled);
bool SetAllHolidaysStatus(bool enabled);

// Stamps the clock's current local date and time.
bool AppendLog(const PlanFields &plan, const QString &status);
// todayOnly: rows whose CreateTime begins with the clock's date.
ResultTable SelectLog(bool todayOnly);
bool DeleteAllLog();

} // namespace PlanStore
