#pragma once

#include "GHelper/Sqlite/DbResult.h"
#include "GHelper/Sqlite/PlanRecords.h"
#include "grid/TGridData.h"

#include <QDate>
#include <QString>

#include <memory>
#include <vector>

class TVirtualTreeAdapter;

// The rows of one list as read from plan.dll, ready to be handed to it in one piece.
using TGridRows = std::vector<std::unique_ptr<TGridData>>;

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
// LoadPlanList just after a write of the journal, which read which database plan.dll is: the
// journal is not asked to read it again.
[[nodiscard]] DbResult LoadPlanListAfterWrites(TVirtualTreeAdapter &adapter, const QString &kind);

// Each Load above in its two halves, so that a large plan.dll is read off the window's thread.
// Reading runs the queries and forms the rows' texts; it touches no list, no clock and nothing
// of the write journal, so it may run on any thread (every query opens plan.dll on its own
// connection, with the busy timeout of the thread it runs on). A failing query gives why.
DbValue<TGridRows> ReadPlanRows(const QString &kind);
DbValue<TGridRows> ReadHolidayRows();
DbValue<TGridRows> ReadProfileDayRows();
DbValue<TGridRows> ReadQueueRows();
DbValue<TGridRows> ReadLogRows(bool todayOnly, const QDate &today);
// Showing hands the rows to the list on its own thread, in one reset, with what the Load does
// after its query: the focused record keeps the focus, the write journal's kept statuses apply,
// the queue settles the plans an earlier run left queued.
void ShowPlanRows(TVirtualTreeAdapter &adapter, const QString &kind, TGridRows rows);
void ShowHolidayRows(TVirtualTreeAdapter &adapter, TGridRows rows);
void ShowProfileDayRows(TVirtualTreeAdapter &adapter, TGridRows rows);
QueueLoadResult ShowQueueRows(TVirtualTreeAdapter &adapter, TGridRows rows);
void ShowLogRows(TVirtualTreeAdapter &adapter, TGridRows rows);

// Cells 1 to 10 of a plan row (plan lists and the queue); ten empty texts for a row that is
// not there.
PlanFields ReadPlanRow(const TGridData &row);
PlanFields ReadPlanRow(const TVirtualTreeAdapter &list, int row);
