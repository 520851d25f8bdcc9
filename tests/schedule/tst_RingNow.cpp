// 立即播放 through the program's scheduler with no window: a plan rung by hand while the queue is
// idle, plays, is paused or stopped, beside its own bell, with a missing file, and what it leaves
// in the run log, the plans' statuses and the start records.
#include "GHelper/Sqlite/StartedItems.h"
#include "GHelper/Sqlite/WriteJournal.h"
#include "common/QueueRows.h"
#include "common/SchedulerRig.h"
#include "common/SchedulerRun.h"
#include "grid/TVirtualTreeAdapter.h"
#include "lists/ListLoaders.h"
#include "platform/MediaPlayer.h"
#include "schedule/Player.h"

#include <QFile>
#include <QHash>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A Tuesday.
const QDate kDay(2016, 11, 8);
const QString kManual = QStringLiteral("（手动）");
const QString kInterrupted = PlanStatusText(PlanStatus::Interrupted);

QDateTime At(int h, int m, int s, int ms = 0)
{
    return QDateTime(kDay, QTime(h, m, s, ms));
}

// The plan of that name as its list holds it.
PlanFields PlanNamed(const TMainLists &lists, const QString &name)
{
    for (const TVirtualTreeAdapter *list :
         {&lists.vstOnce, &lists.vstDay, &lists.vstWeek, &lists.vstMonth})
        for (int i = 0; i < list->GetRowCount(); ++i)
            if (list->GetCell(PlanCol::PlanName, i) == name)
                return ReadPlanRow(*list, i);
    qFatal("no plan %s", qPrintable(name));
}

// A script of operator commands, one at the start of each named second:
// "08:00:05 ring:R:now; 08:00:06 pause". Rings go through TScheduler::RingNow; the queue right
// after each ring is kept as "status name, ...", and the seconds of the rings that took.
struct Script
{
    QHash<QTime, QStringList> At;
    QStringList AfterRing;
    QStringList RungAt;

    explicit Script(const QString &text)
    {
        for (const QString &step : text.split(u';', Qt::SkipEmptyParts)) {
            const QStringList parts = step.trimmed().split(u' ');
            At[QTime::fromString(parts[0], u"HH:mm:ss")] << parts[1];
        }
    }

    void Run(TSchedulerRig &rig, const QDateTime &second)
    {
        TPlayer &player = rig.scheduler->Player();
        for (const QString &command : At.value(second.time())) {
            const QStringList c = command.split(u':');
            if (c[0] == QLatin1String("ring")) {
                const TRingMode mode =
                    c[2] == QLatin1String("now") ? TRingMode::Now : TRingMode::AfterCurrent;
                if (rig.scheduler->RingNow(PlanNamed(rig.lists, c[1]), mode))
                    RungAt << second.toString(u"HH:mm:ss");
                AfterRing << QueueRows(rig.lists).join(QStringLiteral(", "));
            } else if (c[0] == QLatin1String("pause")) {
                player.btnPauseClick();
            } else if (c[0] == QLatin1String("stop")) {
                player.btnStopClick();
            } else if (c[0] == QLatin1String("play")) {
                player.btnPlayClick();
            }
        }
    }
};

// Which second each queue row was first seen playing, and which second each left the queue,
// by the looks at the start of every second.
struct Watch
{
    QHash<QString, QDateTime> Started, Left;
    QStringList Seen;

    void Look(const TMainLists &lists, const QDateTime &second)
    {
        QStringList names;
        for (int i = 0; i < lists.vstPlaying.GetRowCount(); ++i) {
            const QString name = lists.vstPlaying.GetCell(PlanCol::PlanName, i);
            names << name;
            if (lists.vstPlaying.GetCell(PlanCol::Status, i) == kPlaying && !Started.contains(name))
                Started.insert(name, second);
        }
        for (const QString &name : std::as_const(Seen))
            if (!names.contains(name) && !Left.contains(name))
                Left.insert(name, second);
        for (const QString &name : std::as_const(names))
            if (!Seen.contains(name))
                Seen << name;
    }
};

} // namespace

class tst_RingNow : public QObject
{
    Q_OBJECT

private slots:
    void ringsAPlanByHand_data();
    void ringsAPlanByHand();
    void onceOnlyPlanKeepsItsStatus_data();
    void onceOnlyPlanKeepsItsStatus();
    void rungItemCutOffByAKill();
};

