#include "common/FakeClock.h"
#include "common/FakeDialogs.h"
#include "common/FakeMediaPlayer.h"
#include "common/FakeSoundVolume.h"
#include "common/PlanTexts.h"
#include "common/TestDatabase.h"
#include "lists/ListLoaders.h"
#include "lists/MainLists.h"
#include "platform/SoundVolume.h"
#include "schedule/DuePlanScan.h"
#include "schedule/PlanLookAhead.h"
#include "schedule/Player.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

const QDate kDay(2015, 3, 18);

// The scan, the player and its look-ahead as the window wires them, on a simulated clock.
struct Fixture
{
    FakeDialogs dialogs;
    TestDatabase db;
    FakeClock clock{QDateTime(kDay, QTime(7, 59, 57))};
    TMainLists lists;
    FakeMediaPlayer mp;
    FakeMediaPlayer preview;
    FakeSoundVolume volume{false};
    TDuePlanScan scan{lists};
    TPlayer player{lists, mp, preview, volume};
    QString music;

    Fixture()
    {
        lists.SetupColumns();
        music = QDir(db.Folder()).filePath(QStringLiteral("bell.mp3"));
        QFile f(music);
        if (f.open(QIODevice::WriteOnly))
            f.write("ID3 not really music");
        QObject::connect(&scan, &TDuePlanScan::PlansQueued, &player,
                         &TPlayer::tmrCheckPlayingTimer);
    }
    void Reload()
    {
        LoadPlanList(lists.vstOnce, kOnce);
        LoadPlanList(lists.vstDay, kDaily);
        LoadHolidayList(lists.vstHoliday);
    }
    // One pass of the scan and the look-ahead at the clock's time.
    void Pass()
    {
        scan.tmrCheckPlanTimer();
        player.LookAhead(PlanLookAhead::FirstDue(lists, Clock::CurrentDateTime(), 3));
    }
    QStringList Log() const
    {
        return db.Column(
            QStringLiteral("select Status || ' ' || PlanName from tb_Log order by ID"));
    }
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

class tst_PreRoll : public QObject
{
    Q_OBJECT

private slots:
    void firstDueFollowsTheScansRules();
    void preRolledBell_data();
    void preRolledBell();
};

// The planner picks what the scan will queue first: the earliest second, then the scan's step
// order; holidays hold back the repeating kinds only; disabled plans and other days never.
void tst_PreRoll::firstDueFollowsTheScansRules()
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
    auto due = PlanLookAhead::FirstDue(f.lists, now, 3);
    QVERIFY(due);
    QCOMPARE(due->Plan.PlanName, QStringLiteral("一次"));
    QCOMPARE(due->Begin, QDateTime(kDay, QTime(7, 59, 59)));
    QVERIFY(!PlanLookAhead::FirstDue(f.lists, now, 1));

    f.db.AddHoliday(QStringLiteral("假"), kEnabled, QStringLiteral("2015-03-18"),
                    QStringLiteral("2015-03-18"));
    f.db.Exec(QStringLiteral("delete from tb_Plan where PlanType = '%1'").arg(kOnce));
    f.Reload();
    QVERIFY(!PlanLookAhead::FirstDue(f.lists, now, 3));
    // Nothing past midnight: tomorrow has its own rules.
    QVERIFY(!PlanLookAhead::FirstDue(f.lists, QDateTime(kDay, QTime(23, 59, 59)), 3));
}

void tst_PreRoll::preRolledBell_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("what");
    // The queue at 08:00:00, the log once the item ended, the once-only plan's final status.
    QTest::addColumn<QStringList>("queue");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<bool>("armed");

    const QStringList playing{kPlaying + QStringLiteral(" 铃")};
    const QStringList done{kCompleted + QStringLiteral(" 铃")};
    QTest::addRow("daily, nothing changes") << kDaily << "" << playing << done << true;
    QTest::addRow("once-only, nothing changes") << kOnce << "" << playing << done << true;
    QTest::addRow("disabled after pre-roll")
        << kDaily << "disable" << QStringList() << QStringList() << false;
    QTest::addRow("deleted after pre-roll")
        << kOnce << "delete" << QStringList() << QStringList() << false;
    QTest::addRow("holiday added after pre-roll")
        << kDaily << "holiday" << QStringList() << QStringList() << false;
    QTest::addRow("queue busy after pre-roll")
        << kDaily << "busy"
        << QStringList{kPlaying + QStringLiteral(" 别的"), kWaiting + QStringLiteral(" 铃")}
        << QStringList{kCompleted + QStringLiteral(" 别的"), kCompleted + QStringLiteral(" 铃")}
        << false;
    QTest::addRow("file deleted after pre-roll")
        << kOnce << "file" << QStringList() << QStringList{kFailed + QStringLiteral(" 铃")}
        << false;
    QTest::addRow("clock stepped back 10 s") << kOnce << "back" << playing << done << true;
    QTest::addRow("clock stepped forward 3 s") << kOnce << "forward" << playing << done << false;
}

