#include "schedule/Player.h"

#include "GHelper/HandlerEdge.h"
#include "GHelper/StoredValues.h"
#include "GHelper/TextHelpers.h"
#include "grid/TVirtualTreeAdapter.h"
#include "lists/MainLists.h"
#include "platform/Clock.h"
#include "platform/MediaPlayer.h"
#include "schedule/PlayQueue.h"

namespace {

const QString kZero = QStringLiteral("00:00:00");
const QString kWaiting = PlanStatusText(PlanStatus::Waiting);
const QString kPlaying = PlanStatusText(PlanStatus::Playing);

} // namespace

TPlayer::TPlayer(TMainLists &lists, TMediaPlayer &queuePlayer, TMediaPlayer &previewPlayer,
                 TMediaPlayer *standbyPlayer, QObject *parent)
    : QObject(parent)
    , FLists(lists)
    , mp(&queuePlayer)
    , FSpare(standbyPlayer)
    , FPreview(previewPlayer)
    , FEndLog(lists)
    , FLookAhead(lists, FEndLog, [this](const QDateTime &begin, TMediaPlayer *held) {
        return FreePlayerFor(begin, held);
    })
{
    connect(&FEndLog, &TItemEndLog::LogChanged, this, &TPlayer::LogChanged);
    connect(&FEndLog, &TItemEndLog::Report, this, &TPlayer::Report);
    connect(&FLookAhead, &TLookAhead::Report, this, &TPlayer::Report);

    tmrMusicPlayTime.setInterval(1000);
    tmrMusicPlayTime.setTimerType(Qt::PreciseTimer);
    tmrEndTime.setSingleShot(true);
    tmrEndTime.setTimerType(Qt::PreciseTimer);
    // The countdown and the end of an item are on the timed path: what they raise is reported
    // in the status bar and goes no further.
    const auto report = [this](const QString &m) { emit Report(m); };
    connect(&tmrMusicPlayTime, &QTimer::timeout, this,
            [this, report] { RunAtHandlerEdge([this] { tmrMusicPlayTimeTimer(); }, report); });
    connect(&tmrEndTime, &QTimer::timeout, this,
            [this, report] { RunAtHandlerEdge([this] { tmrEndTimeTimer(); }, report); });

    FollowQueuePlayer(queuePlayer);
    if (FSpare)
        FollowQueuePlayer(*FSpare);
    connect(&FPreview, &TMediaPlayer::Loaded, this, &TPlayer::OnPreviewLoaded);
    connect(&FPreview, &TMediaPlayer::Failed, this, &TPlayer::OnPreviewFailed);
    connect(&FPreview, &TMediaPlayer::Finished, this, [this] {
        if (FPreviewTrack.IsIdle())
            return;
        StopPreview();
        Refresh();
    });
}

void TPlayer::FollowQueuePlayer(TMediaPlayer &player)
{
    const auto report = [this](const QString &m) { emit Report(m); };
    TMediaPlayer *p = &player;
    connect(p, &TMediaPlayer::Loaded, this, [this, p, report](qint64 ms) {
        if (p == mp)
            RunAtHandlerEdge([this, ms] { OnQueueLoaded(ms); }, report);
    });
    connect(p, &TMediaPlayer::Failed, this, [this, p, report](const QString &reason) {
        RunAtHandlerEdge([this, p, reason] { OnQueueFailed(*p, reason); }, report);
    });
    // The music may end before the length its header claimed: the item ends with it, not
    // when the countdown runs out.
    connect(p, &TMediaPlayer::Finished, this, [this, p, report] {
        RunAtHandlerEdge(
            [this, p] {
                if (p == mp && FQueue.IsPlaying())
                    EndHeadItem(PlanStatus::Completed);
            },
            report);
    });
}