void tst_RingNow::ringsAPlanByHand_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<QStringList>("afterRing"); // the queue right after each ring
    // The rung item starts at the ring ("at once"), or in the second the item before it leaves.
    QTest::addColumn<QString>("startsWhen");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QString>("reported"); // a status-bar line that must be there

    // A (daily, 08:00:00 to 08:30:00, 20 s of music) is the timetable's bell; R (weekly, due
    // at 09:00, 3 s) and M (daily at 10:00, its file gone) are rung by hand.
    const QString rA = QStringLiteral("A") + kManual, rR = QStringLiteral("R") + kManual;
    const QString rM = QStringLiteral("M") + kManual;
    QTest::addRow("idle: starts at once")
        << "07:59:52 ring:R:now" << 1u << QStringList{kPlaying + u' ' + rR} << "at once"
        << QStringList{kCompleted + u' ' + rR, kCompleted + u" A"_s} << "";
    QTest::addRow("a bell plays, 是: it ends, the rung one starts")
        << "08:00:05 ring:R:now" << 2u << QStringList{kPlaying + u' ' + rR} << "at once"
        << QStringList{kStopped + u" A"_s, kCompleted + u' ' + rR} << "";
    QTest::addRow("a bell plays, 否: the rung one follows it")
        << "08:00:05 ring:R:after" << 3u << QStringList{kPlaying + u" A, "_s + kWaiting + u' ' + rR}
        << "after A" << QStringList{kCompleted + u" A"_s, kCompleted + u' ' + rR} << "";
    QTest::addRow("paused, 是") << "08:00:03 pause; 08:00:05 ring:R:now" << 4u
                                << QStringList{kPlaying + u' ' + rR} << "at once"
                                << QStringList{kStopped + u" A"_s, kCompleted + u' ' + rR} << "";
    QTest::addRow("paused, 否: the rung one waits for ▶ and the rest of A")
        << "08:00:03 pause; 08:00:05 ring:R:after; 08:00:12 play" << 5u
        << QStringList{kPlaying + u" A, "_s + kWaiting + u' ' + rR} << "after A"
        << QStringList{kCompleted + u" A"_s, kCompleted + u' ' + rR} << "";
    QTest::addRow("stopped with ■: it gives way at once")
        << "08:00:03 stop; 08:00:05 ring:R:now" << 6u << QStringList{kPlaying + u' ' + rR}
        << "at once" << QStringList{kStopped + u" A"_s, kCompleted + u' ' + rR} << "";
    QTest::addRow("its own bell comes due while the rung one plays: both play")
        << "07:59:55 ring:A:now" << 7u << QStringList{kPlaying + u' ' + rA} << "at once"
        << QStringList{kCompleted + u' ' + rA, kCompleted + u" A"_s} << "";
    QTest::addRow("rung while its own bell plays, 否")
        << "08:00:05 ring:A:after" << 8u << QStringList{kPlaying + u" A, "_s + kWaiting + u' ' + rA}
        << "after A" << QStringList{kCompleted + u" A"_s, kCompleted + u' ' + rA} << "";
    QTest::addRow("rung again while its rung item plays: refused")
        << "07:59:52 ring:R:now; 07:59:53 ring:R:now" << 9u
        << QStringList{kPlaying + u' ' + rR, kPlaying + u' ' + rR} << "at once"
        << QStringList{kCompleted + u' ' + rR, kCompleted + u" A"_s} << "“R（手动）”已在播放队列中";
    QTest::addRow("its file is gone: fails, the queue goes on")
        << "08:00:05 ring:M:after" << 10u
        << QStringList{kPlaying + u" A, "_s + kWaiting + u' ' + rM} << "after A"
        << QStringList{kCompleted + u" A"_s, kFailed + u' ' + rM} << "M.mp3";
}

