#pragma once

#include "GHelper/Sqlite/DbResult.h"
#include "GHelper/Sqlite/PlanRecords.h"

#include <QString>

class TVirtualTreeAdapter;
struct TGridData;

// LoadPlanList fills a daily, weekly or monthly plan's PlanCol::ProfileID and ProfileName
// cells from the profile tables (the regular profile without them). Reload the plan lists
// after renaming a profile or moving a plan to another one.
//
// Reload a list from plan.dll. The query runs before the list is touched, so a failing
// query leaves the list as it was; the result says why (nothing is shown here). The focused
// record keeps the focus (by its ID) wherever the reload puts it; when it is gone no row is
// focused.
[[nodiscard]] DbResult LoadPlanList(TVirtualTreeAdapter &adapter, const QString &kind);
[[nodiscard]] DbResult LoadHolidayList(TVirtualTreeAdapter &adapter);
// The day-profile calendar (作息日历, ProfileDayCol rows; TMainLists::vstProfileDay). Empty for
// a plan.dll without the profile tables.
[[nodiscard]] DbResult LoadProfileDayList(TVirtualTreeAdapter &adapter);
// What loading the queue did with the once-only plans an earlier run left queued.
struct QueueLoadResult
{
    int NotPlayed = 0;  // ended "未播放", each with one run-log row
    int BackToList = 0; // their time still ahead: "已启用" again, in the once-only list
    QString WriteError; // why those writes are kept for later (TWriteJournal), if they are
};
// Once-only plans left "等待播放" or "正在播放" in the database (the program ended, the power
// failed, a restore): the queue at start. One of today whose begin second may still start by
// the scan's catch-up rule (DueRules::MayStillStart) is queued again, as "等待播放"; one whose
// date and time are still ahead goes back to "已启用"; any other ends at once as "未播放" with
// one run-log row. The caller reloads the once-only list and the log when they changed.
DbValue<QueueLoadResult> LoadPlayQueue(TVirtualTreeAdapter &adapter);
[[nodiscard]] DbResult LoadLogList(TVirtualTreeAdapter &adapter, bool todayOnly);

// Cells 1 to 10 of a plan row (plan lists and the queue); ten empty texts for a row that is
// not there.
PlanFields ReadPlanRow(const TGridData &row);
PlanFields ReadPlanRow(const TVirtualTreeAdapter &list, int row);