void TPlayer::tmrCheckPlayingTimer()
{
    const QTime now = Clock::CurrentDateTime().time();
    while (const std::optional<PlanFields> head = FLists.Queue.Head()) {
        if (head->Status == kPlaying && OwnsHead(*head)) {
            // Playing or loading: the countdown, the end time and the player end it; but the
            // next bell, opened ahead, already sounds: the item's time is up.
            if (FQueue.IsPlaying()) {
                const std::optional<PlanFields> next = FLists.Queue.At(1);
                if (!next || !FLookAhead.Sounding(*next))
                    break;
                EndHeadItem(PlanStatus::Completed);
                continue;
            }
            // Stopped with ■ or paused: it waits for ▶, but never holds up a bell. The next
            // item's second ends it, and a stopped one also its end time. An item rung by hand
            // to follow a paused one waits for it.
            const bool nextDue =
                FQueue.IsPaused() ? FLists.Queue.BellBehindHead() : FLists.Queue.Count() > 1;
            const bool endPassed = FQueue.IsIdle() && TTrack::EndTimePassed(head->EndTime, now);
            if (!nextDue && !endPassed)
                break;
            EndHeadItem(PlanStatus::StoppedByUser);
            continue;
        }
        // A head marked playing that this player never started (nothing plays it, nothing
        // would end it) must not hold up the queue: it starts like a waiting one.
        const bool unowned = head->Status == kPlaying && FQueue.IsIdle();
        if (head->Status != kWaiting && !unowned)
            break;
        // Waited out behind a longer item: a blip of it would be no bell.
        if (TTrack::EndTimePassed(head->EndTime, now)) {
            EndHeadItem(PlanStatus::NotPlayed);
            continue;
        }
        FLists.Queue.SetStatus(0, PlanStatus::Playing);
        StartHead(*head);
        break;
    }
    // The queue may have changed under us (rows added or removed): Play follows its head.
    Refresh();

    // Kept writes go in as soon as the database takes them; only after the head started, as
    // the try may wait for a lock.
    FEndLog.RetryKept();
}

void TPlayer::StartHead(const PlanFields &head)
{
    FOwnedHead = QueueKey(head);
    // A queue item that starts ends test-listen and whatever the queue player had open.
    StopPreview();
    if (TMediaPlayer *open = FLookAhead.HandOver(head)) {
        if (open != mp) {
            // The earlier item's player waits for the bell after this one.
            mp->Close();
            std::swap(mp, FSpare);
        }
        FEndLog.Started(head);
        FQueue = TTrack{head.MusicUrl, head.EndTime, TTrack::State::Playing};
        if (mp->Length() > 0)
            FQueue.TakeLength(mp->Length(), 0);
        UpdateTimer();
        ArmEndTime();
        Refresh();
        return;
    }
    FLookAhead.Drop();
    mp->Close();
    FQueue = TTrack{};

    const QString problem = TrackFileProblem(head.MusicUrl);
    if (!problem.isEmpty()) {
        EndHeadItem(PlanStatus::PlayFailed, problem);
        return;
    }
    FQueue = TTrack{head.MusicUrl, head.EndTime, TTrack::State::Playing};
    mp->SetFileName(head.MusicUrl);
    mp->Open();
    if (FQueue.IsIdle()) // failed at once
        return;
    FEndLog.Started(head);
    mp->Play();
    // On before the length is known, so a plan's end time is watched also while loading.
    UpdateTimer();
    ArmEndTime();
    Refresh();
}

void TPlayer::OnQueueLoaded(qint64 lengthMs)
{
    if (!FQueue.TakeLength(lengthMs, mp->Position()))
        return;
    if (FQueue.IsPlaying())
        tmrMusicPlayTime.start(); // the countdown runs from the moment the length is known
    Refresh();
}

void TPlayer::OnQueueFailed(TMediaPlayer &player, const QString &reason)
{
    if (&player == mp && !FQueue.IsIdle()) {
        EndHeadItem(PlanStatus::PlayFailed, reason);
        return;
    }
    // The look-ahead's file: at its second it is tried again, and fails as usual.
    if (FLookAhead.Holds(player))
        FLookAhead.OpenFailed();
}

void TPlayer::tmrMusicPlayTimeTimer()
{
    if (FQueue.IsPlaying()
        && (FQueue.PastEndTime(Clock::CurrentDateTime().time())
            || (!FQueue.FollowPosition(mp->Position()) && !FQueue.CountSecond())))
        EndHeadItem(PlanStatus::Completed);
    if (FPreviewTrack.IsPlaying() && !FPreviewTrack.FollowPosition(FPreview.Position())
        && !FPreviewTrack.CountSecond())
        StopPreview();
    UpdateTimer();
    Refresh();
}

void TPlayer::tmrEndTimeTimer()
{
    if (!FQueue.IsPlaying())
        return;
    if (!FQueue.PastEndTime(Clock::CurrentDateTime().time())) {
        ArmEndTime(); // early by a hair, or the clock stepped back
        return;
    }
    EndHeadItem(PlanStatus::Completed);
    Refresh();
}

void TPlayer::ArmEndTime()
{
    tmrEndTime.stop();
    const std::optional<QTime> end = StoredValues::ParseTime(FQueue.EndTime);
    if (!FQueue.IsPlaying() || !end)
        return;
    // Today's end time only: one past midnight is watched by the countdown's tick.
    const QDateTime now = Clock::CurrentDateTime();
    const qint64 ms = now.msecsTo(QDateTime(now.date(), *end));
    if (ms > 0)
        tmrEndTime.start(int(qMin<qint64>(ms, 24 * 3600 * 1000)));
}

