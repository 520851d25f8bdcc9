/*
 * Implements the DueRules play rules: StoredValues parsing, the catch-up window, daylight-saving
 * gaps, each kind's date rule, the limit range, holiday coverage and the day-profile calendar with
 * make-up working days. The TMainLists overloads route their list walks through Remembered, which
 * keeps one answer per day and list revision in the lists' memo objects and replays the
 * unreadable-date reports to every caller. PlaysOn applies the checks in a fixed order: status
 * first, then the date rule, and for the repeating kinds holiday, profile and limit.
 */
#include "schedule/DueRules.h"

#include "GHelper/Sqlite/ProfileStore.h"
#include "GHelper/StoredValues.h"
#include "grid/TVirtualTreeAdapter.h"
#include "lists/MainLists.h"

namespace {

// The status cell must equal this text exactly; any other text, empty included, counts as not
// enabled.
const QString kEnabled = PlanStatusText(PlanStatus::Enabled);

// Whether an enabled row covers the day from its begin date through its end date (holidays,
// the profile calendar). Both dates must read, as the editors need them both to show the row;
// *badText gets one that does not (the row then covers nothing).
bool enabledRowCovers(const TGridData &row, int statusCol, int beginCol, int endCol,
                      const QDate &day, QString *badText)
{
    // A disabled row returns before its dates are read, so its unreadable dates are never
    // reported.
    if (!DueRules::IsEnabled(row.Cells[statusCol]))
        return false;
    const QString &beginText = row.Cells[beginCol];
    const QString &endText = row.Cells[endCol];
    const QDate begin = DueRules::ReadDate(beginText);
    const QDate end = DueRules::ReadDate(endText);
    if (!begin.isValid() || !end.isValid()) {
        if (badText)
            *badText = begin.isValid() ? endText : beginText;
        return false;
    }
    // Both ends are included; a row whose end lies before its begin covers no day.
    return begin <= day && day <= end;
}

} // namespace

