// Hours of bells through the scheduler with no window, on a simulated clock: what an operator's
// button leaves behind for the unattended hours after it, items that waited past their end time,
// the clock stepped back over a bell that played, daylight-saving days, and today's log at
// midnight.
#include "common/FakeClock.h"
#include "common/FakeDialogs.h"
#include "common/FakeMediaPlayer.h"
#include "common/FakeSoundVolume.h"
#include "common/PlanTexts.h"
#include "common/RunLog.h"
#include "common/SchedulerRig.h"
#include "common/SchedulerRun.h"
#include "common/SchedulerServices.h"
#include "common/TestDatabase.h"
#include "lists/MainLists.h"
#include "schedule/NextPlan.h"
#include "schedule/PlayQueue.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <ctime>
#include <memory>

namespace {

const QString kNotPlayed = PlanStatusText(PlanStatus::NotPlayed);

struct Rig : TSchedulerRig
{
    using TSchedulerRig::TSchedulerRig;

    void Run(const QDateTime &from, const QDateTime &to, quint32 seed,
             const std::function<void(const QDateTime &)> &atSecond = {})
    {
        RunSchedulerSeconds(*scheduler, clock, from, to, seed, {}, atSecond);
    }

    QString StatusOf(qint64 id) const
    {
        return db.Column(QStringLiteral("select Status from tb_Plan where ID = %1").arg(id))
            .value(0);
    }
    bool Opened(const QString &name) const
    {
        return mp.Calls.contains(QStringLiteral("SetFileName:") + Music(name));
    }
    // The queue's head as "status name", or an empty text.
    QString Head() const
    {
        const auto head = lists.Queue.Head();
        return head ? head->Status + QLatin1Char(' ') + head->PlanName : QString();
    }
};

const QDate kDay(2015, 3, 18);

} // namespace

class tst_SchedulerHours : public QObject
{
    Q_OBJECT

private slots:
    void aButtonLeavesNoBellBehind_data();
    void aButtonLeavesNoBellBehind();
    void itemsWaitedOutAreNotPlayed_data();
    void itemsWaitedOutAreNotPlayed();
    void clockSteppedBackOverAPlayedBell_data();
    void clockSteppedBackOverAPlayedBell();
    void daylightSavingDays_data();
    void daylightSavingDays();
    void todaysLogTurnsOverAtMidnight_data();
    void todaysLogTurnsOverAtMidnight();
    void aQuietScanWakesForMidnight();
};

void tst_SchedulerHours::aButtonLeavesNoBellBehind_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("bellAfter");
    QTest::addColumn<QStringList>("log");
    // Whether the bell due after the press sounds within its own second.
    QTest::addColumn<bool>("onItsSecond");
    QTest::addColumn<QString>("headAfterHours");

    const QString music = QStringLiteral("早操音乐");
    const QString bell = QStringLiteral("上课铃");
    const QStringList cutThenBell{kStopped + u' ' + music, kCompleted + u' ' + bell};
    QTest::addRow("■, a bell due 10 s later") << "stop" << true << cutThenBell << true << "";
    QTest::addRow("❚❚, a bell due 10 s later") << "pause" << true << cutThenBell << true << "";
    // The bell waits behind the music, as it always did.
    QTest::addRow("nothing pressed, a bell due 10 s later")
        << "" << true << QStringList{kCompleted + u' ' + music, kCompleted + u' ' + bell} << false
        << "";
    // Stopped, it ends at its end time; paused, it waits for ▶ or the next bell.
    QTest::addRow("■, nothing due after")
        << "stop" << false << QStringList{kStopped + u' ' + music} << false << "";
    QTest::addRow("❚❚, nothing due after")
        << "pause" << false << QStringList() << false << kPlaying + u' ' + music;
}

