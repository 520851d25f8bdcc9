// The first start of a plan.dll of many plans with no watch mark: how long the window thread is
// held by the start's loads and missed-bell record, and the longest single handler (scan pass,
// queue check, countdown) over the first two minutes, with a bell due every ten seconds.
//
//   first_start_flood [plans=100000]
//
// The handlers run as the program's timers would, on a simulated clock; each is timed on the
// real one.
#include "GHelper/Sqlite/WriteJournal.h"
#include "common/FakeClock.h"
#include "common/FakeDialogs.h"
#include "common/FakeMediaPlayer.h"
#include "common/FakeSoundVolume.h"
#include "common/PlanTexts.h"
#include "common/RunLog.h"
#include "common/SchedulerServices.h"
#include "common/TestDatabase.h"
#include "lists/MainLists.h"
#include "schedule/Player.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int plans = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    FakeDialogs dialogs;
    TestDatabase db;
    const QDateTime start(QDate(2026, 3, 18), QTime(13, 20, 7, 402));
    FakeClock clock(start);
    // The plans' begin seconds spread over the day before the start.
    const int before = start.time().msecsSinceStartOfDay() / 1000;
    db.Exec(QStringLiteral(
                "with recursive n(i) as (select 0 union all select i + 1 from n where i < %1) "
                "insert into tb_Plan (PlanType, Status, PlanName, PlayDate, BeginTime, EndTime, "
                "MusicUrl, LimitBeginDate, LimitEndDate) "
                "select '%2', '%3', '计划' || i, '每天', time((i * 7919) % %4, 'unixepoch'), "
                "'23:59:59', '/tmp/none.mp3', '不限制', '不限制' from n")
                .arg(plans - 1)
                .arg(kDaily, kEnabled)
                .arg(before));
    const QString music = QDir(db.Folder()).filePath(QStringLiteral("铃.mp3"));
    QFile f(music);
    if (f.open(QIODevice::WriteOnly))
        f.write("ID3");
    f.close();
    for (int s = 10; s <= 120; s += 10)
        db.AddPlan(kDaily, kEnabled, QStringLiteral("铃%1").arg(s), QStringLiteral("每天"),
                   start.time().addSecs(s).toString(u"HH:mm:ss"),
                   start.time().addSecs(s + 60).toString(u"HH:mm:ss"), music);

    TMainLists lists;
    lists.SetupColumns();
    FakeMediaPlayer mp, preview;
    mp.SetNextLength(3000);
    FakeSoundVolume volume;
    TScheduler scheduler(lists, TestSchedulerServices(mp, preview, volume, db.Folder()));

    QElapsedTimer real;
    real.start();
    scheduler.LoadAtStart();
    const qint64 loadMs = real.elapsed();

    qint64 longest = 0;
    QString longestWhat;
    const auto timed = [&](const char *what, const auto &handler) {
        QElapsedTimer one;
        one.start();
        handler();
        if (one.elapsed() > longest) {
            longest = one.elapsed();
            longestWhat = QString::fromUtf8(what);
        }
    };
    QDateTime second = start.addMSecs(1000 - start.time().msec());
    for (int s = 0; s < 125; ++s, second = second.addSecs(1)) {
        for (int i = 0; i < 3; ++i) {
            clock.Set(second.addMSecs(5 + 333 * i));
            timed("scan pass", [&] { scheduler.RunScanPass(); });
            clock.Set(second.addMSecs(170 + 333 * i));
            timed("queue check", [&] { scheduler.RunQueueCheck(); });
        }
        if (scheduler.Player().tmrMusicPlayTime.isActive())
            timed("countdown", [&] { scheduler.Player().tmrMusicPlayTimeTimer(); });
    }
    const QString notPlayed = PlanStatusText(PlanStatus::NotPlayed);
    std::printf("%d plans, no watch mark\n", plans);
    std::printf("loads and missed-bell record at start (lists read in place): %lld ms\n", loadMs);
    std::printf("longest handler afterwards: %lld ms (%s)\n", longest, qPrintable(longestWhat));
    std::printf("rows: %d \"%s\", %d \"%s\"; kept writes left: %d\n",
                RunLog::Count(db.DbPath(), QStringLiteral("Status = '%1'").arg(notPlayed)),
                qPrintable(notPlayed),
                RunLog::Count(db.DbPath(), QStringLiteral("Status = '%1'").arg(kCompleted)),
                qPrintable(kCompleted), TWriteJournal::Instance().Pending());
    return 0;
}
