#pragma once

#include "GHelper/Sqlite/DbResult.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QTimeZone>

// Holidays from an iCalendar file (.ics), read with libical.
namespace IcsImport {

struct Holiday
{
    QString Name;
    QDate Begin;
    QDate End; // the last day, inclusive
    bool operator==(const Holiday &) const = default;
};

enum class ReadStatus {
    Ok,
    NotICalendar,  // no calendar at all
    Truncated,     // the calendar stops before its end
    NoUsableEvent, // a calendar without an event that has a start
};

struct ReadResult
{
    ReadStatus Status = ReadStatus::NotICalendar;
    QList<Holiday> Holidays;
};

// Every event becomes the days it covers: whole-day events as they are (their end is
// exclusive), events with a time of day as the days they touch in `local`. Recurring events
// give their occurrences from `today` for two years; other events are taken whatever their
// date. A blank summary is named fallbackName.
ReadResult ReadHolidays(const QByteArray &ics, const QString &fallbackName, const QDate &today,
                        const QTimeZone &local);

struct StoreResult
{
    int Imported = 0;
    int Skipped = 0; // already stored with the same name and dates, or twice in the file
    DbResult Db = DbResult::Success();
};

// Adds the holidays not stored yet, all in one transaction: all of them or none.
// Throws DatabaseError when the stored holidays cannot be read.
StoreResult StoreHolidays(const QList<Holiday> &holidays);

} // namespace IcsImport
