#include "schedule/DuePlanScan.h"

#include "GHelper/Sqlite/DatabaseError.h"
#include "GHelper/Sqlite/PlanStore.h"
#include "GHelper/StoredValues.h"
#include "app/ListLoaders.h"
#include "app/MainLists.h"
#include "grid/TVirtualTreeAdapter.h"
#include "platform/Clock.h"

#include <QElapsedTimer>
#include <QTime>

#include <exception>

namespace {

const QString kEnabled = PlanStatusText(PlanStatus::Enabled);
const QString kWaiting = PlanStatusText(PlanStatus::Waiting);
const QString kOnce = PlanKindText(PlanKind::Once);

// How many rows the daily step walks between two looks at the yield budget.
constexpr int kRowsPerBudgetCheck = 64;

QString QueueKey(const PlanFields &plan)
{
    return plan.PlanType + QChar(0x1f) + plan.ID + QChar(0x1f) + plan.BeginTime;
}

} // namespace

bool TDuePlanScan::Window::Contains(const QString &time) const
{
    for (const QString &s : Seconds)
        if (s == time)
            return true;
    return false;
}

TDuePlanScan::TDuePlanScan(TMainLists &lists, QObject *parent)
    : QObject(parent)
    , FLists(lists)
{}

void TDuePlanScan::SetYield(std::function<void()> yield, int budgetMs)
{
    FYield = std::move(yield);
    FYieldBudgetMs = budgetMs;
}

TDuePlanScan::Window TDuePlanScan::CurrentWindow() const
{
    const QDateTime now = Clock::CurrentDateTime();
    const QTime t = now.time();
    Window w;
    w.Today = now.date();
    w.Seconds << QTime(t.hour(), t.minute(), t.second()).toString(PlanText::TimeFormat);
    return w;
}

TDuePlanScan::Window TDuePlanScan::NextWindow()
{
    const QDateTime now = Clock::CurrentDateTime();
    const QTime t = now.time();
    const QDateTime second(now.date(), QTime(t.hour(), t.minute(), t.second()));

    Window w;
    w.Today = second.date();
    if (FLastSecond.isValid() && FLastSecond < second) {
        const qint64 gap = qMin<qint64>(FLastSecond.secsTo(second) - 1, MaxCatchUpSeconds);
        for (qint64 back = gap; back >= 1; --back) {
            const QDateTime missed = second.addSecs(-back);
            if (missed.date() == w.Today)
                w.Seconds << missed.time().toString(PlanText::TimeFormat);
        }
    }
    w.Seconds << second.time().toString(PlanText::TimeFormat);
    // Also after a step backwards: catching up only ever looks behind the newest pass.
    FLastSecond = second;

    if (FQueuedDay != w.Today) {
        FQueuedDay = w.Today;
        FQueued.clear();
    }
    return w;
}

int TDuePlanScan::MsUntilNextPass() const
{
    static constexpr int kPassOffsetsMs[] = {5, 338, 671, 1005};
    const int ms = Clock::CurrentDateTime().time().msec();
    for (int offset : kPassOffsetsMs)
        if (offset > ms)
            return offset - ms;
    return 1;
}

void TDuePlanScan::tmrCheckPlanTimer()
{
    const Window w = NextWindow();
    const quint64 enqueuedBefore = FEnqueued;
    std::exception_ptr onceError;
    try {
        CheckOncePlans(w);
    } catch (const DatabaseError &) {
        onceError = std::current_exception();
    }
    if (!IsHolidayToday(w)) {
        CheckDailyPlans(w);
        CheckWeeklyPlans(w);
        CheckMonthlyPlans(w);
    }
    if (FEnqueued != enqueuedBefore)
        emit PlansQueued();
    if (onceError)
        std::rethrow_exception(onceError);
}

void TDuePlanScan::CheckOncePlans()
{
    CheckOncePlans(CurrentWindow());
}

bool TDuePlanScan::IsHolidayToday()
{
    return IsHolidayToday(CurrentWindow());
}

void TDuePlanScan::CheckDailyPlans()
{
    CheckDailyPlans(CurrentWindow());
}

void TDuePlanScan::CheckWeeklyPlans()
{
    CheckWeeklyPlans(CurrentWindow());
}

void TDuePlanScan::CheckMonthlyPlans()
{
    CheckMonthlyPlans(CurrentWindow());
}

