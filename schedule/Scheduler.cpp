#include "schedule/Scheduler.h"

#include "GHelper/HandlerEdge.h"
#include "GHelper/Sqlite/SqliteHelper.h"
#include "GHelper/Sqlite/WriteJournal.h"
#include "lists/ListLoaders.h"
#include "lists/MainLists.h"
#include "platform/Clock.h"
#include "platform/ClockStepWatch.h"
#include "schedule/DuePlanScan.h"
#include "schedule/ItemEndLog.h"
#include "schedule/LookAhead.h"
#include "schedule/MissedBellWatch.h"
#include "schedule/NextPlan.h"
#include "schedule/Player.h"
#include "schedule/VolumeControl.h"
#include "settings/IniHelper.h"
#include "settings/SettingsSchema.h"
#include "settings/ShutdownScheduler.h"

#include <QAbstractItemModel>
#include <QThread>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// What one background read gave: the rows of each list it read, or why they could not be read.
struct TScheduler::TRead
{
    std::vector<std::pair<int, DbValue<TGridRows>>> Lists;
};

TScheduler::TScheduler(TMainLists &lists, TSchedulerServices services, QObject *parent)
    : QObject(parent)
    , FLists(lists)
    , FServices(std::move(services))
{
    auto timer = [this](int interval, const QString &name) {
        auto *t = new QTimer(this);
        t->setObjectName(name);
        t->setInterval(interval);
        t->setTimerType(Qt::PreciseTimer);
        return t;
    };
    // The scan re-arms itself after each pass (ArmScan): early in each second while a plan is
    // due soon, so a bell sounds soon after its second begins, otherwise once shortly before it.
    tmrCheckPlan = timer(QueueCheckMs, QStringLiteral("tmrCheckPlan"));
    tmrCheckPlan->setSingleShot(true);
    tmrCheckPlaying = timer(QueueCheckMs, QStringLiteral("tmrCheckPlaying"));
    // Retries a start-up load that failed; each try waits only briefly for a lock.
    tmrLoadRetry = timer(LoadRetryMs, QStringLiteral("tmrLoadRetry"));
    // A sound server missing at start (desktop still starting, restarted after a suspend)
    // is looked for again now and then, so the bars come back without a restart.
    tmrVolumeRetry = timer(VolumeRetryMs, QStringLiteral("tmrVolumeRetry"));
    tmrVolumeRetry->setTimerType(Qt::CoarseTimer);
    tmrShutdown = timer(ShutdownCheckMs, QStringLiteral("tmrShutdown"));

    FScan = std::make_unique<TDuePlanScan>(FLists);
    // The program starts now: a plan due in this second plays, however long the start takes.
    FStartSecond = Clock::CurrentDateTime();
    FScan->SetStartSecond(FStartSecond);
    // The daily step lets pending events run now and then, so a long pass never stalls the
    // clock, the player or the operator.
    FScan->SetYield(FServices.Yield);
    connect(FScan.get(), &TDuePlanScan::Report, this, &TScheduler::Status);

    FPlayer =
        std::make_unique<TPlayer>(FLists, *FServices.Player, *FServices.Preview, FServices.Standby);
    FPlayer->LookAheadState().SetOutputKeepAwake(FServices.KeepAwake);
    // The look-ahead never opens a bell the scan has queued today already.
    FPlayer->LookAheadState().SetQueuedToday(
        [scan = FScan.get()](const PlanFields &plan, const QDate &day) {
            return scan->QueuedOn(plan, day);
        });
    // A bell that sounded while no pass ran is the scan's item all the same.
    FPlayer->LookAheadState().SetTakeSounded(
        [scan = FScan.get()](const PlanFields &plan, const QDateTime &begin) {
            return scan->QueueSounded(plan, begin);
        });
    FVolume = std::make_unique<TVolumeControl>(*FServices.Volume);
    connect(FVolume.get(), &TVolumeControl::Report, this, &TScheduler::Status);
    // The bars follow the sound server: a change made elsewhere moves them.
    connect(FVolume.get(), &TVolumeControl::Changed, this, [this](int left, int right) {
        tmrVolumeRetry->stop();
        emit VolumeChanged(left, right);
    });
    // Following ended (the server went away): the bars show what a read finds now, and
    // following starts again from the retry timer once the server is back, never at once, so a
    // server that keeps dropping the connection costs one try per VolumeRetryMs.
    connect(FVolume.get(), &TVolumeControl::FollowLost, this, [this] {
        const TVolumeControl::TrackBars bars = FVolume->ReadVolume();
        tmrVolumeRetry->start();
        emit VolumeChanged(bars.Left, bars.Right);
    });
    connect(FPlayer.get(), &TPlayer::DisplayChanged, this, &TScheduler::DisplayChanged);
    connect(FPlayer.get(), &TPlayer::Report, this, &TScheduler::Status);
    connect(FPlayer.get(), &TPlayer::LogChanged, this, [this] { emit LogShown(true); });
    // Which log the list shows, so that today's rolls over at midnight.
    connect(this, &TScheduler::LogShown, this, [this](bool todayOnly) {
        FLogToday = todayOnly;
        FLogDay = Clock::Today();
    });

    FNextPlan = std::make_unique<TNextPlan>(FLists);
    FMissedWatch = std::make_unique<TMissedBellWatch>(FLists, *FNextPlan, FServices.Inhibitor,
                                                      FServices.SleepWatcher, FServices.ClockSync,
                                                      FServices.WatchMarkPath);
    FMissedWatch->SetQueuedToday([scan = FScan.get()](const PlanFields &plan, const QDate &day) {
        return scan->QueuedOn(plan, day);
    });
    connect(FMissedWatch.get(), &TMissedBellWatch::Status, this, &TScheduler::Status);
    connect(FMissedWatch.get(), &TMissedBellWatch::Notify, this, [this](const QString &text) {
        // The watch has read today's log again.
        emit LogShown(true);
        emit Notify(text);
    });
    connect(FMissedWatch.get(), &TMissedBellWatch::ClockNote, this, &TScheduler::ClockNote);
    // Woken from sleep: a pass at once, and the scan's timer armed for the second it is now.
    connect(FMissedWatch.get(), &TMissedBellWatch::PassWanted, this, [this] {
        tmrCheckPlan->start(FScan->MsUntilNextPass());
        RunScanPass();
    });
    FMissedWatch->SetInhibitSleep(SettingsSchema::ReadInhibitSleep(IniHelper::ConfigFile));

    if (FServices.Power) {
        FShutdown = std::make_unique<TShutdownScheduler>(*FServices.Power);
        // A shutdown or restart the system refused, or could not be asked for, is shown and
        // goes into the run log; an accepted one says nothing, as before.
        FPowerLog = std::make_unique<TItemEndLog>(FLists);
        connect(FPowerLog.get(), &TItemEndLog::Report, this, &TScheduler::Status);
        connect(FPowerLog.get(), &TItemEndLog::LogChanged, this, [this] { emit LogShown(true); });
        connect(FShutdown.get(), &TShutdownScheduler::Refused, this,
                [this](const QString &message, const PlanFields &row, PlanStatus status) {
                    emit Status(message);
                    RunAtHandlerEdge([&] { FPowerLog->Write(row, status, false); },
                                     [this](const QString &m) { emit Status(m); });
                    // A row the database did not take now waits in the journal for the queue
                    // check, which runs while the journal has work.
                    FollowQueueCheck();
                });
    }

    connect(tmrCheckPlan, &QTimer::timeout, this, [this] {
        // No pass on lists still being read: it would take their seconds for looked at.
        if (FReading) {
            FScanHeld = true;
            return;
        }
        // After a quiet wait the pass stands for one in every second of it.
        const QDateTime now = Clock::CurrentDateTime();
        if (FCadence.Quiet(now, Clock::Instance().SteadyMs())) {
            FScan->SetStartSecond(now);
            FMissedWatch->Watched(now);
        }
        RunScanPass();
        ArmScan();
    });
    // A list change or a step of the clock wakes the scan at once.
    for (TVirtualTreeAdapter *list :
         {&FLists.vstOnce, &FLists.vstDay, &FLists.vstWeek, &FLists.vstMonth, &FLists.vstHoliday,
          &FLists.vstProfileDay}) {
        const QAbstractItemModel *model = list->Model();
        connect(model, &QAbstractItemModel::modelReset, this, &TScheduler::WakeScan);
        connect(model, &QAbstractItemModel::rowsInserted, this, &TScheduler::WakeScan);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &TScheduler::WakeScan);
        connect(model, &QAbstractItemModel::dataChanged, this, &TScheduler::WakeScan);
        connect(model, &QAbstractItemModel::layoutChanged, this, &TScheduler::WakeScan);
    }
    if (FServices.ClockSteps)
        connect(FServices.ClockSteps, &TClockStepWatch::Stepped, this, &TScheduler::WakeScan);
    // A plan just queued starts at once rather than at the next queue check, which runs only
    // while the queue or the write journal has work.
    connect(FScan.get(), &TDuePlanScan::PlansQueued, this, &TScheduler::RunQueueCheck);
    connect(tmrCheckPlaying, &QTimer::timeout, this, &TScheduler::RunQueueCheck);
    const auto queueWork = [this] {
        if (FQueueCheckHeld) {
            tmrCheckPlaying->start();
            FQueueCheckHeld = false;
        }
    };
    connect(FLists.vstPlaying.Model(), &QAbstractItemModel::rowsInserted, this, queueWork);
    // The sleep hold lasts until the last item of the queue has ended.
    connect(FLists.vstPlaying.Model(), &QAbstractItemModel::rowsRemoved, FMissedWatch.get(),
            &TMissedBellWatch::ListsChanged);
    connect(FLists.vstPlaying.Model(), &QAbstractItemModel::modelReset, this, queueWork);
    connect(tmrLoadRetry, &QTimer::timeout, this, [this] {
        if (FReading)
            return;
        const auto wait = SqliteHelper::ScopedBusyTimeout::AtMost(TWriteJournal::BusyTimeoutMs);
        TWriteJournal::Instance().Flush();
        LoadPending();
    });
    connect(tmrVolumeRetry, &QTimer::timeout, this, &TScheduler::RetryVolume);
    connect(tmrShutdown, &QTimer::timeout, this, [this] {
        if (FShutdown)
            FShutdown->Check();
    });
}

