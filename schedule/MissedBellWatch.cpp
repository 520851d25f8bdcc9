#include "schedule/MissedBellWatch.h"

#include "lists/MainLists.h"
#include "platform/Clock.h"
#include "platform/ClockSync.h"
#include "platform/SleepInhibitor.h"
#include "platform/SleepWatcher.h"
#include "schedule/DueRules.h"
#include "schedule/NextPlan.h"

namespace {

QDateTime WholeSecond(const QDateTime &t)
{
    const QTime time = t.time();
    return QDateTime(t.date(), QTime(time.hour(), time.minute(), time.second()));
}

} // namespace

TMissedBellWatch::TMissedBellWatch(TMainLists &lists, TNextPlan &nextPlan,
                                   TSleepInhibitor *inhibitor, TSleepWatcher *sleepWatcher,
                                   TClockSync *clockSync, QString markPath, QObject *parent)
    : QObject(parent)
    , FLists(lists)
    , FNextPlan(nextPlan)
    , FInhibitor(inhibitor)
    , FClockSync(clockSync)
    , FMark(std::move(markPath))
{
    FRetry.setInterval(RetryMs);
    connect(&FRetry, &QTimer::timeout, this, &TMissedBellWatch::Retry);
    if (inhibitor)
        connect(inhibitor, &TSleepInhibitor::Unavailable, this, &TMissedBellWatch::Status);
    if (sleepWatcher) {
        connect(sleepWatcher, &TSleepWatcher::AboutToSleep, this, &TMissedBellWatch::AboutToSleep);
        // The gap check of the pass finds what the sleep cost.
        connect(sleepWatcher, &TSleepWatcher::Resumed, this, &TMissedBellWatch::PassWanted);
    }
    if (clockSync)
        connect(clockSync, &TClockSync::Changed, this, [this] { emit ClockNote(ClockNoteText()); });
}

TMissedBellWatch::~TMissedBellWatch()
{
    Exiting();
}

void TMissedBellWatch::SetInhibitSleep(bool on)
{
    FInhibitSleep = on;
    UpdateHold();
}

QString TMissedBellWatch::ClockNoteText() const
{
    return FClockSync ? FClockSync->Note() : QString();
}

void TMissedBellWatch::Started(const QDateTime &start)
{
    if (FStarted || FExited)
        return;
    FStarted = true;
    const QDateTime second = WholeSecond(start);
    // The scan looks at the start second and after it: nothing before it is played any more.
    FStart = {FMark.UnwatchedSince(second), second, 0};
    // No mark at all (a first start, or the mark deleted): a bounded number of rows.
    if (!FMark.Read().isValid())
        FStart.MaxRows = MissedBells::FirstStartMaxRows;
    // The scan's first pass looks back from the start second as from a pass just before it;
    // passes before the lists loaded found nothing to play.
    FLast = second.addSecs(-1);
    FStartChecked = Check(FStart);
    if (FStartChecked) {
        FStart = {};
        FMark.Touch(second, true);
    } else {
        FRetry.start();
    }
    if (!ClockNoteText().isEmpty())
        emit ClockNote(ClockNoteText());
    UpdateHold();
}

void TMissedBellWatch::Watched(const QDateTime &now)
{
    const QDateTime before = WholeSecond(now).addSecs(-1);
    if (FStarted && !FExited && FLast.isValid() && FLast < before)
        FLast = before;
}

void TMissedBellWatch::PassRan(const QDateTime &now)
{
    if (!FStarted || FExited)
        return;
    const QDateTime second = WholeSecond(now);
    // More than the scan's catch-up since the last pass: the PC slept, the clock stepped
    // forward or the thread stalled. A step back leaves nothing to check.
    if (FLast.isValid() && FLast.secsTo(second) > 1 + TDuePlanScan::MaxCatchUpSeconds) {
        const TInterval gap{FLast.addSecs(1), second, TDuePlanScan::MaxCatchUpSeconds};
        if (!Check(gap)) {
            // Kept and tried again, merged with any gap still waiting.
            if (!FGap.From.isValid() || gap.From < FGap.From)
                FGap.From = gap.From;
            if (!FGap.To.isValid() || gap.To > FGap.To)
                FGap.To = gap.To;
            FGap.CatchUp = gap.CatchUp;
            FRetry.start();
        }
    }
    FLast = second;
    // While an interval waits to be checked the mark stays before it, so an end before the
    // check leaves it to the next start.
    if (Settled())
        FMark.Touch(now);
    UpdateHold();
}

void TMissedBellWatch::ListsChanged()
{
    UpdateHold();
}

void TMissedBellWatch::Exiting()
{
    if (FExited)
        return;
    FExited = true;
    FRetry.stop();
    if (FStarted && Settled())
        FMark.Touch(Clock::CurrentDateTime(), true);
    if (FInhibitor)
        FInhibitor->Release();
}

bool TMissedBellWatch::Check(const TInterval &interval)
{
    // Only today's bells count as missed: a night switched off is no list of old bells.
    const QDateTime midnight(interval.To.date(), QTime(0, 0));
    const QDateTime from = interval.From < midnight ? midnight : interval.From;
    const MissedBells::TOutcome outcome =
        MissedBells::Record(FLists, from, interval.To, interval.CatchUp, FQueued, interval.MaxRows);
    const QString text = MissedBells::ReportText(outcome);
    if (!text.isEmpty())
        emit Status(text);
    if (!outcome.Missed.isEmpty())
        emit Notify(tr("今天有 %1 个计划未播放").arg(outcome.Missed.size() + outcome.Unrecorded));
    return outcome.Checked;
}

void TMissedBellWatch::Retry()
{
    if (!FStartChecked && Check(FStart)) {
        FStartChecked = true;
        FStart = {};
    }
    if (FGap.From.isValid() && Check(FGap))
        FGap = {};
    if (Settled()) {
        FRetry.stop();
        FMark.Touch(Clock::CurrentDateTime(), true);
    }
}

void TMissedBellWatch::AboutToSleep()
{
    if (FStarted && Settled() && !FExited)
        FMark.Touch(Clock::CurrentDateTime(), true);
}

void TMissedBellWatch::UpdateHold()
{
    if (!FInhibitor || FExited)
        return;
    if (!FInhibitSleep) {
        FInhibitor->Release();
        return;
    }
    const TNextPlan::Entry next = FNextPlan.Next();
    if (next.Begin.isValid()) {
        FInhibitor->Hold(TSleepInhibitor::Reason(next.Name, next.Begin));
        return;
    }
    // The day's last bell holds sleep off until it has ended, not only until it starts.
    if (const std::optional<PlanFields> head = FLists.Queue.Head())
        FInhibitor->Hold(
            TSleepInhibitor::Reason(head->PlanName, DueRules::ReadBeginTime(head->BeginTime)));
    else
        FInhibitor->Release();
}
