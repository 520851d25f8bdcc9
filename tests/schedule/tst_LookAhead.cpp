#include "common/FakeClock.h"
#include "common/FakeDialogs.h"
#include "common/FakeMediaPlayer.h"
#include "common/FakeOutputKeepAwake.h"
#include "common/FakeSoundVolume.h"
#include "common/PlanTexts.h"
#include "common/RunLog.h"
#include "common/SchedulerServices.h"
#include "common/TestDatabase.h"
#include "lists/ListLoaders.h"
#include "lists/MainLists.h"
#include "platform/SoundVolume.h"
#include "schedule/DuePlanScan.h"
#include "schedule/LookAhead.h"
#include "schedule/Player.h"
#include "schedule/Scheduler.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

namespace {

const QDate kDay(2015, 3, 18);
const QString kNotPlayed = PlanStatusText(PlanStatus::NotPlayed);

// The scheduler the window runs, on a simulated clock; its timers stay still and the test
// calls their handlers.
struct Fixture
{
    FakeDialogs dialogs;
    TestDatabase db;
    FakeClock clock{QDateTime(kDay, QTime(7, 59, 57))};
    TMainLists lists;
    FakeMediaPlayer mp;
    FakeMediaPlayer preview;
    FakeSoundVolume volume{false};
    FakeOutputKeepAwake awake;
    TScheduler scheduler{lists, Services()};
    TDuePlanScan &scan = scheduler.Scan();
    TPlayer &player = scheduler.Player();
    QString music;

    Fixture()
    {
        lists.SetupColumns();
        music = QDir(db.Folder()).filePath(QStringLiteral("bell.mp3"));
        QFile f(music);
        if (f.open(QIODevice::WriteOnly))
            f.write("ID3 not really music");
    }
    TSchedulerServices Services()
    {
        TSchedulerServices s = TestSchedulerServices(mp, preview, volume, db.Folder());
        s.KeepAwake = &awake;
        return s;
    }
    void Reload()
    {
        Required(LoadPlanList(lists.vstOnce, kOnce));
        Required(LoadPlanList(lists.vstDay, kDaily));
        Required(LoadHolidayList(lists.vstHoliday));
    }
    // One pass of the scan and the look-ahead at the clock's time.
    void Pass() { scheduler.RunScanPass(); }
    QStringList Log() const { return RunLog::Rows(db.DbPath()); }
    QStringList Queue() const
    {
        QStringList out;
        for (int i = 0; i < lists.vstPlaying.GetRowCount(); ++i)
            out << lists.vstPlaying.GetCell(PlanCol::Status, i) + QLatin1Char(' ')
                       + lists.vstPlaying.GetCell(PlanCol::PlanName, i);
        return out;
    }
    int Opens() const { return mp.CountOf(QStringLiteral("Open")); }
    // Whether the player was ever told to play ahead on its clock.
    bool Armed() const
    {
        return std::any_of(mp.Calls.cbegin(), mp.Calls.cend(), [](const QString &c) {
            return c.startsWith(QLatin1String("PlayAfter:"));
        });
    }
};

} // namespace

class tst_LookAhead : public QObject
{
    Q_OBJECT

private slots:
    void firstDueFollowsTheScansRules();
    void bellOpenedAhead_data();
    void bellOpenedAhead();
    void aFreezeAcrossTheBellsSecond_data();
    void aFreezeAcrossTheBellsSecond();
};

