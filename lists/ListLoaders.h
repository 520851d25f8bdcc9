#pragma once

#include "GHelper/Sqlite/PlanRecords.h"

#include <QString>

class TVirtualTreeAdapter;
struct TGridData;

// Reload a list from plan.dll. The query runs before the list is touched, so a failing
// query (DatabaseError) leaves the list as it was. The focused record keeps the focus (by its
// ID) wherever the reload puts it; when it is gone no row is focused.
void LoadPlanList(TVirtualTreeAdapter &adapter, const QString &kind);
void LoadHolidayList(TVirtualTreeAdapter &adapter);
// Once-only plans still waiting or playing in the database: the queue at start.
void LoadPlayQueue(TVirtualTreeAdapter &adapter);
void LoadLogList(TVirtualTreeAdapter &adapter, bool todayOnly);

// Cells 1 to 10 of a plan row (plan lists and the queue); ten empty texts for a row that is
// not there.
PlanFields ReadPlanRow(const TGridData &row);
PlanFields ReadPlanRow(const TVirtualTreeAdapter &list, int row);