// Music plays from 08:00:00 (end time 08:05:00); at 08:00:05 the operator presses a button and
// then nothing for three hours. The bell of 08:00:15 sounds on its second, each item gets one
// row, and nothing is left holding the queue.
void tst_SchedulerHours::aButtonLeavesNoBellBehind()
{
    QFETCH(QString, button);
    QFETCH(bool, bellAfter);
    QFETCH(QStringList, log);
    QFETCH(bool, onItsSecond);
    QFETCH(QString, headAfterHours);

    Rig rig(QDateTime(kDay, QTime(7, 59, 50, 613)), 41);
    rig.Add(kDaily, QStringLiteral("早操音乐"), QStringLiteral("每天"), QStringLiteral("08:00:00"),
            QStringLiteral("08:05:00"), 120000);
    if (bellAfter)
        rig.Add(kDaily, QStringLiteral("上课铃"), QStringLiteral("每天"),
                QStringLiteral("08:00:15"), QStringLiteral("08:30:00"), 3000);
    rig.Load();

    bool sounded = false;
    rig.Run(QDateTime(kDay, QTime(7, 59, 51)), QDateTime(kDay, QTime(11, 0, 0)), 7,
            [&](const QDateTime &second) {
                if (second.time() == QTime(8, 0, 5)) {
                    QCOMPARE(rig.Head(), kPlaying + QStringLiteral(" 早操音乐"));
                    if (button == QLatin1String("stop"))
                        rig.scheduler->Player().btnStopClick();
                    if (button == QLatin1String("pause"))
                        rig.scheduler->Player().btnPauseClick();
                }
                if (second.time() == QTime(8, 0, 16))
                    sounded = rig.Head() == kPlaying + QStringLiteral(" 上课铃");
            });

    QCOMPARE(rig.Log(), log);
    QCOMPARE(sounded, onItsSecond);
    QCOMPARE(rig.Head(), headAfterHours);
    QVERIFY(rig.dialogs.Messages.isEmpty() && rig.dialogs.Errors.isEmpty());
}

void tst_SchedulerHours::itemsWaitedOutAreNotPlayed_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addRow("daily") << kDaily;
    QTest::addRow("once-only") << kOnce;
}

// A short bell whose end time passes while it waits behind long music is not played at all
// (no blip, no "成功完成"): it ends "未播放" with one row, and the bell behind it still plays.
void tst_SchedulerHours::itemsWaitedOutAreNotPlayed()
{
    QFETCH(QString, kind);

    Rig rig(QDateTime(kDay, QTime(7, 59, 55, 208)), 7);
    rig.Add(kDaily, QStringLiteral("长"), QStringLiteral("每天"), QStringLiteral("08:00:00"),
            QStringLiteral("09:00:00"), 60000);
    const qint64 shortId =
        rig.Add(kind, QStringLiteral("短"),
                kind == kOnce ? QStringLiteral("2015-03-18") : QStringLiteral("每天"),
                QStringLiteral("08:00:10"), QStringLiteral("08:00:40"), 5000);
    rig.Add(kDaily, QStringLiteral("后"), QStringLiteral("每天"), QStringLiteral("08:00:20"),
            QStringLiteral("08:30:00"), 2000);
    rig.Load();
    rig.Run(QDateTime(kDay, QTime(7, 59, 56)), QDateTime(kDay, QTime(8, 3, 0)), 3);

    QCOMPARE(rig.Log(),
             (QStringList{kCompleted + QStringLiteral(" 长"), kNotPlayed + QStringLiteral(" 短"),
                          kCompleted + QStringLiteral(" 后")}));
    QVERIFY(!rig.Opened(QStringLiteral("短")));
    QVERIFY(rig.Opened(QStringLiteral("后")));
    if (kind == kOnce)
        QCOMPARE(rig.StatusOf(shortId), kNotPlayed);
    QCOMPARE(rig.Head(), QString());
}

void tst_SchedulerHours::clockSteppedBackOverAPlayedBell_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("playDate");
    QTest::addColumn<int>("backSeconds");
    QTest::addRow("daily, back 8 s") << kDaily << "每天" << 8;
    QTest::addRow("daily, back 25 s") << kDaily << "每天" << 25;
    QTest::addRow("monthly, back 12 s") << kMonthly << "每月 18 号" << 12;
}

