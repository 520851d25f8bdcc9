#include "schedule/Player.h"

#include "GHelper/HandlerEdge.h"
#include "GHelper/Sqlite/DatabaseError.h"
#include "GHelper/Sqlite/SqliteHelper.h"
#include "GHelper/Sqlite/WriteJournal.h"
#include "GHelper/StoredValues.h"
#include "GHelper/TextHelpers.h"
#include "grid/TVirtualTreeAdapter.h"
#include "lists/ListLoaders.h"
#include "lists/MainLists.h"
#include "platform/Clock.h"
#include "platform/MediaPlayer.h"
#include "platform/OutputKeepAwake.h"
#include "platform/SoundVolume.h"

#include <QFileInfo>
#include <QTime>

namespace {

const QString kZero = QStringLiteral("00:00:00");
const QString kWaiting = PlanStatusText(PlanStatus::Waiting);
const QString kPlaying = PlanStatusText(PlanStatus::Playing);
const QString kOnce = PlanKindText(PlanKind::Once);

// Why a file cannot be played, or an empty text when it can be tried.
QString FileProblem(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return MediaFailureText(TMediaFailure::Missing, path);
    if (!info.isFile() || !info.isReadable())
        return MediaFailureText(TMediaFailure::Unreadable, path);
    if (info.size() == 0)
        return MediaFailureText(TMediaFailure::Empty, path);
    return {};
}

} // namespace

TPlayer::TPlayer(TMainLists &lists, TMediaPlayer &queuePlayer, TMediaPlayer &previewPlayer,
                 TSoundVolume &volume, QObject *parent)
    : QObject(parent)
    , FLists(lists)
    , mp(queuePlayer)
    , FPreview(previewPlayer)
    , FVolume(volume)
    , FLabels{kZero, kZero, kZero}
{
    tmrMusicPlayTime.setInterval(1000);
    tmrMusicPlayTime.setTimerType(Qt::PreciseTimer);
    // The countdown and the end of an item are on the timed path: what they raise is reported
    // in the status bar and goes no further.
    const auto report = [this](const QString &m) { emit Report(m); };
    tmrPreRoll.setSingleShot(true);
    tmrPreRoll.setTimerType(Qt::PreciseTimer);
    connect(&tmrPreRoll, &QTimer::timeout, this,
            [this, report] { RunAtHandlerEdge([this] { tmrPreRollTimer(); }, report); });
    connect(&tmrMusicPlayTime, &QTimer::timeout, this,
            [this, report] { RunAtHandlerEdge([this] { tmrMusicPlayTimeTimer(); }, report); });

    connect(&mp, &TMediaPlayer::Loaded, this, [this, report](qint64 ms) {
        RunAtHandlerEdge([this, ms] { OnQueueLoaded(ms); }, report);
    });
    connect(&mp, &TMediaPlayer::Failed, this, [this, report](const QString &reason) {
        RunAtHandlerEdge([this, reason] { OnQueueFailed(reason); }, report);
    });
    // The music may end before the length its header claimed: the item ends with it, not
    // when the countdown runs out.
    connect(&mp, &TMediaPlayer::Finished, this, [this, report] {
        RunAtHandlerEdge(
            [this] {
                if (FQueue.St == State::Playing)
                    EndHeadItem(PlanStatus::Completed);
            },
            report);
    });
    connect(&FPreview, &TMediaPlayer::Loaded, this, &TPlayer::OnPreviewLoaded);
    connect(&FPreview, &TMediaPlayer::Failed, this, &TPlayer::OnPreviewFailed);
    connect(&FPreview, &TMediaPlayer::Finished, this, [this] {
        if (FPreviewTrack.St == State::Idle)
            return;
        StopPreview();
        Refresh();
    });
}

void TPlayer::tmrCheckPlayingTimer()
{
    PlanFields &current = CurrentRow;
    const TVirtualTreeAdapter &queue = FLists.vstPlaying;
    const bool any = queue.GetRowCount() > 0;
    for (int c :
         {PlanCol::ID, PlanCol::Status, PlanCol::BeginTime, PlanCol::EndTime, PlanCol::MusicUrl})
        current.SetCell(c, any ? queue.GetCell(c, 0) : QString());

    // A head marked playing that this player never started (nothing plays it, nothing would
    // end it) must not hold up the queue: it starts like a waiting one. The head the operator
    // stopped stays, for Play or "停止所选计划".
    const bool unowned = current.Status == kPlaying && FQueue.St == State::Idle && !OwnsHead();
    if (current.Status == kWaiting || unowned) {
        FLists.vstPlaying.SetCell(PlanCol::Status, 0, kPlaying);
        FOwnedHead = HeadKey();
        FEndTime = current.EndTime;
        PlayCurrentFile();
    }
    // The queue may have changed under us (rows added or removed): Play follows its head.
    Refresh();

    // Writes kept while the database was busy go in as soon as it takes them; only after the
    // head started, as the try may wait for a lock.
    if (TWriteJournal::Instance().RetryIfDue())
        ReloadAfterWrites(true);
}

