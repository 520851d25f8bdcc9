#pragma once

#include "GHelper/Sqlite/DbResult.h"
#include "schedule/PassCadence.h"
#include "schedule/WatchMark.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QTimer;
class TClockStepWatch;
class TClockSync;
class TDuePlanScan;
class TItemEndLog;
class TMainLists;
class TMediaPlayer;
class TMissedBellWatch;
class TNextPlan;
class TOutputKeepAwake;
class TPlayer;
class TPowerCommand;
class TShutdownScheduler;
class TSleepInhibitor;
class TSleepWatcher;
class TSoundVolume;
class TVolumeControl;
class TVirtualTreeAdapter;
struct PlanFields;
struct QueueLoadResult;
enum class TRingMode;

// What the scheduler works through. The players and the volume are required; the rest may be
// null (a test, or a PC without them). The clock is the installed Clock, the store plan.dll
// beside the program (a test database in tests).
struct TSchedulerServices
{
    TMediaPlayer *Player = nullptr;  // the queue's player
    TMediaPlayer *Preview = nullptr; // test-listen only
    // Takes turns with Player: the next bell's file opens there while an item still sounds, so
    // a bell that cuts the music before it starts on its second. Null: one queue player.
    TMediaPlayer *Standby = nullptr;
    TSoundVolume *Volume = nullptr;
    TPowerCommand *Power = nullptr; // null: no daily shutdown or restart
    TSleepInhibitor *Inhibitor = nullptr;
    TSleepWatcher *SleepWatcher = nullptr;
    TClockSync *ClockSync = nullptr;
    TOutputKeepAwake *KeepAwake = nullptr; // null: the output is left to idle as it will
    TClockStepWatch *ClockSteps = nullptr; // null: a step is seen by the next pass only
    QString WatchMarkPath = TWatchMark::DefaultPath();
    // Lets pending events run during long scan passes. The program passes
    // QCoreApplication::processEvents; a test on a simulated clock may leave it empty, so that
    // no timer fires on real time in the middle of a pass.
    std::function<void()> Yield;
    // The lists of the start and of a restore are read on a thread of their own and handed to
    // the lists here, each in one piece, so that a window shows at once and stays responsive
    // while a large plan.dll is read. Off, they are read where LoadAll is called (tests).
    bool ReadInBackground = false;
    // Runs on the reading thread before it reads (a test holds the read there).
    std::function<void()> BeforeRead;
};

// Plays the plans at their times, with or without a window: the due-plan scan on passes early
// in each third of a second while a plan is due soon and otherwise once shortly before it
// (TPassCadence), the queue check while the queue or the write journal has work, the look-ahead
// that opens the next bell's file before its second, the start-up loads and their retry (with the
// kept writes of the journal), the missed-bell watch, the volume's retry and the daily shutdown
// check. The window shows what it reports and passes the operator's commands to Player().
class TScheduler : public QObject
{
    Q_OBJECT

public:
    // How far ahead of a begin second the look-ahead looks for the plan due next: from as
    // early as the passes fall dense, since an idle output may take a second or two to come
    // into step and is kept awake from then on.
    static constexpr int LookAheadSeconds = TPassCadence::SoonMs / 1000;
    // The queue check's period. The scan's first pass comes as long after Start(), the later
    // ones by the cadence (ArmScan).
    static constexpr int QueueCheckMs = 333;
    static constexpr int LoadRetryMs = 2000;
    static constexpr int VolumeRetryMs = 10000;
    static constexpr int ShutdownCheckMs = 1000;

    TScheduler(TMainLists &lists, TSchedulerServices services, QObject *parent = nullptr);
    ~TScheduler() override;

    // Reads the volume and starts the timers; their first ticks come inside the event loop.
    void Start();
    // The loads of the start: the writes kept from the last run go in first, then LoadAll(),
    // then the shutdown times.
    void LoadAtStart();

    // Loads every list, the queue (with its rule for plans left queued) and today's log, as at
    // start-up or after a restore. Each list loads on its own; what fails is tried again every
    // LoadRetryMs until it loads. Once all are loaded the missed-bell watch starts and a pass
    // runs. True when all loaded now.
    bool LoadAll();
    // The run log, today's or all of it; a failing query leaves the list as it was.
    [[nodiscard]] DbResult LoadLogList(bool todayOnly);
    // The queue as stored; plans left queued by a power cut are settled first.
    [[nodiscard]] DbResult LoadPlayQueue();
    // The settings were saved: shutdown times and the sleep hold are read again.
    void ReadSettings();
    // Reads the shutdown and restart times again; the check ticks only while one is armed.
    void LoadShutdownSettings();