// The bell of 08:00:00 played; then the clock is set back before it. When 08:00:00 comes round
// again nothing opens its file ahead or plays it: no click, no false "播放失败", one row.
void tst_SchedulerHours::clockSteppedBackOverAPlayedBell()
{
    QFETCH(QString, kind);
    QFETCH(QString, playDate);
    QFETCH(int, backSeconds);

    Rig rig(QDateTime(kDay, QTime(7, 59, 50, 71)), 12);
    rig.Add(kind, QStringLiteral("铃"), playDate, QStringLiteral("08:00:00"),
            QStringLiteral("08:10:00"), 2000);
    rig.Load();
    const QDateTime after(kDay, QTime(8, 0, 6));
    rig.Run(QDateTime(kDay, QTime(7, 59, 51)), after, 5);
    QCOMPARE(rig.Log(), QStringList{kCompleted + QStringLiteral(" 铃")});
    const QStringList calls = rig.mp.Calls;

    rig.Run(after.addSecs(-backSeconds), QDateTime(kDay, QTime(8, 0, 40)), 9);
    QCOMPARE(rig.Log(), QStringList{kCompleted + QStringLiteral(" 铃")});
    QCOMPARE(rig.mp.Calls, calls);
    QVERIFY(!rig.scheduler->Player().LookAheadState().Plan());
    QVERIFY2(rig.statuses.filter(QStringLiteral("已不再播放")).isEmpty(),
             qPrintable(rig.statuses.join(u'\n')));
}

void tst_SchedulerHours::daylightSavingDays_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QStringList>("plans"); // "name begin"
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QString>("playedBy"); // the latest stamp of the first row of the gap plan

    // Central Europe: 02:00 → 03:00 on the last Sunday of March, 03:00 → 02:00 on the last
    // Sunday of October.
    const QStringList spring{QStringLiteral("前 01:59:58"), QStringLiteral("跳过的 02:30:00"),
                             QStringLiteral("之后一 03:00:05"), QStringLiteral("之后二 03:00:20")};
    QTest::addRow("spring: a plan inside the gap, bells after it")
        << QDate(2027, 3, 28) << spring
        << QStringList{kCompleted + QStringLiteral(" 前"), kCompleted + QStringLiteral(" 跳过的"),
                       kCompleted + QStringLiteral(" 之后一"),
                       kCompleted + QStringLiteral(" 之后二")}
        << "2027-03-28 03:00:03";
    const QStringList autumn{QStringLiteral("前 01:59:58"), QStringLiteral("重复的 02:30:00"),
                             QStringLiteral("之后 03:00:05")};
    QTest::addRow("autumn: a plan inside the repeated hour plays once")
        << QDate(2027, 10, 31) << autumn
        << QStringList{kCompleted + QStringLiteral(" 前"), kCompleted + QStringLiteral(" 重复的"),
                       kCompleted + QStringLiteral(" 之后")}
        << "";
}