void TPlayer::PlayCurrentFile()
{
    // A queue item that starts ends test-listen and whatever the queue player had open.
    StopPreview();
    if (AdoptAhead())
        return;
    DropAhead();
    mp.Close();
    FQueue = Track{};

    const QString url = CurrentRow.MusicUrl;
    const QString problem = FileProblem(url);
    if (!problem.isEmpty()) {
        EndHeadItem(PlanStatus::PlayFailed, problem);
        return;
    }
    FQueue.St = State::Playing;
    mp.SetFileName(url);
    mp.Open();
    if (FQueue.St == State::Idle) // failed at once
        return;
    mp.Play();
    // On before the length is known, so a plan's end time is watched also while loading.
    UpdateTimer();
    Refresh();
}

void TPlayer::OnQueueLoaded(qint64 lengthMs)
{
    if (FQueue.St == State::Idle || FQueue.Loaded)
        return;
    FQueue.Loaded = true;
    FQueue.LengthMs = qMax<qint64>(0, lengthMs);
    // A length told only once the sound ran counts down what is left of it.
    FQueue.RemainingMs = qMax<qint64>(0, FQueue.LengthMs - mp.Position());
    if (FQueue.St == State::Playing)
        tmrMusicPlayTime.start(); // the countdown runs from the moment the length is known
    Refresh();
}

void TPlayer::OnQueueFailed(const QString &reason)
{
    if (FQueue.St == State::Idle) {
        // A pre-roll that failed: at its second the file is tried again, and fails as usual.
        FAhead.reset();
        tmrPreRoll.stop();
        FollowAhead();
        return;
    }
    EndHeadItem(PlanStatus::PlayFailed, reason);
}

bool TPlayer::QueueItemOver() const
{
    if (FQueue.Loaded && FQueue.RemainingMs < 1000)
        return true;
    const auto end = StoredValues::ParseTime(FEndTime);
    return end && Clock::CurrentDateTime().time() >= *end;
}

void TPlayer::tmrMusicPlayTimeTimer()
{
    if (FQueue.St == State::Playing) {
        if (QueueItemOver())
            EndHeadItem(PlanStatus::Completed);
        else if (FQueue.Loaded)
            FQueue.RemainingMs = qMax<qint64>(0, FQueue.RemainingMs - 1000);
    }
    if (FPreviewTrack.St == State::Playing && FPreviewTrack.Loaded) {
        if (FPreviewTrack.RemainingMs < 1000)
            StopPreview();
        else
            FPreviewTrack.RemainingMs -= 1000;
    }
    UpdateTimer();
    Refresh();
}

void TPlayer::EndHeadItem(PlanStatus status, const QString &reason)
{
    TVirtualTreeAdapter &queue = FLists.vstPlaying;
    const bool any = queue.GetRow(0) != nullptr;
    PlanFields item;
    if (any) {
        item = ReadPlanRow(queue, 0);
        CurrentRow = item;
        FOwnedHead.clear();
        // The queue moves on before the database is written: a message box shown there lets
        // timer ticks run, and they must find this item gone.
        queue.DeleteRow(0);
    }
    StopQueue();
    Refresh();
    if (!reason.isEmpty())
        emit Report(reason);
    if (any)
        WriteEnd(item, status);
}

void TPlayer::WriteEnd(const PlanFields &item, PlanStatus status, bool finalStatus)
{
    // Stamped now, written now or, if the database does not take it, later: in order, once.
    TWriteJournal &journal = TWriteJournal::Instance();
    const QString statusText = PlanStatusText(status);
    journal.AddLog(Clock::CurrentDateTime().toString(PlanText::StampFormat), item, statusText);
    if (finalStatus && item.PlanType == kOnce)
        journal.AddStatus(item.ID, statusText);
    const DbResult written = journal.Flush();
    if (!written) {
        emit Report(journal.KeptText(tr("运行日志"), written));
        return;
    }
    ReloadAfterWrites(item.PlanType == kOnce);
}

