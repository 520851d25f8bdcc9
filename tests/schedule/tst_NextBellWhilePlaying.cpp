#include "common/SchedulerRig.h"
#include "schedule/DueRules.h"
#include "schedule/LookAhead.h"
#include "schedule/Player.h"

#include <QHash>
#include <QSet>
#include <QTest>

#include <optional>

namespace {

const QDate kDay(2016, 11, 8);
const QString kDone = PlanStatusText(PlanStatus::Completed);
const QString kUserStopped = PlanStatusText(PlanStatus::StoppedByUser);
const QString kPlaying = PlanStatusText(PlanStatus::Playing);

QDateTime At(int h, int m, int s, int ms = 0)
{
    return QDateTime(kDay, QTime(h, m, s, ms));
}

// What a fake player sounds, by its calls: from Play at once, from PlayAfter when its delay is
// up; it ends by itself when its music is over, as the real one does.
struct Sound
{
    qsizetype seen = 0;
    std::optional<QDateTime> from;
    QString file;
    bool finished = false;
};

// The scheduler's handlers on a simulated clock, in 10 ms steps: passes and queue checks at the
// row's phases, the countdown tick, the end-time cut when its second begins, the look-ahead's
// timer when its moment has come.
struct Run
{
    TSchedulerRig &rig;
    int phase;
    QHash<FakeMediaPlayer *, Sound> sounds;
    // When each named file was told to play ahead, and when its first sound was due.
    QHash<QString, QDateTime> armedFor;
    QSet<QString> inQueue;
    QHash<QString, QDateTime> leftQueue;
    int mostPlaying = 0;

    void Follow(FakeMediaPlayer &p, const QDateTime &now)
    {
        Sound &s = sounds[&p];
        for (; s.seen < p.Calls.size(); ++s.seen) {
            const QString &call = p.Calls.at(s.seen);
            if (call.startsWith(QLatin1String("SetFileName:"))) {
                s.file = call.mid(12);
            } else if (call == QLatin1String("Open") || call == QLatin1String("Close")) {
                s.from.reset();
                s.finished = false;
            } else if (call.startsWith(QLatin1String("PlayAfter:"))) {
                s.from = now.addMSecs(call.mid(10).toLongLong());
                armedFor.insert(QFileInfo(s.file).baseName(), *s.from);
            } else if (call == QLatin1String("Play") && !s.from) {
                s.from = now;
            }
        }
        if (s.from && !s.finished && p.Mode() == TMediaPlayer::mpPlaying && *s.from <= now) {
            p.PositionMs = s.from->msecsTo(now);
            if (p.Length() > 0 && p.PositionMs >= p.Length()) {
                s.finished = true;
                p.SendFinished();
            }
        }
    }

    void Step(const QDateTime &now, const std::function<void(const QDateTime &)> &atSecond)
    {
        rig.clock.AdvanceMs(rig.clock.Now().msecsTo(now)); // the steady clock moves with it
        TScheduler &scheduler = *rig.scheduler;
        TPlayer &player = scheduler.Player();
        const int ms = now.time().msec();
        if (ms == 0 && atSecond)
            atSecond(now);
        Follow(rig.mp, now);
        Follow(rig.standby, now);
        TLookAhead &look = player.LookAheadState();
        if (const auto ahead = look.Plan();
            ahead && look.tmrLookAhead.isActive() && !look.FileOpen()) {
            const QDateTime begin =
                DueRules::Moment(kDay, QTime::fromString(ahead->BeginTime, u"HH:mm:ss"));
            if (now.msecsTo(begin) <= TLookAhead::OpenLeadMs)
                look.tmrLookAheadTimer();
        }
        if (ms == 0 && player.tmrEndTime.isActive())
            player.tmrEndTimeTimer();
        if (ms % 333 == phase % 333)
            scheduler.RunScanPass();
        if (ms % 333 == (phase + 100) % 333)
            scheduler.RunQueueCheck();
        if (ms == (phase + 500) % 1000 && player.tmrMusicPlayTime.isActive())
            player.tmrMusicPlayTimeTimer();
        // What the handlers told the players, at the moment they told it.
        Follow(rig.mp, now);
        Follow(rig.standby, now);

        int playing = 0;
        QStringList names;
        for (int i = 0; i < rig.lists.vstPlaying.GetRowCount(); ++i) {
            playing += rig.lists.vstPlaying.GetCell(PlanCol::Status, i) == kPlaying;
            names << rig.lists.vstPlaying.GetCell(PlanCol::PlanName, i);
        }
        mostPlaying = qMax(mostPlaying, playing);
        for (const QString &name : std::as_const(names))
            inQueue.insert(name);
        for (const QString &name : std::as_const(inQueue))
            if (!names.contains(name) && !leftQueue.contains(name))
                leftQueue.insert(name, now);
    }
};

} // namespace

class tst_NextBellWhilePlaying : public QObject
{
    Q_OBJECT

private slots:
    void nextBellsSecondWhileAnItemPlays_data();
    void nextBellsSecondWhileAnItemPlays();
};

