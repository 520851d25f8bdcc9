/*
 * Builds the tray's 立即播放 menu entries in two lists. Today's remembered bells are labelled and
 * sorted by begin time. Each recently rung plan is looked up again by kind and ID in the current
 * lists, so its entry shows the plan as it stands now. Each label is a time and an elided name.
 */
#include "schedule/RingChoices.h"

#include "GHelper/TextLimits.h"
#include "grid/TVirtualTreeAdapter.h"
#include "lists/ListLoaders.h"
#include "lists/MainLists.h"
#include "schedule/DayBells.h"
#include "schedule/DueRules.h"

#include <algorithm>
#include <utility>

namespace RingChoices {

namespace {

QString Label(const QTime &begin, const QString &beginText, const QString &name)
{
    // The stored time as the lists read it; one that does not read is shown as it is.
    const QString time = begin.isValid() ? begin.toString(PlanText::TimeFormat) : beginText;
    return time + u' ' + TextLimits::Elided(name, ShownNameLength);
}

} // namespace

TRingChoices For(const TMainLists &lists, const QDate &today, const QList<PlanFields> &recent)
{
    TRingChoices choices;
    QList<std::pair<QTime, TRingChoice>> bells;
    TDayBells::Remembered(lists, today).ForEach([&](const TDayBell &bell) {
        PlanFields plan = bell.Plan();
        bells.append({bell.Begin, {Label(bell.Begin, plan.BeginTime, plan.PlanName), plan}});
    });
    // stable_sort keeps bells with equal begin times in the order ForEach gave them.
    std::stable_sort(bells.begin(), bells.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (auto &[begin, choice] : bells)
        choices.Today.append(std::move(choice));

    for (const PlanFields &rung : recent) {
        PlanKind kind;
        // A rung plan whose type text names no kind adds no entry.
        if (!PlanKindFromText(rung.PlanType, &kind))
            continue;
        for (const auto &[k, list] : DueRules::PlanLists(lists)) {
            if (k != kind)
                continue;
            for (int i = 0, n = list->GetRowCount(); i < n; ++i) {
                const TGridData *row = list->GetRow(i);
                // Only the list of the rung plan's kind is searched, by ID alone.
                if (!row || row->Cells[PlanCol::ID] != rung.ID)
                    continue;
                const PlanFields plan = ReadPlanRow(*row);
                choices.Recent.append(
                    {Label(DueRules::ReadBeginTime(plan.BeginTime), plan.BeginTime, plan.PlanName),
                     plan});
                // Only the first matching row counts. A plan no longer found adds nothing.
                break;
            }
        }
    }
    return choices;
}

} // namespace RingChoices