// The planner picks what the scan will queue first: the earliest second, then the scan's step
// order; holidays hold back the repeating kinds only; disabled plans and other days never.
void tst_LookAhead::firstDueFollowsTheScansRules()
{
    Fixture f;
    f.db.AddPlan(kDaily, kDisabled, QStringLiteral("停用"), QStringLiteral("每天"),
                 QStringLiteral("07:59:58"), QStringLiteral("08:01:00"));
    f.db.AddPlan(kDaily, kEnabled, QStringLiteral("每天"), QStringLiteral("每天"),
                 QStringLiteral("07:59:59"), QStringLiteral("08:01:00"));
    f.db.AddPlan(kOnce, kEnabled, QStringLiteral("一次"), QStringLiteral("2015-03-18"),
                 QStringLiteral("07:59:59"), QStringLiteral("08:01:00"));
    f.db.AddPlan(kOnce, kEnabled, QStringLiteral("明天"), QStringLiteral("2015-03-19"),
                 QStringLiteral("07:59:58"), QStringLiteral("08:01:00"));
    f.Reload();
    const QDateTime now(kDay, QTime(7, 59, 57, 400));
    auto due = TLookAhead::FirstDue(f.lists, now, TScheduler::LookAheadSeconds);
    QVERIFY(due);
    QCOMPARE(due->Plan.PlanName, QStringLiteral("一次"));
    QCOMPARE(due->Begin, QDateTime(kDay, QTime(7, 59, 59)));
    QVERIFY(!TLookAhead::FirstDue(f.lists, now, 1));

    f.db.AddHoliday(QStringLiteral("假"), kEnabled, QStringLiteral("2015-03-18"),
                    QStringLiteral("2015-03-18"));
    f.db.Exec(QStringLiteral("delete from tb_Plan where PlanType = '%1'").arg(kOnce));
    f.Reload();
    QVERIFY(!TLookAhead::FirstDue(f.lists, now, TScheduler::LookAheadSeconds));
    // Nothing past midnight: tomorrow has its own rules.
    QVERIFY(!TLookAhead::FirstDue(f.lists, QDateTime(kDay, QTime(23, 59, 59)),
                                  TScheduler::LookAheadSeconds));
}

void tst_LookAhead::bellOpenedAhead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("what");
    // "view": the change comes while the plan is only in view; "armed": once its file is open
    // and timed, before its second.
    QTest::addColumn<QString>("when");
    // The queue at 08:00:00, the log once the item ended, the once-only plan's final status.
    QTest::addColumn<QStringList>("queue");
    QTest::addColumn<QStringList>("log");
    // Whether the file was ever opened and timed ahead; how often the player opened a file
    // by then.
    QTest::addColumn<bool>("armed");
    QTest::addColumn<int>("opens");

    const QStringList playing{kPlaying + QStringLiteral(" 铃")};
    const QStringList done{kCompleted + QStringLiteral(" 铃")};
    const QStringList busyQueue{kPlaying + QStringLiteral(" 别的"),
                                kWaiting + QStringLiteral(" 铃")};
    const QStringList busyLog{kCompleted + QStringLiteral(" 别的"),
                              kCompleted + QStringLiteral(" 铃")};
    const QStringList failed{kFailed + QStringLiteral(" 铃")};
    QTest::addRow("daily, nothing changes") << kDaily << ""
                                            << "view" << playing << done << true << 1;
    QTest::addRow("once-only, nothing changes") << kOnce << ""
                                                << "view" << playing << done << true << 1;
    for (const char *when : {"view", "armed"}) {
        const bool armed = QByteArray(when) == "armed";
        QTest::addRow("disabled, %s", when)
            << kDaily << "disable" << when << QStringList() << QStringList() << armed << int(armed);
        QTest::addRow("deleted, %s", when)
            << kOnce << "delete" << when << QStringList() << QStringList() << armed << int(armed);
        QTest::addRow("holiday added, %s", when)
            << kDaily << "holiday" << when << QStringList() << QStringList() << armed << int(armed);
        // The other item opens its own file; 铃 waits behind it.
        QTest::addRow("queue busy, %s", when)
            << kDaily << "busy" << when << busyQueue << busyLog << armed << 1 + int(armed);
        QTest::addRow("file deleted, %s", when)
            << kOnce << "file" << when << QStringList() << failed << armed << int(armed);
        // Timed again for the second where it now lies: opened again if it had been.
        QTest::addRow("clock stepped back 10 s, %s", when)
            << kOnce << "back" << when << playing << done << true << 1 + int(armed);
        // The catch-up plays it at once, from a file opened then.
        QTest::addRow("clock stepped forward 3 s, %s", when)
            << kOnce << "forward" << when << playing << done << armed << 1 + int(armed);
    }
    // After the last pass before the second: the file sounds on it, is let go at the next pass
    // and gets its row; the plan keeps the status the change left.
    const QStringList cut{kFailed + QStringLiteral(" 铃")};
    QTest::addRow("disabled, late") << kDaily << "disable"
                                    << "late" << QStringList() << cut << true << 1;
    QTest::addRow("deleted, late") << kOnce << "delete"
                                   << "late" << QStringList() << cut << true << 1;
    QTest::addRow("holiday added, late") << kDaily << "holiday"
                                         << "late" << QStringList() << cut << true << 1;
    // Moved later: it sounded and was let go, and still plays at its new time.
    QTest::addRow("once-only moved later, late") << kOnce << "later"
                                                 << "late" << QStringList() << cut << true << 1;
}