TScheduler::~TScheduler()
{
    // A read still running hands its rows to nobody: what it posts goes with this object.
    for (QThread *reader : findChildren<QThread *>(Qt::FindDirectChildrenOnly))
        reader->wait();
}

void TScheduler::Start()
{
    RetryVolume();
    tmrCheckPlan->start();
    tmrCheckPlaying->start();
    if (FShutdown)
        tmrShutdown->start();
}

void TScheduler::LoadAtStart()
{
    // Writes kept from the last run go in first, so the lists show them.
    TWriteJournal::Instance().Flush();
    LoadAll();
    LoadShutdownSettings();
}

bool TScheduler::LoadAll()
{
    FPendingLoads = AllLoads;
    if (FServices.ReadInBackground) {
        StartRead();
        return false;
    }
    return LoadPending();
}

void TScheduler::StartRead()
{
    // Its result is waited for, not retried meanwhile.
    tmrLoadRetry->stop();
    const int wanted = FPendingLoads;
    const quint64 generation = ++FReadGeneration;
    // The thread waits for another program's lock as long as this one would.
    const int busyMs = SqliteHelper::BusyTimeoutMs();
    const QDate today = Clock::Today();
    const std::function<void()> before = FServices.BeforeRead;
    QThread *reader = QThread::create([this, wanted, generation, busyMs, today, before] {
        if (before)
            before();
        const SqliteHelper::ScopedBusyTimeout wait(busyMs);
        auto read = std::make_shared<TRead>();
        // Once a list waited out another program's lock in vain, the others are left to the
        // retry rather than each waiting as long again.
        std::optional<DbResult> busy;
        const auto add = [&](int flag, const std::function<DbValue<TGridRows>()> &rows) {
            if (!(wanted & flag))
                return;
            if (busy) {
                read->Lists.emplace_back(flag, *busy);
                return;
            }
            DbValue<TGridRows> got = rows();
            if (got.Busy())
                busy = got.Result();
            read->Lists.emplace_back(flag, std::move(got));
        };
        add(OnceLoad, [] { return ReadPlanRows(PlanKindText(PlanKind::Once)); });
        add(DayLoad, [] { return ReadPlanRows(PlanKindText(PlanKind::Daily)); });
        add(WeekLoad, [] { return ReadPlanRows(PlanKindText(PlanKind::Weekly)); });
        add(MonthLoad, [] { return ReadPlanRows(PlanKindText(PlanKind::Monthly)); });
        add(HolidayLoad, [] { return ReadHolidayRows(); });
        add(ProfileDayLoad, [] { return ReadProfileDayRows(); });
        add(QueueLoad, [] { return ReadQueueRows(); });
        add(LogLoad, [today] { return ReadLogRows(true, today); });
        QMetaObject::invokeMethod(
            this, [this, generation, read] { ShowRead(generation, *read); }, Qt::QueuedConnection);
    });
    reader->setParent(this);
    reader->setObjectName(QStringLiteral("ListReader"));
    connect(reader, &QThread::finished, reader, &QObject::deleteLater);
    const bool wasReading = FReading;
    FReading = true;
    if (!wasReading)
        emit ReadingChanged(true);
    reader->start(QThread::LowPriority);
}

