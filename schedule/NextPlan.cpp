/*
 * Keeps today's and tomorrow's bells, each sorted by begin second, and answers from them which
 * plan comes next by the clock. The constructor only marks the gathered bells stale when a plan or
 * holiday model changes. EnsureGathered walks the lists again only when they are stale or the date
 * has moved, so most calls just search FToday. Upcoming falls back to tomorrow's first bell, and
 * NextDue and Text both build on Upcoming.
 */
#include "schedule/NextPlan.h"

#include "GHelper/TextHelpers.h"
#include "GHelper/TextLimits.h"
#include "lists/MainLists.h"
#include "platform/Clock.h"
#include "schedule/DayBells.h"
#include "schedule/DueRules.h"

#include <QAbstractItemModel>

#include <algorithm>

TNextPlan::TNextPlan(TMainLists &lists, QObject *parent)
    : QObject(parent)
    , FLists(lists)
{
    // Any reset, insert, removal, data change or layout change in these six models only sets
    // FStale; the walk itself waits for the next question.
    for (TVirtualTreeAdapter *list :
         {&FLists.vstOnce, &FLists.vstDay, &FLists.vstWeek, &FLists.vstMonth, &FLists.vstHoliday,
          &FLists.vstProfileDay}) {
        const QAbstractItemModel *model = list->Model();
        const auto stale = [this] { FStale = true; };
        connect(model, &QAbstractItemModel::modelReset, this, stale);
        connect(model, &QAbstractItemModel::rowsInserted, this, stale);
        connect(model, &QAbstractItemModel::rowsRemoved, this, stale);
        connect(model, &QAbstractItemModel::dataChanged, this, stale);
        connect(model, &QAbstractItemModel::layoutChanged, this, stale);
    }
}

void TNextPlan::Gather(const QDate &day)
{
    // Both vectors are emptied and filled again from scratch, and FDay records which date they now
    // belong to.
    ++FGathered;
    FStale = false;
    FDay = day;
    FToday.clear();
    FTomorrow.clear();
    const auto gather = [](const TDayBells &bells, bool tomorrow, QVector<Entry> &entries) {
        bells.ForEach([&](const TDayBell &bell) {
            // The line is laid out every second: a long name is cut to what it can show.
            entries.append({bell.Begin,
                            TextLimits::Elided(bell.Data.Cells[PlanCol::PlanName], ShownNameLength),
                            tomorrow});
        });
        // A stable sort keeps the order ForEach gives for equal begin times, so bells sharing a
        // second stay in that order.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry &a, const Entry &b) { return a.Begin < b.Begin; });
    };
    // Today's answers are the ones the scan keeps; tomorrow is asked only when the plans are
    // gathered again, so the lists' own rows will do.
    gather(TDayBells::Remembered(FLists, day), false, FToday);
    gather(TDayBells::Afresh(FLists, day.addDays(1)), true, FTomorrow);
}

void TNextPlan::EnsureGathered(const QDate &day)
{
    if (FStale || FDay != day)
        Gather(day);
}

TNextPlan::Entry TNextPlan::Next()
{
    const QDateTime now = Clock::CurrentDateTime();
    EnsureGathered(now.date());
    const QTime t = now.time();
    const QTime second(t.hour(), t.minute(), t.second());
    // upper_bound needs FToday sorted and finds the first bell strictly after the current whole
    // second: at 08:00:00.700 a bell at 08:00:00 is passed over and one at 08:00:01 is next.
    const auto it = std::upper_bound(FToday.cbegin(), FToday.cend(), second,
                                     [](const QTime &s, const Entry &e) { return s < e.Begin; });
    return it == FToday.cend() ? Entry{} : *it;
}

TNextPlan::Entry TNextPlan::Upcoming()
{
    const Entry today = Next();
    // Tomorrow is consulted only when nothing is left today; its list is sorted, so its first
    // entry is the earliest.
    if (today.Begin.isValid() || FTomorrow.isEmpty())
        return today;
    return FTomorrow.constFirst();
}

QDateTime TNextPlan::NextDue()
{
    const Entry next = Upcoming();
    if (!next.Begin.isValid())
        return {};
    const QDate today = Clock::CurrentDateTime().date();
    return DueRules::Moment(next.Tomorrow ? today.addDays(1) : today, next.Begin);
}

QString TNextPlan::Text()
{
    const Entry next = Upcoming();
    if (!next.Begin.isValid())
        return tr("今天没有待播放的计划");
    const QTime t = Clock::CurrentDateTime().time();
    const QTime second(t.hour(), t.minute(), t.second());
    if (!next.Tomorrow)
        return tr("下一个计划：%1 %2（还有 %3）")
            .arg(DueRules::SecondText(next.Begin), next.Name,
                 FormatMilliseconds(second.msecsTo(next.Begin)));
    // The rest of today and tomorrow up to the plan's second.
    const qint64 left =
        second.msecsTo(QTime(23, 59, 59)) + 1000 + next.Begin.msecsSinceStartOfDay();
    return tr("下一个计划：明天 %1 %2（还有 %3）")
        .arg(DueRules::SecondText(next.Begin), next.Name, FormatMilliseconds(left));
}
