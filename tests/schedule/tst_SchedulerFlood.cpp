// A plan.dll of many plans through the scheduler with no window, on a simulated clock: the first
// start with no watch mark, and a start with a long batch of writes kept by the former run. No
// bulk write may cost a bell its one true row, and today's log is read once per batch.
#include "GHelper/AppFilePath.h"
#include "GHelper/Sqlite/SqliteHelper.h"
#include "GHelper/Sqlite/WriteJournal.h"
#include "common/FakeClock.h"
#include "common/FakeDialogs.h"
#include "common/FakeMediaPlayer.h"
#include "common/FakeSoundVolume.h"
#include "common/HeldLock.h"
#include "common/PlanTexts.h"
#include "common/RunLog.h"
#include "common/SchedulerRig.h"
#include "common/SchedulerRun.h"
#include "common/SchedulerServices.h"
#include "common/TestDatabase.h"
#include "lists/ListLoaders.h"
#include "lists/MainLists.h"
#include "schedule/MissedBells.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <memory>

namespace {

const QDate kDay(2015, 3, 18);
const QString kNotPlayed = PlanStatusText(PlanStatus::NotPlayed);

struct Rig : TSchedulerRig
{
    using TSchedulerRig::TSchedulerRig;

    // count daily plans "计划<n>" in one transaction, their begin seconds spread over
    // [fromSecond, toSecond) of the day, with IDs from 1000 on.
    void AddMany(int count, int fromSecond, int toSecond) const
    {
        db.Exec(QStringLiteral("insert into sqlite_sequence (name, seq) values ('tb_Plan', 999)"));
        db.Exec(
            QStringLiteral(
                "with recursive n(i) as (select 0 union all select i + 1 from n where i < %1) "
                "insert into tb_Plan (PlanType, Status, PlanName, PlayDate, BeginTime, EndTime, "
                "MusicUrl, LimitBeginDate, LimitEndDate) "
                "select '%2', '%3', '计划' || i, '每天', "
                "time(%4 + (i * 7919) % %5, 'unixepoch'), '23:59:59', '/tmp/none.mp3', "
                "'不限制', '不限制' from n")
                .arg(count - 1)
                .arg(kDaily, kEnabled)
                .arg(fromSecond)
                .arg(toSecond - fromSecond));
    }

    void AddBell(const QString &name, const QTime &begin, qint64 lengthMs)
    {
        Add(kDaily, name, QStringLiteral("每天"), begin.toString(u"HH:mm:ss"),
            begin.addSecs(600).toString(u"HH:mm:ss"), lengthMs);
    }

    int Rows(const QString &where) const { return RunLog::Count(db.DbPath(), where); }
    QStringList RowsOf(const QString &name) const
    {
        return RunLog::Rows(db.DbPath(), RunLog::StatusAndName,
                            QStringLiteral("PlanName = '%1'").arg(name));
    }
};

int SecondOfDay(const QDateTime &t)
{
    return t.time().msecsSinceStartOfDay() / 1000;
}

} // namespace

class tst_SchedulerFlood : public QObject
{
    Q_OBJECT

private slots:
    void firstStartWithoutAMark_data();
    void firstStartWithoutAMark();
    void keptRowsOfTheFormerRun_data();
    void keptRowsOfTheFormerRun();
};

void tst_SchedulerFlood::firstStartWithoutAMark_data()
{
    QTest::addColumn<int>("plans");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<int>("firstSecond"); // the plans' begin seconds from here up to the start
    // A few: a row each.
    QTest::addRow("200 plans since midnight") << 200 << QDateTime(kDay, QTime(9, 0, 2, 613)) << 0;
    // Thousands: the latest get rows, the others are counted.
    QTest::addRow("12,000 plans since midnight")
        << 12000 << QDateTime(kDay, QTime(10, 17, 41, 188)) << 0;
    QTest::addRow("12,000 plans in the last 50 min")
        << 12000 << QDateTime(kDay, QTime(14, 3, 0, 997)) << 14 * 3600 + 3 * 60 - 50 * 60;
}

// A fresh plan.dll of many plans and no watch mark; bells fall due in the first minute.
void tst_SchedulerFlood::firstStartWithoutAMark()
{
    QFETCH(int, plans);
    QFETCH(QDateTime, start);
    QFETCH(int, firstSecond);

    Rig rig(start);
    rig.AddMany(plans, firstSecond, SecondOfDay(start));
    const QTime t0 = start.time();
    rig.AddBell(QStringLiteral("上课铃"), t0.addSecs(6).addMSecs(-t0.msec()), 3000);
    rig.AddBell(QStringLiteral("下课铃"), t0.addSecs(17).addMSecs(-t0.msec()), 4000);
    rig.AddBell(QStringLiteral("眼保健操"), t0.addSecs(29).addMSecs(-t0.msec()), 2000);
    const int limit = MissedBells::FirstStartMaxRows;
    // The begin time of the earliest bell that still gets a row.
    const QString earliestRecorded =
        rig.db
            .Column(QStringLiteral("select BeginTime from tb_Plan where PlanName like '计划%' "
                                   "order by BeginTime desc limit 1 offset %1")
                        .arg(qMin(plans, limit) - 1))
            .value(0);

    QSignalSpy resets(rig.lists.vstLog.Model(), &QAbstractItemModel::modelReset);
    rig.Load();
    RunSchedulerSeconds(*rig.scheduler, rig.clock, start.addMSecs(-start.time().msec() + 1000),
                        start.addSecs(60), 11);

    // Bounded: one batch of rows at most, the latest bells.
    const int recorded = rig.Rows(QStringLiteral("Status = '%1'").arg(kNotPlayed));
    QCOMPARE(recorded, qMin(plans, limit));
    QCOMPARE(
        rig.Rows(
            QStringLiteral("Status = '%1' and BeginTime < '%2'").arg(kNotPlayed, earliestRecorded)),
        0);
    const QString beyond = QStringLiteral("另有 %1 个更早的计划未逐条记录").arg(plans - limit);
    QCOMPARE(rig.statuses.filter(beyond).size(), int(plans > limit));
    // Every bell of the minute: one true row.
    for (const char *bell : {"上课铃", "下课铃", "眼保健操"})
        QCOMPARE(rig.RowsOf(QString::fromUtf8(bell)), QStringList{kCompleted + u' ' + bell});
    // The log read at the load, after the record, and after each bell.
    QCOMPARE(resets.size(), 1 + 1 + 3);
    QVERIFY(rig.dialogs.Messages.isEmpty() && rig.dialogs.Errors.isEmpty());
}