// A bell due at 08:00:00 comes into view at 07:59:57; then something happens before its second.
// Whatever happens, the queue, the log and the once-only status are what they would be with no
// pre-roll at all, and the bell sounds at most once and never before its second.
void tst_PreRoll::preRolledBell()
{
    QFETCH(QString, kind);
    QFETCH(QString, what);
    QFETCH(QStringList, queue);
    QFETCH(QStringList, log);
    QFETCH(bool, armed);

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
    QVERIFY(f.player.PreRolled());
    {
        QCOMPARE(f.player.PreRolled()->PlanName, QStringLiteral("铃"));
        // In view only: nothing opened yet, nothing visible, no queue row, no countdown.
        QCOMPARE(f.Opens(), 0);
        QVERIFY(!f.mp.CountOf(QStringLiteral("Play")));
        QCOMPARE(f.Queue(), QStringList());
        QCOMPARE(f.player.lblAllTime(), QStringLiteral("00:00:00"));
    }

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
    f.Reload();

    // A tenth of a second at a time up to the bell, as the timers would run; the arming timer
    // is fired by hand when its time has come.
    const QDateTime bell(kDay, QTime(8, 0, 0));
    const auto fireArmTimer = [&] {
        f.player.tmrPreRollTimer();
        if (!f.player.PreRollArmed())
            return;
        // Armed to sound exactly on the bell's second, never before.
        const QString call = f.mp.Calls.filter(QStringLiteral("PlayAfter:")).last();
        QCOMPARE(f.clock.Now().addMSecs(call.section(QLatin1Char(':'), 1).toLongLong()), bell);
    };
    const auto runTo = [&](const QTime &until) {
        while (f.clock.Now().time() < until) {
            f.clock.AdvanceMs(100);
            if (f.player.tmrPreRoll.isActive() && !f.player.PreRollArmed()
                && f.clock.Now().msecsTo(bell) <= TPlayer::ArmLeadMs)
                fireArmTimer();
            f.Pass();
            // Before its second only an armed pre-roll has been told to play, and only for it.
            if (f.clock.Now() < bell && f.Queue().isEmpty())
                QCOMPARE(f.mp.CountOf(QStringLiteral("Play")), f.player.PreRollArmed() ? 1 : 0);
        }
    };
    if (what == QLatin1String("back")) {
        runTo(QTime(7, 59, 58));
        f.clock.AdvanceSeconds(-10);
        // The arming timer fires where the old second would have been: the bell waits for it.
        fireArmTimer();
        QVERIFY(!f.player.PreRollArmed());
        QVERIFY(!f.Armed());
        QVERIFY(f.player.tmrPreRoll.isActive());
    }
    if (what == QLatin1String("forward")) {
        runTo(QTime(7, 59, 58));
        f.clock.AdvanceSeconds(3);
        // The arming timer comes after the second: the scan's catch-up plays it, once.
        fireArmTimer();
        QVERIFY(!f.Armed());
        f.Pass();
    }
    if (what == QLatin1String("busy")) {
        // Another item starts (queued by hand, as a late catch-up would) and holds the queue.
        runTo(QTime(7, 59, 58));
        QVERIFY(f.player.PreRolled());
        int other = -1;
        for (int i = 0; i < f.lists.vstDay.GetRowCount(); ++i)
            if (f.lists.vstDay.GetCell(PlanCol::PlanName, i) == QStringLiteral("别的"))
                other = i;
        QVERIFY(f.scan.EnqueuePlan(ReadPlanRow(f.lists.vstDay, other)));
        f.player.tmrCheckPlayingTimer();
        QVERIFY(!f.player.PreRolled());
        QCOMPARE(f.Queue(), QStringList{kPlaying + QStringLiteral(" 别的")});
    }
    runTo(QTime(8, 0, 0, 100));

    QCOMPARE(f.Queue(), queue);
    QCOMPARE(f.Armed(), armed);
    // The file started on the clock is taken over, not opened again.
    if (what.isEmpty())
        QCOMPARE(f.Opens(), 1);
    if (what.isEmpty() || what == QLatin1String("back"))
        QCOMPARE(f.player.lblAllTime(), QStringLiteral("00:00:02"));

    // The item ends as it always did.
    for (int i = 0; i < 8; ++i) {
        f.clock.AdvanceSeconds(1);
        f.player.tmrMusicPlayTimeTimer();
        f.Pass();
        f.player.tmrCheckPlayingTimer();
    }
    QCOMPARE(f.Log(), log);
    // Exactly once.
    QCOMPARE(f.Log().count(kCompleted + QStringLiteral(" 铃")),
             log.count(kCompleted + QStringLiteral(" 铃")));
    if (kind == kOnce && what != QLatin1String("delete")) {
        const QString status =
            f.db.Column(QStringLiteral("select Status from tb_Plan where ID = %1").arg(id))
                .value(0);
        QCOMPARE(status, log.isEmpty() ? kEnabled : log.first().section(QLatin1Char(' '), 0, 0));
    }
    QVERIFY(f.dialogs.Messages.isEmpty() && f.dialogs.Errors.isEmpty());
}

QTEST_MAIN(tst_PreRoll)
#include "tst_PreRoll.moc"
