// Due-second-to-sound latency with the real player on the sound server: from the start of a
// daily plan's begin second to the player reporting that it plays. Goal: under 100 ms. A run
// whose file the look-ahead set playing before the second (timed on the player's clock) reports
// before it, negative; those are counted apart ("sounds" below the second in the locked runs).
//
// Two wirings of the timers are measured, 20 runs each:
//  - aligned: the program's TScheduler (passes re-armed early in each second, a queued plan
//    checked at once, the look-ahead opening the file before its second);
//  - free-running: the scan and the queue check on plain 333 ms timers, nothing else.
//
// Then a once-only plan whose begin second falls inside another program's exclusive lock on
// plan.dll (from 100 ms before the second, 2 s or 3 s long): when it sounds, when its 1 s item
// ends, and when its log row lands in plan.dll.
// Run it with a sound server up (scripts/sound-server).
#include "GHelper/Sqlite/PlanRecords.h"
#include "GHelper/Sqlite/SqliteHelper.h"
#include "common/FakeDialogs.h"
#include "common/FakeSoundVolume.h"
#include "common/Mp3Fixtures.h"
#include "common/TestDatabase.h"
#include "lists/ListLoaders.h"
#include "lists/MainLists.h"
#include "platform/Clock.h"
#include "platform/GstMediaPlayer.h"
#include "platform/SoundServer.h"
#include "platform/SoundVolume.h"
#include "schedule/DuePlanScan.h"
#include "schedule/Player.h"
#include "schedule/Scheduler.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Result
{
    std::vector<qint64> Ms;
    int Missed = 0;
};

// The program's scheduler on the real player, its timers running (aligned), or the scan and
// the queue check on two plain 333 ms timers instead (free-running, for comparison).
struct Rig
{
    TMainLists lists;
    TGstMediaPlayer mp, preview;
    FakeSoundVolume volume{false};
    TScheduler scheduler{lists, Services()};
    TDuePlanScan &scan = scheduler.Scan();
    TPlayer &player = scheduler.Player();
    QTimer tmrCheckPlan, tmrCheckPlaying;

    explicit Rig(bool aligned)
    {
        lists.SetupColumns();
        if (aligned) {
            scheduler.Start();
            return;
        }
        QObject::disconnect(&scan, &TDuePlanScan::PlansQueued, &scheduler, nullptr);
        for (QTimer *t : {&tmrCheckPlan, &tmrCheckPlaying}) {
            t->setTimerType(Qt::PreciseTimer);
            t->setInterval(333);
        }
        QObject::connect(&tmrCheckPlaying, &QTimer::timeout, &player,
                         &TPlayer::tmrCheckPlayingTimer);
        QObject::connect(&tmrCheckPlan, &QTimer::timeout, &scan, &TDuePlanScan::tmrCheckPlanTimer);
        tmrCheckPlan.start();
        tmrCheckPlaying.start();
    }
    TSchedulerServices Services()
    {
        TSchedulerServices s;
        s.Player = &mp;
        s.Preview = &preview;
        s.Volume = &volume;
        s.Yield = [] { QCoreApplication::processEvents(); };
        return s;
    }
};

Result Measure(bool aligned, const QString &music, int runs)
{
    Rig rig(aligned);
    TMainLists &lists = rig.lists;
    TGstMediaPlayer &mp = rig.mp;
    TPlayer &player = rig.player;

    Result result;
    QDateTime due;
    QEventLoop loop;
    QObject::connect(&mp, &TMediaPlayer::PlayingStarted, &loop, [&] {
        result.Ms.push_back(due.msecsTo(Clock::CurrentDateTime()));
        loop.quit();
    });
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, [&] {
        ++result.Missed;
        loop.quit();
    });

    for (int run = 0; run < runs; ++run) {
        const QDateTime now = Clock::CurrentDateTime();
        const QTime t = now.time();
        due = QDateTime(now.date(), QTime(t.hour(), t.minute(), t.second())).addSecs(2);
        const QString begin = due.time().toString(PlanText::TimeFormat);
        TVirtualTreeAdapter &day = lists.vstDay;
        day.Clear();
        day.AddRows(1);
        const QStringList cells{QStringLiteral("1"),
                                QString::number(run + 1),
                                PlanKindText(PlanKind::Daily),
                                PlanStatusText(PlanStatus::Enabled),
                                QStringLiteral("铃%1").arg(run),
                                QStringLiteral("每天"),
                                begin,
                                due.addSecs(60).time().toString(PlanText::TimeFormat),
                                music,
                                PlanText::NoLimit,
                                PlanText::NoLimit};
        for (int c = 0; c < cells.size(); ++c)
            day.SetCell(c, 0, cells[c]);
        timeout.start(10000);
        loop.exec();
        timeout.stop();
        player.btnStopClick();
        lists.vstPlaying.Clear();
    }
    return result;
}

struct LockedRun
{
    qint64 Sound = -1, Ended = -1, Logged = -1;
};

