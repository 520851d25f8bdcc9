// The make-up working days of a holiday calendar (IcsImport), on their way to the calendar.
#include "GHelper/Sqlite/ProfileStore.h"
#include "GHelper/StoredValues.h"
#include "exchange/IcsImport.h"

#include <algorithm>
#include <cstdlib>

namespace IcsImport {

int MakeUpRunsAs(const QDate &day, const QList<Holiday> &holidays)
{
    if (day.dayOfWeek() <= 5)
        return day.dayOfWeek();
    const QDate from = day.addDays(-MakeUpReach);
    const QDate to = day.addDays(MakeUpReach);
    QDate nearest;
    for (const Holiday &h : holidays) {
        // Each holiday is clamped to the window of MakeUpReach days either side, so only days in
        // reach are scanned, and a holiday wholly outside it yields an empty loop.
        for (QDate d = std::max(h.Begin, from); d <= std::min(h.End, to); d = d.addDays(1)) {
            if (d.dayOfWeek() > 5)
                continue;
            const qint64 away = std::abs(day.daysTo(d));
            // With no candidate yet, best is MakeUpReach + 1, so any weekday in the window wins.
            const qint64 best = nearest.isValid() ? std::abs(day.daysTo(nearest)) : MakeUpReach + 1;
            // Ties keep the earlier date. For example, a Sunday between a Friday and a Tuesday
            // off, both two days away, picks Friday and runs as 5.
            if (away < best || (away == best && d < nearest))
                nearest = d;
        }
    }
    return nearest.isValid() ? nearest.dayOfWeek() : 1;
}

DbValue<MakeUpRows> NewMakeUpRows(const ReadResult &read)
{
    // The days the calendar's make-up rows cover.
    struct Range
    {
        QDate Begin, End;
    };
    QList<Range> marked;
    DbRows rows = ProfileStore::SelectProfileDays();
    // A failed read of the stored days ends here with its result, and no rows are built.
    if (!rows)
        return rows.Result();
    for (ResultTable &table = *rows; !table.Eof(); table.Next()) {
        const int weekday = table.FieldAsText(QStringLiteral("AsWeekday")).toInt();
        const auto begin = StoredValues::ParseDate(table.FieldAsText(QStringLiteral("BeginDate")));
        const auto end = StoredValues::ParseDate(table.FieldAsText(QStringLiteral("EndDate")));
        // Rows whose weekday is outside 1..7, or whose dates do not parse, are not treated as
        // make-up ranges, so their days are not skipped.
        if (weekday >= 1 && weekday <= 7 && begin && end)
            marked << Range{*begin, *end};
    }
    MakeUpRows result;
    for (const MakeUpDay &m : read.MakeUpDays) {
        const bool known = std::any_of(marked.cbegin(), marked.cend(), [&m](const Range &r) {
            // Both ends are inclusive. A day inside any stored range counts toward Skipped.
            return r.Begin <= m.Date && m.Date <= r.End;
        });
        if (known)
            ++result.Skipped;
        else
            result.New << MakeUpRow{m.Name, m.Date, MakeUpRunsAs(m.Date, read.Holidays)};
    }
    return result;
}

} // namespace IcsImport