// A bell due at 08:00:00 comes into view at 07:59:57; then something happens before its second.
// Whatever happens, the queue, the log and the once-only status are what they would be with no
// look-ahead at all, and the bell sounds at most once and never before its second.
void tst_LookAhead::bellOpenedAhead()
{
    QFETCH(QString, kind);
    QFETCH(QString, what);
    QFETCH(QString, when);
    QFETCH(QStringList, queue);
    QFETCH(QStringList, log);
    QFETCH(bool, armed);
    QFETCH(int, opens);

    Fixture f;
    f.mp.SetNextLength(2000);
    const QString date = kind == kOnce ? QStringLiteral("2015-03-18") : QStringLiteral("每天");
    const qint64 id = f.db.AddPlan(kind, kEnabled, QStringLiteral("铃"), date,
                                   QStringLiteral("08:00:00"), QStringLiteral("08:01:00"), f.music);
    if (what == QLatin1String("busy"))
        f.db.AddPlan(kDaily, kEnabled, QStringLiteral("别的"), QStringLiteral("每天"),
                     QStringLiteral("07:50:00"), QStringLiteral("08:01:00"), f.music);
    f.Reload();

    f.Pass();
    QVERIFY(f.player.LookAheadState().Plan());
    // The output is kept awake from the moment the bell comes into view.
    QVERIFY(f.awake.Held());
    {
        QCOMPARE(f.player.LookAheadState().Plan()->PlanName, QStringLiteral("铃"));
        // In view only: nothing opened yet, nothing visible, no queue row, no countdown.
        QCOMPARE(f.Opens(), 0);
        QVERIFY(!f.mp.CountOf(QStringLiteral("Play")));
        QCOMPARE(f.Queue(), QStringList());
        QCOMPARE(f.player.Display().AllTime, QStringLiteral("00:00:00"));
    }

    // A tenth of a second at a time up to the bell, as the timers would run; the arming timer
    // is fired by hand when its time has come.
    const QDateTime bell(kDay, QTime(8, 0, 0));
    const auto fireArmTimer = [&] {
        f.player.LookAheadState().tmrLookAheadTimer();
        if (!f.player.LookAheadState().FileOpen())
            return;
        // Armed to sound exactly on the bell's second, never before.
        const QString call = f.mp.Calls.filter(QStringLiteral("PlayAfter:")).last();
        QCOMPARE(f.clock.Now().addMSecs(call.section(QLatin1Char(':'), 1).toLongLong()), bell);
    };
    const auto runTo = [&](const QTime &until) {
        while (f.clock.Now().time() < until) {
            f.clock.AdvanceMs(100);
            if (f.player.LookAheadState().tmrLookAhead.isActive()
                && !f.player.LookAheadState().FileOpen()
                && f.clock.Now().msecsTo(bell) <= TLookAhead::OpenLeadMs)
                fireArmTimer();
            f.Pass();
            // Awake exactly while a bell is in view or armed: until the queue takes it over or
            // it is let go.
            QCOMPARE(f.awake.Held(), f.player.LookAheadState().Plan().has_value());
            // Before its second the player holds nothing but a bell opened ahead and armed (told
            // to play only on its clock), so a dropped one never sounds.
            if (f.clock.Now() < bell && f.Queue().isEmpty()) {
                QCOMPARE(f.mp.HasFile(), f.player.LookAheadState().FileOpen());
                QCOMPARE(f.mp.CountOf(QStringLiteral("Play")),
                         f.mp.Calls.filter(QStringLiteral("PlayAfter:")).size());
                // A bell that will not be queued holds nothing when its second comes.
                if (queue.isEmpty() && f.clock.Now().msecsTo(bell) <= 100
                    && when != QLatin1String("late"))
                    QVERIFY(!f.mp.HasFile());
            }
        }
    };
    // Still only in view, shortly before its file would be opened.
    const QTime inView = bell.addMSecs(-TLookAhead::OpenLeadMs - 200).time();
    if (when == QLatin1String("armed")) {
        runTo(bell.addMSecs(-TLookAhead::OpenLeadMs / 2).time());
        QVERIFY(f.player.LookAheadState().FileOpen());
    }
    if (when == QLatin1String("late")) {
        runTo(bell.addMSecs(-100).time());
        QVERIFY(f.player.LookAheadState().FileOpen());
    }
    QSignalSpy reports(&f.player, &TPlayer::Report);

    if (what == QLatin1String("disable"))
        f.db.Exec(QStringLiteral("update tb_Plan set Status = '%1' where ID = %2")
                      .arg(kDisabled)
                      .arg(id));
    if (what == QLatin1String("delete"))
        f.db.Exec(QStringLiteral("delete from tb_Plan where ID = %1").arg(id));
    if (what == QLatin1String("holiday"))
        f.db.AddHoliday(QStringLiteral("假"), kEnabled, QStringLiteral("2015-03-18"),
                        QStringLiteral("2015-03-18"));
    if (what == QLatin1String("file"))
        QVERIFY(QFile::remove(f.music));
    if (what == QLatin1String("later"))
        f.db.Exec(
            QStringLiteral("update tb_Plan set BeginTime = '08:05:00' where ID = %1").arg(id));
    f.Reload();

    if (what == QLatin1String("back")) {
        if (when == QLatin1String("view")) {
            runTo(inView);
            f.clock.Step(-10000);
            // The arming timer fires where the old second would have been: the bell waits.
            fireArmTimer();
            QVERIFY(!f.player.LookAheadState().FileOpen());
            QVERIFY(f.player.LookAheadState().tmrLookAhead.isActive());
        } else {
            f.clock.Step(-10000);
            // The file timed for the old second is let go before it sounds.
            f.Pass();
            QVERIFY(!f.player.LookAheadState().FileOpen());
            QVERIFY(!f.mp.HasFile());
        }
        QCOMPARE(f.Armed(), when == QLatin1String("armed"));
    }
    if (what == QLatin1String("forward")) {
        if (when == QLatin1String("view")) {
            runTo(inView);
            f.clock.Step(3000);
            // The arming timer comes after the second: the scan's catch-up plays it, once.
            fireArmTimer();
            QVERIFY(!f.Armed());
        } else {
            f.clock.Step(3000);
        }
        f.Pass();
        // Not the file timed for later on the steady clock: one opened now, playing now.
        QCOMPARE(f.mp.Calls.last(), QStringLiteral("Play"));
    }
    if (what == QLatin1String("busy")) {
        // Another item starts (queued by hand, as a late catch-up would) and holds the queue.
        if (when == QLatin1String("view"))
            runTo(inView);
        QVERIFY(f.player.LookAheadState().Plan());
        int other = -1;
        for (int i = 0; i < f.lists.vstDay.GetRowCount(); ++i)
            if (f.lists.vstDay.GetCell(PlanCol::PlanName, i) == QStringLiteral("别的"))
                other = i;
        QVERIFY(f.lists.Queue.Enqueue(ReadPlanRow(f.lists.vstDay, other)));
        f.scheduler.RunQueueCheck();
        QVERIFY(!f.player.LookAheadState().Plan());
        QCOMPARE(f.Queue(), QStringList{kPlaying + QStringLiteral(" 别的")});
    }
    runTo(QTime(8, 0, 0, 100));

    QCOMPARE(f.Queue(), queue);
    QCOMPARE(f.Armed(), armed);
    // A file started on the clock is taken over, not opened again.
    QCOMPARE(f.Opens(), opens);
    if (what.isEmpty() || what == QLatin1String("back"))
        QCOMPARE(f.player.Display().AllTime, QStringLiteral("00:00:02"));

    // The item ends as it always did.
    for (int i = 0; i < 8; ++i) {
        f.clock.AdvanceSeconds(1);
        f.player.tmrMusicPlayTimeTimer();
        f.Pass();
        f.scheduler.RunQueueCheck();
    }
    QCOMPARE(f.Log(), log);
    QVERIFY(!f.awake.Held());
    // Once per bell in view; stepped back out of view and in again, twice.
    QCOMPARE(f.awake.Holds, 1 + int(what == QLatin1String("back")));
    if (when == QLatin1String("late")) {
        QCOMPARE(reports.size(), 1);
        QVERIFY2(reports[0][0].toString().contains(QStringLiteral("已不再播放")),
                 qPrintable(reports[0][0].toString()));
    }
    // Exactly once.
    QCOMPARE(f.Log().count(kCompleted + QStringLiteral(" 铃")),
             log.count(kCompleted + QStringLiteral(" 铃")));
    if (kind == kOnce && what != QLatin1String("delete")) {
        const QString status =
            f.db.Column(QStringLiteral("select Status from tb_Plan where ID = %1").arg(id))
                .value(0);
        // A bell let go after it sounded leaves the plan as the change left it.
        const bool keeps = log.isEmpty() || when == QLatin1String("late");
        QCOMPARE(status, keeps ? kEnabled : log.first().section(QLatin1Char(' '), 0, 0));
    }
    QVERIFY(f.dialogs.Messages.isEmpty() && f.dialogs.Errors.isEmpty());
}

