// Due-second-to-sound latency with the real player on the sound server: from the start of a
// daily plan's begin second to the player reporting that it plays. Goal: under 100 ms.
//
// Two wirings of the window's timers are measured, 20 runs each:
//  - aligned: tmrCheckPlan re-armed with TDuePlanScan::MsUntilNextPass() and PlansQueued
//    connected to the queue check (how the main window should wire them);
//  - free-running: both checks on plain 333 ms timers, nothing else.
// Run it with a sound server up (scripts/sound-server).
#include "GHelper/Sqlite/PlanRecords.h"
#include "audio/SoundServer.h"
#include "common/FakeDialogs.h"
#include "common/Mp3Fixtures.h"
#include "common/TestDatabase.h"
#include "lists/MainLists.h"
#include "platform/Clock.h"
#include "platform/GstMediaPlayer.h"
#include "platform/SoundVolume.h"
#include "schedule/DuePlanScan.h"
#include "schedule/Player.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

class NoVolume final : public TSoundVolume
{
public:
    bool Available() override { return false; }
    QString Reason() const override { return {}; }
    quint32 GetVolume() override { return 0; }
    bool SetVolume(quint32) override { return false; }
};

struct Result
{
    std::vector<qint64> Ms;
    int Missed = 0;
};

Result Measure(bool aligned, const QString &music, int runs)
{
    TMainLists lists;
    lists.SetupColumns();
    TGstMediaPlayer mp, preview;
    NoVolume volume;
    TDuePlanScan scan(lists);
    TPlayer player(lists, mp, preview, volume);

    QTimer tmrCheckPlan, tmrCheckPlaying;
    tmrCheckPlan.setTimerType(Qt::PreciseTimer);
    tmrCheckPlaying.setTimerType(Qt::PreciseTimer);
    tmrCheckPlaying.setInterval(333);
    QObject::connect(&tmrCheckPlaying, &QTimer::timeout, &player, &TPlayer::tmrCheckPlayingTimer);
    if (aligned) {
        tmrCheckPlan.setSingleShot(true);
        QObject::connect(&tmrCheckPlan, &QTimer::timeout, &scan, [&] {
            tmrCheckPlan.start(scan.MsUntilNextPass());
            scan.tmrCheckPlanTimer();
        });
        QObject::connect(&scan, &TDuePlanScan::PlansQueued, &player,
                         &TPlayer::tmrCheckPlayingTimer);
        tmrCheckPlan.start(scan.MsUntilNextPass());
    } else {
        tmrCheckPlan.setInterval(333);
        QObject::connect(&tmrCheckPlan, &QTimer::timeout, &scan, &TDuePlanScan::tmrCheckPlanTimer);
        tmrCheckPlan.start();
    }
    tmrCheckPlaying.start();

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
        player.StopPlayback();
        lists.vstPlaying.Clear();
    }
    return result;
}

void Print(const char *name, Result r)
{
    if (r.Ms.empty()) {
        std::printf("%-13s no run reached the sound (%d missed)\n", name, r.Missed);
        return;
    }
    std::sort(r.Ms.begin(), r.Ms.end());
    const qint64 median = r.Ms[r.Ms.size() / 2];
    std::printf("%-13s runs %zu  median %lld ms  best %lld ms  worst %lld ms  missed %d\n", name,
                r.Ms.size(), static_cast<long long>(median), static_cast<long long>(r.Ms.front()),
                static_cast<long long>(r.Ms.back()), r.Missed);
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
    return 0;
}
