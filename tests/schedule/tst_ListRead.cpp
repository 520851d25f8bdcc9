// The lists read off the window's thread at start (TSchedulerServices::ReadInBackground): while
// the read is held, no pass, queue check or missed-bell record acts on the empty lists; once the
// lists are in, a bell due during the read is caught by the scan's catch-up and plays once, and
// only a bell the catch-up could no longer reach is recorded as not played.
#include "GHelper/Sqlite/SqliteHelper.h"
#include "common/FakeClock.h"
#include "common/FakeDialogs.h"
#include "common/FakeMediaPlayer.h"
#include "common/FakeSoundVolume.h"
#include "common/HeldLock.h"
#include "common/PlanTexts.h"
#include "common/SchedulerServices.h"
#include "common/TestDatabase.h"
#include "lists/MainLists.h"
#include "schedule/Player.h"
#include "schedule/Scheduler.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>

namespace {

// A Wednesday.
const QDate kDay(2015, 3, 18);
const QString kNotPlayed = PlanStatusText(PlanStatus::NotPlayed);

// Releases a held read however the test ends, so the scheduler's reader can finish.
struct Gate
{
    QSemaphore Open;
    ~Gate() { Open.release(100); }
};

// A scheduler that reads its lists on a thread of its own, over a test database.
struct Rig
{
    explicit Rig(const QDateTime &now)
        : clock{now}
    {
        lists.SetupColumns();
    }
    TSchedulerServices Services()
    {
        TSchedulerServices s = TestSchedulerServices(mp, preview, volume, db.Folder());
        s.ReadInBackground = true;
        return s;
    }

    FakeDialogs dialogs;
    TestDatabase db;
    FakeClock clock;
    TMainLists lists;
    FakeMediaPlayer mp, preview;
    FakeSoundVolume volume;
};

} // namespace

class tst_ListRead : public QObject
{
    Q_OBJECT

private slots:
    void aBellDueDuringTheReadPlaysOnce_data();
    void aBellDueDuringTheReadPlaysOnce();
    void aFailedReadFallsBackToTheRetry();
    void aReadOvertakenByALaterOneIsDropped();
    void aLockedFileIsWaitedForOnce();
};

void tst_ListRead::aBellDueDuringTheReadPlaysOnce_data()
{
    // Seconds after the start (08:00:00 and a bit) of the bell and of the read's end.
    QTest::addColumn<int>("bellAt");
    QTest::addColumn<int>("readFor");
    QTest::addColumn<int>("firstId");
    QTest::addColumn<bool>("plays");
    QTest::addRow("due in the start second, read 3 s") << 0 << 3 << 1 << true;
    QTest::addRow("due during a read of 4 s") << 2 << 4 << 41 << true;
    QTest::addRow("due 5 s before the read ends") << 2 << 7 << 7 << true;
    QTest::addRow("due 8 s before the read ends: past the catch-up") << 1 << 9 << 300 << false;
    QTest::addRow("due after the read") << 6 << 2 << 12 << true;
}