void tst_SchedulerFlood::keptRowsOfTheFormerRun_data()
{
    QTest::addColumn<int>("kept");
    // Read at the start in one piece, and a file long enough to be read in the background.
    QTest::addRow("1,800 kept rows") << 1800;
    QTest::addRow("6,000 kept rows") << 6000;
}

// The former run ended with many rows kept (plan.dll was locked): bells of the 40 minutes before
// this start, each with its row in the journal only. They go in over many queue checks; none of
// their bells is taken for missed, a bell due meanwhile gets its one row, and today's log is read
// once when they are all in.
void tst_SchedulerFlood::keptRowsOfTheFormerRun()
{
    QFETCH(int, kept);

    const QDateTime start(kDay, QTime(11, 40, 3, 409));
    Rig rig(start);
    const QDateTime mark = start.addSecs(-40 * 60);
    rig.AddMany(kept, SecondOfDay(mark) + 1, SecondOfDay(start));
    const QTime bell(11, 40, 12);
    rig.AddBell(QStringLiteral("上课铃"), bell, 3000);
    {
        QFile f(QDir(rig.db.Folder()).filePath(QStringLiteral("plan.dll.watched")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::number(mark.toSecsSinceEpoch()) + '\n');
    }
    // The former run's rows, kept while another program held plan.dll.
    {
        HeldLock lock(rig.db.DbPath());
        QVERIFY(lock.Take(HeldLock::Write));
        const SqliteHelper::ScopedBusyTimeout noWait(0);
        TWriteJournal &journal = TWriteJournal::Instance();
        TMainLists former;
        former.SetupColumns();
        QVERIFY(LoadPlanList(former.vstDay, kDaily).Ok);
        for (int i = 0; i < former.vstDay.GetRowCount(); ++i) {
            const PlanFields plan = ReadPlanRow(former.vstDay, i);
            if (!plan.PlanName.startsWith(QStringLiteral("计划")))
                continue;
            const QDateTime ended =
                QDateTime(kDay, QTime::fromString(plan.BeginTime, u"HH:mm:ss")).addSecs(3);
            journal.AddLog(ended.toString(PlanText::StampFormat), plan, kCompleted);
        }
        QVERIFY(!journal.Flush());
        QCOMPARE(journal.Pending(), kept);
    }
    // The restart: a fresh journal for the folder, as in a new process.
    SetAppFolder(QString());
    TWriteJournal::Instance();
    SetAppFolder(rig.db.Folder());

    rig.Load();
    // Today's log read while part of the batch was still to go in, and read at all.
    int readsInBatch = 0, reads = 0;
    QObject::connect(rig.lists.vstLog.Model(), &QAbstractItemModel::modelReset, [&] {
        ++reads;
        readsInBatch += TWriteJournal::Instance().Draining();
    });
    // The long file is read on a thread of its own while the passes run. However fast they run,
    // it is in by 11:40:20, so its rows have the twenty seconds after to go in: queue checks
    // come, as the timer brings them, until it is.
    const QDateTime readBy(kDay, QTime(11, 40, 20));
    RunSchedulerSeconds(*rig.scheduler, rig.clock, QDateTime(kDay, QTime(11, 40, 4)),
                        QDateTime(kDay, QTime(11, 40, 40)), 5, {}, [&](const QDateTime &second) {
                            QElapsedTimer waited;
                            waited.start();
                            while (second == readBy && !TWriteJournal::Instance().AllInMemory()
                                   && waited.elapsed() < 10000) {
                                QThread::msleep(5);
                                rig.scheduler->RunQueueCheck();
                            }
                        });

    QCOMPARE(rig.Rows(QStringLiteral("Status = '%1'").arg(kNotPlayed)), 0);
    QCOMPARE(rig.Rows(QStringLiteral("Status = '%1' and PlanName like '计划%'").arg(kCompleted)),
             kept);
    QCOMPARE(rig.RowsOf(QStringLiteral("上课铃")),
             QStringList{kCompleted + QStringLiteral(" 上课铃")});
    QCOMPARE(TWriteJournal::Instance().Pending(), 0);
    // Once when the batch was in, and once when the bell ended if that was after it.
    QCOMPARE(readsInBatch, 0);
    QVERIFY2(reads >= 1 && reads <= 2, qPrintable(QString::number(reads)));
    QVERIFY(rig.dialogs.Messages.isEmpty() && rig.dialogs.Errors.isEmpty());
}

QTEST_MAIN(tst_SchedulerFlood)
#include "tst_SchedulerFlood.moc"
