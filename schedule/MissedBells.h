#pragma once

#include "GHelper/Sqlite/MissedBellStore.h"
#include "schedule/DuePlanScan.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

class TMainLists;

// Bells that could not sound because nothing watched the clock (the program not running, the
// PC asleep, the clock stepped forward): found by the scan's own rules and recorded once each
// as "未播放", so none is missed silently.
namespace MissedBells {

// How many days an interval reaches back at most: a PC switched off for a term does not fill
// the run log with every bell of it.
inline constexpr int MaxDaysBack = 31;

// Whether the bell of the plan on the day already has its run-log row.
using AlreadyLogged = std::function<bool(const PlanFields &plan, const QDate &day)>;

// The bells that would have played with their begin second in [from, to) (whole seconds: from
// is the first second no pass looked at, to the one the scan looks at now) and have no row: the
// plan lists and holidays read as the scan reads them (enabled state, kinds, play dates,
// holidays, limit ranges). The last catchUpSeconds before `to` are left out, as the scan still
// plays them (not across midnight, like the scan): pass 0 where the scan starts at `to` and
// looks at nothing before it. Days before MaxDaysBack ahead of `to` are left out. Ordered by
// begin second, then as the scan queues one second: once-only, daily, weekly, monthly, each in
// list order.
QList<MissedBellStore::TMissedBell> Find(const TMainLists &lists, const QDateTime &from,
                                         const QDateTime &to, const AlreadyLogged &logged,
                                         int catchUpSeconds = TDuePlanScan::MaxCatchUpSeconds);

// How many rows the first start with no watch mark writes at most: a plan.dll of 100,000 plans
// must not flood the log and the thread that plays the bells. The rows are the latest bells
// (one batch of the journal); the others are only counted, in one status-bar note.
inline constexpr int FirstStartMaxRows = 250;

struct TOutcome
{
    QList<MissedBellStore::TMissedBell> Missed; // recorded now, or kept to be written later
    int Unrecorded = 0;                         // bells found beyond the row limit: counted, no row
    bool Checked = false; // false: the run log could not be read, nothing was recorded
    QString Error;        // why the log was not read, or why the rows wait to be written
};

// Finds the missed bells of [from, to) against the run log and records them, then reads
// today's log and the once-only list again. Writes kept for later go in first, so a bell whose
// row waits there counts as logged. When the log cannot be read nothing is recorded: call
// again later with the same interval; a bell already recorded is never recorded twice.
// queued: bells the scan has queued (their item writes their row); null: none. maxRows > 0:
// only the latest maxRows bells get rows. While a long journal file is still being read
// nothing is recorded (a row of it may be a bell's). With a batch of writes still going in,
// the lists are left to be read once it is in.
TOutcome Record(TMainLists &lists, const QDateTime &from, const QDateTime &to,
                int catchUpSeconds = TDuePlanScan::MaxCatchUpSeconds,
                const AlreadyLogged &queued = {}, int maxRows = 0);

// The status-bar note for an outcome; empty when there is nothing to say.
QString ReportText(const TOutcome &outcome);

} // namespace MissedBells