void TScheduler::ShowRead(quint64 generation, TRead &read)
{
    // A later read (a restore meanwhile) brings its own rows.
    if (generation != FReadGeneration)
        return;
    FReading = false;
    // Each list in one piece, in the order LoadPending loads them.
    QString firstError;
    for (auto &[flag, rows] : read.Lists) {
        if (!rows) {
            if (firstError.isEmpty())
                firstError = rows.Error();
            continue;
        }
        FPendingLoads &= ~flag;
        TGridRows taken = std::move(rows).Value();
        switch (flag) {
        case OnceLoad:
            ShowPlanRows(FLists.vstOnce, PlanKindText(PlanKind::Once), std::move(taken));
            break;
        case DayLoad:
            ShowPlanRows(FLists.vstDay, PlanKindText(PlanKind::Daily), std::move(taken));
            break;
        case WeekLoad:
            ShowPlanRows(FLists.vstWeek, PlanKindText(PlanKind::Weekly), std::move(taken));
            break;
        case MonthLoad:
            ShowPlanRows(FLists.vstMonth, PlanKindText(PlanKind::Monthly), std::move(taken));
            break;
        case HolidayLoad:
            ShowHolidayRows(FLists.vstHoliday, std::move(taken));
            break;
        case ProfileDayLoad:
            ShowProfileDayRows(FLists.vstProfileDay, std::move(taken));
            break;
        case QueueLoad:
            ShowQueueLoad(ShowQueueRows(FLists.vstPlaying, std::move(taken)));
            break;
        case LogLoad:
            emit LogShown(true);
            ShowLogRows(FLists.vstLog, std::move(taken));
            break;
        default:
            break;
        }
    }
    emit ReadingChanged(false);
    FinishLoads(firstError);
    if (FScanHeld) {
        FScanHeld = false;
        ArmScan();
    }
}

