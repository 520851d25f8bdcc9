#pragma once

#include "GHelper/Sqlite/PlanRecords.h"
#include "schedule/ItemEndLog.h"
#include "schedule/LookAhead.h"
#include "schedule/PlayerDisplay.h"
#include "schedule/Track.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

class TMainLists;
class TMediaPlayer;
class TVirtualTreeAdapter;

// Where an item rung by hand (立即播放) goes while a queue item sounds or is paused.
enum class TRingMode {
    Now,          // that item ends "用户终止播放" and the rung one starts at once
    AfterCurrent, // the rung one plays right after it, second in the queue
};

// Plays the play queue (TPlayQueue) from its head, counts each item down and ends it with a
// run-log row (TItemEndLog); plays test-listen music through a preview player of its own;
// hands the plan due next to the look-ahead. The scheduler (TScheduler) calls the timer
// handlers; the window passes the operator's commands through TScheduler::Player() and shows
// Display() whenever DisplayChanged is sent.
class TPlayer : public QObject
{
    Q_OBJECT

public:
    // queuePlayer plays the queue (and the look-ahead's file); previewPlayer plays test-listen
    // music only. standbyPlayer, when given, takes turns with queuePlayer: the next bell's file
    // opens there while an item still sounds, and the item after it on the other.
    TPlayer(TMainLists &lists, TMediaPlayer &queuePlayer, TMediaPlayer &previewPlayer,
            TMediaPlayer *standbyPlayer = nullptr, QObject *parent = nullptr);

    // Timer handlers. tmrMusicPlayTime is owned here (1000 ms, precise, on while music plays):
    // the countdown. tmrEndTime (single shot, precise) cuts the item at its end time's second.
    void tmrCheckPlayingTimer();
    void tmrMusicPlayTimeTimer();
    void tmrEndTimeTimer();
    QTimer tmrMusicPlayTime;
    QTimer tmrEndTime;

    // After each scan pass: the plan due next within a few seconds, or none (TLookAhead).
    void LookAhead(const std::optional<TLookAhead::Due> &next) { FLookAhead.Consider(next); }
    TLookAhead &LookAheadState() { return FLookAhead; }
    const TLookAhead &LookAheadState() const { return FLookAhead; }

    // "立即播放": the plan's music goes to the head of the queue as an item of its own (HandRung),
    // begun now and with no end time: its music plays whole. With nothing of the queue sounding
    // or paused it starts at once, else as mode says; a head stopped with ■ gives way to it. It
    // ends and is logged like any item; the plan's status and its own bells are untouched.
    // False when the plan is rung already and still queued (reported).
    bool RingNow(const PlanFields &plan, TRingMode mode);
    // The queue item that sounds (or loads to sound) or is paused: a ring asks about it first.
    std::optional<PlanFields> SoundingItem() const;
    // The plans rung by hand in this run, newest first, each once.
    const QList<PlanFields> &RecentlyRung() const { return FRecentlyRung; }
    static constexpr int RecentRungCount = 5;

    // "停止所选计划": removes the focused queue row, logged "用户终止播放".
    void mniStopThisPlanClick();
    // "试听": plays the focused row's music through the preview player.
    void TestListen(TVirtualTreeAdapter &planList);

    // Play resumes what is paused, or starts the queue head again after Stop. Pause and Stop
    // act on whatever plays: the preview if it plays, else the queue item.
    void btnPlayClick();
    void btnPauseClick();
    void btnStopClick();

    const TPlayerDisplay &Display() const { return FDisplay; }
    // The remaining music time of the item on show, as a number (no 24 h limit).
    qint64 RemainingMs() const;
    // The queue head's music: sounding (or loading to sound), paused, or neither (stopped with
    // ■, or nothing started).
    bool QueueSounding() const { return FQueue.IsPlaying(); }
    bool QueuePaused() const { return FQueue.IsPaused(); }

signals:
    void DisplayChanged();
    // An item ended and vstLog has been reloaded with today's rows: the window shows the
    // "today" tip.
    void LogChanged();
    // Something the operator should know but need not confirm (status bar).
    void Report(const QString &message);

private:
    // Starts the head's music from the start, as this player's item.
    void StartHead(const PlanFields &head);
    void StopQueue();
    void StopPreview();
    // Ends the queue head with a final status: the row leaves the queue, the player stops, the
    // log row and a once-only plan's status are written.
    void EndHeadItem(PlanStatus status, const QString &reason = {});

    // Signals of a queue player: its item's when it plays the queue, else the look-ahead's.
    void FollowQueuePlayer(TMediaPlayer &player);
    void OnQueueLoaded(qint64 lengthMs);
    void OnQueueFailed(TMediaPlayer &player, const QString &reason);
    void OnPreviewLoaded(qint64 lengthMs);
    void OnPreviewFailed(const QString &reason);

    // The queue player that may take a bell due at `begin` ahead (TLookAhead::FreePlayer).
    TMediaPlayer *FreePlayerFor(const QDateTime &begin, TMediaPlayer *held) const;
    // The head is this player's item and it makes way by `begin`: stopped, paused (the next
    // item's second ends it), cut by its end time, or its music over.
    bool HeadGivesWayBy(const QDateTime &begin) const;
    // Arms tmrEndTime for the playing item's end time today.
    void ArmEndTime();
    bool HeadRestartable() const;
    // The head is this player's item, stopped with ■ (not paused).
    bool HeadStopped() const;
    // Whether the head is the item this player started (playing, paused or stopped).
    bool OwnsHead(const PlanFields &head) const;
    void UpdateTimer();
    void Refresh();

    TMainLists &FLists;
    TMediaPlayer *mp;     // the queue's item plays here
    TMediaPlayer *FSpare; // the other queue player; null with one only
    TMediaPlayer &FPreview;
    TItemEndLog FEndLog;
    TLookAhead FLookAhead;

    TTrack FQueue;
    TTrack FPreviewTrack;
    TPlayerDisplay FDisplay;
    QString FOwnedHead; // kind, ID and begin second of the item this player started, until it ends
    QList<PlanFields> FRecentlyRung;
};
