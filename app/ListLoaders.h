#pragma once

#include <QString>

class TVirtualTreeAdapter;

// Reload a list from plan.dll. The query runs before the list is touched, so a failing
// query (DatabaseError) leaves the list as it was.
void LoadPlanList(TVirtualTreeAdapter &adapter, const QString &kind);
void LoadHolidayList(TVirtualTreeAdapter &adapter);
// Once-only plans still waiting or playing in the database: the queue at start.
void LoadPlayQueue(TVirtualTreeAdapter &adapter);
void LoadLogList(TVirtualTreeAdapter &adapter, bool todayOnly);
