#pragma once

#include "GHelper/Sqlite/PlanRecords.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

class TItemEndLog;
class TMainLists;
class TMediaPlayer;
class TOutputKeepAwake;

// The look-ahead: the plan due next within a few seconds is kept in view after each scan pass,
// and OpenLeadMs before its begin second it is checked again by the scan's rules and its file
// is opened on a queue player and timed on that player's clock, so that the first sound comes
// on that second (a warm file opens in a few hundredths of that, a cold one on a busy PC in a
// few tenths). The player is a free one: the queue's own when nothing plays, else the other one
// while the item playing gives way by that second (its end time, or its music's own end), so a
// bell that cuts the music before it starts on its second too. Every pass until that second checks
// it again; the player takes the file over when the scan queues the plan. A plan that turns out not
// to play (changed or no longer due, the queue busy, the file gone, the clock stepped) is dropped
// without a trace before it sounds, and the item then plays as it would without the look-ahead. One
// let go once its moment has come has sounded: it gets a run-log row ("播放失败", the reason in the
// status bar) and the plan keeps its status.
class TLookAhead : public QObject
{
    Q_OBJECT

public:
    struct Due
    {
        PlanFields Plan;
        QDateTime Begin;
    };
    // Which plan the scan will start first a few seconds from now, by the scan's own rules
    // (DueRules): the earliest begin second after `now` and up to `seconds` later on the same
    // day, and within that second the first plan in the scan's step order (once-only, daily,
    // weekly, monthly, each list in its order).
    // queued: whether the scan has queued a plan for a day already (null: none has).
    using QueuedToday = std::function<bool(const PlanFields &plan, const QDate &day)>;
    static std::optional<Due> FirstDue(const TMainLists &lists, const QDateTime &now, int seconds,
                                       const QueuedToday &queued = {});

    static constexpr int OpenLeadMs = 1500;
    // How far the wall clock may drift from the steady one before it counts as stepped.
    static constexpr int ClockStepMs = 100;

    // Which queue player may hold the file of a bell due at `begin`: `held` when it still may
    // (null when none is held yet), else one that nothing else needs by then; null: none.
    using FreePlayer = std::function<TMediaPlayer *(const QDateTime &begin, TMediaPlayer *held)>;
    TLookAhead(TMainLists &lists, TItemEndLog &endLog, FreePlayer freePlayer,
               QObject *parent = nullptr);

    // After each scan pass: the plan due next, or none.
    void Consider(const std::optional<Due> &next);
    // Single shot, precise: opens the plan's file, then lets it go if the queue never took it.
    void tmrLookAheadTimer();
    QTimer tmrLookAhead;

    // The plan in view; nullopt when none.
    std::optional<PlanFields> Plan() const;
    // Its file is open and timed on a queue player.
    bool FileOpen() const { return FInView && FInView->FileOpen; }

    // The queue head's item starts: the player holding its file when that file is the item's
    // and on time; the item's music then runs there. Null leaves the look-ahead as it is.
    TMediaPlayer *HandOver(const PlanFields &head);
    // The open file is the item's and its moment has come, on time: it sounds now.
    bool Sounding(const PlanFields &item) const;
    // Whether the open file is on `player`.
    bool Holds(const TMediaPlayer &player) const;
    // Lets the plan go; an open file that has already sounded is logged.
    void Drop();
    // The player failed to open the file early: at its second it is tried again.
    void OpenFailed();
    // Held from the moment a plan comes into view until the queue takes its bell over or the
    // plan is let go: the output does not fall asleep just before a bell. Null: not kept.
    void SetOutputKeepAwake(TOutputKeepAwake *awake) { FKeepAwake = awake; }
    // The scan's memory of what it queued today, asked again before the file is opened.
    void SetQueuedToday(QueuedToday queued) { FQueuedToday = std::move(queued); }
    // Hands a bell whose file has sounded to the scan; true when the scan queued it.
    using TakeSounded = std::function<bool(const PlanFields &plan, const QDateTime &begin)>;
    void SetTakeSounded(TakeSounded take) { FTakeSounded = std::move(take); }
    // Before each scan pass: an open file whose moment has come, on time, has sounded; it is
    // offered to the scan, so the player takes it over even when no pass saw its second (the
    // process stood still across it).
    void OfferSounded();
    const QueuedToday &QueuedTodayRule() const { return FQueuedToday; }

signals:
    void Report(const QString &message);

private:
    struct InView
    {
        PlanFields Plan;
        QDateTime Begin;
        TMediaPlayer *Player = nullptr; // once open
        bool FileOpen = false;
        qint64 SoundsAtMs = 0; // on the steady clock, once open
    };
    // The player for the bell: the one holding its file, else a free one; null when none is
    // free or the file cannot be opened (it is left to its second, where it ends as always).
    TMediaPlayer *PlayerFor(const QString &musicUrl, const QDateTime &begin,
                            TMediaPlayer *held) const;
    bool Matches(const PlanFields &item) const;
    bool OnTime() const;
    bool Same(const Due &due) const;
    void FollowInView();

    TMainLists &FLists;
    TItemEndLog &FEndLog;
    FreePlayer FFreePlayer;
    std::optional<InView> FInView;
    TOutputKeepAwake *FKeepAwake = nullptr;
    QueuedToday FQueuedToday;
    TakeSounded FTakeSounded;
};
