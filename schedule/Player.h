#pragma once

#include "GHelper/Sqlite/PlanRecords.h"
#include "schedule/PlanLookAhead.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

class TMainLists;
class TMediaPlayer;
class TOutputKeepAwake;
class TSoundVolume;
class TVirtualTreeAdapter;

// Plays the play queue (vstPlaying) from its head, counts each item down and ends it with a
// run-log row; plays test-listen music through a preview player of its own; sets the volume.
// The window connects its timers and widgets to the handlers and shows the display state
// (label texts, button states) whenever DisplayChanged is sent.
class TPlayer : public QObject
{
    Q_OBJECT

public:
    // queuePlayer plays the queue; previewPlayer plays test-listen music only.
    TPlayer(TMainLists &lists, TMediaPlayer &queuePlayer, TMediaPlayer &previewPlayer,
            TSoundVolume &volume, QObject *parent = nullptr);

    // Timer handlers. tmrMusicPlayTime is owned here (1000 ms, precise, on while music plays).
    void tmrCheckPlayingTimer();
    void tmrMusicPlayTimeTimer();
    QTimer tmrMusicPlayTime;

    // The look-ahead after each scan pass: the plan due next within a few seconds, or none.
    // With the queue idle the plan is kept in view; ArmLeadMs before its begin second it is
    // checked again by the scan's rules and its file is opened and timed on the player's clock
    // so that the first sound comes on that second (a warm file opens in a few hundredths of
    // that, a cold one on a busy PC in a few tenths). Every pass until that second checks it
    // again. The queue takes the item over when the scan queues it. A plan that turns out not
    // to play (changed or no longer due, the queue busy, the file gone, the clock stepped) is
    // dropped without a trace before it sounds, and the item then plays as it would without
    // the look-ahead. One let go when its moment has come has sounded: it gets a run-log row
    // ("播放失败", the reason in the status bar) and the plan keeps its status.
    void LookAhead(const std::optional<PlanLookAhead::Due> &next);
    static constexpr int ArmLeadMs = 1500;
    // How far the wall clock may drift from the steady one before it counts as stepped.
    static constexpr int ClockStepMs = 100;
    // Single shot, precise: starts the plan's file, then stops it if the queue never took it.
    void tmrPreRollTimer();
    QTimer tmrPreRoll;
    // The plan pre-rolled, for the window's tests; nullopt when none.
    std::optional<PlanFields> PreRolled() const;
    bool PreRollArmed() const { return FAhead && FAhead->Armed; }
    // Held from the moment the look-ahead takes a plan until the queue takes its bell over
    // or the plan is let go: the output does not fall asleep just before a bell.
    void SetOutputKeepAwake(TOutputKeepAwake *awake) { FKeepAwake = awake; }

    // "停止所选计划": removes the focused queue row, logged "用户终止播放".
    void mniStopThisPlanClick();
    // "试听": plays the focused row's music through the preview player.
    void TestListen(TVirtualTreeAdapter &planList);

    void btnPlayClick();
    void btnPauseClick() { PausePlayback(); }
    void btnStopClick() { StopPlayback(); }

    // The queue item at hand: the head's cells as the last tick read them, or the item that
    // ended last.
    PlanFields CurrentRow;
    // Starts CurrentRow's music as the queue head's item, from the start.
    void PlayCurrentFile();
    // Pause and Stop act on whatever plays: the preview if it plays, else the queue item.
    void PausePlayback();
    void StopPlayback();

    // Volume: track bars 0..255 stand for the high byte of their channel.
    struct TrackBars
    {
        int Left = 0;
        int Right = 0;
    };
    TrackBars ReadVolume();
    void trckbrLeftChange(int position);
    void trckbrRightChange(int position);
    // False when the volume cannot be set; the window disables the bars with the reason.
    bool VolumeAvailable() const { return FVolumeAvailable; }
    QString VolumeUnavailableReason() const { return FVolumeReason; }

