#pragma once

#include "GHelper/Sqlite/DbResult.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <atomic>

// Holidays from an iCalendar file (.ics), read with libical.
namespace IcsImport {

struct Holiday
{
    QString Name;
    QDate Begin;
    QDate End; // the last day, inclusive
    bool operator==(const Holiday &) const = default;
};

// A make-up working day (调休上班) of a public-holiday calendar: a day of an event whose summary
// holds "补班" or "上班" ("春节补班", "国庆节 上班"). Such a day is a working day, not a holiday.
struct MakeUpDay
{
    QString Name;
    QDate Date;
    bool operator==(const MakeUpDay &) const = default;
};
bool IsMakeUpName(const QString &summary);

// How far a calendar is expanded. A rule gives at most one holiday a day; stepping through a
// rule one occurrence (or, for rules that repeat within a day, one day) at a time stops after
// MaxStepsPerRule steps, a file after MaxStepsPerFile steps or MaxExpandSeconds on the clock's
// steady time (checked before every call into libical); a file gives at most
// MaxHolidaysPerFile holidays.
constexpr int MaxStepsPerRule = 100000;
constexpr int MaxStepsPerFile = 1000000;
constexpr int MaxExpandSeconds = 10;
constexpr int MaxHolidaysPerFile = 10000;

enum class ReadStatus {
    Ok,
    CannotOpen,    // the file does not read; Error says why
    NotICalendar,  // no calendar at all
    Truncated,     // the calendar stops before its end
    NoUsableEvent, // a calendar without an event that has a start
    NameTooLong,   // a summary longer than TextLimits::MaxNameLength; Error says which
};

struct ReadResult
{
    ReadStatus Status = ReadStatus::NotICalendar;
    QList<Holiday> Holidays;
    QList<MakeUpDay> MakeUpDays; // by date, one a day; none of them among Holidays
    QString Error;               // CannotOpen: the reason
    bool ReadAsGb18030 = false;  // not valid UTF-8: read as GB18030
    int RulesCut = 0;            // rules not expanded in full: unreadable, or past the step bounds
    bool HolidaysCut = false;    // more than MaxHolidaysPerFile holidays: the rest left out
};

// Every event becomes the days it covers: whole-day events as they are (their end is
// exclusive), events with a time of day as the days they touch in `local`. Recurring events
// give their occurrences from `today` for two years, one a day, without the times their
// EXDATEs and changed instances take out; other events are taken whatever their date. A blank
// summary is named fallbackName. A file that is not valid UTF-8 is read as GB18030. The days
// of make-up events (IsMakeUpName) come as MakeUpDays, each day once, instead of holidays; they
// count towards MaxHolidaysPerFile.
// Pure and thread-safe: the import runs it off the window's thread. A set `stop` ends it early.
ReadResult ReadHolidays(const QByteArray &ics, const QString &fallbackName, const QDate &today,
                        const QTimeZone &local, const std::atomic_bool *stop = nullptr);

// ReadHolidays on the file at path, named after the file.
ReadResult ReadHolidaysFile(const QString &path, const QDate &today, const QTimeZone &local,
                            const std::atomic_bool *stop = nullptr);

// --- Make-up working days, to the calendar (作息日历) ---

// The weekday (1 Monday .. 7 Sunday) a make-up day runs as, which the calendars do not say.
// A Saturday or Sunday is made up for a Monday-to-Friday day off of the same holiday: it runs
// as the weekday of the nearest such date that `holidays` cover within MakeUpReach days of it
// (of two as near, the earlier); as a Monday when there is none. A make-up day from Monday to
// Friday runs as itself.
constexpr int MakeUpReach = 14;
int MakeUpRunsAs(const QDate &day, const QList<Holiday> &holidays);

// A make-up day as a calendar row of that one day, run as AsWeekday.
struct MakeUpRow
{
    QString Name;
    QDate Date;
    int AsWeekday = 1;
    bool operator==(const MakeUpRow &) const = default;
};
struct MakeUpRows
{
    QList<MakeUpRow> New; // by date
    int Skipped = 0;      // days a make-up row of the calendar covers already (enabled or not)
};
// The read's make-up days as rows, each with the weekday MakeUpRunsAs gives it among the read's
// holidays, leaving out the days the calendar has as make-up days already. Fails when the
// calendar cannot be read.
DbValue<MakeUpRows> NewMakeUpRows(const ReadResult &read);

struct StoreResult
{
    int Imported = 0;
    int Skipped = 0; // already stored with the same name and dates, or twice in the file
    int MakeUpDaysAdded = 0;
    DbResult Db = DbResult::Success();
};

// Adds the holidays not stored yet, and the make-up rows given, all in one transaction: all of
// them or none. A failure when the stored holidays cannot be read; Db says whether the writes
// went in.
DbValue<StoreResult> StoreHolidays(const QList<Holiday> &holidays,
                                   const QList<MakeUpRow> &makeUps = {});

} // namespace IcsImport