void tst_ListRead::aBellDueDuringTheReadPlaysOnce()
{
    QFETCH(int, bellAt);
    QFETCH(int, readFor);
    QFETCH(int, firstId);
    QFETCH(bool, plays);

    const QDateTime start(kDay, QTime(8, 0, 0, 437));
    Rig r(start);
    r.db.Exec(QStringLiteral("insert into sqlite_sequence (name, seq) values ('tb_Plan', %1)")
                  .arg(firstId));
    const QString music = QDir(r.db.Folder()).filePath(QStringLiteral("bell.mp3"));
    QFile f(music);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("ID3");
    f.close();
    const QString bellTime = QTime(8, 0, 0).addSecs(bellAt).toString(u"HH:mm:ss");
    r.db.AddPlan(kDaily, kEnabled, QStringLiteral("上课"), QStringLiteral("每天"), bellTime,
                 QStringLiteral("08:30:00"), music);
    // Due long after the read: it must not count as missed either.
    r.db.AddPlan(kWeekly, kEnabled, QStringLiteral("周三铃"), QStringLiteral("周三"),
                 QStringLiteral("08:00:40"), QStringLiteral("08:30:00"), music);

    r.mp.NextLength = 1000;
    Gate gate;
    TSchedulerServices services = r.Services();
    services.BeforeRead = [&gate] { gate.Open.acquire(); };
    TScheduler scheduler(r.lists, services);
    TPlayer &player = scheduler.Player();
    QSignalSpy reading(&scheduler, &TScheduler::ReadingChanged);
    QSignalSpy loaded(&scheduler, &TScheduler::ListsLoaded);

    scheduler.LoadAtStart();
    QVERIFY(scheduler.Reading());
    QCOMPARE(reading.count(), 1);
    QCOMPARE(reading.at(0).at(0).toBool(), true);

    // Each third of a second a pass and a queue check, as the timers would run them.
    const auto runUntil = [&](const QDateTime &until) {
        while (r.clock.Now() < until) {
            r.clock.AdvanceMs(333);
            scheduler.RunScanPass();
            scheduler.RunQueueCheck();
            if (player.tmrMusicPlayTime.isActive())
                player.tmrMusicPlayTimeTimer();
        }
    };
    runUntil(start.addSecs(readFor));
    // Held: nothing looked at the lists, nothing queued, nothing recorded.
    QVERIFY(scheduler.Reading());
    QCOMPARE(r.lists.vstDay.GetRowCount(), 0);
    QCOMPARE(r.lists.vstPlaying.GetRowCount(), 0);
    QVERIFY(r.mp.Calls.isEmpty());
    QCOMPARE(loaded.count(), 0);
    QCOMPARE(r.db.Column(QStringLiteral("select count(*) from tb_Log")), QStringList{"0"});

    gate.Open.release();
    QTRY_VERIFY_WITH_TIMEOUT(!scheduler.Reading(), 5000);
    QCOMPARE(reading.count(), 2);
    QCOMPARE(loaded.count(), 1);
    QVERIFY(scheduler.Loaded());
    QCOMPARE(r.lists.vstDay.GetRowCount(), 1);
    QCOMPARE(r.lists.vstWeek.GetRowCount(), 1);
    runUntil(QDateTime(kDay, QTime(8, 0, 50)));

    // One row per item that ended: a bell queued twice would leave two.
    QCOMPARE(r.lists.vstPlaying.GetRowCount(), 0);
    const QStringList log = r.db.Column(QStringLiteral(
        "select Status || ' ' || PlanName || ' ' || BeginTime from tb_Log order by ID"));
    QStringList expected;
    expected << (plays ? kCompleted : kNotPlayed) + QStringLiteral(" 上课 ") + bellTime
             << kCompleted + QStringLiteral(" 周三铃 08:00:40");
    QCOMPARE(log, expected);
    QVERIFY(r.dialogs.Messages.isEmpty() && r.dialogs.Errors.isEmpty());
}

// A read that fails (another program holds plan.dll) hands over what it could read and leaves
// the rest to the retry of the start, with its status-bar note.
void tst_ListRead::aFailedReadFallsBackToTheRetry()
{
    Rig r(QDateTime(kDay, QTime(9, 0, 0, 211)));
    r.db.AddPlan(kDaily, kEnabled, QStringLiteral("上课"), QStringLiteral("每天"),
                 QStringLiteral("10:00:00"), QStringLiteral("10:30:00"));
    r.db.Exec(QStringLiteral("drop table tb_Holiday"));

    TSchedulerServices services = r.Services();
    TScheduler scheduler(r.lists, services);
    QStringList statuses;
    connect(&scheduler, &TScheduler::Status, this, [&](const QString &text) { statuses << text; });

    scheduler.LoadAtStart();
    QTRY_VERIFY_WITH_TIMEOUT(!scheduler.Reading(), 5000);
    QVERIFY(!scheduler.Loaded());
    QCOMPARE(r.lists.vstDay.GetRowCount(), 1);
    auto *retry = scheduler.findChild<QTimer *>(QStringLiteral("tmrLoadRetry"));
    QVERIFY(retry && retry->isActive());
    QVERIFY2(statuses.join(u'\n').contains(QStringLiteral("数据库暂时无法读取")),
             qPrintable(statuses.join(u'\n')));

    r.db.Exec(QStringLiteral("create table tb_Holiday (ID integer primary key autoincrement, "
                             "HolidayName text, Status text, BeginDate text, EndDate text)"));
    r.db.AddHoliday(QStringLiteral("春节"), kEnabled, QStringLiteral("2015-02-18"),
                    QStringLiteral("2015-02-24"));
    QTRY_VERIFY_WITH_TIMEOUT(scheduler.Loaded(), 2 * TScheduler::LoadRetryMs + 2000);
    QCOMPARE(r.lists.vstHoliday.GetRowCount(), 1);
    QVERIFY(!retry->isActive());
    QVERIFY(r.dialogs.Messages.isEmpty() && r.dialogs.Errors.isEmpty());
}