void TPlayer::EndHeadItem(PlanStatus status, const QString &reason)
{
    const std::optional<PlanFields> item = FLists.Queue.TakeHead();
    if (item)
        FOwnedHead.clear();
    // With nothing of its own open (stopped, never started) the item leaves the queue player
    // alone: the look-ahead may hold the next bell's file there.
    if (!FQueue.IsIdle())
        StopQueue();
    Refresh();
    if (!reason.isEmpty())
        emit Report(reason);
    if (item)
        FEndLog.Write(*item, status);
}

bool TPlayer::RingNow(const PlanFields &plan, TRingMode mode)
{
    PlanFields item = plan;
    item.ID = HandRung::ItemId(plan.ID);
    item.PlanName = HandRung::ItemName(plan.PlanName);
    item.BeginTime = Clock::CurrentDateTime().toString(PlanText::TimeFormat);
    // An end time that does not read never comes: the music plays to its own end.
    item.EndTime.clear();
    if (FLists.Queue.Contains(item.PlanType, item.ID)) {
        emit Report(tr("“%1”已在播放队列中").arg(item.PlanName));
        return false;
    }
    FRecentlyRung.removeIf(
        [&plan](const PlanFields &p) { return p.PlanType == plan.PlanType && p.ID == plan.ID; });
    FRecentlyRung.prepend(plan);
    if (FRecentlyRung.size() > RecentRungCount)
        FRecentlyRung.resize(RecentRungCount);

    const std::optional<PlanFields> head = FLists.Queue.Head();
    const bool ownHead = head && head->Status == kPlaying && OwnsHead(*head);
    const bool follow = mode == TRingMode::AfterCurrent && ownHead && !FQueue.IsIdle();
    if (ownHead && !follow)
        EndHeadItem(PlanStatus::StoppedByUser);
    FLists.Queue.Insert(follow ? 1 : 0, item);
    tmrCheckPlayingTimer();
    return true;
}

std::optional<PlanFields> TPlayer::SoundingItem() const
{
    const std::optional<PlanFields> head = FLists.Queue.Head();
    if (FQueue.IsIdle() || !head || !OwnsHead(*head))
        return std::nullopt;
    return head;
}

void TPlayer::mniStopThisPlanClick()
{
    const int row = FLists.Queue.FocusedRow();
    const std::optional<PlanFields> item = FLists.Queue.Remove(row);
    if (!item)
        return;
    if (row == 0)
        FOwnedHead.clear();
    if (item->Status == kPlaying)
        StopQueue();
    Refresh();
    FEndLog.Write(*item, PlanStatus::StoppedByUser);
}

void TPlayer::TestListen(TVirtualTreeAdapter &planList)
{
    const int row = planList.GetFocusedRow();
    if (row < 0 || row >= planList.GetRowCount())
        return;
    // The preview never sounds over a plan that is playing.
    if (FQueue.IsPlaying()) {
        emit Report(tr("正在播放计划，请先暂停或停止后再试听"));
        return;
    }
    const QString url = planList.GetCell(PlanCol::MusicUrl, row);
    const QString problem = TrackFileProblem(url);
    if (!problem.isEmpty()) {
        emit Report(problem);
        return;
    }
    StopPreview();
    FPreviewTrack = TTrack{url, {}, TTrack::State::Playing};
    FPreview.SetFileName(url);
    FPreview.Open();
    if (FPreviewTrack.IsIdle())
        return;
    FPreview.Play();
    UpdateTimer();
    Refresh();
}

void TPlayer::OnPreviewLoaded(qint64 lengthMs)
{
    if (!FPreviewTrack.TakeLength(lengthMs, FPreview.Position()))
        return;
    if (FPreviewTrack.IsPlaying() && !FQueue.IsPlaying())
        tmrMusicPlayTime.start();
    Refresh();
}

void TPlayer::OnPreviewFailed(const QString &reason)
{
    if (FPreviewTrack.IsIdle())
        return;
    StopPreview();
    Refresh();
    emit Report(tr("无法试听，") + reason);
}

void TPlayer::btnPlayClick()
{
    if (FPreviewTrack.IsPaused()) {
        FPreview.Resume();
        FPreviewTrack.St = TTrack::State::Playing;
    } else if (FQueue.IsPaused()) {
        mp->Resume();
        FQueue.St = TTrack::State::Playing;
    } else if (FQueue.IsIdle() && !FPreviewTrack.IsPlaying() && HeadRestartable()) {
        // After Stop: the head's own music again, counted down from its full length.
        StartHead(*FLists.Queue.Head());
        return;
    }
    UpdateTimer();
    Refresh();
}