void tst_LookAhead::aFreezeAcrossTheBellsSecond_data()
{
    QTest::addColumn<QString>("kind");
    // The whole process stands still from `from` for freezeMs (a stop signal, a paused VM):
    // the wall and the steady clock both move on. stepOnly: the wall clock alone steps.
    QTest::addColumn<QTime>("from");
    QTest::addColumn<int>("freezeMs");
    QTest::addColumn<bool>("stepOnly");
    // Whether the look-ahead's own timer fires before the scan's first pass after it.
    QTest::addColumn<bool>("timerFirst");
    // A second plan on the bell's second, behind it in the scan's order.
    QTest::addColumn<bool>("another");
    QTest::addColumn<QStringList>("log");

    const QStringList done{kCompleted + QStringLiteral(" 铃")};
    const QStringList missed{kNotPlayed + QStringLiteral(" 铃")};
    QTest::addRow("daily, 9 s from 07:59:59.6, pass first")
        << kDaily << QTime(7, 59, 59, 600) << 9000 << false << false << false << done;
    QTest::addRow("daily, 9 s from 07:59:59.6, look-ahead timer first")
        << kDaily << QTime(7, 59, 59, 600) << 9000 << false << true << false << done;
    QTest::addRow("once-only, 8 s from 07:59:59.93")
        << kOnce << QTime(7, 59, 59, 930) << 8000 << false << false << false << done;
    // Within the catch-up the scan saw it anyway.
    QTest::addRow("daily, 3 s from 07:59:59.71")
        << kDaily << QTime(7, 59, 59, 710) << 3000 << false << false << false << done;
    // It sounded, but its end time passed before the player could take it: no success.
    QTest::addRow("daily, 66 s from 07:59:59.6, past its end time")
        << kDaily << QTime(7, 59, 59, 600) << 66000 << false << false << false << missed;
    // Only the bell that sounded is taken; the other one is too late and is recorded.
    QTest::addRow("two bells, 9 s from 07:59:59.6")
        << kDaily << QTime(7, 59, 59, 600) << 9000 << false << false << true
        << QStringList{kNotPlayed + QStringLiteral(" 二铃"), kCompleted + QStringLiteral(" 铃")};
    // No time passed for the player: its file never sounded.
    QTest::addRow("wall clock stepped 9 s from 07:59:59.6")
        << kDaily << QTime(7, 59, 59, 600) << 9000 << true << false << false << missed;
}