void TDuePlanScan::CheckOncePlans(const Window &w)
{
    // Every plan due in this pass is queued, although the list is reloaded after each one.
    QList<PlanFields> due;
    const TVirtualTreeAdapter &list = FLists.vstOnce;
    for (int i = 0, n = list.GetRowCount(); i < n; ++i) {
        const TGridData *row = list.GetRow(i);
        if (!row || !w.Contains(StoredValues::TimeKey(row->Cells[PlanCol::BeginTime]))
            || row->Cells[PlanCol::Status] != kEnabled)
            continue;
        const QString &dateText = row->Cells[PlanCol::PlayDate];
        const auto date = StoredValues::ParseDate(dateText);
        if (!date)
            ReportOnce(QStringLiteral("O|%1|%2").arg(row->Cells[PlanCol::ID], dateText),
                       tr("%1“%2”的播放日期“%3”无法识别，已跳过该计划")
                           .arg(kOnce, row->Cells[PlanCol::PlanName], dateText));
        if (date != w.Today)
            continue;
        due << ReadPlanRow(list, i);
    }

    for (const PlanFields &plan : due) {
        if (AlreadyQueuedToday(plan, w))
            continue;
        // Remembered before the database write: a message box it shows lets further passes
        // run, and they must not write and ask again.
        RememberQueued(plan, w.Today);
        try {
            PlanStore::SetPlanStatus(plan.ID, kWaiting);
        } catch (const DatabaseError &) {
            // Not queued; a later pass in the same second may try again.
            FQueued.remove(QueueKey(plan));
            throw;
        }
        EnqueueDue(plan, w);
        LoadPlanList(FLists.vstOnce, kOnce);
    }
}

bool TDuePlanScan::IsHolidayToday(const Window &w)
{
    const TVirtualTreeAdapter &list = FLists.vstHoliday;
    for (int i = 0, n = list.GetRowCount(); i < n; ++i) {
        const TGridData *row = list.GetRow(i);
        if (!row || row->Cells[HolidayCol::Status] != kEnabled)
            continue;
        const QString &beginText = row->Cells[HolidayCol::BeginDate];
        const QString &endText = row->Cells[HolidayCol::EndDate];
        const auto begin = StoredValues::ParseDate(beginText);
        const auto end = StoredValues::ParseDate(endText);
        if (begin && end) {
            if (*begin <= w.Today && w.Today <= *end)
                return true;
            continue;
        }
        const QString &bad = begin ? endText : beginText;
        ReportOnce(QStringLiteral("H|%1|%2").arg(row->Cells[HolidayCol::ID], bad),
                   tr("节假日“%1”的日期“%2”无法识别，已忽略该节假日")
                       .arg(row->Cells[HolidayCol::HolidayName], bad));
    }
    return false;
}

void TDuePlanScan::CheckDailyPlans(const Window &w)
{
    QElapsedTimer passTime;
    passTime.start();
    qint64 lastYieldMs = 0;
    const TVirtualTreeAdapter &list = FLists.vstDay;
    // The list may be reloaded while events run: its length is read afresh for every row.
    for (int i = 0; i < list.GetRowCount(); ++i) {
        if (FYield && FYielding == 0 && i % kRowsPerBudgetCheck == 0
            && passTime.elapsed() - lastYieldMs >= FYieldBudgetMs) {
            // A pass started by these events runs whole but does not yield in turn.
            ++FYielding;
            struct Done
            {
                int &n;
                ~Done() { --n; }
            } done{FYielding};
            FYield();
            lastYieldMs = passTime.elapsed();
        }
        const TGridData *row = list.GetRow(i);
        if (row && MayPlay(*row, w))
            EnqueueDue(ReadPlanRow(list, i), w);
    }
}

void TDuePlanScan::CheckWeeklyPlans(const Window &w)
{
    const TVirtualTreeAdapter &list = FLists.vstWeek;
    for (int i = 0, n = list.GetRowCount(); i < n; ++i) {
        const TGridData *row = list.GetRow(i);
        if (!row || !MayPlay(*row, w))
            continue;
        const quint8 days = StoredValues::ParseWeekdays(row->Cells[PlanCol::PlayDate]);
        if (days == 0)
            ReportBadPlayDate(*row);
        else if (StoredValues::HasWeekday(days, w.Today.dayOfWeek()))
            EnqueueDue(ReadPlanRow(list, i), w);
    }
}

void TDuePlanScan::CheckMonthlyPlans(const Window &w)
{
    const TVirtualTreeAdapter &list = FLists.vstMonth;
    for (int i = 0, n = list.GetRowCount(); i < n; ++i) {
        const TGridData *row = list.GetRow(i);
        if (!row || !MayPlay(*row, w))
            continue;
        const int day = StoredValues::ParseMonthDay(row->Cells[PlanCol::PlayDate]);
        if (day == 0)
            ReportBadPlayDate(*row);
        else if (day == w.Today.day())
            EnqueueDue(ReadPlanRow(list, i), w);
    }
}