void TPlayer::ReloadAfterWrites(bool onceList)
{
    const auto wait = SqliteHelper::ScopedBusyTimeout::AtMost(TWriteJournal::BusyTimeoutMs);
    try {
        LoadLogList(FLists.vstLog, true);
        emit LogChanged();
        if (onceList)
            LoadPlanList(FLists.vstOnce, kOnce);
    } catch (const DatabaseError &e) {
        emit Report(tr("列表暂时无法重新读取：%1").arg(e.Message()));
    }
}

void TPlayer::mniStopThisPlanClick()
{
    TVirtualTreeAdapter &queue = FLists.vstPlaying;
    const int row = queue.GetFocusedRow();
    if (row < 0 || row >= queue.GetRowCount())
        return;
    const PlanFields item = ReadPlanRow(queue, row);
    CurrentRow = item;
    queue.DeleteRow(row);
    if (row == 0)
        FOwnedHead.clear();
    if (item.Status == kPlaying)
        StopQueue();
    Refresh();
    WriteEnd(item, PlanStatus::StoppedByUser);
}

void TPlayer::TestListen(TVirtualTreeAdapter &planList)
{
    const int row = planList.GetFocusedRow();
    if (row < 0 || row >= planList.GetRowCount())
        return;
    // The preview never sounds over a plan that is playing.
    if (FQueue.St == State::Playing) {
        emit Report(tr("正在播放计划，请先暂停或停止后再试听"));
        return;
    }
    const QString url = planList.GetCell(PlanCol::MusicUrl, row);
    const QString problem = FileProblem(url);
    if (!problem.isEmpty()) {
        emit Report(problem);
        return;
    }
    StopPreview();
    FPreviewTrack.St = State::Playing;
    FPreview.SetFileName(url);
    FPreview.Open();
    if (FPreviewTrack.St == State::Idle)
        return;
    FPreview.Play();
    UpdateTimer();
    Refresh();
}

void TPlayer::OnPreviewLoaded(qint64 lengthMs)
{
    if (FPreviewTrack.St == State::Idle || FPreviewTrack.Loaded)
        return;
    FPreviewTrack.Loaded = true;
    FPreviewTrack.LengthMs = qMax<qint64>(0, lengthMs);
    FPreviewTrack.RemainingMs = qMax<qint64>(0, FPreviewTrack.LengthMs - FPreview.Position());
    if (FPreviewTrack.St == State::Playing && FQueue.St != State::Playing)
        tmrMusicPlayTime.start();
    Refresh();
}

void TPlayer::OnPreviewFailed(const QString &reason)
{
    if (FPreviewTrack.St == State::Idle)
        return;
    StopPreview();
    Refresh();
    emit Report(tr("无法试听，") + reason);
}

void TPlayer::btnPlayClick()
{
    if (FPreviewTrack.St == State::Paused) {
        FPreview.Resume();
        FPreviewTrack.St = State::Playing;
    } else if (FQueue.St == State::Paused) {
        mp.Resume();
        FQueue.St = State::Playing;
    } else if (FQueue.St == State::Idle && FPreviewTrack.St != State::Playing
               && HeadRestartable()) {
        // After Stop: the head's own music again, counted down from its full length.
        PlanFields &current = CurrentRow;
        current = ReadPlanRow(FLists.vstPlaying, 0);
        FOwnedHead = HeadKey();
        FEndTime = current.EndTime;
        PlayCurrentFile();
        return;
    }
    UpdateTimer();
    Refresh();
}

void TPlayer::PausePlayback()
{
    if (FPreviewTrack.St == State::Playing) {
        FPreview.Pause();
        FPreviewTrack.St = State::Paused;
    } else if (FQueue.St == State::Playing) {
        mp.Pause();
        FQueue.St = State::Paused;
    }
    UpdateTimer();
    Refresh();
}

void TPlayer::StopPlayback()
{
    if (FPreviewTrack.St == State::Playing)
        StopPreview();
    else
        StopQueue();
    Refresh();
}

void TPlayer::StopQueue()
{
    DropAhead();
    mp.Close();
    FQueue = Track{};
    FEndTime.clear();
    UpdateTimer();
}

bool TPlayer::QueueIdle() const
{
    return FQueue.St == State::Idle && FLists.vstPlaying.GetRowCount() == 0;
}

bool TPlayer::SameAhead(const PlanLookAhead::Due &due) const
{
    return FAhead && FAhead->Plan == due.Plan && FAhead->Begin == due.Begin;
}

