#include "schedule/LookAhead.h"

#include "GHelper/HandlerEdge.h"
#include "lists/ListLoaders.h"
#include "lists/MainLists.h"
#include "platform/Clock.h"
#include "platform/MediaPlayer.h"
#include "schedule/DueRules.h"
#include "schedule/ItemEndLog.h"
#include "schedule/Track.h"

std::optional<TLookAhead::Due> TLookAhead::FirstDue(const TMainLists &lists, const QDateTime &now,
                                                    int seconds)
{
    const QDate day = now.date();
    const QTime t = now.time();
    const QTime second(t.hour(), t.minute(), t.second());
    QStringList window;
    for (int s = 1; s <= seconds; ++s) {
        const QDateTime at(day, second.addSecs(s));
        if (at.time() < second) // past midnight: another day's rules
            break;
        window << DueRules::SecondText(at.time());
    }
    if (window.isEmpty())
        return std::nullopt;

    const bool holiday = DueRules::IsHoliday(lists, day);
    int best = int(window.size());
    const TVirtualTreeAdapter *bestList = nullptr;
    int bestRow = -1;
    for (const auto &[kind, list] : DueRules::PlanLists(lists)) {
        for (int i = 0, n = list->GetRowCount(); i < n; ++i) {
            const TGridData *row = list->GetRow(i);
            if (!row)
                continue;
            const int at = int(window.indexOf(DueRules::BeginKey(row->Cells[PlanCol::BeginTime])));
            // Only an earlier second wins: within one second the step order stands.
            if (at < 0 || at >= best)
                continue;
            if (DueRules::PlaysOn(kind, *row, day, holiday) != DueRules::Verdict::Plays)
                continue;
            best = at;
            bestList = list;
            bestRow = i;
        }
    }
    if (!bestList)
        return std::nullopt;
    return Due{ReadPlanRow(*bestList, bestRow), QDateTime(day, second.addSecs(best + 1))};
}

TLookAhead::TLookAhead(TMainLists &lists, TMediaPlayer &queuePlayer, TItemEndLog &endLog,
                       std::function<bool()> playerFree, QObject *parent)
    : QObject(parent)
    , FLists(lists)
    , mp(queuePlayer)
    , FEndLog(endLog)
    , FPlayerFree(std::move(playerFree))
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
    return FAhead ? std::optional<PlanFields>(FAhead->Plan) : std::nullopt;
}

bool TLookAhead::Same(const Due &due) const
{
    return FAhead && FAhead->Plan == due.Plan && FAhead->Begin == due.Begin;
}

// Nothing else holds the queue player and the file can be opened; a file that cannot is left
// to its second, where it ends as it always did.
bool TLookAhead::StillPlayable(const QString &musicUrl) const
{
    return FPlayerFree() && TrackFileProblem(musicUrl).isEmpty();
}

// The open file sounds when the steady clock reaches SoundsAtMs; a wall clock that stepped
// since then no longer puts that moment on the plan's second.
bool TLookAhead::OnTime() const
{
    const qint64 wallLead = Clock::CurrentDateTime().msecsTo(FAhead->Begin);
    const qint64 steadyLead = FAhead->SoundsAtMs - Clock::Instance().SteadyMs();
    return qAbs(wallLead - steadyLead) <= ClockStepMs;
}

void TLookAhead::Consider(const std::optional<Due> &next)
{
    if (FAhead) {
        // Open and timed, it is kept only while it would still play, and on time, when its
        // second comes; after that second the scan has had its say.
        const bool keep =
            !FAhead->FileOpen || (Clock::CurrentDateTime() < FAhead->Begin && OnTime());
        if (keep && next && Same(*next) && StillPlayable(FAhead->Plan.MusicUrl))
            return;
        Drop();
    }
    if (!next || !StillPlayable(next->Plan.MusicUrl))
        return;
    const qint64 lead = Clock::CurrentDateTime().msecsTo(next->Begin);
    if (lead <= OpenLeadMs)
        return;
    FAhead = Ahead{next->Plan, next->Begin};
    tmrLookAhead.start(int(lead - OpenLeadMs));
}

void TLookAhead::tmrLookAheadTimer()
{
    if (!FAhead)
        return;
    if (FAhead->FileOpen) {
        // Its second went by and the queue did not take it (a holiday or change in the last
        // moment): nothing more may sound.
        Drop();
        return;
    }
    const QDateTime now = Clock::CurrentDateTime();
    const qint64 lead = now.msecsTo(FAhead->Begin);
    if (lead > OpenLeadMs + 100) {
        // The clock stepped back: the second is further off than it was.
        tmrLookAhead.start(int(lead - OpenLeadMs));
        return;
    }
    // Asked again by the scan's rules, now: a step forward past the second, or a plan no
    // longer due, leaves the bell to the scan as if nothing had been opened.
    const auto again = FirstDue(FLists, now, OpenLeadMs / 1000 + 1);
    if (lead < 0 || !again || !Same(*again) || !StillPlayable(FAhead->Plan.MusicUrl)) {
        Drop();
        return;
    }
    FAhead->FileOpen = true;
    FAhead->SoundsAtMs = Clock::Instance().SteadyMs() + lead;
    mp.Close();
    mp.SetFileName(FAhead->Plan.MusicUrl);
    mp.Open();
    // Opening may fail at once (OpenFailed lets the plan go).
    if (FAhead)
        mp.PlayAfter(lead);
    if (FAhead)
        tmrLookAhead.start(int(lead + 1500));
}

bool TLookAhead::HandOver(const PlanFields &head)
{
    if (!FAhead || !FAhead->FileOpen || !mp.HasFile() || !OnTime())
        return false;
    const PlanFields &plan = FAhead->Plan;
    if (head.PlanType != plan.PlanType || head.ID != plan.ID || head.MusicUrl != plan.MusicUrl
        || head.BeginTime != plan.BeginTime)
        return false;
    FAhead.reset();
    tmrLookAhead.stop();
    return true;
}

void TLookAhead::Drop()
{
    if (!FAhead)
        return;
    const Ahead ahead = *FAhead;
    FAhead.reset();
    tmrLookAhead.stop();
    if (!ahead.FileOpen)
        return;
    mp.Close();
    // Let go at or after its moment, the file has sounded, however briefly: whatever sounds
    // gets its run-log row. The plan itself keeps its status: it may still be due later.
    if (Clock::Instance().SteadyMs() >= ahead.SoundsAtMs) {
        emit Report(tr("“%1”已在 %2 响起，但已不再播放（节假日、计划更改或队列另有项目），已停止")
                        .arg(ahead.Plan.PlanName, ahead.Begin.toString(PlanText::TimeFormat)));
        FEndLog.Write(ahead.Plan, PlanStatus::PlayFailed, false);
    }
}

void TLookAhead::OpenFailed()
{
    FAhead.reset();
    tmrLookAhead.stop();
}
