/*
 * Picks the plan rows that play on one day. Each factory fixes the day's holiday, profile and
 * weekday, and the chained setters add filters and hooks. ForEach() and Bell() hand each row to
 * Judge(), which checks the begin second first and only then the day's rules.
 */
#include "schedule/DayBells.h"

#include "grid/TVirtualTreeAdapter.h"
#include "lists/ListLoaders.h"
#include "lists/MainLists.h"

PlanFields TDayBell::Plan() const
{
    return ReadPlanRow(Data);
}

// A nonzero makeUpAs replaces the date's weekday: on a make-up Saturday with makeUpAs 1, weekly
// plans run as on Monday.
TDayBells::TDayBells(const TMainLists &lists, const QDate &day, bool holiday, Profile profile,
                     int makeUpAs)
    : FLists(lists)
    , FDay(day)
    , FHoliday(holiday)
    , FProfile(std::move(profile))
    , FDayOfWeek(makeUpAs ? makeUpAs : day.dayOfWeek())
{}

TDayBells TDayBells::Remembered(const TMainLists &lists, const QDate &day)
{
    const DueRules::Day facts = DueRules::DayOf(lists, day);
    // The profile is captured by value, so every call of FProfile gives the same text.
    return TDayBells(
        lists, day, facts.Holiday, [profile = facts.Profile] { return profile; }, facts.MakeUpAs);
}

TDayBells TDayBells::Afresh(const TMainLists &lists, const QDate &day)
{
    const DueRules::CalendarDay calendar = DueRules::CalendarOf(lists.vstProfileDay, day);
    // No holiday holds back a make-up working day.
    const bool holiday = !calendar.MakeUpAs && DueRules::IsHoliday(lists.vstHoliday, day);
    return TDayBells(
        lists, day, holiday, [profile = calendar.Profile] { return profile; }, calendar.MakeUpAs);
}

TDayBells &TDayBells::Beginning(std::function<bool(const QTime &)> wanted)
{
    FWanted = std::move(wanted);
    // Each setter returns the object itself, so calls can be chained.
    return *this;
}

TDayBells &TDayBells::Only(PlanKind kind)
{
    FOnly = kind;
    return *this;
}

TDayBells &TDayBells::OnBadDate(BadDate heard)
{
    FOnBadDate = std::move(heard);
    return *this;
}

TDayBells &TDayBells::BeforeRow(std::function<void(int)> call)
{
    FBeforeRow = std::move(call);
    return *this;
}

void TDayBells::ForEach(const std::function<void(const TDayBell &)> &visit) const
{
    const auto lists = DueRules::PlanLists(FLists);
    // k is the kind's place in PlanLists' order and becomes the bell's KindOrder.
    for (int k = 0; k < int(lists.size()); ++k) {
        const auto [kind, list] = lists[k];
        if (FOnly && *FOnly != kind)
            continue;
        for (int i = 0; i < list->GetRowCount(); ++i) {
            if (FBeforeRow)
                FBeforeRow(i);
            if (const auto bell = Judge(kind, k, i, list->GetRow(i)))
                visit(*bell);
        }
    }
}

std::optional<TDayBell> TDayBells::Bell(PlanKind kind, int row) const
{
    const auto lists = DueRules::PlanLists(FLists);
    // FOnly is ignored here, and a kind that is not in PlanLists gives nullopt.
    for (int k = 0; k < int(lists.size()); ++k)
        if (lists[k].first == kind)
            return Judge(kind, k, row, lists[k].second->GetRow(row));
    return std::nullopt;
}

std::optional<TDayBell> TDayBells::Judge(PlanKind kind, int order, int row,
                                         const TGridData *data) const
{
    // The checks go from cheapest up: a missing row, then an unreadable or unwanted begin time,
    // then the profile and the day's rules.
    if (!data)
        return std::nullopt;
    const QTime begin = DueRules::ReadBeginTime(data->Cells[PlanCol::BeginTime]);
    if (!begin.isValid() || (FWanted && !FWanted(begin)))
        return std::nullopt;
    // Once-only plans play whatever the day's profile: it is not asked for them.
    const QString profile = kind == PlanKind::Once ? QString() : FProfile();
    QString bad;
    const DueRules::Verdict verdict = DueRules::PlaysOn(
        kind, *data, DueRules::Day{FDay, FHoliday, profile, FDayOfWeek, 0, {}}, &bad);
    // The bell refers to the row in the list, so it is valid only while that row is.
    if (verdict == DueRules::Verdict::Plays)
        return TDayBell{kind, order, row, *data, FDay, begin};
    // HeldBack is an ordinary miss and stays silent. Every other verdict that does not play is
    // reported when a hook is set.
    if (verdict != DueRules::Verdict::HeldBack && FOnBadDate)
        FOnBadDate(*data, verdict, bad);
    return std::nullopt;
}