std::optional<PlanFields> TPlayer::PreRolled() const
{
    return FAhead ? std::optional<PlanFields>(FAhead->Plan) : std::nullopt;
}

void TPlayer::DropAhead()
{
    if (!FAhead)
        return;
    const Ahead ahead = *FAhead;
    FAhead.reset();
    tmrPreRoll.stop();
    FollowAhead();
    if (!ahead.Armed)
        return;
    mp.Close();
    // Let go at or after its moment, the file has sounded, however briefly: whatever sounds
    // gets its run-log row. The plan itself keeps its status: it may still be due later.
    if (Clock::Instance().SteadyMs() >= ahead.SoundsAtMs) {
        emit Report(tr("“%1”已在 %2 响起，但已不再播放（节假日、计划更改或队列另有项目），已停止")
                        .arg(ahead.Plan.PlanName, ahead.Begin.toString(PlanText::TimeFormat)));
        WriteEnd(ahead.Plan, PlanStatus::PlayFailed, false);
    }
}

void TPlayer::LookAhead(const std::optional<PlanLookAhead::Due> &next)
{
    if (FAhead) {
        // Opened and timed, it is kept only while it would still play, and on time, when its
        // second comes; after that second the scan has had its say.
        const bool keep =
            !FAhead->Armed || (Clock::CurrentDateTime() < FAhead->Begin && ArmedOnTime());
        if (keep && next && SameAhead(*next) && StillPlayable(FAhead->Plan.MusicUrl))
            return;
        DropAhead();
    }
    if (!next || !StillPlayable(next->Plan.MusicUrl))
        return;
    const qint64 lead = Clock::CurrentDateTime().msecsTo(next->Begin);
    if (lead <= ArmLeadMs)
        return;
    FAhead = Ahead{next->Plan, next->Begin};
    FollowAhead();
    tmrPreRoll.start(int(lead - ArmLeadMs));
}

void TPlayer::FollowAhead()
{
    if (!FKeepAwake)
        return;
    if (FAhead)
        FKeepAwake->Hold();
    else
        FKeepAwake->Release();
}

// Nothing else holds the queue player and the file can be opened; a file that cannot is left
// to its second, where it ends as it always did.
bool TPlayer::StillPlayable(const QString &musicUrl) const
{
    return QueueIdle() && FPreviewTrack.St == State::Idle && FileProblem(musicUrl).isEmpty();
}

// The armed file sounds when the steady clock reaches SoundsAtMs; a wall clock that stepped
// since then no longer puts that moment on the plan's second.
bool TPlayer::ArmedOnTime() const
{
    const qint64 wallLead = Clock::CurrentDateTime().msecsTo(FAhead->Begin);
    const qint64 steadyLead = FAhead->SoundsAtMs - Clock::Instance().SteadyMs();
    return qAbs(wallLead - steadyLead) <= ClockStepMs;
}

void TPlayer::tmrPreRollTimer()
{
    if (!FAhead)
        return;
    if (FAhead->Armed) {
        // Its second went by and the queue did not take it (a holiday or change in the last
        // moment): nothing more may sound.
        DropAhead();
        return;
    }
    const QDateTime now = Clock::CurrentDateTime();
    const qint64 lead = now.msecsTo(FAhead->Begin);
    if (lead > ArmLeadMs + 100) {
        // The clock stepped back: the second is further off than it was.
        tmrPreRoll.start(int(lead - ArmLeadMs));
        return;
    }
    // Asked again by the scan's rules, now: a step forward past the second, or a plan no
    // longer due, leaves the bell to the scan as if nothing had been opened.
    const auto again = PlanLookAhead::FirstDue(FLists, now, ArmLeadMs / 1000 + 1);
    if (lead < 0 || !again || !SameAhead(*again) || !StillPlayable(FAhead->Plan.MusicUrl)) {
        DropAhead();
        return;
    }
    FAhead->Armed = true;
    FAhead->SoundsAtMs = Clock::Instance().SteadyMs() + lead;
    mp.Close();
    mp.SetFileName(FAhead->Plan.MusicUrl);
    mp.Open();
    if (FAhead)
        mp.PlayAfter(lead);
    if (FAhead)
        tmrPreRoll.start(int(lead + 1500));
}

