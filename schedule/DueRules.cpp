#include "schedule/DueRules.h"

#include "GHelper/Sqlite/ProfileStore.h"
#include "GHelper/StoredValues.h"
#include "grid/TVirtualTreeAdapter.h"
#include "lists/MainLists.h"

namespace {

const QString kEnabled = PlanStatusText(PlanStatus::Enabled);

// Whether an enabled row covers the day from its begin date through its end date (holidays,
// the profile calendar). Both dates must read, as the editors need them both to show the row;
// *badText gets one that does not (the row then covers nothing).
bool enabledRowCovers(const TGridData &row, int statusCol, int beginCol, int endCol,
                      const QDate &day, QString *badText)
{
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
    return begin <= day && day <= end;
}

} // namespace

namespace DueRules {

QDate ReadDate(const QString &text)
{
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
    const int age = begin.secsTo(QTime(t.hour(), t.minute(), t.second()));
    return age >= 0 && age <= MaxCatchUpSeconds;
}

QDateTime Moment(const QDate &day, const QTime &time)
{
    QDateTime at(day, time);
    // Gaps are an hour or two at most; a second at a time finds their end.
    for (int s = 1; !at.isValid() && s <= 3 * 3600; ++s) {
        const QTime later = time.addSecs(s);
        if (later < time)
            return QDateTime(day.addDays(1), QTime(0, 0));
        at = QDateTime(day, later);
    }
    return at;
}

std::pair<QTime, QTime> SkippedLocalTimes(const QDateTime &last, const QDateTime &now)
{
    if (!last.isValid() || !now.isValid() || last.date() != now.date() || last >= now)
        return {};
    const QTime from = last.time();
    const QTime to = now.time();
    const qint64 real = last.secsTo(now);
    const qint64 local = from.secsTo(to);
    // The clock moved on further than time did: a jump of the offset. Only local times that
    // do not exist count; a changed time zone leaves none (its times exist, they were missed).
    if (local <= real)
        return {};
    // The jump came within the real seconds that passed.
    QTime first;
    for (qint64 s = 1; s <= real && from.addSecs(int(s)) < to; ++s)
        if (const QTime t = from.addSecs(int(s)); !QDateTime(now.date(), t).isValid()) {
            first = t;
            break;
        }
    if (!first.isValid())
        return {};
    QTime end = first;
    while (end < to && !QDateTime(now.date(), end).isValid())
        end = end.addSecs(1);
    return {first, end};
}

bool IsEnabled(const QString &status)
{
    return status == kEnabled;
}

bool DateRuleHolds(PlanKind kind, const QString &playDate, const QDate &day, bool *readable)
{
    bool ok = true;
    bool holds = false;
    switch (kind) {
    case PlanKind::Once: {
        const auto date = StoredValues::ParseDate(playDate);
        ok = date.has_value();
        holds = date == day;
        break;
    }
    case PlanKind::Daily:
        holds = true;
        break;
    case PlanKind::Weekly: {
        const quint8 days = StoredValues::ParseWeekdays(playDate);
        ok = days != 0;
        holds = StoredValues::HasWeekday(days, day.dayOfWeek());
        break;
    }
    case PlanKind::Monthly: {
        const int monthDay = StoredValues::ParseMonthDay(playDate);
        ok = monthDay != 0;
        holds = monthDay == day.day();
        break;
    }
    }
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

bool ProfileDayCovers(const TGridData &row, const QDate &day, QString *badText)
{
    // A row whose profile is gone covers nothing.
    if (row.Cells[ProfileDayCol::ProfileName].isEmpty())
        return false;
    return enabledRowCovers(row, ProfileDayCol::Status, ProfileDayCol::BeginDate,
                            ProfileDayCol::EndDate, day, badText);
}

bool ProfileDayWins(const TGridData &a, const TGridData &b)
{
    const QDate beginA = ReadDate(a.Cells[ProfileDayCol::BeginDate]);
    const QDate beginB = ReadDate(b.Cells[ProfileDayCol::BeginDate]);
    if (beginA != beginB)
        return beginA > beginB;
    return a.Cells[ProfileDayCol::ID].toLongLong() > b.Cells[ProfileDayCol::ID].toLongLong();
}

QString DayProfile(const TVirtualTreeAdapter &profileDays, const QDate &day,
                   const BadHolidayDate &onBadDate)
{
    const TGridData *winner = nullptr;
    for (int i = 0, n = profileDays.GetRowCount(); i < n; ++i) {
        const TGridData *row = profileDays.GetRow(i);
        if (!row)
            continue;
        QString bad;
        if (ProfileDayCovers(*row, day, &bad)) {
            if (!winner || ProfileDayWins(*row, *winner))
                winner = row;
        } else if (!bad.isNull() && onBadDate) {
            onBadDate(*row, bad);
        }
    }
    if (!winner)
        return ProfileStore::RegularId;
    return winner->Cells[ProfileDayCol::ProfileID];
}

namespace {
// A day's answer worked out from a list once per day and change of the list, with the rows
// whose dates did not read told again to every asker.
template <typename Answer, typename Value, typename Walk>
Value Remembered(Answer &memo, Value Answer::*value, quint64 revision, const QDate &day, Walk walk,
                 const BadHolidayDate &onBadDate)
{
    if (memo.Revision != revision || memo.Day != day) {
        memo.Revision = revision;
        memo.Day = day;
        memo.BadDates.clear();
        memo.*value = walk([&memo](const TGridData &row, const QString &bad) {
            memo.BadDates.append({row, bad});
        });
        ++memo.Walks;
    }
    if (onBadDate)
        for (const auto &[row, bad] : std::as_const(memo.BadDates))
            onBadDate(row, bad);
    return memo.*value;
}
} // namespace

QString DayProfile(const TMainLists &lists, const QDate &day, const BadHolidayDate &onBadDate)
{
    return Remembered(
        lists.ProfileMemo(), &TMainLists::ProfileAnswer::Profile, lists.ProfileDayRevision(), day,
        [&](const BadHolidayDate &bad) { return DayProfile(lists.vstProfileDay, day, bad); },
        onBadDate);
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
    return Remembered(
        lists.HolidayMemo(), &TMainLists::HolidayAnswer::Holiday, lists.HolidayRevision(), day,
        [&](const BadHolidayDate &bad) { return IsHoliday(lists.vstHoliday, day, bad); },
        onBadDate);
}

Verdict PlaysOn(PlanKind kind, const TGridData &plan, const QDate &day, bool holiday,
                const QString &dayProfile, QString *badText)
{
    if (!IsEnabled(plan.Cells[PlanCol::Status]))
        return Verdict::HeldBack;
    bool readable = true;
    if (!DateRuleHolds(kind, plan.Cells[PlanCol::PlayDate], day, &readable)) {
        if (readable)
            return Verdict::HeldBack;
        if (badText)
            *badText = plan.Cells[PlanCol::PlayDate];
        return Verdict::BadPlayDate;
    }
    if (kind == PlanKind::Once)
        return Verdict::Plays;
    if (holiday || !InForce(kind, plan, dayProfile))
        return Verdict::HeldBack;
    return LimitRule(plan.Cells[PlanCol::LimitBeginDate], plan.Cells[PlanCol::LimitEndDate], day,
                     badText);
}

} // namespace DueRules