void tst_RingNow::ringsAPlanByHand()
{
    QFETCH(QString, script);
    QFETCH(quint32, seed);
    QFETCH(QStringList, afterRing);
    QFETCH(QString, startsWhen);
    QFETCH(QStringList, log);
    QFETCH(QString, reported);

    TSchedulerRig rig(At(7, 59, 50, 612), 41);
    rig.UseStandby = seed % 2 == 0;
    rig.Add(kWeekly, QStringLiteral("R"), QStringLiteral("周二"), QStringLiteral("09:00:00"),
            QStringLiteral("09:10:00"), 3000);
    rig.Add(kDaily, QStringLiteral("A"), PlanText::EveryDay, QStringLiteral("08:00:00"),
            QStringLiteral("08:30:00"), 20000);
    rig.Add(kDaily, QStringLiteral("M"), PlanText::EveryDay, QStringLiteral("10:00:00"),
            QStringLiteral("10:01:00"), 2000);
    QVERIFY(QFile::remove(rig.Music(QStringLiteral("M"))));
    rig.Load();
    const QStringList statusesBefore = rig.db.Column(QStringLiteral("select Status from tb_Plan"));

    Script commands(script);
    Watch watch;
    RunSchedulerSeconds(*rig.scheduler, rig.clock, At(7, 59, 51), At(8, 1, 0), seed, {},
                        [&](const QDateTime &second) {
                            watch.Look(rig.lists, second);
                            commands.Run(rig, second);
                        });

    QCOMPARE(commands.AfterRing, afterRing);
    QCOMPARE(rig.Log(), log);
    QCOMPARE(QueueRows(rig.lists), QStringList());
    if (!reported.isEmpty())
        QVERIFY2(!rig.statuses.filter(reported).isEmpty(), qPrintable(rig.statuses.join(u'\n')));

    // The rung item: stamped with the second it was rung, no end time, its plan's music.
    const QString rung = log.filter(kManual).constFirst().section(u' ', 1);
    const QString plan = rung.chopped(kManual.size());
    QCOMPARE(RunLog::Rows(rig.db.DbPath(), QStringLiteral("BeginTime || '|' || EndTime"),
                          QStringLiteral("PlanName = '%1'").arg(rung)),
             QStringList{commands.RungAt.constFirst() + u'|'});
    QCOMPARE(RunLog::Rows(rig.db.DbPath(), QStringLiteral("MusicUrl"),
                          QStringLiteral("PlanName = '%1'").arg(rung)),
             QStringList{rig.Music(plan)});
    if (startsWhen == QLatin1String("at once")) {
        // Already playing right after the ring (the queue snapshot says so).
        QVERIFY(afterRing.constFirst().startsWith(kPlaying + u' ' + rung));
    } else if (!log.contains(kFailed + u' ' + rung)) {
        // Started by the first queue check after A left: by the next look at the latest.
        QVERIFY(watch.Started.contains(rung) && watch.Left.contains(QStringLiteral("A")));
        const qint64 after =
            watch.Left.value(QStringLiteral("A")).secsTo(watch.Started.value(rung));
        QVERIFY2(after >= 0 && after <= 1, qPrintable(QString::number(after)));
    }
    // Nothing rung by hand changes a plan.
    QCOMPARE(rig.db.Column(QStringLiteral("select Status from tb_Plan")), statusesBefore);
    QVERIFY(!QFile::exists(StartedItems::PathFor(rig.db.DbPath())));
}

void tst_RingNow::onceOnlyPlanKeepsItsStatus_data()
{
    QTest::addColumn<QString>("status"); // the once-only plan O's, before
    QTest::addColumn<QString>("begin");
    QTest::addColumn<bool>("musicThere");
    QTest::addColumn<QString>("longBell"); // a daily bell L of 20 s at this second, or none
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QTime>("checkAt");
    QTest::addColumn<QString>("statusThen"); // in plan.dll
    QTest::addColumn<QString>("finalStatus");

    const QString rO = u"O"_s + kManual, rR = u"R"_s + kManual;
    // O leaves the list once its own bell is queued: it is rung before that.
    QTest::addRow("its own bell queued behind the rung one, which is cut short")
        << kEnabled << "08:00:05" << true << ""
        << "08:00:03 ring:O:now; 08:00:06 ring:R:now"
        << QStringList{kStopped + u' ' + rO, kCompleted + u' ' + rR, kCompleted + u" O"_s}
        << QTime(8, 0, 7) << kWaiting << kCompleted;
    QTest::addRow("rung to follow a long bell; its own bell comes after both")
        << kEnabled << "08:00:05" << true << "08:00:00"
        << "08:00:02 ring:O:after"
        << QStringList{kCompleted + u" L"_s, kCompleted + u' ' + rO, kCompleted + u" O"_s}
        << QTime(8, 0, 28) << kWaiting << kCompleted;
    QTest::addRow("due later today: its own bell still plays")
        << kEnabled << "08:00:10" << true << ""
        << "08:00:02 ring:O:now" << QStringList{kCompleted + u' ' + rO, kCompleted + u" O"_s}
        << QTime(8, 0, 8) << kEnabled << kCompleted;
    QTest::addRow("its file gone: the rung item fails, the plan waits for its second")
        << kEnabled << "08:00:10" << false << ""
        << "08:00:02 ring:O:now" << QStringList{kFailed + u' ' + rO, kFailed + u" O"_s}
        << QTime(8, 0, 8) << kEnabled << kFailed;
    QTest::addRow("disabled: rung all the same, still disabled")
        << kDisabled << "08:00:10" << true << ""
        << "08:00:02 ring:O:now" << QStringList{kCompleted + u' ' + rO} << QTime(8, 0, 8)
        << kDisabled << kDisabled;
}