    // Display state.
    QString lblRemainingPlan() const { return FLabels.RemainingPlan; }
    QString lblAllTime() const { return FLabels.AllTime; }
    QString lblRemainingTime() const { return FLabels.RemainingTime; }
    bool btnPlayEnabled() const { return FButtons.Play; }
    bool btnPauseEnabled() const { return FButtons.Pause; }
    bool btnStopEnabled() const { return FButtons.Stop; }

    // The remaining music time of the item on show, as a number (no 24 h limit).
    qint64 RemainingMs() const;
    // The queue head's music: sounding (or loading to sound), paused, or neither (stopped with
    // ■, or nothing started).
    bool QueueSounding() const { return FQueue.St == State::Playing; }
    bool QueuePaused() const { return FQueue.St == State::Paused; }

signals:
    void DisplayChanged();
    // An item ended and vstLog has been reloaded with today's rows: the window shows the
    // "today" tip.
    void LogChanged();
    // Something the operator should know but need not confirm (status bar).
    void Report(const QString &message);

private:
    enum class State { Idle, Playing, Paused };
    struct Track
    {
        State St = State::Idle;
        bool Loaded = false; // the length has arrived
        qint64 LengthMs = 0;
        qint64 RemainingMs = 0;
    };
    struct Labels
    {
        QString RemainingPlan, AllTime, RemainingTime;
        bool operator==(const Labels &) const = default;
    };
    struct Buttons
    {
        bool Play = false, Pause = false, Stop = false;
        bool operator==(const Buttons &) const = default;
    };

    struct Ahead
    {
        PlanFields Plan;
        QDateTime Begin;
        bool Armed = false;
        qint64 SoundsAtMs = 0; // on the steady clock, once armed
    };
    bool QueueIdle() const;
    bool StillPlayable(const QString &musicUrl) const;
    bool ArmedOnTime() const;
    bool SameAhead(const PlanLookAhead::Due &due) const;
    // Lets the look-ahead's plan go; an armed file that has already sounded is logged.
    void DropAhead();
    // Takes the armed pre-roll over as the queue head's item; false when it is not that item.
    bool AdoptAhead();

    void StartQueueItem();
    void StopQueue();
    void StopPreview();
    // Ends the queue head with a final status: the row leaves the queue, the player stops, the
    // log row and a once-only plan's status are written.
    void EndHeadItem(PlanStatus status, const QString &reason = {});
    // The log row and, with finalStatus, a once-only plan's final status; kept for later when
    // the database does not take them now. Never waits for a person.
    void WriteEnd(const PlanFields &item, PlanStatus status, bool finalStatus = true);
    // Today's log and, if asked, the once-only list, read again after writes went in.
    void ReloadAfterWrites(bool onceList);

    void OnQueueLoaded(qint64 lengthMs);
    void OnQueueFailed(const QString &reason);
    void OnPreviewLoaded(qint64 lengthMs);
    void OnPreviewFailed(const QString &reason);

    bool QueueItemOver() const;
    bool HeadRestartable() const;
    // The queue head by kind, ID and begin second; empty with no head.
    QString HeadKey() const;
    // Whether the head is the item this player started (playing, paused or stopped).
    bool OwnsHead() const;
    void UpdateTimer();
    void Refresh();

    TMainLists &FLists;
    TMediaPlayer &mp;
    TMediaPlayer &FPreview;
    TSoundVolume &FVolume;

    Track FQueue;
    Track FPreviewTrack;
    QString FEndTime; // the playing item's EndTime, as lblRemainingPlan shows it
    Labels FLabels;
    Buttons FButtons;
    bool FVolumeAvailable = false;
    QString FVolumeReason;
    int FEnding = 0;
    QString FOwnedHead; // HeadKey() of the item this player started, until it ends
    std::optional<Ahead> FAhead;
    TOutputKeepAwake *FKeepAwake = nullptr;
    void FollowAhead();
};
