#include "schedule/DueRules.h"

#include "GHelper/StoredValues.h"
#include "grid/TVirtualTreeAdapter.h"
#include "lists/MainLists.h"

namespace {

const QString kEnabled = PlanStatusText(PlanStatus::Enabled);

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

QString BeginKey(const QString &text)
{
    return StoredValues::TimeKey(text);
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
    if (!IsEnabled(holiday.Cells[HolidayCol::Status]))
        return false;
    // Both dates must read, as the editor needs them both to show the holiday.
    const QString &beginText = holiday.Cells[HolidayCol::BeginDate];
    const QString &endText = holiday.Cells[HolidayCol::EndDate];
    const QDate begin = ReadDate(beginText);
    const QDate end = ReadDate(endText);
    if (!begin.isValid() || !end.isValid()) {
        if (badText)
            *badText = begin.isValid() ? endText : beginText;
        return false;
    }
    return begin <= day && day <= end;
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

std::array<KindList, 4> PlanLists(const TMainLists &lists)
{
    return {{{PlanKind::Once, &lists.vstOnce},
             {PlanKind::Daily, &lists.vstDay},
             {PlanKind::Weekly, &lists.vstWeek},
             {PlanKind::Monthly, &lists.vstMonth}}};
}

bool IsHoliday(const TMainLists &lists, const QDate &day, const BadHolidayDate &onBadDate)
{
    TMainLists::HolidayAnswer &memo = lists.HolidayMemo();
    if (memo.Revision != lists.HolidayRevision() || memo.Day != day) {
        memo.Revision = lists.HolidayRevision();
        memo.Day = day;
        memo.BadDates.clear();
        memo.Holiday =
            IsHoliday(lists.vstHoliday, day, [&memo](const TGridData &row, const QString &bad) {
                memo.BadDates.append({row, bad});
            });
        ++memo.Walks;
    }
    if (onBadDate)
        for (const auto &[row, bad] : std::as_const(memo.BadDates))
            onBadDate(row, bad);
    return memo.Holiday;
}

Verdict PlaysOn(PlanKind kind, const TGridData &plan, const QDate &day, bool holiday,
                QString *badText)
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
    if (holiday)
        return Verdict::HeldBack;
    return LimitRule(plan.Cells[PlanCol::LimitBeginDate], plan.Cells[PlanCol::LimitEndDate], day,
                     badText);
}

} // namespace DueRules