void tst_RingNow::onceOnlyPlanKeepsItsStatus()
{
    QFETCH(QString, status);
    QFETCH(QString, begin);
    QFETCH(bool, musicThere);
    QFETCH(QString, longBell);
    QFETCH(QString, script);
    QFETCH(QStringList, log);
    QFETCH(QTime, checkAt);
    QFETCH(QString, statusThen);
    QFETCH(QString, finalStatus);

    TSchedulerRig rig(At(7, 59, 58, 95), 17);
    rig.Add(kDaily, u"R"_s, PlanText::EveryDay, u"11:00:00"_s, u"11:10:00"_s, 2000);
    if (!longBell.isEmpty())
        rig.Add(kDaily, u"L"_s, PlanText::EveryDay, longBell, u"09:00:00"_s, 20000);
    const qint64 id =
        rig.Add(kOnce, u"O"_s, kDay.toString(PlanText::DateFormat), begin, u"08:30:00"_s, 5000);
    rig.db.Exec(u"update tb_Plan set Status = '%1' where ID = %2"_s.arg(status).arg(id));
    if (!musicThere)
        QVERIFY(QFile::remove(rig.Music(u"O"_s)));
    rig.Load();

    const auto stored = [&] {
        return rig.db.Column(u"select Status from tb_Plan where ID = %1"_s.arg(id)).value(0);
    };
    // The once-only list holds enabled and disabled plans only.
    const auto listed = [&] {
        for (int i = 0; i < rig.lists.vstOnce.GetRowCount(); ++i)
            if (rig.lists.vstOnce.GetCell(PlanCol::ID, i) == QString::number(id))
                return rig.lists.vstOnce.GetCell(PlanCol::Status, i);
        return QString();
    };
    const auto inList = [](const QString &s) {
        return s == kEnabled || s == kDisabled ? s : QString();
    };
    Script commands(script);
    RunSchedulerSeconds(*rig.scheduler, rig.clock, At(7, 59, 59), At(8, 0, 40), 11, {},
                        [&](const QDateTime &second) {
                            commands.Run(rig, second);
                            if (second.time() == checkAt) {
                                QCOMPARE(stored(), statusThen);
                                QCOMPARE(listed(), inList(statusThen));
                            }
                        });
    QCOMPARE(rig.Log(), log);
    QCOMPARE(stored(), finalStatus);
    QCOMPARE(listed(), inList(finalStatus));
    QCOMPARE(TWriteJournal::Instance().Pending(), 0);
}

// Killed while a rung item plays: the next start writes its one row "播放中断", and the plan,
// due later today, stays enabled.
void tst_RingNow::rungItemCutOffByAKill()
{
    TSchedulerRig rig(At(9, 15, 3, 480), 7);
    const qint64 id = rig.Add(kOnce, u"O"_s, kDay.toString(PlanText::DateFormat), u"10:00:00"_s,
                              u"10:10:00"_s, 60000);
    rig.Load();
    QVERIFY(rig.scheduler->RingNow(PlanNamed(rig.lists, QStringLiteral("O")), TRingMode::Now));
    QCOMPARE(QueueRows(rig.lists), QStringList{kPlaying + QStringLiteral(" O") + kManual});
    const QList<StartedItems::TStarted> records =
        StartedItems::Read(StartedItems::PathFor(rig.db.DbPath()));
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0].Plan.ID, HandRung::ItemId(QString::number(id)));

    // What the next start does with the records of the run that was killed.
    TWriteJournal::Instance().Reload();
    // The row only: no status is kept for an item that names no plan.
    QCOMPARE(TWriteJournal::Instance().Pending(), 1);
    QVERIFY(TWriteJournal::Instance().Kept().constFirst().IsLog);
    QVERIFY(TWriteJournal::Instance().Flush());
    QCOMPARE(rig.Log(), QStringList{kInterrupted + QStringLiteral(" O") + kManual});
    QCOMPARE(RunLog::Rows(rig.db.DbPath(), QStringLiteral("BeginTime")),
             QStringList{QStringLiteral("09:15:03")});
    QCOMPARE(rig.db.Column(u"select Status from tb_Plan where ID = %1"_s.arg(id)),
             QStringList{kEnabled});
}

QTEST_GUILESS_MAIN(tst_RingNow)
#include "tst_RingNow.moc"