// A whole night across the change of the clocks, walked in real seconds: a plan at a local time
// the clock skips plays at the first second after the jump, the bells after it are not skipped,
// and a plan in the repeated hour plays once.
void tst_SchedulerHours::daylightSavingDays()
{
    QFETCH(QDate, day);
    QFETCH(QStringList, plans);
    QFETCH(QStringList, log);
    QFETCH(QString, playedBy);

    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    tzset();
    const auto restore = qScopeGuard([&] {
        if (zone.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", zone);
        tzset();
    });

    Rig rig(QDateTime(day, QTime(1, 59, 40, 377)), 90);
    for (const QString &plan : plans)
        rig.Add(kDaily, plan.section(u' ', 0, 0), QStringLiteral("每天"), plan.section(u' ', 1, 1),
                QStringLiteral("04:00:00"), 1000);
    rig.Load();
    QDateTime nextDue;
    rig.Run(QDateTime(day, QTime(1, 59, 41)), QDateTime(day, QTime(3, 1, 0)), 11,
            [&](const QDateTime &second) {
                if (second.time() == QTime(1, 59, 59))
                    nextDue = rig.scheduler->NextPlan().NextDue();
            });

    QCOMPARE(rig.Log(), log);
    // The next plan is never a moment the clock cannot show.
    QVERIFY(nextDue.isValid());
    if (!playedBy.isEmpty()) {
        QCOMPARE(nextDue, QDateTime(day, QTime(3, 0, 0)));
        const QString stamp = RunLog::Rows(rig.db.DbPath(), QStringLiteral("CreateTime"),
                                           QStringLiteral("PlanName = '跳过的'"))
                                  .value(0);
        QVERIFY2(!stamp.isEmpty() && stamp <= playedBy, qPrintable(stamp));
    }
}

void tst_SchedulerHours::todaysLogTurnsOverAtMidnight_data()
{
    QTest::addColumn<bool>("allShown");
    QTest::addColumn<int>("rowsAfterMidnight");
    QTest::addRow("today's log shown") << false << 0;
    QTest::addRow("the whole log shown") << true << 1;
}

// A bell just before midnight: the next day's log is empty from 00:00 on, with no command and
// no item ending; the whole log, if that is what is shown, stays as it is.
void tst_SchedulerHours::todaysLogTurnsOverAtMidnight()
{
    QFETCH(bool, allShown);
    QFETCH(int, rowsAfterMidnight);

    const QDate eve = kDay.addDays(-1);
    Rig rig(QDateTime(eve, QTime(23, 59, 40, 902)), 3);
    rig.Add(kDaily, QStringLiteral("晚铃"), QStringLiteral("每天"), QStringLiteral("23:59:50"),
            QStringLiteral("23:59:58"), 2000);
    rig.Load();
    rig.Run(QDateTime(eve, QTime(23, 59, 41)), QDateTime(eve, QTime(23, 59, 59)), 2);
    QCOMPARE(rig.lists.vstLog.GetRowCount(), 1);
    if (allShown)
        QVERIFY(rig.scheduler->LoadLogList(false));

    int atMidnight = -1;
    rig.Run(QDateTime(eve, QTime(23, 59, 59)), QDateTime(kDay, QTime(0, 0, 3)), 4,
            [&](const QDateTime &second) {
                if (second == QDateTime(kDay, QTime(0, 0, 1)))
                    atMidnight = rig.lists.vstLog.GetRowCount();
            });
    QCOMPARE(atMidnight, rowsAfterMidnight);
    QCOMPARE(rig.lists.vstLog.GetRowCount(), rowsAfterMidnight);
}

// With nothing due for hours the scan sleeps in long waits, but one of them ends just after
// midnight, when the day's log turns over.
void tst_SchedulerHours::aQuietScanWakesForMidnight()
{
    Rig rig(QDateTime(kDay, QTime(23, 59, 40, 123)), 5);
    rig.Add(kDaily, QStringLiteral("早铃"), QStringLiteral("每天"), QStringLiteral("07:00:00"),
            QStringLiteral("07:01:00"), 1000);
    rig.Load();
    QSignalSpy passes(rig.scheduler.get(), &TScheduler::PassRan);
    rig.scheduler->Start();
    QTRY_VERIFY_WITH_TIMEOUT(passes.count() >= 1, 3000);
    auto *scan = rig.scheduler->findChild<QTimer *>(QStringLiteral("tmrCheckPlan"));
    QVERIFY(scan && scan->isActive());
    // 19.877 s to midnight, and the few milliseconds into the new second a pass falls at.
    QVERIFY2(scan->remainingTime() > 15000 && scan->remainingTime() <= 19882,
             qPrintable(QString::number(scan->remainingTime())));
}

QTEST_MAIN(tst_SchedulerHours)
#include "tst_SchedulerHours.moc"