namespace DueRules {

QDate ReadDate(const QString &text)
{
    // An unparsed text becomes an invalid QDate, which callers test with isValid rather than an
    // optional.
    return StoredValues::ParseDate(text).value_or(QDate());
}

QTime ReadBeginTime(const QString &text)
{
    return StoredValues::ParseTime(text).value_or(QTime());
}

QString SecondText(const QTime &time)
{
    return StoredValues::TimeText(time);
}

bool MayStillStart(const QDate &day, const QTime &begin, const QDateTime &now)
{
    if (!day.isValid() || !begin.isValid() || day != now.date())
        return false;
    const QTime t = now.time();
    // Milliseconds are dropped, so age counts whole seconds: begin 08:00:00 with now 08:00:05.9
    // gives age 5 and may start, while now 08:00:06 gives 6 and may not. A begin in the future
    // gives a negative age; a begin from before midnight fails the date check above.
    const int age = begin.secsTo(QTime(t.hour(), t.minute(), t.second()));
    return age >= 0 && age <= MaxCatchUpSeconds;
}

QDateTime Moment(const QDate &day, const QTime &time)
{
    QDateTime at(day, time);
    // Gaps are an hour or two at most; a second at a time finds their end.
    for (int s = 1; !at.isValid() && s <= 3 * 3600; ++s) {
        const QTime later = time.addSecs(s);
        // QTime::addSecs wraps at midnight, so a smaller time means the search crossed into the
        // next day.
        if (later < time)
            return QDateTime(day.addDays(1), QTime(0, 0));
        at = QDateTime(day, later);
    }
    return at;
}

std::pair<QTime, QTime> SkippedLocalTimes(const QDateTime &last, const QDateTime &now)
{
    // Only a forward step within one day can skip local times; otherwise both times of the pair
    // are default-constructed, so invalid.
    if (!last.isValid() || !now.isValid() || last.date() != now.date() || last >= now)
        return {};
    const QTime from = last.time();
    const QTime to = now.time();
    // real counts elapsed seconds with the offset taken into account, local only the wall-clock
    // difference. Spring forward at 02:00: last 01:59:59, now 03:00:00 gives real 1 and local
    // 3601.
    const qint64 real = last.secsTo(now);
    const qint64 local = from.secsTo(to);
    // The clock moved on further than time did: a jump of the offset. Only local times that
    // do not exist count; a changed time zone leaves none (its times exist, they were missed).
    if (local <= real)
        return {};
    // The jump came within the real seconds that passed.
    QTime first;
    // Only the first real seconds after from are tried, since the gap must begin within them; in
    // the example s=1 yields 02:00:00, which does not exist.
    for (qint64 s = 1; s <= real && from.addSecs(int(s)) < to; ++s)
        if (const QTime t = from.addSecs(int(s)); !QDateTime(now.date(), t).isValid()) {
            first = t;
            break;
        }
    if (!first.isValid())
        return {};
    QTime end = first;
    // Walks to the first local time that exists again, stopping at to: 03:00:00, so the pair is
    // [02:00:00, 03:00:00).
    while (end < to && !QDateTime(now.date(), end).isValid())
        end = end.addSecs(1);
    return {first, end};
}

bool IsEnabled(const QString &status)
{
    return status == kEnabled;
}

bool DateRuleHolds(PlanKind kind, const QString &playDate, const QDate &day, bool *readable,
                   int dayOfWeek)
{
    // ok starts true, so a daily plan is never unreadable.
    bool ok = true;
    bool holds = false;
    switch (kind) {
    case PlanKind::Once: {
        const auto date = StoredValues::ParseDate(playDate);
        ok = date.has_value();
        // An empty optional never equals a date, so an unreadable once-only date does not hold.
        holds = date == day;
        break;
    }
    case PlanKind::Daily:
        holds = true;
        break;
    case PlanKind::Weekly: {
        const quint8 days = StoredValues::ParseWeekdays(playDate);
        // An empty weekday mask means no weekday character was read.
        ok = days != 0;
        // A make-up day passes the weekday it runs as; 0 falls back to the date's own.
        holds = StoredValues::HasWeekday(days, dayOfWeek ? dayOfWeek : day.dayOfWeek());
        break;
    }
    case PlanKind::Monthly: {
        // A day-number rule holds only on that exact number, so day 31 never holds in a 30-day
        // month.
        if (const int monthDay = StoredValues::ParseMonthDay(playDate)) {
            holds = monthDay == day.day();
            break;
        }
        // Otherwise the n-th or last weekday form is tried; if neither reads, the play date is
        // unreadable.
        const auto byWeekday = StoredValues::ParseMonthWeekday(playDate);
        ok = byWeekday.has_value();
        holds = byWeekday && byWeekday->Holds(day);
        break;
    }
    }
    // readable is written whether or not the rule holds.
    if (readable)
        *readable = ok;
    return holds;
}

Verdict LimitRule(const QString &limitBegin, const QString &limitEnd, const QDate &day,
                  QString *badText)
{
    // Both dates must read, as the editor needs them both to show the range.
    const auto range = StoredValues::ParseLimitRange(limitBegin, limitEnd, badText);
    if (!range)
        return Verdict::BadDate;
    return range->Allows(day) ? Verdict::Plays : Verdict::HeldBack;
}

bool HolidayCovers(const TGridData &holiday, const QDate &day, QString *badText)
{
    return enabledRowCovers(holiday, HolidayCol::Status, HolidayCol::BeginDate, HolidayCol::EndDate,
                            day, badText);
}

bool IsHoliday(const TVirtualTreeAdapter &holidays, const QDate &day,
               const BadHolidayDate &onBadDate)
{
    // The walk stops at the first covering row, so later rows' unreadable dates go unreported on
    // that call.
    for (int i = 0, n = holidays.GetRowCount(); i < n; ++i) {
        const TGridData *row = holidays.GetRow(i);
        if (!row)
            continue;
        QString bad;
        if (HolidayCovers(*row, day, &bad))
            return true;
        if (!bad.isNull() && onBadDate)
            onBadDate(*row, bad);
    }
    return false;
}

int CycleWeekOf(const TGridData &row, const QDate &day)
{
    const int every = row.Cells[ProfileDayCol::EveryWeeks].toInt();
    // No cycle: 0 or 1, and also any text toInt cannot read, which gives 0.
    if (every <= 1)
        return 0;
    const int week = row.Cells[ProfileDayCol::CycleWeek].toInt();
    const QDate start = ReadDate(row.Cells[ProfileDayCol::CycleStart]);
    if (every > 8 || week < 1 || week > every || !start.isValid() || !day.isValid())
        return -1;
    // Both dates move back to their Monday, so the cycle counts calendar weeks (Monday to Sunday).
    const QDate startMonday = start.addDays(1 - start.dayOfWeek());
    const QDate monday = day.addDays(1 - day.dayOfWeek());
    const qint64 weeks = startMonday.daysTo(monday) / 7;
    // weeks is negative before the start; the double modulo keeps the result in 1..every. With
    // every=2: weeks 0 gives 1, 3 gives 2, -1 gives 2.
    return int(((weeks % every) + every) % every) + 1;
}

int MakeUpWeekday(const TGridData &row)
{
    const int weekday = row.Cells[ProfileDayCol::AsWeekday].toInt();
    // Any value outside 1..7, an unreadable one included, marks an ordinary row.
    return weekday >= 1 && weekday <= 7 ? weekday : 0;
}

QString MakeUpText(int dayOfWeek)
{
    return QStringLiteral("调休上班（按周%1）").arg(StoredValues::WeekdayChar(dayOfWeek));
}

QString RuleText(const TGridData &row)
{
    if (const int weekday = MakeUpWeekday(row))
        return MakeUpText(weekday);
    const int every = row.Cells[ProfileDayCol::EveryWeeks].toInt();
    if (every <= 1)
        return {};
    // The cycle week is shown as the cell text, unconverted.
    return QStringLiteral("每 %1 周的第 %2 周").arg(every).arg(row.Cells[ProfileDayCol::CycleWeek]);
}

bool ProfileDayCovers(const TGridData &row, const QDate &day, QString *badText)
{
    // A row whose profile is gone covers nothing, nor does a make-up row: its days take the
    // profile of the weekday they run as.
    if (row.Cells[ProfileDayCol::ProfileName].isEmpty() || MakeUpWeekday(row))
        return false;
    if (!enabledRowCovers(row, ProfileDayCol::Status, ProfileDayCol::BeginDate,
                          ProfileDayCol::EndDate, day, badText))
        return false;
    const int week = CycleWeekOf(row, day);
    // An unreadable cycle is reported with the CycleStart text, whichever cycle field did not
    // read.
    if (week < 0 && badText)
        *badText = row.Cells[ProfileDayCol::CycleStart];
    // A row with no cycle covers every week of its range; a cycled row only its own week.
    return week == 0 || week == row.Cells[ProfileDayCol::CycleWeek].toInt();
}

bool ProfileDayWins(const TGridData &a, const TGridData &b)
{
    const QDate beginA = ReadDate(a.Cells[ProfileDayCol::BeginDate]);
    const QDate beginB = ReadDate(b.Cells[ProfileDayCol::BeginDate]);
    // A later begin wins; for the same begin, the numerically higher ID wins.
    if (beginA != beginB)
        return beginA > beginB;
    return a.Cells[ProfileDayCol::ID].toLongLong() > b.Cells[ProfileDayCol::ID].toLongLong();
}

CalendarDay CalendarOf(const TVirtualTreeAdapter &profileDays, const QDate &day,
                       const BadHolidayDate &onBadDate)
{
    // Of the make-up rows covering the day, the one a profile row would win by.
    const TGridData *makeUp = nullptr;
    // Non-make-up rows are checked here only to collect their unreadable dates; the winner is
    // chosen below.
    for (int i = 0, n = profileDays.GetRowCount(); i < n; ++i) {
        const TGridData *row = profileDays.GetRow(i);
        if (!row)
            continue;
        QString bad;
        if (MakeUpWeekday(*row)) {
            if (enabledRowCovers(*row, ProfileDayCol::Status, ProfileDayCol::BeginDate,
                                 ProfileDayCol::EndDate, day, &bad)
                && (!makeUp || ProfileDayWins(*row, *makeUp)))
                makeUp = row;
        } else {
            ProfileDayCovers(*row, day, &bad);
        }
        if (!bad.isNull() && onBadDate)
            onBadDate(*row, bad);
    }
    CalendarDay result;
    result.MakeUpAs = makeUp ? MakeUpWeekday(*makeUp) : 0;
    // A make-up day takes the profile of the weekday it runs as, in its own week.
    const QDate profileDay = result.MakeUpAs ? day.addDays(result.MakeUpAs - day.dayOfWeek()) : day;
    const TGridData *winner = nullptr;
    for (int i = 0, n = profileDays.GetRowCount(); i < n; ++i) {
        const TGridData *row = profileDays.GetRow(i);
        // No badText is passed here; the first loop has already reported the day's rows.
        if (row && ProfileDayCovers(*row, profileDay) && (!winner || ProfileDayWins(*row, *winner)))
            winner = row;
    }
    // Without a covering row the regular profile applies.
    result.Profile = winner ? winner->Cells[ProfileDayCol::ProfileID] : ProfileStore::RegularId;
    // The make-up row names the day before the profile row does.
    const TGridData *named = makeUp ? makeUp : winner;
    if (named)
        result.RowName = named->Cells[ProfileDayCol::DayName];
    return result;
}

QString DayProfile(const TVirtualTreeAdapter &profileDays, const QDate &day,
                   const BadHolidayDate &onBadDate)
{
    return CalendarOf(profileDays, day, onBadDate).Profile;
}

namespace {
// A day's answer worked out from a list once per day and change of the list, with the rows
// whose dates did not read told again to every asker.
template <typename Answer, typename Value, typename Walk>
Value Remembered(Answer &memo, Value Answer::*value, quint64 revision, const QDate &day, Walk walk,
                 const BadHolidayDate &onBadDate)
{
    // The cached answer is reused only while both the list revision and the day are unchanged.
    if (memo.Revision != revision || memo.Day != day) {
        memo.Revision = revision;
        memo.Day = day;
        memo.BadDates.clear();
        // The bad dates the walk finds are stored so that later calls can replay them.
        memo.*value = walk([&memo](const TGridData &row, const QString &bad) {
            memo.BadDates.append({row, bad});
        });
        // Walks counts recomputations, one per new day or revision.
        ++memo.Walks;
    }
    // Replayed on every call, cached or not, so each caller hears every unreadable date.
    if (onBadDate)
        for (const auto &[row, bad] : std::as_const(memo.BadDates))
            onBadDate(row, bad);
    return memo.*value;
}
} // namespace

CalendarDay CalendarOf(const TMainLists &lists, const QDate &day, const BadHolidayDate &onBadDate)
{
    return Remembered(
        lists.ProfileMemo(), &TMainLists::ProfileAnswer::Calendar, lists.ProfileDayRevision(), day,
        [&](const BadHolidayDate &bad) { return CalendarOf(lists.vstProfileDay, day, bad); },
        onBadDate);
}

QString DayProfile(const TMainLists &lists, const QDate &day, const BadHolidayDate &onBadDate)
{
    return CalendarOf(lists, day, onBadDate).Profile;
}

QString PlanProfile(const TGridData &plan)
{
    const QString &id = plan.Cells[PlanCol::ProfileID];
    return id.isEmpty() ? ProfileStore::RegularId : id;
}

bool InForce(PlanKind kind, const TGridData &plan, const QString &dayProfile)
{
    return kind == PlanKind::Once || PlanProfile(plan) == dayProfile;
}

bool InForce(const TMainLists &lists, PlanKind kind, const TGridData &plan, const QDate &day)
{
    return kind == PlanKind::Once || InForce(kind, plan, DayProfile(lists, day));
}

std::array<KindList, 4> PlanLists(const TMainLists &lists)
{
    return {{{PlanKind::Once, &lists.vstOnce},
             {PlanKind::Daily, &lists.vstDay},
             {PlanKind::Weekly, &lists.vstWeek},
             {PlanKind::Monthly, &lists.vstMonth}}};
}

bool IsHoliday(const TMainLists &lists, const QDate &day, const BadHolidayDate &onBadDate)
{
    const bool holiday = Remembered(
        lists.HolidayMemo(), &TMainLists::HolidayAnswer::Holiday, lists.HolidayRevision(), day,
        [&](const BadHolidayDate &bad) { return IsHoliday(lists.vstHoliday, day, bad); },
        onBadDate);
    // A make-up working day overrides any holiday covering it; CalendarOf is itself memoised.
    return holiday && !CalendarOf(lists, day).MakeUpAs;
}

Day DayOf(const TMainLists &lists, const QDate &date, const BadHolidayDate &onBadDate)
{
    const CalendarDay calendar = CalendarOf(lists, date, onBadDate);
    Day day;
    day.Date = date;
    day.Holiday = IsHoliday(lists, date, onBadDate);
    day.Profile = calendar.Profile;
    day.MakeUpAs = calendar.MakeUpAs;
    // On a make-up day weekly plans play as its assigned weekday.
    day.DayOfWeek = calendar.MakeUpAs ? calendar.MakeUpAs : date.dayOfWeek();
    day.RowName = calendar.RowName;
    return day;
}

Verdict PlaysOn(PlanKind kind, const TGridData &plan, const QDate &day, bool holiday,
                const QString &dayProfile, QString *badText)
{
    // No make-up day: the date's own weekday, MakeUpAs 0, no row name.
    return PlaysOn(kind, plan, Day{day, holiday, dayProfile, day.dayOfWeek(), 0, {}}, badText);
}

Verdict PlaysOn(PlanKind kind, const TGridData &plan, const Day &day, QString *badText)
{
    // Checked first, so a disabled plan's unreadable play date is never reported.
    if (!IsEnabled(plan.Cells[PlanCol::Status]))
        return Verdict::HeldBack;
    bool readable = true;
    if (!DateRuleHolds(kind, plan.Cells[PlanCol::PlayDate], day.Date, &readable, day.DayOfWeek)) {
        // A readable date rule that names another day only holds the plan back.
        if (readable)
            return Verdict::HeldBack;
        if (badText)
            *badText = plan.Cells[PlanCol::PlayDate];
        return Verdict::BadPlayDate;
    }
    // Once-only plans return here, ahead of holiday, profile and limit checks.
    if (kind == PlanKind::Once)
        return Verdict::Plays;
    // Holiday and profile come before the limit, so an unreadable limit date is reported only on
    // days the plan would otherwise play.
    if (day.Holiday || !InForce(kind, plan, day.Profile))
        return Verdict::HeldBack;
    return LimitRule(plan.Cells[PlanCol::LimitBeginDate], plan.Cells[PlanCol::LimitEndDate],
                     day.Date, badText);
}

} // namespace DueRules