// lockMs 0: no lock. Else the lock begins 100 ms before the begin second.
std::vector<LockedRun> MeasureLocked(const TestDatabase &db, const QString &music, int runs,
                                     int lockMs)
{
    Rig rig(true);
    TMainLists &lists = rig.lists;
    TGstMediaPlayer &mp = rig.mp;
    TPlayer &player = rig.player;

    std::vector<LockedRun> out;
    QDateTime due;
    LockedRun run;
    QEventLoop loop;
    const auto since = [&] { return due.msecsTo(Clock::CurrentDateTime()); };
    QObject::connect(&mp, &TMediaPlayer::PlayingStarted, &loop, [&] { run.Sound = since(); });
    QObject::connect(lists.vstPlaying.Model(), &QAbstractItemModel::rowsRemoved, &loop, [&] {
        if (run.Ended < 0)
            run.Ended = since();
    });
    QString name;
    // The log is reloaded after every write that went in: the run ends with its own row.
    QObject::connect(&player, &TPlayer::LogChanged, &loop, [&] {
        const QString count = db.Column(QStringLiteral("select count(*) from tb_Log where "
                                                       "PlanName = %1")
                                            .arg(SqliteHelper::Quoted(name)))
                                  .value(0);
        if (count != QLatin1String("1"))
            return;
        run.Logged = since();
        loop.quit();
    });
    QTimer timeout, lockStart;
    timeout.setSingleShot(true);
    lockStart.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    QProcess holder;
    QObject::connect(&lockStart, &QTimer::timeout, &loop, [&] {
        holder.start(QStringLiteral(LOCKHOLDER),
                     {db.DbPath(), QStringLiteral("exclusive"), QString::number(lockMs)});
        holder.waitForReadyRead(1000);
    });

    for (int i = 0; i < runs; ++i) {
        const QDateTime now = Clock::CurrentDateTime();
        const QTime t = now.time();
        due = QDateTime(now.date(), QTime(t.hour(), t.minute(), t.second())).addSecs(2);
        name = QStringLiteral("铃%1-%2").arg(lockMs).arg(i);
        db.AddPlan(PlanKindText(PlanKind::Once), PlanStatusText(PlanStatus::Enabled), name,
                   due.date().toString(PlanText::DateFormat),
                   due.time().toString(PlanText::TimeFormat),
                   due.addSecs(60).time().toString(PlanText::TimeFormat), music);
        if (!LoadPlanList(lists.vstOnce, PlanKindText(PlanKind::Once)))
            qFatal("the once-only list does not load");
        run = LockedRun{};
        if (lockMs > 0)
            lockStart.start(int(now.msecsTo(due)) - 100);
        timeout.start(15000);
        loop.exec();
        timeout.stop();
        holder.waitForFinished(5000);
        out.push_back(run);
    }
    return out;
}

void PrintLocked(const char *name, const std::vector<LockedRun> &runs)
{
    for (const LockedRun &r : runs)
        std::printf("%-13s sounds %5lld ms  ends %5lld ms  log row in plan.dll %5lld ms\n", name,
                    static_cast<long long>(r.Sound), static_cast<long long>(r.Ended),
                    static_cast<long long>(r.Logged));
}

// A report before the second is a file the look-ahead set playing on the player's clock, its
// first sample timed for the second: when that sounds is onset_at_monitor's to measure.
void Print(const char *name, Result r)
{
    const auto ahead = std::partition(r.Ms.begin(), r.Ms.end(), [](qint64 ms) { return ms < 0; });
    std::vector<qint64> early(r.Ms.begin(), ahead), late(ahead, r.Ms.end());
    if (!early.empty()) {
        std::sort(early.begin(), early.end());
        std::printf("%-13s runs %zu  timed ahead on the player's clock, reported %lld..%lld ms "
                    "before the second\n",
                    name, early.size(), static_cast<long long>(-early.back()),
                    static_cast<long long>(-early.front()));
    }
    if (late.empty()) {
        std::printf("%-13s no run started after its second (%d missed)\n", name, r.Missed);
        return;
    }
    std::sort(late.begin(), late.end());
    const qint64 median = late[late.size() / 2];
    std::printf("%-13s runs %zu  started after the second: median %lld ms  best %lld ms  worst "
                "%lld ms  missed %d\n",
                name, late.size(), static_cast<long long>(median),
                static_cast<long long>(late.front()), static_cast<long long>(late.back()),
                r.Missed);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!SoundServerAnswers()) {
        std::fprintf(stderr, "no sound server answers (start scripts/sound-server)\n");
        return 1;
    }
    FakeDialogs dialogs;
    TestDatabase db;
    const QString music = QDir(db.Folder()).filePath(QStringLiteral("bell.mp3"));
    if (!MakeMp3(music, 2))
        return 1;
    const int runs = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 20;

    Print("warm-up", Measure(true, music, 1));
    Print("aligned", Measure(true, music, runs));
    Print("free-running", Measure(false, music, runs));

    const QString second = QDir(db.Folder()).filePath(QStringLiteral("one-second.mp3"));
    if (!MakeMp3(second, 1))
        return 1;
    PrintLocked("no lock", MeasureLocked(db, second, 3, 0));
    PrintLocked("2 s lock", MeasureLocked(db, second, 5, 2000));
    // Still held when the item ends: its row waits in the journal for the next retry.
    PrintLocked("3 s lock", MeasureLocked(db, second, 3, 3000));
    return 0;
}