bool TScheduler::LoadPending()
{
    // Each list loads on its own: a failing table must not leave the others, the queue or the
    // shutdown times unloaded. What failed is tried again in the background until it loads:
    // a backup tool or viewer holding plan.dll at logon must not cost a day of bells.
    const QList<std::pair<int, std::function<DbResult()>>> steps = {
        {OnceLoad, [&] { return LoadPlanList(FLists.vstOnce, PlanKindText(PlanKind::Once)); }},
        {DayLoad, [&] { return LoadPlanList(FLists.vstDay, PlanKindText(PlanKind::Daily)); }},
        {WeekLoad, [&] { return LoadPlanList(FLists.vstWeek, PlanKindText(PlanKind::Weekly)); }},
        {MonthLoad, [&] { return LoadPlanList(FLists.vstMonth, PlanKindText(PlanKind::Monthly)); }},
        {HolidayLoad, [&] { return LoadHolidayList(FLists.vstHoliday); }},
        {ProfileDayLoad, [&] { return LoadProfileDayList(FLists.vstProfileDay); }},
        {QueueLoad, [&] { return LoadPlayQueue(); }},
        {LogLoad, [&] { return LoadLogList(true); }},
    };
    QString firstError;
    for (const auto &[flag, load] : steps) {
        if (!(FPendingLoads & flag))
            continue;
        if (const DbResult loaded = load(); loaded)
            FPendingLoads &= ~flag;
        else if (firstError.isEmpty())
            firstError = loaded.Error;
    }
    return FinishLoads(firstError);
}