bool TPlayer::AdoptAhead()
{
    if (!FAhead || !FAhead->Armed || !mp.HasFile() || FLists.vstPlaying.GetRowCount() == 0
        || !ArmedOnTime())
        return false;
    const PlanFields head = ReadPlanRow(FLists.vstPlaying, 0);
    const PlanFields &plan = FAhead->Plan;
    if (head.PlanType != plan.PlanType || head.ID != plan.ID || head.MusicUrl != plan.MusicUrl
        || head.BeginTime != plan.BeginTime)
        return false;
    FAhead.reset();
    tmrPreRoll.stop();
    // The bell's own stream runs now.
    FollowAhead();
    FQueue = Track{};
    FQueue.St = State::Playing;
    if (mp.Length() > 0) {
        FQueue.Loaded = true;
        FQueue.LengthMs = mp.Length();
        FQueue.RemainingMs = FQueue.LengthMs;
    }
    UpdateTimer();
    Refresh();
    return true;
}

void TPlayer::StopPreview()
{
    if (FPreviewTrack.St == State::Idle && !FPreview.HasFile())
        return;
    FPreview.Close();
    FPreviewTrack = Track{};
    UpdateTimer();
}

QString TPlayer::HeadKey() const
{
    const TGridData *head = FLists.vstPlaying.GetRow(0);
    if (!head)
        return {};
    return head->Cells[PlanCol::PlanType] + QChar(0x1f) + head->Cells[PlanCol::ID] + QChar(0x1f)
           + head->Cells[PlanCol::BeginTime];
}

bool TPlayer::OwnsHead() const
{
    return !FOwnedHead.isEmpty() && FOwnedHead == HeadKey();
}

bool TPlayer::HeadRestartable() const
{
    const TVirtualTreeAdapter &queue = FLists.vstPlaying;
    return FQueue.St == State::Idle && queue.GetRowCount() > 0
           && queue.GetCell(PlanCol::Status, 0) == kPlaying;
}

void TPlayer::UpdateTimer()
{
    const bool needed = FQueue.St == State::Playing || FPreviewTrack.St == State::Playing;
    if (needed && !tmrMusicPlayTime.isActive())
        tmrMusicPlayTime.start();
    else if (!needed && tmrMusicPlayTime.isActive())
        tmrMusicPlayTime.stop();
}

qint64 TPlayer::RemainingMs() const
{
    return FPreviewTrack.St != State::Idle ? FPreviewTrack.RemainingMs : FQueue.RemainingMs;
}

void TPlayer::Refresh()
{
    Labels labels;
    labels.RemainingPlan = FQueue.St != State::Idle ? FEndTime : kZero;
    // Test-listen shows its own length and remaining time while it is open.
    const Track &shown = FPreviewTrack.St != State::Idle ? FPreviewTrack : FQueue;
    labels.AllTime = shown.Loaded ? FormatMilliseconds(shown.LengthMs) : kZero;
    labels.RemainingTime = shown.Loaded ? FormatMilliseconds(shown.RemainingMs) : kZero;

    const bool playing = FQueue.St == State::Playing || FPreviewTrack.St == State::Playing;
    const bool paused = FQueue.St == State::Paused || FPreviewTrack.St == State::Paused;
    Buttons buttons;
    buttons.Pause = playing;
    buttons.Stop = playing;
    buttons.Play = !playing && (paused || HeadRestartable());

    if (labels == FLabels && buttons == FButtons)
        return;
    FLabels = labels;
    FButtons = buttons;
    emit DisplayChanged();
}

TPlayer::TrackBars TPlayer::ReadVolume()
{
    FVolumeAvailable = FVolume.Available();
    FVolumeReason = FVolumeAvailable ? QString() : FVolume.Reason();
    const quint32 value = FVolumeAvailable ? FVolume.GetVolume() : 0;
    return TrackBars{int((value >> 8) & 0xFF), int((value >> 24) & 0xFF)};
}

void TPlayer::trckbrLeftChange(int position)
{
    if (!FVolume.Available())
        return;
    const quint32 left = quint32(qBound(0, position, 255)) * 256;
    const quint32 value = FVolume.GetVolume();
    if (!FVolume.SetVolume((value & 0xFFFF0000u) | left))
        emit Report(tr("无法设置音量：%1").arg(FVolume.Reason()));
}

void TPlayer::trckbrRightChange(int position)
{
    if (!FVolume.Available())
        return;
    const quint32 right = quint32(qBound(0, position, 255)) * 256;
    const quint32 value = FVolume.GetVolume();
    if (!FVolume.SetVolume((value & 0x0000FFFFu) | (right << 16)))
        emit Report(tr("无法设置音量：%1").arg(FVolume.Reason()));
}
