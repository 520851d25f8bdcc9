#include "schedule/NextPlan.h"

#include "GHelper/TextHelpers.h"
#include "lists/MainLists.h"
#include "platform/Clock.h"
#include "schedule/DueRules.h"

#include <QAbstractItemModel>

#include <algorithm>

TNextPlan::TNextPlan(TMainLists &lists, QObject *parent)
    : QObject(parent)
    , FLists(lists)
{
    for (TVirtualTreeAdapter *list :
         {&FLists.vstOnce, &FLists.vstDay, &FLists.vstWeek, &FLists.vstMonth, &FLists.vstHoliday}) {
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
    ++FGathered;
    FStale = false;
    FDay = day;
    FToday.clear();
    const bool holiday = DueRules::IsHoliday(FLists, day);
    const std::pair<PlanKind, const TVirtualTreeAdapter *> lists[] = {
        {PlanKind::Once, &FLists.vstOnce},
        {PlanKind::Daily, &FLists.vstDay},
        {PlanKind::Weekly, &FLists.vstWeek},
        {PlanKind::Monthly, &FLists.vstMonth},
    };
    for (const auto &[kind, list] : lists) {
        for (int i = 0, n = list->GetRowCount(); i < n; ++i) {
            const TGridData *row = list->GetRow(i);
            if (!row || DueRules::PlaysOn(kind, *row, day, holiday) != DueRules::Verdict::Plays)
                continue;
            const QTime begin = DueRules::ReadBeginTime(row->Cells[PlanCol::BeginTime]);
            if (begin.isValid())
                FToday.append({begin, row->Cells[PlanCol::PlanName]});
        }
    }
    std::stable_sort(FToday.begin(), FToday.end(),
                     [](const Entry &a, const Entry &b) { return a.Begin < b.Begin; });
}

TNextPlan::Entry TNextPlan::Next()
{
    const QDateTime now = Clock::CurrentDateTime();
    if (FStale || FDay != now.date())
        Gather(now.date());
    const QTime t = now.time();
    const QTime second(t.hour(), t.minute(), t.second());
    const auto it = std::upper_bound(FToday.cbegin(), FToday.cend(), second,
                                     [](const QTime &s, const Entry &e) { return s < e.Begin; });
    return it == FToday.cend() ? Entry{} : *it;
}

QString TNextPlan::Text()
{
    const Entry next = Next();
    if (!next.Begin.isValid())
        return tr("今天没有待播放的计划");
    const QTime t = Clock::CurrentDateTime().time();
    const qint64 left = QTime(t.hour(), t.minute(), t.second()).msecsTo(next.Begin);
    return tr("下一个计划：%1 %2（还有 %3）")
        .arg(DueRules::SecondText(next.Begin), next.Name, FormatMilliseconds(left));
}
