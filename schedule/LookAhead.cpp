#include "schedule/LookAhead.h"

#include "GHelper/HandlerEdge.h"
#include "lists/ListLoaders.h"
#include "lists/MainLists.h"
#include "platform/Clock.h"
#include "platform/MediaPlayer.h"
#include "platform/OutputKeepAwake.h"
#include "schedule/DayBells.h"
#include "schedule/ItemEndLog.h"
#include "schedule/Track.h"

std::optional<TLookAhead::Due> TLookAhead::FirstDue(const TMainLists &lists, const QDateTime &now,
                                                    int seconds, const QueuedToday &queued)
{
    const QDate day = now.date();
    const QTime t = now.time();
    const QDateTime second(day, QTime(t.hour(), t.minute(), t.second()));
    // The seconds the clock will show, walked in real time: a daylight-saving jump skips the
    // local times that do not exist, and each begin second is one the clock reaches.
    QList<QTime> window;
    QList<QDateTime> begins;
    for (int s = 1; s <= seconds; ++s) {
        const QDateTime at = second.addSecs(s);
        if (at.date() != day) // past midnight: another day's rules
            break;
        window << at.time();
        begins << at;
    }
    if (window.isEmpty())
        return std::nullopt;

    qsizetype best = window.size();
    std::optional<PlanFields> bestPlan;
    TDayBells::Remembered(lists, day)
        .Beginning([&](const QTime &begin) {
            // Only an earlier second wins: within one second the step order stands.
            const qsizetype at = window.indexOf(begin);
            return at >= 0 && at < best;
        })
        .ForEach([&](const TDayBell &bell) {
            // Played already today (the clock stepped back over it): the scan will not queue
            // it again, so it is not opened either.
            PlanFields plan = bell.Plan();
            if (queued && queued(plan, day))
                return;
            best = window.indexOf(bell.Begin);
            bestPlan = std::move(plan);
        });
    if (!bestPlan)
        return std::nullopt;
    return Due{*bestPlan, begins.at(best)};
}

TLookAhead::TLookAhead(TMainLists &lists, TItemEndLog &endLog, FreePlayer freePlayer,
                       QObject *parent)
    : QObject(parent)
    , FLists(lists)
    , FEndLog(endLog)
    , FFreePlayer(std::move(freePlayer))
{
    tmrLookAhead.setSingleShot(true);
    tmrLookAhead.setTimerType(Qt::PreciseTimer);
    connect(&tmrLookAhead, &QTimer::timeout, this, [this] {
        RunAtHandlerEdge([this] { tmrLookAheadTimer(); },
                         [this](const QString &m) { emit Report(m); });
    });
}

std::optional<PlanFields> TLookAhead::Plan() const
{
    return FInView ? std::optional<PlanFields>(FInView->Plan) : std::nullopt;
}

bool TLookAhead::Same(const Due &due) const
{
    return FInView && FInView->Plan == due.Plan && FInView->Begin == due.Begin;
}

TMediaPlayer *TLookAhead::PlayerFor(const QString &musicUrl, const QDateTime &begin,
                                    TMediaPlayer *held) const
{
    if (!TrackFileProblem(musicUrl).isEmpty())
        return nullptr;
    return FFreePlayer(begin, held);
}

// The open file sounds when the steady clock reaches SoundsAtMs; a wall clock that stepped
// since then no longer puts that moment on the plan's second.
bool TLookAhead::OnTime() const
{
    const qint64 wallLead = Clock::CurrentDateTime().msecsTo(FInView->Begin);
    const qint64 steadyLead = FInView->SoundsAtMs - Clock::Instance().SteadyMs();
    return qAbs(wallLead - steadyLead) <= ClockStepMs;
}

void TLookAhead::Consider(const std::optional<Due> &next)
{
    if (FInView) {
        // Open and timed, it is kept only while it would still play, and on time, when its
        // second comes; after that second the scan has had its say.
        const bool keep =
            !FInView->FileOpen || (Clock::CurrentDateTime() < FInView->Begin && OnTime());
        if (keep && next && Same(*next)
            && PlayerFor(FInView->Plan.MusicUrl, FInView->Begin, FInView->Player))
            return;
        Drop();
    }
    if (!next || !PlayerFor(next->Plan.MusicUrl, next->Begin, nullptr))
        return;
    const qint64 lead = Clock::CurrentDateTime().msecsTo(next->Begin);
    if (lead <= OpenLeadMs)
        return;
    FInView = InView{next->Plan, next->Begin};
    FollowInView();
    tmrLookAhead.start(int(lead - OpenLeadMs));
}

