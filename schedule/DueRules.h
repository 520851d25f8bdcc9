#pragma once

#include "GHelper/Sqlite/PlanRecords.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <array>
#include <functional>
#include <utility>

class TMainLists;
class TVirtualTreeAdapter;
struct TGridData;

// When a plan plays: the rules the due-plan scan applies, in one place, so that everything
// that looks ahead (the next-plan line, a planner) decides exactly as the scan does. A rule
// that reads a stored text differently in two places rings bells on a holiday.
//
// Rows are PlanRow and HolidayRow cells as the lists hold them.
namespace DueRules {

// A stored date, as StoredValues reads it. Invalid when it does not read.
QDate ReadDate(const QString &text);

// The second a plan begins, as StoredValues reads it. Invalid when the scan can never find it
// due.
QTime ReadBeginTime(const QString &text);
// A second of the clock as the program shows it ("HH:mm:ss").
QString SecondText(const QTime &time);

// A begin second that no pass saw (the thread busy, the clock stepped forward) still plays
// when it is at most this many seconds old and of the same day; an older one does not.
inline constexpr int MaxCatchUpSeconds = 5;
// Whether a plan beginning at begin on day may still start at now by that rule: not in the
// future, at most MaxCatchUpSeconds old, today.
bool MayStillStart(const QDate &day, const QTime &begin, const QDateTime &now);

// The moment the clock shows a begin time on a day. A local time that a daylight-saving jump
// skips comes with the first second after the jump: a plan there plays then.
QDateTime Moment(const QDate &day, const QTime &time);
// The local times that the clock skipped between two seconds a pass looked at, [from, to);
// both invalid when it skipped none (the clock showed every local second between them, or
// the time zone itself changed).
std::pair<QTime, QTime> SkippedLocalTimes(const QDateTime &last, const QDateTime &now);

// Only an enabled plan or holiday counts.
bool IsEnabled(const QString &status);

// Whether the kind's date rule names the day: once-only plans their date, daily plans every
// day, weekly plans the weekday's character anywhere in the text (dayOfWeek: the weekday the
// day runs as, 0 for its own), monthly plans the day number between "每月" and "号", or the
// n-th or last weekday of the month (StoredValues). *readable becomes false when the play date
// names no day at all.
bool DateRuleHolds(PlanKind kind, const QString &playDate, const QDate &day,
                   bool *readable = nullptr, int dayOfWeek = 0);

enum class Verdict {
    Plays,
    HeldBack,
    BadDate,     // a limit date does not read; the plan is skipped
    BadPlayDate, // the play date names no day; the plan is skipped
};

// The limit rule of the repeating kinds: "不限制", or held back from the limit's first day
// through its last, both included. *badText gets a date that does not read.
Verdict LimitRule(const QString &limitBegin, const QString &limitEnd, const QDate &day,
                  QString *badText = nullptr);

// Whether an enabled holiday row covers the day. *badText gets a date that does not read
// (the row then covers nothing).
bool HolidayCovers(const TGridData &holiday, const QDate &day, QString *badText = nullptr);

// Whether any enabled holiday of the list covers the day; onBadDate hears of each row
// looked at whose date does not read.
using BadHolidayDate = std::function<void(const TGridData &holiday, const QString &badText)>;
bool IsHoliday(const TVirtualTreeAdapter &holidays, const QDate &day,
               const BadHolidayDate &onBadDate = {});

// IsHoliday over the lists' holiday list, walked once per day and per change of the list
// (TMainLists::HolidayRevision): with 100,000 holidays a walk on every pass of the scan costs a
// tenth of a core. onBadDate hears of the rows with unreadable dates on every call. A make-up
// working day of the calendar is never a holiday.
bool IsHoliday(const TMainLists &lists, const QDate &day, const BadHolidayDate &onBadDate = {});

// --- Day profiles (作息方案) ---
// On a day inside an enabled calendar row (vstProfileDay) only the plans of that row's profile
// play, on other days only the regular profile's; once-only plans play whatever the profile,
// and a holiday holds back every profile. Where enabled rows overlap, the one that begins
// later wins; of rows beginning on the same day, the one with the higher ID (added later).
// A row whose profile does not exist (empty ProfileName cell), or whose dates do not read,
// assigns nothing. A row with a cycle covers only its week of each cycle within its range
// (other weeks fall to the rows beneath it).
//
// A make-up working day (调休上班: an enabled row with AsWeekday) runs as that weekday: weekly
// plans play as on it, no holiday holds the day back, and its profile is the one the calendar
// gives that weekday of the same week (Monday to Sunday).

// The week of a row's cycle that the day falls in, 1..EveryWeeks; 0 when the row has no cycle,
// -1 when its cycle does not read.
int CycleWeekOf(const TGridData &row, const QDate &day);
// The weekday a make-up row runs its days as, 1..7; 0 for any other row.
int MakeUpWeekday(const TGridData &row);
// A row's rule in words, as the calendar shows it: "每 2 周的第 2 周", "调休上班（按周一）";
// empty for a plain row.
QString RuleText(const TGridData &row);
// "调休上班（按周一）".
QString MakeUpText(int dayOfWeek);
// Whether an enabled calendar row assigns its profile on the day; *badText as for
// HolidayCovers.
bool ProfileDayCovers(const TGridData &row, const QDate &day, QString *badText = nullptr);
// Whether row a wins over row b where both cover a day (later begin, then higher ID). Both
// must cover the day.
bool ProfileDayWins(const TGridData &a, const TGridData &b);

// What the calendar makes of a day: its profile, whether it is a make-up working day, and
// which row said so. onBadDate hears of each row whose date does not read.
struct CalendarDay
{
    QString Profile;  // the winning row's profile, or ProfileStore::RegularId
    int MakeUpAs = 0; // 1..7: a make-up working day run as that weekday
    QString RowName;  // the make-up row's name, else the profile row's; empty: neither
};
CalendarDay CalendarOf(const TVirtualTreeAdapter &profileDays, const QDate &day,
                       const BadHolidayDate &onBadDate = {});
// CalendarOf over the lists' calendar, walked once per day and per change of it
// (TMainLists::ProfileDayRevision).
CalendarDay CalendarOf(const TMainLists &lists, const QDate &day,
                       const BadHolidayDate &onBadDate = {});
// The profile in force on the day (CalendarOf's).
QString DayProfile(const TVirtualTreeAdapter &profileDays, const QDate &day,
                   const BadHolidayDate &onBadDate = {});
QString DayProfile(const TMainLists &lists, const QDate &day, const BadHolidayDate &onBadDate = {});

// The profile a plan row belongs to (PlanCol::ProfileID; empty is the regular one).
QString PlanProfile(const TGridData &plan);
// Whether a plan of the kind is in force on a day whose profile is dayProfile: once-only plans
// always, the others when they belong to that profile.
bool InForce(PlanKind kind, const TGridData &plan, const QString &dayProfile);
// The same for the day itself, its profile taken from the lists' calendar.
bool InForce(const TMainLists &lists, PlanKind kind, const TGridData &plan, const QDate &day);

// The four plan lists with their kinds, in the order the scan takes them: once-only first, so
// that within one second a once-only plan is queued ahead of the repeating ones.
using KindList = std::pair<PlanKind, const TVirtualTreeAdapter *>;
std::array<KindList, 4> PlanLists(const TMainLists &lists);

// Everything about a day that decides which plans play on it, from the holidays and the
// calendar (both remembered per day and revision).
struct Day
{
    QDate Date;
    bool Holiday = false; // never on a make-up working day
    QString Profile;
    int DayOfWeek = 0; // the weekday weekly plans play as
    int MakeUpAs = 0;  // 1..7 on a make-up working day
    QString RowName;   // as CalendarDay's
};
Day DayOf(const TMainLists &lists, const QDate &date, const BadHolidayDate &onBadDate = {});

// Whether a plan of the kind plays on the day, begin time aside: enabled, its date rule, and
// for the repeating kinds no holiday, in force in the day's profile and the limit rule.
// Once-only plans ignore holidays, profiles and limits.
Verdict PlaysOn(PlanKind kind, const TGridData &plan, const Day &day, QString *badText = nullptr);
// The same for a day given by its parts (no make-up day): dayProfile as DayProfile gives it.
Verdict PlaysOn(PlanKind kind, const TGridData &plan, const QDate &day, bool holiday,
                const QString &dayProfile, QString *badText = nullptr);

} // namespace DueRules