void tst_NextBellWhilePlaying::nextBellsSecondWhileAnItemPlays_data()
{
    QTest::addColumn<QString>("endA");
    QTest::addColumn<int>("lengthA");
    QTest::addColumn<QString>("button"); // pressed at 08:00:02
    QTest::addColumn<bool>("standby");
    QTest::addColumn<bool>("twoInOneSecond");
    QTest::addColumn<int>("phase");
    QTest::addColumn<bool>("armed");        // B's file opened ahead, to sound on its second
    // A's row leaves the queue: on its second, or (silent already) at the pass that queues B.
    QTest::addColumn<QDateTime>("aLeaves");
    QTest::addColumn<QStringList>("log");

    const QStringList both{kDone + QStringLiteral(" A"), kDone + QStringLiteral(" B")};
    QTest::addRow("cut by its end time at the bell's second")
        << "08:00:04" << 60000 << "" << true << false << 10 << true << At(8, 0, 4) << both;
    QTest::addRow("cut by its end time, late passes")
        << "08:00:04" << 60000 << "" << true << false << 290 << true << At(8, 0, 4) << both;
    QTest::addRow("its own end 0.2 s before")
        << "08:09:00" << 3800 << "" << true << false << 40 << true << At(8, 0, 3, 800) << both;
    QTest::addRow("still sounding: the bell waits")
        << "08:09:00" << 6000 << "" << true << false << 10 << false << At(8, 0, 6) << both;
    QTest::addRow("two plans in one second")
        << "08:00:04" << 60000 << "" << true << true << 130 << true << At(8, 0, 4)
        << QStringList{kDone + QStringLiteral(" A"), kDone + QStringLiteral(" B"),
                       kDone + QStringLiteral(" C")};
    QTest::addRow("paused: gives way at the bell's second")
        << "08:09:00" << 60000 << "pause" << true << false << 10 << true << At(8, 0, 4, 10)
        << QStringList{kUserStopped + QStringLiteral(" A"), kDone + QStringLiteral(" B")};
    QTest::addRow("stopped with ■")
        << "08:09:00" << 60000 << "stop" << true << false << 60 << true << At(8, 0, 4, 60)
        << QStringList{kUserStopped + QStringLiteral(" A"), kDone + QStringLiteral(" B")};
    QTest::addRow("one queue player: cut on the second, the bell opened then")
        << "08:00:04" << 60000 << "" << false << false << 10 << false << At(8, 0, 4) << both;
}

// Music A from 08:00:00, bell B (2 s) at 08:00:04: B sounds on its second whenever A gives way
// by then, A's row is written as it always was, and one item at a time reads "正在播放".
void tst_NextBellWhilePlaying::nextBellsSecondWhileAnItemPlays()
{
    QFETCH(QString, endA);
    QFETCH(int, lengthA);
    QFETCH(QString, button);
    QFETCH(bool, standby);
    QFETCH(bool, twoInOneSecond);
    QFETCH(int, phase);
    QFETCH(bool, armed);
    QFETCH(QDateTime, aLeaves);
    QFETCH(QStringList, log);

    TSchedulerRig rig(At(7, 59, 57, 370), 41);
    rig.UseStandby = standby;
    rig.Add(kDaily, QStringLiteral("A"), QStringLiteral("每天"), QStringLiteral("08:00:00"), endA,
            lengthA);
    rig.Add(kDaily, QStringLiteral("B"), QStringLiteral("每天"), QStringLiteral("08:00:04"),
            QStringLiteral("08:30:00"), 2000);
    if (twoInOneSecond)
        rig.Add(kDaily, QStringLiteral("C"), QStringLiteral("每天"), QStringLiteral("08:00:04"),
                QStringLiteral("08:30:00"), 1500);
    rig.Load();

    Run run{rig, phase, {}, {}, {}, {}, 0};
    const auto press = [&](const QDateTime &now) {
        if (now != At(8, 0, 2))
            return;
        if (button == QLatin1String("pause"))
            rig.scheduler->Player().btnPauseClick();
        else if (button == QLatin1String("stop"))
            rig.scheduler->Player().btnStopClick();
    };
    for (QDateTime t = At(7, 59, 57, 370); t < At(8, 0, 20); t = t.addMSecs(10))
        run.Step(t, press);

    QCOMPARE(rig.Log(), log);
    QCOMPARE(run.mostPlaying, 1);
    QCOMPARE(run.leftQueue.value(QStringLiteral("A")), aLeaves);
    QCOMPARE(run.armedFor.contains(QStringLiteral("B")), armed);
    if (armed)
        QCOMPARE(run.armedFor.value(QStringLiteral("B")), At(8, 0, 4));
    // Only the first of two bells in one second is opened ahead; the other plays after it.
    QVERIFY(!run.armedFor.contains(QStringLiteral("C")));
}

QTEST_GUILESS_MAIN(tst_NextBellWhilePlaying)
#include "tst_NextBellWhilePlaying.moc"
