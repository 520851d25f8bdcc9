// A morning of bells through the program's scheduler with no window: the start-up loads, the
// missed-bell check of the start, the scan's passes, the look-ahead, the queue check and the
// countdown, on a simulated clock whose timers tick at other phases of the second each run.
#include "common/FakeClock.h"
#include "common/FakeDialogs.h"
#include "common/FakeMediaPlayer.h"
#include "common/FakeSoundVolume.h"
#include "common/PlanTexts.h"
#include "common/RunLog.h"
#include "common/SchedulerRun.h"
#include "common/SchedulerServices.h"
#include "common/TestDatabase.h"
#include "lists/MainLists.h"
#include "platform/ClockStepWatch.h"
#include "schedule/LookAhead.h"
#include "schedule/Player.h"
#include "schedule/Scheduler.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// A Wednesday, the 18th.
const QDate kDay(2015, 3, 18);
const QString kNotPlayed = PlanStatusText(PlanStatus::NotPlayed);

struct Bell
{
    QString Kind, Name, PlayDate, Begin;
    qint64 LengthMs = 0; // < 0: no music file
    QString Status = kEnabled;
};

// Stored in this order, so IDs do not follow the begin times.
const QList<Bell> kBells = {
    {kDaily, QStringLiteral("长"), QStringLiteral("每天"), QStringLiteral("08:00:01"), 5000},
    {kMonthly, QStringLiteral("月中"), QStringLiteral("每月 18 号"), QStringLiteral("08:03:00"),
     1000},
    {kOnce, QStringLiteral("明天"), QStringLiteral("2015-03-19"), QStringLiteral("08:05:00"), 1000},
    {kDaily, QStringLiteral("上课"), QStringLiteral("每天"), QStringLiteral("08:00:00"), 3000},
    {kWeekly, QStringLiteral("周一铃"), QStringLiteral("周一"), QStringLiteral("08:01:10"), 1000},
    {kDaily, QStringLiteral("眼保健操"), QStringLiteral("每天"), QStringLiteral("08:04:00"), 1200},
    {kOnce, QStringLiteral("早读"), QStringLiteral("2015-03-18"), QStringLiteral("08:00:00"), 2000},
    {kDaily, QStringLiteral("停用"), QStringLiteral("每天"), QStringLiteral("08:01:00"), 1000,
     kDisabled},
    {kWeekly, QStringLiteral("周三铃"), QStringLiteral("周一、周三"), QStringLiteral("08:01:00"),
     2000},
    {kMonthly, QStringLiteral("五号"), QStringLiteral("每月 05 号"), QStringLiteral("08:03:00"),
     1000},
    {kDaily, QStringLiteral("下课"), QStringLiteral("每天"), QStringLiteral("08:02:30"), -1},
    {kOnce, QStringLiteral("错过"), QStringLiteral("2015-03-18"), QStringLiteral("07:30:00"), 1000},
    {kDaily, QStringLiteral("眼保健操"), QStringLiteral("每天"), QStringLiteral("08:04:00"), 800},
    {kDaily, QStringLiteral("早操"), QStringLiteral("每天"), QStringLiteral("07:40:00"), 1000},
};

} // namespace

class tst_SchedulerDay : public QObject
{
    Q_OBJECT

private slots:
    void playsTheMorning_data();
    void playsTheMorning();
    void aListChangeWakesAQuietScan_data();
    void aListChangeWakesAQuietScan();
};

void tst_SchedulerDay::playsTheMorning_data()
{
    // The seed of the timers' phases; the IDs the plans start from.
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("firstId");
    QTest::addRow("phases 1, IDs from 1") << 1u << 1;
    QTest::addRow("phases 2, IDs from 37") << 2u << 37;
    QTest::addRow("phases 3, IDs from 1000") << 3u << 1000;
}

