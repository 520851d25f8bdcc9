#include "schedule/DueRules.h"

#include "app/TextHelpers.h"
#include "grid/TVirtualTreeAdapter.h"

namespace {

const QString kEnabled = PlanStatusText(PlanStatus::Enabled);
const QString kWeekdayChars = QStringLiteral("一二三四五六日");
const QString kMonthFirst = QStringLiteral("每月");
const QString kMonthSecond = QStringLiteral("号");

} // namespace

namespace DueRules {

QDate ReadDate(const QString &text)
{
    // The editors write "yyyy-MM-dd"; a date without leading zeros is read as well.
    QDate d = QDate::fromString(text, PlanText::DateFormat);
    if (!d.isValid())
        d = QDate::fromString(text.trimmed(), QStringLiteral("yyyy-M-d"));
    return d;
}

QTime ReadBeginTime(const QString &text)
{
    // The scan matches the text itself, so only a text that a second prints as is ever due.
    const QTime t = QTime::fromString(text, PlanText::TimeFormat);
    return t.isValid() && SecondText(t) == text ? t : QTime();
}

QString SecondText(const QTime &time)
{
    return time.toString(PlanText::TimeFormat);
}

bool IsEnabled(const QString &status)
{
    return status == kEnabled;
}

bool DateRuleHolds(PlanKind kind, const QString &playDate, const QDate &day)
{
    switch (kind) {
    case PlanKind::Once:
        return playDate == day.toString(PlanText::DateFormat);
    case PlanKind::Daily:
        return true;
    case PlanKind::Weekly:
        return playDate.contains(kWeekdayChars.at(day.dayOfWeek() - 1));
    case PlanKind::Monthly:
        return TextBetween(playDate, kMonthFirst, kMonthSecond).trimmed()
               == QString::number(day.day());
    }
    return false;
}

Verdict LimitRule(const QString &limitBegin, const QString &limitEnd, const QDate &day,
                  QString *badText)
{
    // In this order, so the end is read only when the range has begun.
    if (limitBegin == PlanText::NoLimit)
        return Verdict::Plays;
    const QDate begin = ReadDate(limitBegin);
    if (!begin.isValid()) {
        if (badText)
            *badText = limitBegin;
        return Verdict::BadDate;
    }
    if (day < begin)
        return Verdict::Plays;
    const QDate end = ReadDate(limitEnd);
    if (!end.isValid()) {
        if (badText)
            *badText = limitEnd;
        return Verdict::BadDate;
    }
    return day > end ? Verdict::Plays : Verdict::HeldBack;
}

bool HolidayCovers(const TGridData &holiday, const QDate &day, QString *badText)
{
    if (!IsEnabled(holiday.Cells[HolidayCol::Status]))
        return false;
    const QString &beginText = holiday.Cells[HolidayCol::BeginDate];
    const QDate begin = ReadDate(beginText);
    if (!begin.isValid()) {
        if (badText)
            *badText = beginText;
        return false;
    }
    if (begin > day)
        return false;
    const QString &endText = holiday.Cells[HolidayCol::EndDate];
    const QDate end = ReadDate(endText);
    if (!end.isValid()) {
        if (badText)
            *badText = endText;
        return false;
    }
    return end >= day;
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

Verdict PlaysOn(PlanKind kind, const TGridData &plan, const QDate &day, bool holiday,
                QString *badText)
{
    if (!IsEnabled(plan.Cells[PlanCol::Status])
        || !DateRuleHolds(kind, plan.Cells[PlanCol::PlayDate], day))
        return Verdict::HeldBack;
    if (kind == PlanKind::Once)
        return Verdict::Plays;
    if (holiday)
        return Verdict::HeldBack;
    return LimitRule(plan.Cells[PlanCol::LimitBeginDate], plan.Cells[PlanCol::LimitEndDate], day,
                     badText);
}

} // namespace DueRules
