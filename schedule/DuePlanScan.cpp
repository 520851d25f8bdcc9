#include "schedule/DuePlanScan.h"

#include "GHelper/Sqlite/SqliteHelper.h"
#include "GHelper/Sqlite/WriteJournal.h"
#include "grid/TVirtualTreeAdapter.h"
#include "lists/ListLoaders.h"
#include "lists/MainLists.h"
#include "platform/Clock.h"
#include "schedule/DueRules.h"
#include "schedule/ListReloads.h"
#include "schedule/PlayQueue.h"

#include <QElapsedTimer>
#include <QTime>

#include <algorithm>
#include <tuple>

namespace {

const QString kWaiting = PlanStatusText(PlanStatus::Waiting);
const QString kOnce = PlanKindText(PlanKind::Once);

// How many rows the daily step walks between two looks at the yield budget.
constexpr int kRowsPerBudgetCheck = 64;
// How many days back the queued plans stay remembered.
constexpr int kRememberedDays = 2;

// The whole second a time falls in.
QTime WholeSecond(const QTime &t)
{
    return QTime(t.hour(), t.minute(), t.second());
}

} // namespace

bool TDuePlanScan::Window::Contains(const QTime &time) const
{
    return Seconds.contains(time)
           || (SkippedFrom.isValid() && SkippedFrom <= time && time < SkippedTo);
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
    Window w;
    w.Today = now.date();
    w.Seconds << WholeSecond(now.time());
    return w;
}

TDuePlanScan::Window TDuePlanScan::NextWindow()
{
    const QDateTime now = Clock::CurrentDateTime();
    const QDateTime second(now.date(), WholeSecond(now.time()));

    Window w;
    w.Today = second.date();
    if (FLastSecond.isValid() && FLastSecond < second) {
        const qint64 gap = qMin<qint64>(FLastSecond.secsTo(second) - 1, MaxCatchUpSeconds);
        for (qint64 back = gap; back >= 1; --back) {
            const QDateTime missed = second.addSecs(-back);
            if (missed.date() == w.Today)
                w.Seconds << missed.time();
        }
    }
    w.Seconds << second.time();
    std::tie(w.SkippedFrom, w.SkippedTo) = DueRules::SkippedLocalTimes(FLastSecond, second);
    // Also after a step backwards: catching up only ever looks behind the newest pass.
    FLastSecond = second;

    // Days long past are forgotten; yesterday stays, for a clock that steps back over midnight.
    for (auto it = FQueued.begin(); it != FQueued.end();)
        it = it.key().daysTo(w.Today) > kRememberedDays ? FQueued.erase(it) : std::next(it);
    return w;
}

void TDuePlanScan::SetStartSecond(const QDateTime &start)
{
    FLastSecond = QDateTime(start.date(), WholeSecond(start.time())).addSecs(-1);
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
    QList<PlanFields> due;
    CheckPlans(PlanKind::Once, w, due);
    if (!IsHolidayToday(w))
        for (PlanKind kind : {PlanKind::Daily, PlanKind::Weekly, PlanKind::Monthly})
            CheckPlans(kind, w, due);
    QueueDue(std::move(due), w);
}

void TDuePlanScan::CheckOncePlans()
{
    CheckNow(PlanKind::Once);
}

bool TDuePlanScan::IsHolidayToday()
{
    return IsHolidayToday(CurrentWindow());
}

void TDuePlanScan::CheckDailyPlans()
{
    CheckNow(PlanKind::Daily);
}

void TDuePlanScan::CheckWeeklyPlans()
{
    CheckNow(PlanKind::Weekly);
}

void TDuePlanScan::CheckMonthlyPlans()
{
    CheckNow(PlanKind::Monthly);
}

void TDuePlanScan::CheckNow(PlanKind kind)
{
    const Window w = CurrentWindow();
    QList<PlanFields> due;
    CheckPlans(kind, w, due);
    QueueDue(std::move(due), w);
}

TDayBells TDuePlanScan::Bells(const Window &w, PlanKind kind)
{
    // The pass walks the repeating kinds only on days that are no holiday; a make-up working
    // day runs its weekly plans as another weekday.
    TDayBells bells(
        FLists, w.Today, false, [this, &w] { return DayProfile(w); },
        DueRules::CalendarOf(FLists, w.Today).MakeUpAs);
    bells.Only(kind)
        .Beginning([&w](const QTime &begin) { return w.Contains(begin); })
        .OnBadDate([this](const TGridData &row, DueRules::Verdict verdict, const QString &bad) {
            ReportBadDate(row, verdict, bad);
        });
    return bells;
}

void TDuePlanScan::CheckPlans(PlanKind kind, const Window &w, QList<PlanFields> &due)
{
    TDayBells bells = Bells(w, kind);
    QElapsedTimer passTime;
    qint64 lastYieldMs = 0;
    if (kind == PlanKind::Daily) {
        passTime.start();
        bells.BeforeRow([&](int row) {
            if (!FYield || FYielding != 0 || row % kRowsPerBudgetCheck != 0
                || passTime.elapsed() - lastYieldMs < FYieldBudgetMs)
                return;
            // A pass started by these events runs whole but does not yield in turn.
            ++FYielding;
            struct Done
            {
                int &n;
                ~Done() { --n; }
            } done{FYielding};
            FYield();
            lastYieldMs = passTime.elapsed();
        });
    }
    bells.ForEach([&](const TDayBell &bell) {
        PlanFields plan = bell.Plan();
        if (!AlreadyQueuedToday(plan, w))
            due << std::move(plan);
    });
}