void TPlayer::btnPauseClick()
{
    if (FPreviewTrack.IsPlaying()) {
        FPreview.Pause();
        FPreviewTrack.St = TTrack::State::Paused;
    } else if (FQueue.IsPlaying()) {
        mp->Pause();
        FQueue.St = TTrack::State::Paused;
    }
    UpdateTimer();
    Refresh();
}

void TPlayer::btnStopClick()
{
    if (FPreviewTrack.IsPlaying())
        StopPreview();
    else
        StopQueue();
    Refresh();
}

void TPlayer::StopQueue()
{
    // The next bell's file on the other player stays: it is due whatever became of this one.
    if (FLookAhead.Holds(*mp) || !FSpare)
        FLookAhead.Drop();
    mp->Close();
    FQueue = TTrack{};
    UpdateTimer();
}

void TPlayer::StopPreview()
{
    if (FPreviewTrack.IsIdle() && !FPreview.HasFile())
        return;
    FPreview.Close();
    FPreviewTrack = TTrack{};
    UpdateTimer();
}

bool TPlayer::OwnsHead(const PlanFields &head) const
{
    return !FOwnedHead.isEmpty() && FOwnedHead == QueueKey(head);
}

bool TPlayer::HeadStopped() const
{
    const std::optional<PlanFields> head = FLists.Queue.Head();
    return FQueue.IsIdle() && head && head->Status == kPlaying && OwnsHead(*head);
}

TMediaPlayer *TPlayer::FreePlayerFor(const QDateTime &begin, TMediaPlayer *held) const
{
    // The preview never sounds over a bell, nor a bell over it.
    if (!FPreviewTrack.IsIdle())
        return nullptr;
    const qsizetype queued = FLists.Queue.Count();
    const auto free = [&](TMediaPlayer *p) {
        if (!p)
            return false;
        if (p == mp) // nothing of the queue's on it; a stopped head gives way to the bell
            return FQueue.IsIdle() && (queued == 0 || (queued == 1 && HeadStopped()));
        return queued == 0 || (queued == 1 && HeadGivesWayBy(begin));
    };
    if (held)
        return free(held) ? held : nullptr;
    if (free(mp))
        return mp;
    return free(FSpare) ? FSpare : nullptr;
}

bool TPlayer::HeadGivesWayBy(const QDateTime &begin) const
{
    const std::optional<PlanFields> head = FLists.Queue.Head();
    if (!head || head->Status != kPlaying || !OwnsHead(*head))
        return false;
    if (!FQueue.IsPlaying())
        return true;
    if (begin.date() == Clock::Today() && TTrack::EndTimePassed(head->EndTime, begin.time()))
        return true;
    // The music's own end, by what the player has got to.
    const qint64 length = mp->Length();
    return FQueue.Loaded && length > 0
           && Clock::CurrentDateTime().msecsTo(begin) >= length - mp->Position();
}

bool TPlayer::HeadRestartable() const
{
    const std::optional<PlanFields> head = FLists.Queue.Head();
    return FQueue.IsIdle() && head && head->Status == kPlaying;
}

void TPlayer::UpdateTimer()
{
    const bool needed = FQueue.IsPlaying() || FPreviewTrack.IsPlaying();
    if (needed && !tmrMusicPlayTime.isActive())
        tmrMusicPlayTime.start();
    else if (!needed && tmrMusicPlayTime.isActive())
        tmrMusicPlayTime.stop();
    if (FQueue.IsPlaying() != tmrEndTime.isActive())
        ArmEndTime();
}

qint64 TPlayer::RemainingMs() const
{
    return FPreviewTrack.IsIdle() ? FQueue.RemainingMs : FPreviewTrack.RemainingMs;
}

void TPlayer::Refresh()
{
    TPlayerDisplay display;
    // An item rung by hand has no end time.
    display.RemainingPlan = FQueue.IsIdle() || FQueue.EndTime.isEmpty() ? kZero : FQueue.EndTime;
    // Test-listen shows its own length and remaining time while it is open.
    const TTrack &shown = FPreviewTrack.IsIdle() ? FQueue : FPreviewTrack;
    display.AllTime = shown.Loaded ? FormatMilliseconds(shown.LengthMs) : kZero;
    display.RemainingTime = shown.Loaded ? FormatMilliseconds(shown.RemainingMs) : kZero;

    const bool playing = FQueue.IsPlaying() || FPreviewTrack.IsPlaying();
    const bool paused = FQueue.IsPaused() || FPreviewTrack.IsPaused();
    display.PauseEnabled = playing;
    display.StopEnabled = playing;
    display.PlayEnabled = !playing && (paused || HeadRestartable());
    if (display == FDisplay)
        return;
    FDisplay = display;
    emit DisplayChanged();
}
