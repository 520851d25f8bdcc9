#include "exchange/IcsImport.h"

#include "GHelper/Sqlite/PlanStore.h"
#include "GHelper/Sqlite/SqliteHelper.h"
#include "GHelper/StoredValues.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <libical/ical.h>
#include <memory>

namespace IcsImport {
namespace {

// A recurrence rule that never reaches the window (a rule every second since long ago) stops
// here instead of running for ever.
constexpr int kMaxOccurrencesLooked = 200000;

struct ComponentFree
{
    void operator()(icalcomponent *c) const { icalcomponent_free(c); }
};
struct IteratorFree
{
    void operator()(icalrecur_iterator *i) const { icalrecur_iterator_free(i); }
};

QDate dateOf(const icaltimetype &t)
{
    return QDate(t.year, t.month, t.day);
}

QByteArray tzidOf(icalproperty *p)
{
    icalparameter *tz = p ? icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER) : nullptr;
    return tz ? QByteArray(icalparameter_get_tzid(tz)) : QByteArray();
}

// A time of day as the instant it names, seen in `local`. Times with a zone libical knows
// (UTC, a VTIMEZONE of the file, a zone of the system's database) are converted by libical;
// a TZID it does not know is tried with Qt's zones; a floating time is local time.
QDateTime instant(const icaltimetype &t, const QByteArray &tzid, const QTimeZone &local)
{
    if (t.zone) {
        const time_t secs = icaltime_as_timet_with_zone(t, icaltimezone_get_utc_timezone());
        return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(secs), local);
    }
    const QDate date = dateOf(t);
    const QTime time(t.hour, t.minute, t.second);
    if (!tzid.isEmpty()) {
        const QTimeZone zone(tzid);
        if (zone.isValid())
            return QDateTime(date, time, zone).toTimeZone(local);
    }
    return QDateTime(date, time, local);
}

// One event as its start and how long it lasts; its occurrences are days from there.
struct Event
{
    icalcomponent *Component = nullptr;
    icaltimetype Start{};
    QByteArray StartTzid;
    bool AllDay = false;
    int Days = 1;    // whole-day events
    qint64 Secs = 0; // events with a time of day
    QString Name;
};

// The days an occurrence starting at `start` covers.
Holiday daysOf(const Event &e, icaltimetype start, const QTimeZone &local)
{
    if (e.AllDay) {
        const QDate begin = dateOf(start);
        return {e.Name, begin, begin.addDays(e.Days - 1)};
    }
    start.zone = e.Start.zone;
    const QDateTime from = instant(start, e.StartTzid, local);
    const QDateTime to = e.Secs > 0 ? from.addSecs(e.Secs - 1) : from;
    return {e.Name, from.date(), to.date()};
}

// Whether an excluded time (EXDATE, or the RECURRENCE-ID of a changed instance) takes out the
// occurrence at `start`: a date takes out every occurrence on that day.
bool excludes(const icaltimetype &ex, const QByteArray &exTzid, const Event &e, icaltimetype start,
              const QTimeZone &local)
{
    if (ex.is_date || e.AllDay)
        return dateOf(ex) == dateOf(start);
    start.zone = e.Start.zone;
    return instant(ex, exTzid, local) == instant(start, e.StartTzid, local);
}

struct Excluded
{
    icaltimetype Time;
    QByteArray Tzid;
};

