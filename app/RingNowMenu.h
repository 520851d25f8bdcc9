#pragma once

#include "GHelper/Sqlite/PlanRecords.h"
#include "schedule/RingChoices.h"

#include <functional>

class QMenu;

// Fills the tray's 立即播放 submenu afresh: today's bells, then below a separator the plans rung
// lately; each entry hands its plan to ring. A day without bells says so in a disabled entry.
void FillRingNowMenu(QMenu &menu, const TRingChoices &choices,
                     const std::function<void(const PlanFields &plan)> &ring);
