/*
 * Builds the texts of the seconds from one to `seconds` after now, then walks every plan list in
 * step order and keeps the row whose begin time sits earliest in that window and that plays today.
 * That row is read and paired with its date and time.
 */
#include "schedule/PlanLookAhead.h"

#include "lists/ListLoaders.h"
#include "lists/MainLists.h"
#include "schedule/DueRules.h"

namespace PlanLookAhead {

std::optional<Due> FirstDue(const TMainLists &lists, const QDateTime &now, int seconds)
{
    const QDate day = now.date();
    const QTime t = now.time();
    const QTime second(t.hour(), t.minute(), t.second());
    QStringList window;
    // Entry i of the window is the second now + i + 1; addSecs wraps at midnight, so at 23:59:58
    // with seconds = 5 the window holds 23:59:59 only.
    for (int s = 1; s <= seconds; ++s) {
        const QDateTime at(day, second.addSecs(s));
        if (at.time() < second) // past midnight: another day's rules
            break;
        window << DueRules::SecondText(at.time());
    }
    if (window.isEmpty())
        return std::nullopt;

    const bool holiday = DueRules::IsHoliday(lists, day);
    const QString profile = DueRules::DayProfile(lists, day);
    const auto steps = DueRules::PlanLists(lists);
    // best starts one past the last index, so any match wins at first; the strict test keeps the
    // earlier row in step order when two share a second.
    int best = int(window.size());
    const TVirtualTreeAdapter *bestList = nullptr;
    int bestRow = -1;
    for (const auto &[kind, list] : steps) {
        for (int i = 0, n = list->GetRowCount(); i < n; ++i) {
            const TGridData *row = list->GetRow(i);
            if (!row)
                continue;
            const int at = int(window.indexOf(DueRules::BeginKey(row->Cells[PlanCol::BeginTime])));
            // Only an earlier second wins: within one second the step order stands.
            if (at < 0 || at >= best)
                continue;
            // The costlier play-date check runs only for a row that would become the new best.
            if (DueRules::PlaysOn(kind, *row, day, holiday, profile) != DueRules::Verdict::Plays)
                continue;
            best = at;
            bestList = list;
            bestRow = i;
        }
    }
    if (!bestList)
        return std::nullopt;
    // best + 1 turns the window index back into seconds from now.
    return Due{ReadPlanRow(*bestList, bestRow), QDateTime(day, second.addSecs(best + 1))};
}

} // namespace PlanLookAhead