// A bell opened and timed ahead for 08:00:00; the process freezes before any pass of that second.
// The sound server played what was buffered, so the bell has sounded: it gets one row, its true
// ending, never both "未播放" and "播放失败".
void tst_LookAhead::aFreezeAcrossTheBellsSecond()
{
    QFETCH(QString, kind);
    QFETCH(QTime, from);
    QFETCH(int, freezeMs);
    QFETCH(bool, stepOnly);
    QFETCH(bool, timerFirst);
    QFETCH(bool, another);
    QFETCH(QStringList, log);

    Fixture f;
    f.mp.SetNextLength(2000);
    // IDs that are no row numbers.
    f.db.Exec(QStringLiteral("insert into sqlite_sequence (name, seq) values ('tb_Plan', 36)"));
    const QString date = kind == kOnce ? QStringLiteral("2015-03-18") : QStringLiteral("每天");
    const qint64 id = f.db.AddPlan(kind, kEnabled, QStringLiteral("铃"), date,
                                   QStringLiteral("08:00:00"), QStringLiteral("08:01:00"), f.music);
    if (another)
        f.db.AddPlan(kDaily, kEnabled, QStringLiteral("二铃"), QStringLiteral("每天"),
                     QStringLiteral("08:00:00"), QStringLiteral("08:01:00"), f.music);
    // Loaded as at a start, so that the missed-bell watch runs.
    f.clock.AdvanceMs(263);
    QVERIFY(f.scheduler.LoadAll());
    TLookAhead &look = f.player.LookAheadState();

    while (f.clock.Now().time() < from) {
        f.clock.AdvanceMs(qMin<qint64>(97, f.clock.Now().time().msecsTo(from)));
        if (look.tmrLookAhead.isActive() && !look.FileOpen()
            && f.clock.Now().msecsTo(QDateTime(kDay, QTime(8, 0))) <= TLookAhead::OpenLeadMs)
            look.tmrLookAheadTimer();
        f.Pass();
    }
    QVERIFY(look.FileOpen());
    QVERIFY(f.Queue().isEmpty());

    if (stepOnly)
        f.clock.Step(freezeMs);
    else
        f.clock.AdvanceMs(freezeMs);
    if (timerFirst)
        look.tmrLookAheadTimer();
    for (int i = 0; i < 80; ++i) {
        f.Pass();
        f.scheduler.RunQueueCheck();
        if (f.player.tmrMusicPlayTime.isActive())
            f.player.tmrMusicPlayTimeTimer();
        f.clock.AdvanceMs(331);
    }

    QCOMPARE(f.Log(), log);
    QVERIFY(!look.Plan());
    QVERIFY(f.Queue().isEmpty());
    // The file opened ahead is the one that played: never opened again.
    QCOMPARE(f.Opens(), 1);
    if (kind == kOnce)
        QCOMPARE(f.db.Column(QStringLiteral("select Status from tb_Plan where ID = %1").arg(id))
                     .value(0),
                 log.first().section(QLatin1Char(' '), 0, 0));
}

QTEST_MAIN(tst_LookAhead)
#include "tst_LookAhead.moc"