void addOccurrences(const Event &e, const QList<Excluded> &excluded, const QDate &today,
                    const QTimeZone &local, QList<Holiday> *out)
{
    const QDate limit = today.addYears(2);
    QList<icaltimetype> starts{e.Start};
    for (icalproperty *p = icalcomponent_get_first_property(e.Component, ICAL_RRULE_PROPERTY); p;
         p = icalcomponent_get_next_property(e.Component, ICAL_RRULE_PROPERTY)) {
        std::unique_ptr<icalrecur_iterator, IteratorFree> it(
            icalrecur_iterator_new(icalproperty_get_rrule(p), e.Start));
        if (!it)
            continue;
        for (int n = 0; n < kMaxOccurrencesLooked; ++n) {
            const icaltimetype next = icalrecur_iterator_next(it.get());
            if (icaltime_is_null_time(next) || dateOf(next) >= limit)
                break;
            starts << next;
        }
    }
    for (icalproperty *p = icalcomponent_get_first_property(e.Component, ICAL_RDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(e.Component, ICAL_RDATE_PROPERTY)) {
        const icaldatetimeperiodtype rdate = icalproperty_get_rdate(p);
        const icaltimetype t = icaltime_is_null_time(rdate.time) ? rdate.period.start : rdate.time;
        if (!icaltime_is_null_time(t))
            starts << t;
    }

    QSet<QDateTime> seen;
    for (const icaltimetype &start : std::as_const(starts)) {
        const bool taken = std::any_of(excluded.cbegin(), excluded.cend(), [&](const Excluded &x) {
            return excludes(x.Time, x.Tzid, e, start, local);
        });
        if (taken)
            continue;
        const Holiday h = daysOf(e, start, local);
        if (h.End < today || h.Begin >= limit)
            continue;
        // The rule gives DTSTART again when it matches; one occurrence stays one holiday.
        const QDateTime key(h.Begin, QTime(start.hour, start.minute, start.second));
        if (seen.contains(key))
            continue;
        seen.insert(key);
        *out << h;
    }
}

bool isRecurring(icalcomponent *c)
{
    return icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY)
           || icalcomponent_get_first_property(c, ICAL_RDATE_PROPERTY);
}

// DTSTART, DTEND and the rest of one VEVENT; false when it has no usable start.
bool readEvent(icalcomponent *c, const QString &fallbackName, const QTimeZone &local, Event *e)
{
    icalproperty *startProp = icalcomponent_get_first_property(c, ICAL_DTSTART_PROPERTY);
    if (!startProp)
        return false;
    const icaltimetype start = icalcomponent_get_dtstart(c);
    if (icaltime_is_null_time(start) || !dateOf(start).isValid())
        return false;
    e->Component = c;
    e->Start = start;
    e->StartTzid = tzidOf(startProp);
    e->AllDay = start.is_date;
    // The end is DTEND, or DTSTART plus DURATION; without either, the start's day alone.
    icaltimetype end = icaltime_null_time();
    QByteArray endTzid = e->StartTzid;
    if (icalproperty *p = icalcomponent_get_first_property(c, ICAL_DTEND_PROPERTY)) {
        end = icalcomponent_get_dtend(c);
        if (!tzidOf(p).isEmpty())
            endTzid = tzidOf(p);
    } else if (icalproperty *d = icalcomponent_get_first_property(c, ICAL_DURATION_PROPERTY)) {
        end = icaltime_add(start, icalproperty_get_duration(d));
    }
    const bool hasEnd = !icaltime_is_null_time(end) && dateOf(end).isValid();
    if (e->AllDay) {
        e->Days = hasEnd ? std::max<qint64>(1, dateOf(start).daysTo(dateOf(end))) : 1;
    } else if (hasEnd) {
        e->Secs = std::max<qint64>(
            0, instant(start, e->StartTzid, local).secsTo(instant(end, endTzid, local)));
    }
    const char *summary = icalcomponent_get_summary(c);
    e->Name = StoredValues::WithoutNul(QString::fromUtf8(summary ? summary : "")).trimmed();
    if (e->Name.isEmpty())
        e->Name = fallbackName;
    return true;
}

// The calendars of the parse: the root itself, or those inside an XROOT of several.
QList<icalcomponent *> calendars(icalcomponent *root)
{
    if (icalcomponent_isa(root) == ICAL_VCALENDAR_COMPONENT)
        return {root};
    QList<icalcomponent *> out;
    if (icalcomponent_isa(root) == ICAL_XROOT_COMPONENT) {
        for (icalcomponent *c = icalcomponent_get_first_component(root, ICAL_VCALENDAR_COMPONENT);
             c; c = icalcomponent_get_next_component(root, ICAL_VCALENDAR_COMPONENT))
            out << c;
    }
    return out;
}