// The start finds the two bells of before it; then every bell of the morning plays once, in
// the scan's order within a second, one after the other, also the one whose second no pass saw;
// a missing file fails at once; disabled plans and plans of other days stay silent.
void tst_SchedulerDay::playsTheMorning()
{
    QFETCH(quint32, seed);
    QFETCH(int, firstId);

    FakeDialogs dialogs;
    TestDatabase db;
    // Between seconds, as a real start is.
    FakeClock clock{QDateTime(kDay, QTime(7, 59, 50).addMSecs(int(seed * 137 % 1000)))};
    if (firstId > 1)
        db.Exec(QStringLiteral("insert into sqlite_sequence (name, seq) values ('tb_Plan', %1)")
                    .arg(firstId - 1));
    QHash<QString, qint64> lengths;
    QHash<QString, qint64> ids;
    for (const Bell &b : kBells) {
        const QString music =
            QDir(db.Folder()).filePath(QStringLiteral("%1-%2.mp3").arg(b.Name).arg(b.LengthMs));
        if (b.LengthMs >= 0) {
            QFile f(music);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("ID3");
            lengths.insert(music, b.LengthMs);
        }
        ids.insert(b.Name, db.AddPlan(b.Kind, b.Status, b.Name, b.PlayDate, b.Begin,
                                      QStringLiteral("08:30:00"), music));
    }
    QVERIFY(ids.value(QStringLiteral("错过")) >= firstId);

    TMainLists lists;
    lists.SetupColumns();
    FakeMediaPlayer mp, preview;
    mp.FailMissingFiles = true;
    mp.LengthOf = [&](const QString &file) { return lengths.value(file, 0); };
    FakeSoundVolume volume;
    TScheduler scheduler(lists, TestSchedulerServices(mp, preview, volume, db.Folder()));
    QStringList statuses;
    connect(&scheduler, &TScheduler::Status, this, [&](const QString &text) { statuses << text; });

    scheduler.LoadAtStart();
    QVERIFY(scheduler.Loaded());

    // Each second: passes early in each third (none for three seconds around 08:01:00: the
    // thread was busy), three queue checks and a countdown tick, at phases of the seed.
    const int armed = RunSchedulerSeconds(
        scheduler, clock, QDateTime(kDay, QTime(7, 59, 51)), QDateTime(kDay, QTime(8, 6, 0)), seed,
        [](const QDateTime &second) {
            return second.time() >= QTime(8, 0, 59) && second.time() <= QTime(8, 1, 1);
        });

    QCOMPARE(lists.vstPlaying.GetRowCount(), 0);
    const QStringList log =
        RunLog::Rows(db.DbPath(), QStringLiteral("Status || ' ' || PlanName || ' ' || PlanType"));
    const QStringList expected = {
        kNotPlayed + QStringLiteral(" 错过 ") + kOnce,
        kNotPlayed + QStringLiteral(" 早操 ") + kDaily,
        kCompleted + QStringLiteral(" 早读 ") + kOnce,
        kCompleted + QStringLiteral(" 上课 ") + kDaily,
        kCompleted + QStringLiteral(" 长 ") + kDaily,
        kCompleted + QStringLiteral(" 周三铃 ") + kWeekly,
        kFailed + QStringLiteral(" 下课 ") + kDaily,
        kCompleted + QStringLiteral(" 月中 ") + kMonthly,
        kCompleted + QStringLiteral(" 眼保健操 ") + kDaily,
        kCompleted + QStringLiteral(" 眼保健操 ") + kDaily,
    };
    QCOMPARE(log, expected);
    // The twins share kind, name and second: each played its own file.
    QStringList twins = RunLog::Rows(db.DbPath(), QStringLiteral("MusicUrl"),
                                     QStringLiteral("PlanName = '眼保健操'"));
    twins.sort();
    QCOMPARE(twins, (QStringList{QDir(db.Folder()).filePath(QStringLiteral("眼保健操-1200.mp3")),
                                 QDir(db.Folder()).filePath(QStringLiteral("眼保健操-800.mp3"))}));

    const auto statusOf = [&](const QString &name) {
        return db
            .Column(QStringLiteral("select Status from tb_Plan where ID = %1").arg(ids.value(name)))
            .value(0);
    };
    QCOMPARE(statusOf(QStringLiteral("错过")), kNotPlayed);
    QCOMPARE(statusOf(QStringLiteral("早读")), kCompleted);
    QCOMPARE(statusOf(QStringLiteral("明天")), kEnabled);
    QCOMPARE(statusOf(QStringLiteral("停用")), kDisabled);
    QCOMPARE(statusOf(QStringLiteral("上课")), kEnabled);

    // The look-ahead opened bells before their seconds; the failed file and the missed bells
    // were told in the status bar, never in a box.
    QVERIFY(armed > 0);
    QVERIFY(std::any_of(statuses.cbegin(), statuses.cend(),
                        [](const QString &s) { return s.contains(QStringLiteral("下课")); }));
    QVERIFY(std::any_of(statuses.cbegin(), statuses.cend(),
                        [](const QString &s) { return s.contains(QStringLiteral("未播放")); }));
    QVERIFY(dialogs.Messages.isEmpty() && dialogs.Errors.isEmpty());
}

QTEST_MAIN(tst_SchedulerDay)
void tst_SchedulerDay::aListChangeWakesAQuietScan_data()
{
    QTest::addColumn<int>("list");
    QTest::addRow("a daily plan") << 0;
    QTest::addRow("a holiday") << 1;
    QTest::addRow("the day-profile calendar") << 2;
    QTest::addRow("a step of the wall clock") << 3;
}

// With no bell for a while the scan sleeps up to half a minute; any change to what decides
// today's bells (a plan, a holiday, the profile of the day) must wake it at once, or a bell
// due sooner than the wait lasts would be missed.
void tst_SchedulerDay::aListChangeWakesAQuietScan()
{
    QFETCH(int, list);

    FakeDialogs dialogs;
    TestDatabase db;
    FakeClock clock{QDateTime(kDay, QTime(6, 0, 0, 417))};
    db.AddPlan(kDaily, kEnabled, QStringLiteral("上课"), QStringLiteral("每天"),
               QStringLiteral("08:00:00"), QStringLiteral("08:30:00"),
               QDir(db.Folder()).filePath(QStringLiteral("bell.mp3")));
    TMainLists lists;
    lists.SetupColumns();
    FakeMediaPlayer mp, preview;
    FakeSoundVolume volume;
    TClockStepWatch steps;
    TSchedulerServices services = TestSchedulerServices(mp, preview, volume, db.Folder());
    services.ClockSteps = &steps;
    TScheduler scheduler(lists, services);
    scheduler.LoadAtStart();
    QVERIFY(scheduler.Loaded());
    QSignalSpy passes(&scheduler, &TScheduler::PassRan);
    scheduler.Start();
    QTRY_VERIFY_WITH_TIMEOUT(passes.count() >= 1, 3000);
    auto *scan = scheduler.findChild<QTimer *>(QStringLiteral("tmrCheckPlan"));
    QVERIFY(scan);
    QVERIFY(scan->isActive());
    QVERIFY2(scan->remainingTime() > 5000, qPrintable(QString::number(scan->remainingTime())));

    passes.clear();
    if (list == 3) {
        emit steps.Stepped();
    } else {
        TVirtualTreeAdapter *changed = list == 0   ? &lists.vstDay
                                       : list == 1 ? &lists.vstHoliday
                                                   : &lists.vstProfileDay;
        changed->AddRows(1);
    }
    QTRY_VERIFY_WITH_TIMEOUT(passes.count() >= 1, 1000);
}

#include "tst_SchedulerDay.moc"