void TDuePlanScan::ReportBadPlayDate(const TGridData &row)
{
    const QString &text = row.Cells[PlanCol::PlayDate];
    ReportOnce(QStringLiteral("D|%1|%2|%3")
                   .arg(row.Cells[PlanCol::PlanType], row.Cells[PlanCol::ID], text),
               tr("%1“%2”的播放日期“%3”无法识别，已跳过该计划")
                   .arg(row.Cells[PlanCol::PlanType], row.Cells[PlanCol::PlanName], text));
}

bool TDuePlanScan::MayPlay(const TGridData &row, const Window &w)
{
    // The begin time first: it rules out nearly every row without a date conversion.
    if (!w.Contains(StoredValues::TimeKey(row.Cells[PlanCol::BeginTime]))
        || row.Cells[PlanCol::Status] != kEnabled)
        return false;
    PlanFields plan;
    for (int c = PlanCol::ID; c <= PlanCol::LimitEndDate; ++c)
        plan.SetCell(c, row.Cells[c]);
    if (AlreadyQueuedToday(plan, w))
        return false;
    QString bad;
    switch (LimitRule(plan, w.Today, &bad)) {
    case LimitResult::Plays:
        return true;
    case LimitResult::HeldBack:
        return false;
    case LimitResult::BadDate:
        ReportOnce(QStringLiteral("P|%1|%2|%3").arg(plan.PlanType, plan.ID, bad),
                   tr("%1“%2”的限制日期“%3”无法识别，已跳过该计划")
                       .arg(plan.PlanType, plan.PlanName, bad));
        return false;
    }
    return false;
}

TDuePlanScan::LimitResult TDuePlanScan::LimitRule(const PlanFields &plan, const QDate &today,
                                                  QString *badText) const
{
    const auto range =
        StoredValues::ParseLimitRange(plan.LimitBeginDate, plan.LimitEndDate, badText);
    if (!range)
        return LimitResult::BadDate;
    return range->Allows(today) ? LimitResult::Plays : LimitResult::HeldBack;
}

PlanFields TDuePlanScan::ReadPlanRow(const TVirtualTreeAdapter &adapter, int row)
{
    PlanFields plan;
    if (row < 0 || row >= adapter.GetRowCount())
        return plan;
    for (int c = PlanCol::ID; c <= PlanCol::LimitEndDate; ++c)
        plan.SetCell(c, adapter.GetCell(c, row));
    return plan;
}

void TDuePlanScan::EnqueueDue(const PlanFields &plan, const Window &w)
{
    // Remembered also when the queue holds it already: if that item ends within this second,
    // the next pass must not queue it again.
    RememberQueued(plan, w.Today);
    EnqueuePlan(plan);
}

bool TDuePlanScan::EnqueuePlan(const PlanFields &plan)
{
    TVirtualTreeAdapter &queue = FLists.vstPlaying;
    // Duplicates by kind and ID: two plans of one kind may share a name.
    for (int i = 0, n = queue.GetRowCount(); i < n; ++i) {
        const TGridData *row = queue.GetRow(i);
        if (row && row->Cells[PlanCol::PlanType] == plan.PlanType
            && row->Cells[PlanCol::ID] == plan.ID)
            return false;
    }
    queue.BeginUpdate();
    queue.AddRows(1);
    const int last = queue.GetRowCount() - 1;
    queue.SetCell(PlanCol::No, last, QString::number(last + 1));
    for (int c = PlanCol::ID; c <= PlanCol::LimitEndDate; ++c)
        queue.SetCell(c, last, c == PlanCol::Status ? kWaiting : plan.Cell(c));
    queue.EndUpdate();
    ++FEnqueued;
    return true;
}

bool TDuePlanScan::AlreadyQueuedToday(const PlanFields &plan, const Window &w) const
{
    return FQueuedDay == w.Today && FQueued.contains(QueueKey(plan));
}

void TDuePlanScan::RememberQueued(const PlanFields &plan, const QDate &day)
{
    if (FQueuedDay != day) {
        FQueuedDay = day;
        FQueued.clear();
    }
    FQueued.insert(QueueKey(plan));
}

void TDuePlanScan::ReportOnce(const QString &key, const QString &message)
{
    if (FReported.contains(key))
        return;
    FReported.insert(key);
    emit Report(message);
}
