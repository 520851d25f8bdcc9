#pragma once

#include "schedule/MissedBells.h"
#include "schedule/WatchMark.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class TClockSync;
class TMainLists;
class TNextPlan;
class TSleepInhibitor;
class TSleepWatcher;

// Keeps a bell from being missed silently: records the bells of the time nothing watched the
// clock (before the start, asleep, the clock stepped forward or the thread stalled) as
// "未播放", keeps the watch mark, holds sleep off while a plan remains today and passes on
// whether the clock follows network time. The scheduler only tells it when things happen.
// Any of the three services may be null (a test, or a PC without them).
class TMissedBellWatch : public QObject
{
    Q_OBJECT

public:
    // How often a check that could not read the run log is tried again.
    static constexpr int RetryMs = 2000;

    TMissedBellWatch(TMainLists &lists, TNextPlan &nextPlan, TSleepInhibitor *inhibitor,
                     TSleepWatcher *sleepWatcher, TClockSync *clockSync,
                     QString markPath = TWatchMark::DefaultPath(), QObject *parent = nullptr);
    ~TMissedBellWatch() override;

    // The InhibitSleep setting (read at start and after the settings are saved).
    void SetInhibitSleep(bool on);
    // The scan's memory of what it queued: such a bell is never recorded as missed (a bell
    // that sounded while the process stood still is queued after the fact).
    void SetQueuedToday(MissedBells::AlreadyLogged queued) { FQueued = std::move(queued); }
    // Whether every interval found unwatched so far has been checked against the run log.
    bool Settled() const { return FStartChecked && !FGap.From.isValid(); }
    QString ClockNoteText() const;

public slots:
    // The lists have loaded; start is the second the scan started at (SetStartSecond).
    void Started(const QDateTime &start);
    // A scan pass has looked at the clock's second of now.
    void PassRan(const QDateTime &now);
    // The scan waited up to now with nothing due and the clock not stepped (TPassCadence): the
    // seconds before now count as watched, as if passes had looked at each. No gap.
    void Watched(const QDateTime &now);
    // A plan or holiday list or the play queue changed (an item ended), or the settings were
    // saved: the hold follows.
    void ListsChanged();
    // The program ends: the mark is written and sleep released.
    void Exiting();

signals:
    void Status(const QString &text);
    // A short line for a notification where the desktop shows one.
    void Notify(const QString &text);
    // The clock's note for the permanent status area and the tray (empty: none).
    void ClockNote(const QString &text);
    // The PC woke: a pass should run now and the timers be armed again.
    void PassWanted();

private:
    struct TInterval
    {
        QDateTime From, To;
        int CatchUp = 0;
        int MaxRows = 0; // 0: a row for every bell found
    };
    // Records the interval, from today's midnight at the earliest; false when the log could
    // not be read (the interval is then to be tried again).
    bool Check(const TInterval &interval);
    void Retry();
    void UpdateHold();
    void AboutToSleep();

    TMainLists &FLists;
    TNextPlan &FNextPlan;
    QPointer<TSleepInhibitor> FInhibitor;
    QPointer<TClockSync> FClockSync;
    TWatchMark FMark;
    QTimer FRetry;
    bool FInhibitSleep = true;
    bool FStarted = false;
    bool FStartChecked = false;
    bool FExited = false;
    TInterval FStart; // the start's interval while not yet checked
    TInterval FGap;   // gaps between passes not yet checked, merged
    MissedBells::AlreadyLogged FQueued;
    QDateTime FLast; // the second of the last pass
};