bool TScheduler::FinishLoads(const QString &firstError)
{
    if (FPendingLoads != 0) {
        if (!tmrLoadRetry->isActive()) {
            emit Status(QStringLiteral("数据库暂时无法读取，计划列表将在数据库可用时自动载入：")
                        + firstError);
            tmrLoadRetry->start();
        }
        return false;
    }
    if (tmrLoadRetry->isActive()) {
        tmrLoadRetry->stop();
        emit Status(QStringLiteral("数据库已可用，计划列表已载入"));
    }
    FLoaded = true;
    emit ListsLoaded();
    // Bells of the time nothing watched are recorded before the first pass plays.
    FMissedWatch->Started(FStartSecond);
    // A plan due in the second the lists became ready is not left to the next tick.
    RunScanPass();
    return true;
}

DbResult TScheduler::LoadPlayQueue()
{
    const DbValue<QueueLoadResult> loaded = ::LoadPlayQueue(FLists.vstPlaying);
    if (!loaded)
        return loaded.Result();
    ShowQueueLoad(*loaded);
    return DbResult::Success();
}

void TScheduler::ShowQueueLoad(const QueueLoadResult &settled)
{
    if (settled.NotPlayed > 0)
        emit Status(QStringLiteral("%1 个一次性计划在程序未运行时已过播放时间，已记为“未播放”")
                        .arg(settled.NotPlayed));
    if (!settled.WriteError.isEmpty())
        emit Status(QStringLiteral("运行日志暂时无法写入数据库，已保留，稍后自动写入：")
                    + settled.WriteError);
    // The lists that show what changed: read now, or with the next retry of the loads.
    const std::pair<int, std::function<DbResult()>> stale[] = {
        {settled.BackToList > 0 ? OnceLoad : 0,
         [this] { return LoadPlanList(FLists.vstOnce, PlanKindText(PlanKind::Once)); }},
        {settled.NotPlayed > 0 ? LogLoad : 0, [this] { return LoadLogList(true); }},
    };
    for (const auto &[flag, load] : stale) {
        if (flag == 0 || load())
            continue;
        FPendingLoads |= flag;
        if (!tmrLoadRetry->isActive())
            tmrLoadRetry->start();
    }
}

DbResult TScheduler::LoadLogList(bool todayOnly)
{
    emit LogShown(todayOnly);
    return ::LoadLogList(FLists.vstLog, todayOnly);
}

void TScheduler::ReadSettings()
{
    LoadShutdownSettings();
    FMissedWatch->SetInhibitSleep(SettingsSchema::ReadInhibitSleep(IniHelper::ConfigFile));
}

void TScheduler::LoadShutdownSettings()
{
    if (!FShutdown)
        return;
    FShutdown->LoadShutdownSettings();
    // The shutdown check ticks only while a slot is armed.
    bool armed = false;
    for (int slot = 0; slot < 3; ++slot)
        armed = armed || FShutdown->Shutdown(slot) || FShutdown->Restart(slot);
    if (!armed && tmrShutdown->isActive()) {
        tmrShutdown->stop();
        FShutdownHeld = true;
    } else if (armed && FShutdownHeld) {
        tmrShutdown->start();
        FShutdownHeld = false;
    }
}

void TScheduler::WakeScan()
{
    // Only a running scan is woken (tests stop it to run passes themselves).
    if (tmrCheckPlan->isActive())
        tmrCheckPlan->start(0);
}

