#pragma once

#include "GHelper/Sqlite/PlanRecords.h"

#include <QDateTime>

#include <optional>

class TMainLists;

// Which plan the scan will start first a few seconds from now, by the scan's own rules
// (DueRules): the earliest begin second after `now` and up to `seconds` later on the same
// day, and within that second the first plan in the scan's step order (once-only, daily,
// weekly, monthly, each list in its order). The player pre-rolls its file.
namespace PlanLookAhead {

struct Due
{
    PlanFields Plan;
    QDateTime Begin;
};

std::optional<Due> FirstDue(const TMainLists &lists, const QDateTime &now, int seconds);

} // namespace PlanLookAhead