void TDuePlanScan::QueueDue(QList<PlanFields> due, const Window &w)
{
    // Stable: within one second the steps' order stands.
    std::stable_sort(due.begin(), due.end(), [](const PlanFields &a, const PlanFields &b) {
        return a.BeginTime < b.BeginTime;
    });
    bool queued = false;
    QList<PlanFields> once;
    for (const PlanFields &plan : due) {
        // A pass run while the daily step yielded may have queued it already.
        if (AlreadyQueuedToday(plan, w))
            continue;
        // Remembered also when the queue holds it already: if that item ends within this
        // second, the next pass must not queue it again.
        RememberQueued(plan, w.Today);
        queued = FLists.Queue.Enqueue(plan) || queued;
        if (plan.PlanType == kOnce)
            once << plan;
    }
    // The statuses go into the journal before the player hears of the rows: an item that
    // ends at once writes its final status after them.
    for (const PlanFields &plan : once)
        TWriteJournal::Instance().AddStatus(plan.ID, kWaiting);
    MarkOnceWaiting(once);
    if (queued)
        emit PlansQueued();
    if (once.isEmpty())
        return;
    const DbResult written = TWriteJournal::Instance().Flush();
    if (!written)
        emit Report(TWriteJournal::Instance().KeptText(tr("计划状态"), written));
    const auto wait = SqliteHelper::ScopedBusyTimeout::AtMost(TWriteJournal::BusyTimeoutMs);
    // The list keeps the rows marked in memory. Read already where the queue check that the
    // rows started wrote their statuses.
    if (const DbValue<bool> loaded = ListReloads::OnceList(FLists); !loaded.Ok())
        emit Report(tr("一次性计划列表暂时无法重新读取：%1").arg(loaded.Error()));
}

void TDuePlanScan::MarkOnceWaiting(const QList<PlanFields> &plans)
{
    // Marked in the list at once, so no pass takes them for enabled plans again, whatever the
    // database does.
    TVirtualTreeAdapter &list = FLists.vstOnce;
    for (const PlanFields &plan : plans)
        for (int i = 0, n = list.GetRowCount(); i < n; ++i)
            if (list.GetCell(PlanCol::ID, i) == plan.ID)
                list.SetCell(PlanCol::Status, i, kWaiting);
}

bool TDuePlanScan::IsHolidayToday(const Window &w)
{
    return DueRules::IsHoliday(FLists, w.Today, [this](const TGridData &row, const QString &bad) {
        ReportOnce(QStringLiteral("H|%1|%2").arg(row.Cells[HolidayCol::ID], bad),
                   tr("节假日“%1”的日期“%2”无法识别，已忽略该节假日")
                       .arg(row.Cells[HolidayCol::HolidayName], bad));
    });
}

QString TDuePlanScan::DayProfile(const Window &w)
{
    return DueRules::DayProfile(FLists, w.Today, [this](const TGridData &row, const QString &bad) {
        ReportOnce(QStringLiteral("D|%1|%2").arg(row.Cells[ProfileDayCol::ID], bad),
                   tr("作息日历“%1”的日期“%2”无法识别，已忽略该作息日历")
                       .arg(row.Cells[ProfileDayCol::DayName], bad));
    });
}

bool TDuePlanScan::QueueSounded(const PlanFields &plan, const QDateTime &begin)
{
    PlanKind kind;
    if (!PlanKindFromText(plan.PlanType, &kind))
        return false;
    Window w;
    w.Today = begin.date();
    w.Seconds << WholeSecond(begin.time());
    if (AlreadyQueuedToday(plan, w))
        return false;
    const TVirtualTreeAdapter *list = nullptr;
    for (const auto &[k, l] : DueRules::PlanLists(FLists))
        if (k == kind)
            list = l;
    if (kind != PlanKind::Once && IsHolidayToday(w))
        return false;
    for (int i = 0, n = list->GetRowCount(); i < n; ++i) {
        const TGridData *row = list->GetRow(i);
        if (!row || row->Cells[PlanCol::ID] != plan.ID)
            continue;
        // Changed since it was opened: the look-ahead's own rule lets it go.
        if (!(ReadPlanRow(*row) == plan))
            return false;
        QList<PlanFields> due;
        if (kind == PlanKind::Once)
            CheckPlans(kind, w, due);
        else if (Bells(w, kind).Bell(kind, i) && !AlreadyQueuedToday(plan, w))
            due << plan;
        due.removeIf([&plan](const PlanFields &p) { return !(p == plan); });
        if (due.isEmpty())
            return false;
        QueueDue(std::move(due), w);
        return true;
    }
    return false;
}

bool TDuePlanScan::AlreadyQueuedToday(const PlanFields &plan, const Window &w) const
{
    return QueuedOn(plan, w.Today);
}

bool TDuePlanScan::QueuedOn(const PlanFields &plan, const QDate &day) const
{
    const auto it = FQueued.constFind(day);
    return it != FQueued.constEnd() && it->contains(QueueKey(plan));
}

void TDuePlanScan::RememberQueued(const PlanFields &plan, const QDate &day)
{
    FQueued[day].insert(QueueKey(plan));
}

void TDuePlanScan::ReportBadDate(const TGridData &row, DueRules::Verdict verdict,
                                 const QString &bad)
{
    const QString message = verdict == DueRules::Verdict::BadDate
                                ? tr("%1“%2”的限制日期“%3”无法识别，已跳过该计划")
                                : tr("%1“%2”的播放日期“%3”无法识别，已跳过该计划");
    ReportOnce(
        QStringLiteral("P|%1|%2|%3").arg(row.Cells[PlanCol::PlanType], row.Cells[PlanCol::ID], bad),
        message.arg(row.Cells[PlanCol::PlanType], row.Cells[PlanCol::PlanName], bad));
}

void TDuePlanScan::ReportOnce(const QString &key, const QString &message)
{
    if (FReported.contains(key))
        return;
    FReported.insert(key);
    emit Report(message);
}
