#include "exchange/IcsImport.h"

#include "GHelper/Sqlite/PlanStore.h"
#include "GHelper/Sqlite/ProfileStore.h"
#include "GHelper/Sqlite/SqliteHelper.h"
#include "GHelper/StoredValues.h"
#include "GHelper/TextDecode.h"
#include "GHelper/TextLimits.h"
#include "platform/Clock.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <libical/ical.h>
#include <limits>
#include <memory>

namespace IcsImport {
namespace {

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

// Seconds of a wall-clock time, as if every day had 86,400 of them: the arithmetic of rules
// that repeat within a day, which step the clock's fields.
qint64 wallSecs(const icaltimetype &t)
{
    return dateOf(t).toJulianDay() * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

icaltimetype fromWallSecs(qint64 secs, icaltimetype like)
{
    const qint64 day = secs >= 0 ? secs / 86400 : (secs - 86399) / 86400;
    const qint64 rest = secs - day * 86400;
    const QDate d = QDate::fromJulianDay(day);
    like.year = d.year();
    like.month = d.month();
    like.day = d.day();
    like.hour = int(rest / 3600);
    like.minute = int(rest / 60 % 60);
    like.second = int(rest % 60);
    return like;
}

// The start of a day in the rule's own terms: a date for a whole-day start, else its midnight
// in the start's zone.
icaltimetype dayStart(const QDate &day, icaltimetype like)
{
    like.year = day.year();
    like.month = day.month();
    like.day = day.day();
    like.hour = like.minute = like.second = 0;
    return like;
}

bool hasAnyBy(const short *parts, int size)
{
    return size > 0 && parts[0] != ICAL_RECURRENCE_ARRAY_MAX;
}

bool hasByParts(const icalrecurrencetype &r)
{
    return hasAnyBy(r.by_second, ICAL_BY_SECOND_SIZE) || hasAnyBy(r.by_minute, ICAL_BY_MINUTE_SIZE)
           || hasAnyBy(r.by_hour, ICAL_BY_HOUR_SIZE) || hasAnyBy(r.by_day, ICAL_BY_DAY_SIZE)
           || hasAnyBy(r.by_month_day, ICAL_BY_MONTHDAY_SIZE)
           || hasAnyBy(r.by_year_day, ICAL_BY_YEARDAY_SIZE)
           || hasAnyBy(r.by_week_no, ICAL_BY_WEEKNO_SIZE)
           || hasAnyBy(r.by_month, ICAL_BY_MONTH_SIZE)
           || hasAnyBy(r.by_set_pos, ICAL_BY_SETPOS_SIZE);
}

// Whether a rule of a day or longer can give two times on one day.
bool repeatsWithinADay(const icalrecurrencetype &r)
{
    return hasAnyBy(r.by_second, ICAL_BY_SECOND_SIZE) || hasAnyBy(r.by_minute, ICAL_BY_MINUTE_SIZE)
           || hasAnyBy(r.by_hour, ICAL_BY_HOUR_SIZE);
}

qint64 subDailyStep(const icalrecurrencetype &r)
{
    const qint64 interval = std::max<qint64>(1, r.interval);
    switch (r.freq) {
    case ICAL_SECONDLY_RECURRENCE:
        return interval;
    case ICAL_MINUTELY_RECURRENCE:
        return interval * 60;
    case ICAL_HOURLY_RECURRENCE:
        return interval * 3600;
    default:
        return 0;
    }
}

bool listed(const short *parts, int size, int value)
{
    for (int i = 0; i < size && parts[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
        if (parts[i] == value)
            return true;
    return false;
}

// Whether a rule that repeats within a day may give a time on `day`: for these frequencies
// BYMONTH, BYMONTHDAY, BYYEARDAY and BYDAY only limit. Never false for a day the rule can give;
// it spares libical's iterator a search through the seconds of days that cannot match.
bool dayMayMatch(const icalrecurrencetype &r, const QDate &day)
{
    if (r.rscale && *r.rscale)
        return true; // another calendar's months and days
    if (hasAnyBy(r.by_month, ICAL_BY_MONTH_SIZE)) {
        bool found = false;
        for (int i = 0; i < ICAL_BY_MONTH_SIZE && r.by_month[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
            found = found || icalrecurrencetype_month_month(r.by_month[i]) == day.month();
        if (!found)
            return false;
    }
    if (hasAnyBy(r.by_month_day, ICAL_BY_MONTHDAY_SIZE)
        && !listed(r.by_month_day, ICAL_BY_MONTHDAY_SIZE, day.day())
        && !listed(r.by_month_day, ICAL_BY_MONTHDAY_SIZE, day.day() - day.daysInMonth() - 1))
        return false;
    if (hasAnyBy(r.by_year_day, ICAL_BY_YEARDAY_SIZE)
        && !listed(r.by_year_day, ICAL_BY_YEARDAY_SIZE, day.dayOfYear())
        && !listed(r.by_year_day, ICAL_BY_YEARDAY_SIZE, day.dayOfYear() - day.daysInYear() - 1))
        return false;
    if (hasAnyBy(r.by_day, ICAL_BY_DAY_SIZE)) {
        // libical: 1 is Sunday; Qt: 7 is.
        const int weekday = day.dayOfWeek() % 7 + 1;
        bool found = false;
        for (int i = 0; i < ICAL_BY_DAY_SIZE && r.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
            found = found || int(icalrecurrencetype_day_day_of_week(r.by_day[i])) == weekday;
        if (!found)
            return false;
    }
    return true;
}

// The expansion's bounds for the whole file: steps, seconds on the steady clock, and the
// operator's stop. Checked before every call into libical: one call of a rule that repeats
// within a day can search for seconds.
class Budget
{
public:
    explicit Budget(const std::atomic_bool *stop)
        : FStop(stop)
        , FStartMs(Clock::Instance().SteadyMs())
    {}

    // False once a bound is reached; the step counts when `step`.
    bool Go(bool step = false)
    {
        if (FSpent)
            return false;
        if (step && ++FSteps > MaxStepsPerFile)
            FSpent = true;
        else if (FStop && FStop->load(std::memory_order_relaxed))
            FSpent = true;
        else if (Clock::Instance().SteadyMs() - FStartMs >= MaxExpandSeconds * 1000LL)
            FSpent = true;
        return !FSpent;
    }
    bool Stopped() const { return FStop && FStop->load(std::memory_order_relaxed); }

private:
    const std::atomic_bool *FStop;
    qint64 FStartMs;
    int FSteps = 0;
    bool FSpent = false;
};

// The occurrences of one rule whose day (in the rule's own time) lies in [from, to), the first
// of each day only. Returns false when the rule could not be expanded in full.
class RuleExpander
{
public:
    explicit RuleExpander(Budget &budget)
        : FBudget(budget)
    {}

    bool Expand(icalrecurrencetype rule, const icaltimetype &dtstart, const QDate &from,
                const QDate &to, QList<icaltimetype> *out)
    {
        if (rule.freq == ICAL_NO_RECURRENCE)
            return false;
        const qint64 step = subDailyStep(rule);
        if (step > 0 && !hasByParts(rule))
            return Arithmetic(rule, step, dtstart, from, to, out);
        if (step > 0 && rule.count == 0)
            return ByDay(rule, dtstart, from, to, out);
        if (step > 0 && tooFarToStep(rule, dtstart, to))
            return false;
        return Iterate(rule, dtstart, from, to, out);
    }

private:
    bool Stopped() const { return FBudget.Stopped(); }

    // A counted rule that repeats within a day is stepped from DTSTART, and libical looks at
    // every second (minute, hour) on the way: more of them than a rule's steps is past the
    // bound before the first call.
    static bool tooFarToStep(const icalrecurrencetype &rule, const icaltimetype &dtstart,
                             const QDate &to)
    {
        const qint64 unit = rule.freq == ICAL_SECONDLY_RECURRENCE   ? 1
                            : rule.freq == ICAL_MINUTELY_RECURRENCE ? 60
                                                                    : 3600;
        return (to.toJulianDay() * 86400 - wallSecs(dtstart)) / unit > MaxStepsPerRule;
    }

    // The rule's UNTIL as wall seconds in DTSTART's zone (a date: its last second); no end when
    // it has none.
    static qint64 untilSecs(const icalrecurrencetype &rule, const icaltimetype &dtstart)
    {
        if (icaltime_is_null_time(rule.until))
            return std::numeric_limits<qint64>::max();
        icaltimetype u = rule.until;
        if (u.zone && dtstart.zone && u.zone != dtstart.zone)
            u = icaltime_convert_to_zone(u, const_cast<icaltimezone *>(dtstart.zone));
        return wallSecs(u) + (u.is_date ? 86399 : 0);
    }

    // A rule that repeats within a day and has BY parts: each day that may match on its own,
    // through an iterator that ends with that day. One call then searches a day at most,
    // whatever the rule. The iterator starts at the last second of the day before: moved to
    // a midnight, libical skips that day when its first time is not at the start.
    bool ByDay(const icalrecurrencetype &rule, const icaltimetype &dtstart, const QDate &from,
               const QDate &to, QList<icaltimetype> *out)
    {
        const qint64 until = untilSecs(rule, dtstart);
        const QDate first = dateOf(dtstart);
        int steps = 0;
        for (QDate day = std::max(from, first); day < to; day = day.addDays(1)) {
            const qint64 midnight = day.toJulianDay() * 86400;
            if (midnight > until)
                return true;
            if (!dayMayMatch(rule, day))
                continue;
            if (++steps > MaxStepsPerRule || !FBudget.Go(true))
                return false;
            icalrecurrencetype oneDay = rule;
            if (until > midnight + 86399)
                oneDay.until = fromWallSecs(midnight + 86399, dtstart);
            std::unique_ptr<icalrecur_iterator, IteratorFree> it(
                icalrecur_iterator_new(oneDay, dtstart));
            if (!it)
                return false;
            if (day != first) {
                if (!FBudget.Go())
                    return false;
                if (!icalrecur_iterator_set_start(it.get(), fromWallSecs(midnight - 1, dtstart)))
                    return false;
            }
            // The day before gives its last second at most.
            for (int call = 0; call < 2; ++call) {
                if (!FBudget.Go())
                    return false;
                const icaltimetype next = icalrecur_iterator_next(it.get());
                if (icaltime_is_null_time(next) || dateOf(next) > day)
                    break;
                if (dateOf(next) == day) {
                    *out << next;
                    break;
                }
            }
        }
        return true;
    }

    // Every SECONDLY, MINUTELY or HOURLY rule without BY parts is DTSTART plus a whole number
    // of steps: the first of each day is computed, not stepped to. (libical's iterator, moved
    // on with icalrecur_iterator_set_start, loses the step's phase for these.)
    bool Arithmetic(const icalrecurrencetype &rule, qint64 step, const icaltimetype &dtstart,
                    const QDate &from, const QDate &to, QList<icaltimetype> *out)
    {
        const qint64 first = wallSecs(dtstart);
        qint64 lastStep = std::numeric_limits<qint64>::max();
        if (rule.count > 0)
            lastStep = rule.count - 1;
        const qint64 until = untilSecs(rule, dtstart);
        QDate day = std::max(from, dateOf(dtstart));
        while (day < to && !Stopped()) {
            const qint64 target = std::max(first, day.toJulianDay() * 86400);
            const qint64 k = (target - first + step - 1) / step;
            if (k > lastStep)
                break;
            const qint64 at = first + k * step;
            if (at > until)
                break;
            const icaltimetype t = fromWallSecs(at, dtstart);
            if (dateOf(t) >= to)
                break;
            *out << t;
            day = dateOf(t).addDays(1);
        }
        return true;
    }

    // Other rules through libical's iterator, moved to the window's first day and, for rules
    // that can give several times a day, on to the next day after each one. A rule with COUNT
    // cannot be moved: it is stepped from DTSTART, within the step bounds.
    bool Iterate(const icalrecurrencetype &rule, const icaltimetype &dtstart, const QDate &from,
                 const QDate &to, QList<icaltimetype> *out)
    {
        if (!FBudget.Go())
            return false;
        std::unique_ptr<icalrecur_iterator, IteratorFree> it(icalrecur_iterator_new(rule, dtstart));
        if (!it)
            return false;
        const bool movable = rule.count == 0;
        const bool skipDays = movable && repeatsWithinADay(rule);
        if (movable && dateOf(dtstart) < from
            && (!FBudget.Go()
                || !icalrecur_iterator_set_start(it.get(), dayStart(from, dtstart)))) {
            if (!FBudget.Go())
                return false;
            // Refused: the window lies past UNTIL (nothing to take), or the rule is odd.
            if (!icaltime_is_null_time(rule.until) && dateOf(rule.until) < from)
                return true;
            it.reset(icalrecur_iterator_new(rule, dtstart));
            if (!it)
                return false;
        }
        QDate lastDay;
        int steps = 0;
        for (;;) {
            if (++steps > MaxStepsPerRule || !FBudget.Go(true))
                return false;
            const icaltimetype next = icalrecur_iterator_next(it.get());
            if (icaltime_is_null_time(next))
                return true;
            const QDate day = dateOf(next);
            if (!day.isValid() || day >= to)
                return true;
            if (day < from || day == lastDay)
                continue;
            lastDay = day;
            *out << next;
            if (skipDays) {
                if (!FBudget.Go())
                    return false;
                icalrecur_iterator_set_start(it.get(), dayStart(day.addDays(1), dtstart));
            }
        }
    }

    Budget &FBudget;
};

// Whole days an occurrence reaches before its start's day in local time, and after: the rule
// is expanded that much wider than the window.
int marginDays(const Event &e)
{
    const qint64 length = e.AllDay ? e.Days : (e.Secs + 86399) / 86400;
    return int(std::min<qint64>(length, 400)) + 1;
}

// Appends the occurrences of a recurring event inside the two years from today. False when
// one of its rules could not be expanded in full (what it gave is kept).
bool addOccurrences(const Event &e, const QList<Excluded> &excluded, const QDate &today,
                    const QTimeZone &local, Budget &budget, QList<Holiday> *out)
{
    const QDate limit = today.addYears(2);
    const QDate from = today.addDays(-marginDays(e));
    const QDate to = limit.addDays(2);
    bool whole = true;
    QList<icaltimetype> starts{e.Start};
    RuleExpander expander(budget);
    for (icalproperty *p = icalcomponent_get_first_property(e.Component, ICAL_RRULE_PROPERTY); p;
         p = icalcomponent_get_next_property(e.Component, ICAL_RRULE_PROPERTY))
        whole = expander.Expand(icalproperty_get_rrule(p), e.Start, from, to, &starts) && whole;
    for (icalproperty *p = icalcomponent_get_first_property(e.Component, ICAL_RDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(e.Component, ICAL_RDATE_PROPERTY)) {
        const icaldatetimeperiodtype rdate = icalproperty_get_rdate(p);
        const icaltimetype t = icaltime_is_null_time(rdate.time) ? rdate.period.start : rdate.time;
        if (!icaltime_is_null_time(t))
            starts << t;
    }

    // One holiday a day: rules that repeat within a day, DTSTART given again by its rule,
    // several rules naming one day.
    QSet<QDate> seen;
    std::sort(starts.begin(), starts.end(), [](const icaltimetype &a, const icaltimetype &b) {
        return wallSecs(a) < wallSecs(b);
    });
    for (const icaltimetype &start : std::as_const(starts)) {
        const bool taken = std::any_of(excluded.cbegin(), excluded.cend(), [&](const Excluded &x) {
            return excludes(x.Time, x.Tzid, e, start, local);
        });
        if (taken)
            continue;
        const Holiday h = daysOf(e, start, local);
        if (h.End < today || h.Begin >= limit || seen.contains(h.Begin))
            continue;
        seen.insert(h.Begin);
        *out << h;
    }
    return whole;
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

// Takes the days of make-up events out of the holidays, each day once. The days count towards
// the file's bound, which the holidays kept it to: an event spanning years stops there.
void separateMakeUpDays(ReadResult *read)
{
    QList<Holiday> holidays;
    QMap<QDate, QString> makeUp;
    qsizetype days = read->Holidays.size();
    for (const Holiday &h : std::as_const(read->Holidays)) {
        if (!IsMakeUpName(h.Name)) {
            holidays << h;
            continue;
        }
        --days;
        for (QDate d = h.Begin; d <= h.End; d = d.addDays(1)) {
            if (makeUp.contains(d))
                continue;
            if (days >= MaxHolidaysPerFile) {
                read->HolidaysCut = true;
                break;
            }
            makeUp.insert(d, h.Name);
            ++days;
        }
    }
    read->Holidays = holidays;
    for (auto it = makeUp.cbegin(); it != makeUp.cend(); ++it)
        read->MakeUpDays << MakeUpDay{it.value(), it.key()};
}

} // namespace

bool IsMakeUpName(const QString &summary)
{
    return summary.contains(QStringLiteral("补班")) || summary.contains(QStringLiteral("上班"));
}

ReadResult ReadHolidays(const QByteArray &ics, const QString &fallbackName, const QDate &today,
                        const QTimeZone &local, const std::atomic_bool *stop)
{
    ReadResult result;
    // libical reads UTF-8; bytes that are neither encoding go to it as they are, their faults
    // read as replacement characters.
    const auto decoded = TextDecode::Decode(ics);
    result.ReadAsGb18030 = decoded && decoded->ReadAs == TextDecode::Encoding::Gb18030;
    const QByteArray text =
        (decoded ? decoded->Text.toUtf8() : (ics.startsWith("\xEF\xBB\xBF") ? ics.mid(3) : ics))
            .trimmed();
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
            if (e.Name.size() > TextLimits::MaxNameLength) {
                result.Status = ReadStatus::NameTooLong;
                result.Error = QStringLiteral("事件“%1”的名称长 %2 个字符，超过 %3 个字符的上限")
                                   .arg(TextLimits::Elided(e.Name, 40))
                                   .arg(e.Name.size())
                                   .arg(TextLimits::MaxNameLength);
                return result;
            }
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

    Budget budget(stop);
    for (const Event &e : std::as_const(events)) {
        if (result.Holidays.size() >= MaxHolidaysPerFile) {
            result.HolidaysCut = true;
            break;
        }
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
        if (!addOccurrences(e, excluded, today, local, budget, &result.Holidays))
            ++result.RulesCut;
    }
    if (result.Holidays.size() > MaxHolidaysPerFile) {
        result.Holidays.resize(MaxHolidaysPerFile);
        result.HolidaysCut = true;
    }
    separateMakeUpDays(&result);
    result.Status = ReadStatus::Ok;
    return result;
}

ReadResult ReadHolidaysFile(const QString &path, const QDate &today, const QTimeZone &local,
                            const std::atomic_bool *stop)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ReadResult result;
        result.Status = ReadStatus::CannotOpen;
        result.Error = file.errorString();
        return result;
    }
    return ReadHolidays(
        file.readAll(),
        TextLimits::Elided(QFileInfo(path).completeBaseName(), TextLimits::MaxNameLength), today,
        local, stop);
}

DbValue<StoreResult> StoreHolidays(const QList<Holiday> &holidays, const QList<MakeUpRow> &makeUps)
{
    using StoredValues::DateText;
    using StoredValues::NormalDateText;
    const auto key = [](const QString &name, const QString &begin, const QString &end) {
        return name + QChar(0) + begin + QChar(0) + end;
    };
    QSet<QString> stored;
    DbRows read = PlanStore::SelectHolidays();
    if (!read)
        return read.Result();
    ResultTable &table = *read;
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
    const int holidayStatements = int(statements.size());
    if (!makeUps.isEmpty()) {
        // The calendar's tables (when missing) in the same transaction: all of it or nothing.
        statements << ProfileStore::Sql::Schema();
        for (const MakeUpRow &m : makeUps) {
            ProfileStore::TDayRule rule;
            rule.AsWeekday = m.AsWeekday;
            statements << ProfileStore::Sql::InsertProfileDay(
                ProfileStore::RegularId, m.Name, DateText(m.Date), DateText(m.Date), rule);
        }
    }
    if (!statements.isEmpty()) {
        result.Db = SqliteHelper::ExecInTransaction(statements);
        if (!result.Db)
            return result;
    }
    result.Imported = holidayStatements;
    result.MakeUpDaysAdded = int(makeUps.size());
    return result;
}

} // namespace IcsImport