    // The timed handlers, each at its own edge: nothing they raise reaches the event loop or
    // opens a box; what goes wrong is reported with Status.
    void RunScanPass();
    void RunQueueCheck();
    // Arms the scan's timer for its next pass by the cadence.
    void ArmScan();
    // Reads the sound card's volume again, and follows its changes once it can be read;
    // VolumeChanged follows.
    void RetryVolume();

    // "立即播放" (TPlayer::RingNow) at its own edge: what goes wrong is reported with Status.
    // False when nothing was rung (the lists still being read, the plan queued by hand already).
    bool RingNow(const PlanFields &plan, TRingMode mode);

    QString NextPlanText();
    // The second the program started at: a plan due then still plays.
    QDateTime StartSecond() const { return FStartSecond; }
    // Whether every list has loaded (LoadAll) and nothing waits for a retry.
    bool Loaded() const { return FLoaded && FPendingLoads == 0; }
    // Whether the lists are being read in the background: until then they are empty (or as
    // before a restore), and the scan, the queue check and the missed-bell watch wait.
    bool Reading() const { return FReading; }

    TDuePlanScan &Scan() { return *FScan; }
    TPlayer &Player() { return *FPlayer; }
    TVolumeControl &Volume() { return *FVolume; }
    TNextPlan &NextPlan() { return *FNextPlan; }
    TMissedBellWatch &MissedWatch() { return *FMissedWatch; }
    TShutdownScheduler *Shutdown() { return FShutdown.get(); }

signals:
    // A line for the status bar that needs no answer.
    void Status(const QString &text);
    // The player's labels and buttons changed.
    void DisplayChanged();
    // The run log was read again: today's rows (todayOnly) or all.
    void LogShown(bool todayOnly);
    // A short line for a desktop notification (bells missed).
    void Notify(const QString &text);
    // Whether the clock follows network time (empty: nothing to say).
    void ClockNote(const QString &text);
    // The volume was read, or changed elsewhere (track bar positions 0..255);
    // Volume().Available() says whether it can be set.
    void VolumeChanged(int left, int right);
    // All lists loaded (at start-up, after a retry or a restore): the next plan may differ.
    void ListsLoaded();
    // A scan pass ran (a hidden window's tray tooltip follows the passes).
    void PassRan();
    // A background read of the lists began (true) or ended (false); list commands wait for it.
    void ReadingChanged(bool reading);

private:
    bool LoadPending();
    // What LoadPending does once its steps ran: a retry while any is pending, otherwise the
    // lists count as loaded and the scan starts on them.
    bool FinishLoads(const QString &firstError);
    // Reads the pending lists on a thread of its own; ShowRead hands them over.
    void StartRead();
    struct TRead;
    void ShowRead(quint64 generation, TRead &read);
    void ShowQueueLoad(const QueueLoadResult &settled);
    void WakeScan();
    void FollowQueueCheck();
    void RollLogOver();

    enum : int {
        OnceLoad = 1,
        DayLoad = 2,
        WeekLoad = 4,
        MonthLoad = 8,
        HolidayLoad = 16,
        QueueLoad = 32,
        LogLoad = 64,
        ProfileDayLoad = 128,
        AllLoads = 255
    };

    TMainLists &FLists;
    TSchedulerServices FServices;
    QDateTime FStartSecond;
    int FPendingLoads = 0;
    bool FLoaded = false;
    bool FReading = false;
    // Each read counts; a read that a later one (a restore) overtook is dropped.
    quint64 FReadGeneration = 0;
    // The scan's timer fired while the lists were read: armed again once they are in.
    bool FScanHeld = false;
    // The run log on show: today's (of FLogDay) or all of it.
    bool FLogToday = true;
    QDate FLogDay;

    std::unique_ptr<TDuePlanScan> FScan;
    std::unique_ptr<TPlayer> FPlayer;
    std::unique_ptr<TVolumeControl> FVolume;
    std::unique_ptr<TNextPlan> FNextPlan;
    std::unique_ptr<TMissedBellWatch> FMissedWatch;
    std::unique_ptr<TShutdownScheduler> FShutdown;
    std::unique_ptr<TItemEndLog> FPowerLog; // the run-log rows of refused shutdowns

    QTimer *tmrCheckPlan = nullptr;
    QTimer *tmrCheckPlaying = nullptr;
    QTimer *tmrLoadRetry = nullptr;
    QTimer *tmrVolumeRetry = nullptr;
    QTimer *tmrShutdown = nullptr;

    // Quiet waiting: the scan armed by the cadence; the queue and shutdown checks stopped while
    // they have nothing to do. A timer is started again only if the scheduler itself stopped
    // it (tests stop timers to run the handlers themselves).
    TPassCadence FCadence;
    bool FQueueCheckHeld = false;
    bool FShutdownHeld = false;
};