// A restore while the start's read is held starts another read: only the later one's rows are
// shown, once, and the lists count as read only when it is in.
void tst_ListRead::aReadOvertakenByALaterOneIsDropped()
{
    Rig r(QDateTime(kDay, QTime(9, 0, 0, 802)));
    r.db.AddPlan(kDaily, kEnabled, QStringLiteral("旧"), QStringLiteral("每天"),
                 QStringLiteral("10:00:00"), QStringLiteral("10:30:00"));

    Gate gate;
    std::atomic<int> reads = 0;
    TSchedulerServices services = r.Services();
    // The first read waits; the second does not.
    services.BeforeRead = [&] {
        if (reads++ == 0)
            gate.Open.acquire();
    };
    TScheduler scheduler(r.lists, services);
    QSignalSpy reading(&scheduler, &TScheduler::ReadingChanged);
    QSignalSpy loaded(&scheduler, &TScheduler::ListsLoaded);

    scheduler.LoadAtStart();
    QTRY_COMPARE(reads.load(), 1);
    r.db.Exec(QStringLiteral("update tb_Plan set PlanName = '新'"));
    r.db.AddPlan(kDaily, kEnabled, QStringLiteral("新二"), QStringLiteral("每天"),
                 QStringLiteral("10:05:00"), QStringLiteral("10:30:00"));
    QVERIFY(!scheduler.LoadAll());
    QTRY_VERIFY_WITH_TIMEOUT(!scheduler.Reading(), 5000);
    QCOMPARE(r.lists.vstDay.GetRowCount(), 2);
    QCOMPARE(loaded.count(), 1);

    // The first read, let go now, reads the same file but is dropped: nothing changes.
    gate.Open.release();
    QTRY_VERIFY_WITH_TIMEOUT(scheduler.findChildren<QThread *>().isEmpty(), 5000);
    QCoreApplication::processEvents();
    QCOMPARE(r.lists.vstDay.GetRowCount(), 2);
    QCOMPARE(r.lists.vstDay.GetCell(PlanCol::PlanName, 0), QStringLiteral("新"));
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(reading.count(), 2);
    QVERIFY(r.dialogs.Messages.isEmpty() && r.dialogs.Errors.isEmpty());
}

// Another program holds plan.dll: the read waits for it as long as the window's thread would,
// once, not once per list, and the retry of the start takes over.
void tst_ListRead::aLockedFileIsWaitedForOnce()
{
    Rig r(QDateTime(kDay, QTime(9, 0, 0, 58)));
    r.db.AddPlan(kMonthly, kEnabled, QStringLiteral("月会"), QStringLiteral("每月 18 号"),
                 QStringLiteral("10:00:00"), QStringLiteral("10:30:00"));
    HeldLock lock(r.db.DbPath());
    QVERIFY(lock.Take(HeldLock::Exclusive));
    constexpr int waitMs = 400;
    const SqliteHelper::ScopedBusyTimeout wait(waitMs);

    TSchedulerServices services = r.Services();
    TScheduler scheduler(r.lists, services);
    QStringList statuses;
    connect(&scheduler, &TScheduler::Status, this, [&](const QString &text) { statuses << text; });

    QElapsedTimer took;
    took.start();
    scheduler.LoadAtStart();
    QTRY_VERIFY_WITH_TIMEOUT(!scheduler.Reading(), 8 * waitMs + 5000);
    // Eight lists each waiting would take 3.2 s.
    QVERIFY2(took.elapsed() < 4 * waitMs, qPrintable(QString::number(took.elapsed())));
    QVERIFY(!scheduler.Loaded());
    QVERIFY2(statuses.join(u'\n').contains(QStringLiteral("数据库暂时无法读取")),
             qPrintable(statuses.join(u'\n')));

    lock.Release();
    QTRY_VERIFY_WITH_TIMEOUT(scheduler.Loaded(), 2 * TScheduler::LoadRetryMs + 2000);
    QCOMPARE(r.lists.vstMonth.GetRowCount(), 1);
    QVERIFY(r.dialogs.Messages.isEmpty() && r.dialogs.Errors.isEmpty());
}

QTEST_MAIN(tst_ListRead)
#include "tst_ListRead.moc"
