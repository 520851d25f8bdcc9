#pragma once

#include "GHelper/Sqlite/PlanRecords.h"

#include <QDate>
#include <QList>
#include <QString>

class TMainLists;

// One entry of the tray's 立即播放 menu: its text ("08:00:00 第1节上课") and the plan it rings.
struct TRingChoice
{
    QString Label;
    PlanFields Plan;
    bool operator==(const TRingChoice &) const = default;
};

struct TRingChoices
{
    // The day's bells by the scan's rules, by begin time (equal times in the scan's order).
    QList<TRingChoice> Today;
    // The plans rung by hand lately (TPlayer::RecentlyRung), newest first, as the lists hold
    // them now; a plan deleted since is left out.
    QList<TRingChoice> Recent;
};

namespace RingChoices {

// A longer plan name is cut to this many characters, the last of them "…".
constexpr int ShownNameLength = 60;

TRingChoices For(const TMainLists &lists, const QDate &today, const QList<PlanFields> &recent);

} // namespace RingChoices