void TLookAhead::tmrLookAheadTimer()
{
    if (!FInView)
        return;
    if (FInView->FileOpen) {
        // Its second went by: the scan takes it now, or it no longer plays (a holiday or change
        // in the last moment) and nothing more may sound.
        OfferSounded();
        Drop();
        return;
    }
    const QDateTime now = Clock::CurrentDateTime();
    const qint64 lead = now.msecsTo(FInView->Begin);
    if (lead > OpenLeadMs + 100) {
        // The clock stepped back: the second is further off than it was.
        tmrLookAhead.start(int(lead - OpenLeadMs));
        return;
    }
    // Asked again by the scan's rules, now: a step forward past the second, or a plan no
    // longer due, leaves the bell to the scan as if nothing had been opened.
    const auto again = FirstDue(FLists, now, OpenLeadMs / 1000 + 1, FQueuedToday);
    TMediaPlayer *player = again && Same(*again)
                               ? PlayerFor(FInView->Plan.MusicUrl, FInView->Begin, nullptr)
                               : nullptr;
    if (lead < 0 || !player) {
        Drop();
        return;
    }
    FInView->FileOpen = true;
    FInView->Player = player;
    FInView->SoundsAtMs = Clock::Instance().SteadyMs() + lead;
    player->Close();
    player->SetFileName(FInView->Plan.MusicUrl);
    player->Open();
    // Opening may fail at once (OpenFailed lets the plan go).
    if (FInView)
        player->PlayAfter(lead);
    if (FInView)
        tmrLookAhead.start(int(lead + 1500));
}

bool TLookAhead::Matches(const PlanFields &item) const
{
    if (!FInView || !FInView->FileOpen || !FInView->Player->HasFile() || !OnTime())
        return false;
    const PlanFields &plan = FInView->Plan;
    return item.PlanType == plan.PlanType && item.ID == plan.ID && item.MusicUrl == plan.MusicUrl
           && item.BeginTime == plan.BeginTime;
}

TMediaPlayer *TLookAhead::HandOver(const PlanFields &head)
{
    if (!Matches(head))
        return nullptr;
    TMediaPlayer *player = FInView->Player;
    FInView.reset();
    tmrLookAhead.stop();
    // The bell's own stream runs now.
    FollowInView();
    return player;
}

bool TLookAhead::Sounding(const PlanFields &item) const
{
    return Matches(item) && Clock::Instance().SteadyMs() >= FInView->SoundsAtMs;
}

bool TLookAhead::Holds(const TMediaPlayer &player) const
{
    return FInView && FInView->FileOpen && FInView->Player == &player;
}

void TLookAhead::OfferSounded()
{
    if (!FInView || !FInView->FileOpen || !FTakeSounded
        || Clock::Instance().SteadyMs() < FInView->SoundsAtMs || !OnTime())
        return;
    // Queued, the queue check hands the file over to the player at once.
    FTakeSounded(FInView->Plan, FInView->Begin);
}

void TLookAhead::Drop()
{
    if (!FInView)
        return;
    const InView held = *FInView;
    FInView.reset();
    tmrLookAhead.stop();
    FollowInView();
    if (!held.FileOpen)
        return;
    held.Player->Close();
    // Let go at or after its moment, the file has sounded, however briefly: whatever sounds
    // gets its run-log row. The plan itself keeps its status: it may still be due later. A
    // bell the scan queued gets its row as a queue item.
    const bool queued = FQueuedToday && FQueuedToday(held.Plan, held.Begin.date());
    if (Clock::Instance().SteadyMs() >= held.SoundsAtMs && !queued) {
        emit Report(tr("“%1”已在 %2 响起，但已不再播放（节假日、计划更改或队列另有项目），已停止")
                        .arg(held.Plan.PlanName, held.Begin.toString(PlanText::TimeFormat)));
        FEndLog.Write(held.Plan, PlanStatus::PlayFailed, false);
    }
}

void TLookAhead::OpenFailed()
{
    FInView.reset();
    tmrLookAhead.stop();
    FollowInView();
}

void TLookAhead::FollowInView()
{
    if (!FKeepAwake)
        return;
    if (FInView)
        FKeepAwake->Hold();
    else
        FKeepAwake->Release();
}