QByteArray withoutBom(const QByteArray &bytes)
{
    return bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
}

} // namespace

ReadResult ReadHolidays(const QByteArray &ics, const QString &fallbackName, const QDate &today,
                        const QTimeZone &local)
{
    ReadResult result;
    const QByteArray text = withoutBom(ics).trimmed();
    if (!text.toUpper().startsWith("BEGIN:VCALENDAR")) {
        result.Status = ReadStatus::NotICalendar;
        return result;
    }
    // A file cut off anywhere lacks the closing line; libical would still hand out the events
    // read so far.
    const qsizetype lastBreak = text.lastIndexOf('\n');
    if (text.mid(lastBreak + 1).trimmed().toUpper() != "END:VCALENDAR") {
        result.Status = ReadStatus::Truncated;
        return result;
    }
    std::unique_ptr<icalcomponent, ComponentFree> root(icalparser_parse_string(text.constData()));
    const QList<icalcomponent *> found = root ? calendars(root.get()) : QList<icalcomponent *>();
    if (found.isEmpty()) {
        result.Status = ReadStatus::NotICalendar;
        return result;
    }

    // Changed instances of a series (RECURRENCE-ID) replace the occurrence they name.
    QHash<QByteArray, QList<Excluded>> changed;
    QList<Event> events;
    for (icalcomponent *calendar : found) {
        for (icalcomponent *c = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT);
             c; c = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
            Event e;
            if (!readEvent(c, fallbackName, local, &e))
                continue;
            icalproperty *rid = icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY);
            if (rid) {
                const char *uid = icalcomponent_get_uid(c);
                changed[QByteArray(uid ? uid : "")]
                    << Excluded{icalproperty_get_datetime_with_component(rid, c), tzidOf(rid)};
            }
            events << e;
        }
    }
    if (events.isEmpty()) {
        result.Status = ReadStatus::NoUsableEvent;
        return result;
    }

    for (const Event &e : std::as_const(events)) {
        if (!isRecurring(e.Component)) {
            result.Holidays << daysOf(e, e.Start, local);
            continue;
        }
        const char *uid = icalcomponent_get_uid(e.Component);
        QList<Excluded> excluded = changed.value(QByteArray(uid ? uid : ""));
        for (icalproperty *p = icalcomponent_get_first_property(e.Component, ICAL_EXDATE_PROPERTY);
             p; p = icalcomponent_get_next_property(e.Component, ICAL_EXDATE_PROPERTY))
            excluded << Excluded{icalproperty_get_datetime_with_component(p, e.Component),
                                 tzidOf(p)};
        addOccurrences(e, excluded, today, local, &result.Holidays);
    }
    result.Status = ReadStatus::Ok;
    return result;
}

StoreResult StoreHolidays(const QList<Holiday> &holidays)
{
    using StoredValues::DateText;
    using StoredValues::NormalDateText;
    const auto key = [](const QString &name, const QString &begin, const QString &end) {
        return name + QChar(0) + begin + QChar(0) + end;
    };
    QSet<QString> stored;
    ResultTable table = PlanStore::SelectHolidays();
    for (; !table.Eof(); table.Next())
        stored.insert(key(table.FieldAsText(QStringLiteral("HolidayName")),
                          NormalDateText(table.FieldAsText(QStringLiteral("BeginDate"))),
                          NormalDateText(table.FieldAsText(QStringLiteral("EndDate")))));

    StoreResult result;
    QStringList statements;
    for (const Holiday &h : holidays) {
        const QString k = key(h.Name, DateText(h.Begin), DateText(h.End));
        if (stored.contains(k)) {
            ++result.Skipped;
            continue;
        }
        stored.insert(k);
        statements << PlanStore::Sql::InsertHoliday(h.Name, DateText(h.Begin), DateText(h.End));
    }
    if (!statements.isEmpty()) {
        result.Db = SqliteHelper::ExecInTransaction(statements);
        if (!result.Db)
            return result;
    }
    result.Imported = static_cast<int>(statements.size());
    return result;
}

} // namespace IcsImport