void TScheduler::ArmScan()
{
    const QDateTime now = Clock::CurrentDateTime();
    const QDateTime due = FNextPlan->NextDue();
    int delay = TPassCadence::DelayMs(now, due);
    // A pass just after midnight turns today's log over to the new day.
    const qint64 toMidnight =
        now.msecsTo(QDateTime(now.date().addDays(1), QTime(0, 0))) + TPassCadence::PassOffsetsMs[0];
    if (toMidnight > 0 && toMidnight < delay)
        delay = int(toMidnight);
    FCadence.Armed(now, Clock::Instance().SteadyMs(), delay, due);
    tmrCheckPlan->start(delay);
}

void TScheduler::FollowQueueCheck()
{
    // The check starts the head and writes kept writes; with neither there is nothing to do.
    const bool work = FLists.vstPlaying.GetRowCount() > 0 || !TWriteJournal::Instance().Idle();
    if (!work && tmrCheckPlaying->isActive()) {
        tmrCheckPlaying->stop();
        FQueueCheckHeld = true;
    } else if (work && FQueueCheckHeld) {
        tmrCheckPlaying->start();
        FQueueCheckHeld = false;
    }
}

void TScheduler::RunScanPass()
{
    // The lists are still being read: the first pass after them looks back at these seconds.
    if (FReading)
        return;
    // The timed path waits for nobody: whatever goes wrong is reported in the status bar.
    RunAtHandlerEdge(
        [this] {
            // First the bell that has sounded, so the player takes its file over and the
            // missed-bell record leaves it out.
            FPlayer->LookAheadState().OfferSounded();
            FScan->tmrCheckPlanTimer();
            RollLogOver();
            FMissedWatch->PassRan(Clock::CurrentDateTime());
            // Rows it recorded go in with the queue checks.
            FollowQueueCheck();
            // The plan due next is opened a few seconds ahead, to sound on its second.
            FPlayer->LookAhead(TLookAhead::FirstDue(FLists, Clock::CurrentDateTime(),
                                                    LookAheadSeconds,
                                                    FPlayer->LookAheadState().QueuedTodayRule()));
        },
        [this](const QString &m) { emit Status(m); });
    emit PassRan();
}

void TScheduler::RollLogOver()
{
    // Today's log shown since yesterday: it is read again for the new day. One that cannot be
    // read now is tried at the next pass.
    if (!FLogToday || !FLogDay.isValid() || FLogDay == Clock::Today())
        return;
    const auto wait = SqliteHelper::ScopedBusyTimeout::AtMost(TWriteJournal::BusyTimeoutMs);
    const QDate shown = FLogDay;
    if (!LoadLogList(true))
        FLogDay = shown;
}

void TScheduler::RunQueueCheck()
{
    // The queue comes with the lists; the journal's writes wait until they are read.
    if (FReading)
        return;
    RunAtHandlerEdge([this] { FPlayer->tmrCheckPlayingTimer(); },
                     [this](const QString &m) { emit Status(m); });
    FollowQueueCheck();
}

bool TScheduler::RingNow(const PlanFields &plan, TRingMode mode)
{
    if (FReading) {
        emit Status(QStringLiteral("计划列表正在读取，请稍后再试"));
        return false;
    }
    bool rung = false;
    RunAtHandlerEdge([&] { rung = FPlayer->RingNow(plan, mode); },
                     [this](const QString &m) { emit Status(m); });
    FollowQueueCheck();
    return rung;
}

void TScheduler::RetryVolume()
{
    const TVolumeControl::TrackBars bars = FVolume->ReadVolume();
    if (FVolume->Available()) {
        tmrVolumeRetry->stop();
        // From now on a change made elsewhere moves the bars (nothing if already following).
        FVolume->Follow();
    } else if (!tmrVolumeRetry->isActive()) {
        tmrVolumeRetry->start();
    }
    emit VolumeChanged(bars.Left, bars.Right);
}

QString TScheduler::NextPlanText()
{
    // Half-read lists would name a later plan, or none, as the next.
    return FReading ? QString() : FNextPlan->Text();
}
