/*
 * Drives TPlayer through a simulated morning. A FakeClock supplies the time, two FakeMediaPlayer
 * instances stand in for the queue player and the preview player, and a TestDatabase holds a
 * temporary plan.dll whose tb_Plan and tb_Log rows are read back. Each test appends queue rows,
 * calls the check slot to start the head and the countdown slot once per simulated second. It then
 * compares the grid, the stored status, the log rows, the display labels and the button states.
 * The order Check then Tick mirrors the two timer slots: the check starts the waiting head, while
 * ticks count down and end items. The last three tests cover TVolumeControl's split of one 32-bit
 * volume word into two track-bar values over FakeVolume.
 */
#include "GHelper/Sqlite/PlanRecords.h"
#include "GHelper/Sqlite/WriteJournal.h"
#include "common/FakeClock.h"
#include "common/FakeDialogs.h"
#include "common/FakeMediaPlayer.h"
#include "common/PlanTexts.h"
#include "common/RunLog.h"
#include "common/TestDatabase.h"
#include "lists/ListLoaders.h"
#include "lists/MainLists.h"
#include "platform/SoundVolume.h"
#include "schedule/Player.h"
#include "schedule/VolumeControl.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

namespace {

// Zero as the time labels show it, and the status given to a once-only plan that was never played.
const QString kZero = QStringLiteral("00:00:00");
const QString kNotPlayed = PlanStatusText(PlanStatus::NotPlayed);

// Stands in for the system volume. Up decides availability, every SetVolume call is recorded in
// Writes even while down, and GetVolume reads 0 while down.
class FakeVolume final : public TSoundVolume
{
public:
    bool Up = true;
    // Both channels start at their maximum until a test sets another word.
    quint32 Value = 0xFFFFFFFFu;
    QList<quint32> Writes;

    bool Available() override { return Up; }
    QString Reason() const override { return Up ? QString() : QStringLiteral("没有声音服务"); }
    quint32 GetVolume() override { return Up ? Value : 0; }
    bool SetVolume(quint32 value) override
    {
        Writes << value;
        Value = value;
        return Up;
    }
};

// The lists over a temporary plan.dll, a simulated clock, fake players and the player.
struct Fixture
{
    // Message boxes and errors are recorded rather than shown; several tests require both lists to
    // stay empty.
    FakeDialogs dialogs;
    TestDatabase db;
    // Every test starts at 08:00:00 unless it sets the clock itself, so the usual 09:00:00 end
    // time is an hour away.
    FakeClock clock{QDateTime(QDate(2015, 3, 18), QTime(8, 0, 0))};
    TMainLists lists;
    FakeMediaPlayer mp;
    FakeMediaPlayer preview;
    FakeVolume volume;
    // Declaration order matters: bars needs volume, and player needs lists, mp and preview, all
    // already constructed above.
    TVolumeControl bars{volume};
    TPlayer player{lists, mp, preview};

    // Columns must exist before queue rows or plans are loaded into the grids.
    Fixture() { lists.SetupColumns(); }

    // A music file the fake player "plays": it only has to exist and not be empty.
    QString Music(const QString &name = QStringLiteral("bell.mp3")) const
    {
        // The file is created only if absent, so a second call with the same name returns the same
        // path untouched. The path is returned even if creation failed.
        const QString path = QDir(db.Folder()).filePath(name);
        QFile f(path);
        if (!f.exists() && f.open(QIODevice::WriteOnly))
            f.write("ID3 not really music");
        return path;
    }

    // Appends a queue row as the scan does; a once-only plan is "等待播放" in the database.
    qint64 Queue(const QString &kind, const QString &name, const QString &end,
                 const QString &music = {})
    {
        // A defaulted music argument is a null QString and gets the default bell. An empty but
        // non-null string is passed on unchanged.
        const QString url = music.isNull() ? Music() : music;
        // Every queued row begins at 08:00:00; only the end time varies between tests.
        return db.AddQueuedPlan(lists.vstPlaying, kind, name, QStringLiteral("08:00:00"), end, url);
    }

    // Runs the check timer's slot directly; this is what starts a waiting head.
    void Check() { player.tmrCheckPlayingTimer(); }
    // One countdown tick, one second later.
    void Tick(int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            // The clock moves before the slot runs, so each tick sees one full second elapsed.
            clock.AdvanceSeconds(1);
            player.tmrMusicPlayTimeTimer();
        }
    }
    // One column of every playing-grid row, top to bottom.
    QStringList QueueCol(int col) const
    {
        QStringList out;
        for (int i = 0; i < lists.vstPlaying.GetRowCount(); ++i)
            out << lists.vstPlaying.GetCell(col, i);
        return out;
    }
    // Log rows as "status name", oldest first.
    QStringList Log() const { return RunLog::Rows(db.DbPath()); }
    // Reads tb_Plan directly, bypassing the grids.
    QString StoredStatus(qint64 id) const
    {
        return db.Column(QStringLiteral("select Status from tb_Plan where ID = %1").arg(id))
            .value(0);
    }
    // Space-joined end time, total length and remaining time, e.g. "09:00:00 00:03:35 00:03:35"
    // right after a 215-second bell starts.
    QString Labels() const
    {
        return QStringList{player.Display().RemainingPlan, player.Display().AllTime,
                           player.Display().RemainingTime}
            .join(QLatin1Char(' '));
    }
    QString Buttons() const
    {
        // One letter per enabled button and a dash per disabled one: "-ZS" while playing, "P--"
        // when paused or stopped, "---" with nothing to play.
        return QString::fromLatin1("%1%2%3")
            .arg(player.Display().PlayEnabled ? 'P' : '-')
            .arg(player.Display().PauseEnabled ? 'Z' : '-')
            .arg(player.Display().StopEnabled ? 'S' : '-');
    }
};

} // namespace

class tst_Player : public QObject
{
    Q_OBJECT

private slots:
    void headPlaysCountsDownAndEnds();
    void endTimeCutsTheMusic();
    void pauseHoldsTheCountdownAcrossTheEndTime();
    void countdownStartsWhenTheLengthArrives();
    void countdownFollowsTheSound_data();
    void countdownFollowsTheSound();
    void musicOfADayAndMoreCountsDown();
    void itemEnds_data();
    void itemEnds();
    void stopSelectedPlan();
    void stopThenPlayRestartsTheHead();
    void playStaysDisabledWithNothingToPlay();
    void leftQueuedByAnEarlierRun_data();
    void leftQueuedByAnEarlierRun();
    void headMarkedPlayingThatNothingPlaysStarts_data();
    void headMarkedPlayingThatNothingPlaysStarts();
    void failingLogInsertIsKeptAndTheQueueMovesOn_data();
    void failingLogInsertIsKeptAndTheQueueMovesOn();
    void testListenNeverTouchesTheQueue();
    void testListenWaitsForAPlayingPlan();
    void readVolume_data();
    void readVolume();
    void trackBarsChangeOneChannel();
    void volumeUnavailable();
};

void tst_Player::headPlaysCountsDownAndEnds()
{
    Fixture f;
    QSignalSpy display(&f.player, &TPlayer::DisplayChanged);
    QSignalSpy logChanged(&f.player, &TPlayer::LogChanged);
    QCOMPARE(f.Buttons(), QStringLiteral("---"));
    QCOMPARE(f.Labels(), QStringLiteral("00:00:00 00:00:00 00:00:00"));

    f.Check(); // an empty queue changes nothing
    QCOMPARE(display.count(), 0);
    QVERIFY(f.mp.Calls.isEmpty());

    // 215000 ms shows as 00:03:35. The length applies to the next file the fake opens.
    f.mp.SetNextLength(215000);
    f.Queue(kDaily, QStringLiteral("第一"), QStringLiteral("09:00:00"));
    f.Queue(kDaily, QStringLiteral("第二"), QStringLiteral("09:30:00"), f.Music("two.mp3"));
    f.Check();
    QCOMPARE(f.QueueCol(PlanCol::Status), (QStringList{kPlaying, kWaiting}));
    // The first label is the head's end time, not the current time.
    QCOMPARE(f.Labels(), QStringLiteral("09:00:00 00:03:35 00:03:35"));
    QCOMPARE(f.Buttons(), QStringLiteral("-ZS"));
    QVERIFY(f.player.tmrMusicPlayTime.isActive());
    QCOMPARE(f.player.tmrMusicPlayTime.interval(), 1000);
    // A one-second precise timer drives the countdown.
    QCOMPARE(f.player.tmrMusicPlayTime.timerType(), Qt::PreciseTimer);
    QVERIFY(display.count() > 0);

    f.Check(); // a started head is not started again
    QCOMPARE(f.mp.CountOf(QStringLiteral("Open")), 1);

    f.Tick();
    QCOMPARE(f.player.Display().RemainingTime, QStringLiteral("00:03:34"));
    // After 215 ticks the display reaches zero, but the item ends only on the 216th tick: it is
    // logged as completed and the second row moves up.
    f.Tick(214);
    QCOMPARE(f.player.Display().RemainingTime, kZero);
    QVERIFY(f.Log().isEmpty());
    f.Tick();
    QCOMPARE(f.Log(), QStringList{kCompleted + QStringLiteral(" 第一")});
    // LogChanged fires once for the one finished item, and vstLog is refilled with its row.
    QCOMPARE(logChanged.count(), 1);
    QCOMPARE(f.lists.vstLog.GetRowCount(), 1);
    QCOMPARE(f.lists.vstLog.GetCell(LogCol::Status, 0), kCompleted);
    QCOMPARE(f.QueueCol(PlanCol::PlanName), QStringList{QStringLiteral("第二")});
    // With the head gone and the second row not yet started, labels and buttons reset until the
    // next check.
    QCOMPARE(f.Labels(), QStringLiteral("00:00:00 00:00:00 00:00:00"));
    QCOMPARE(f.Buttons(), QStringLiteral("---"));
    QVERIFY(!f.player.tmrMusicPlayTime.isActive());
    QCOMPARE(f.mp.Calls.last(), QStringLiteral("Close"));

    f.Check(); // the next waiting row starts
    QCOMPARE(f.QueueCol(PlanCol::Status), QStringList{kPlaying});
    QCOMPARE(f.player.Display().RemainingPlan, QStringLiteral("09:30:00"));
    QVERIFY(f.mp.Calls.contains(QStringLiteral("SetFileName:") + f.Music("two.mp3")));
}

void tst_Player::endTimeCutsTheMusic()
{
    Fixture f;
    // The 250 ms offset puts each tick a quarter second past a whole second, so the end time
    // 08:05:00 falls between ticks.
    f.clock.Set(QDate(2015, 3, 18), QTime(8, 0, 0, 250));
    f.mp.SetNextLength(600000);
    f.Queue(kDaily, QStringLiteral("课间"), QStringLiteral("08:05:00"));
    f.Check();
    // Music of 600 s still has 301 s left after 299 ticks (00:05:01), so only the end time can
    // close it on the next tick.
    f.Tick(299); // 08:04:59.250
    QVERIFY(f.Log().isEmpty());
    QCOMPARE(f.player.Display().RemainingTime, QStringLiteral("00:05:01"));
    f.Tick(); // 08:05:00.250
    QCOMPARE(f.Log(), QStringList{kCompleted + QStringLiteral(" 课间")});
    QCOMPARE(f.lists.vstPlaying.GetRowCount(), 0);
}

void tst_Player::pauseHoldsTheCountdownAcrossTheEndTime()
{
    Fixture f;
    f.mp.SetNextLength(180000);
    f.Queue(kDaily, QStringLiteral("午休"), QStringLiteral("08:02:30"));
    f.Check();
    // A 180 s bell after 60 ticks has two minutes left, at 08:01:00.
    f.Tick(60);
    QCOMPARE(f.player.Display().RemainingTime, QStringLiteral("00:02:00"));

    f.player.btnPauseClick();
    QCOMPARE(f.Buttons(), QStringLiteral("P--"));
    QVERIFY(!f.player.tmrMusicPlayTime.isActive());
    QCOMPARE(f.mp.Mode(), TMediaPlayer::mpPaused);
    f.clock.AdvanceSeconds(60); // the end time is not watched while paused
    QCOMPARE(f.QueueCol(PlanCol::Status), QStringList{kPlaying});

    f.player.btnPlayClick();
    QCOMPARE(f.Buttons(), QStringLiteral("-ZS"));
    QCOMPARE(f.mp.Mode(), TMediaPlayer::mpPlaying);
    QCOMPARE(f.mp.CountOf(QStringLiteral("Open")), 1); // resumed, not opened again
    f.Tick(); // 08:02:01: the countdown goes on from where it stood
    QCOMPARE(f.player.Display().RemainingTime, QStringLiteral("00:01:59"));

    f.player.btnPauseClick();
    f.clock.AdvanceSeconds(60); // now past 08:02:30
    f.player.btnPlayClick();
    // Play alone ends nothing, even past the end time; the item is closed on the following tick.
    QVERIFY(f.Log().isEmpty());
    f.Tick();
    QCOMPARE(f.Log(), QStringList{kCompleted + QStringLiteral(" 午休")});
}

void tst_Player::countdownStartsWhenTheLengthArrives()
{
    Fixture f;
    // The fake reports no length until CompleteLoading, so the countdown has nothing to count.
    f.mp.AutoLoad = false;
    f.mp.SetNextLength(2000);
    f.Queue(kDaily, QStringLiteral("慢"), QStringLiteral("09:00:00"));
    f.Check();
    // With no length yet, total and remaining read zero, while the end time already shows and
    // Pause and Stop are enabled.
    QCOMPARE(f.Labels(), QStringLiteral("09:00:00 00:00:00 00:00:00"));
    QCOMPARE(f.Buttons(), QStringLiteral("-ZS"));
    f.Tick(3); // still loading: nothing is counted and nothing ends
    QVERIFY(f.Log().isEmpty());
    QCOMPARE(f.QueueCol(PlanCol::Status), QStringList{kPlaying});

    f.mp.CompleteLoading();
    // The countdown starts from the full length, not reduced by the three ticks spent loading.
    QCOMPARE(f.Labels(), QStringLiteral("09:00:00 00:00:02 00:00:02"));
    QCOMPARE(f.mp.Mode(), TMediaPlayer::mpPlaying);
    // Two ticks reach zero; the third ends the item, one tick after zero as elsewhere.
    f.Tick(2);
    QVERIFY(f.Log().isEmpty());
    f.Tick();
    QCOMPARE(f.Log(), QStringList{kCompleted + QStringLiteral(" 慢")});
}

// Each row gives the fake's position before each tick. Once the position moves, the rows expect
// the remaining length minus position in whole seconds: 3000 − 1300 = 1700 ms shows 00:00:01, and
// 3000 − 2990 = 10 ms shows 00:00:00 without ending. A position that never moves leaves the clock
// in charge, so 480 ms repeated ends on the fourth tick.
void tst_Player::countdownFollowsTheSound_data()
{
    QTest::addColumn<QList<qint64>>("positions"); // the player's position at each tick
    QTest::addColumn<QStringList>("shown");       // the remaining time after each tick
    QTest::addColumn<int>("endsAtTick");          // 0: still playing after the last tick

    // A three-second bell whose sound came 1.7 s late: its tail is heard, and the music's own
    // end closes the item.
    QTest::newRow("late sound keeps its tail")
        << QList<qint64>{0, 0, 1300, 2290, 2990}
        << QStringList{"00:00:02", "00:00:01", "00:00:01", "00:00:00", "00:00:00"} << 0;
    // A player whose position stands still is ended by the clock, as before.
    QTest::newRow("stalled sound ends by the clock")
        << QList<qint64>{480, 480, 480, 480} << QStringList{"00:00:02", "00:00:01", "00:00:00"}
        << 4;
    // Moving, then stuck: the clock counts on from what the sound had left.
    QTest::newRow("moving then stuck") << QList<qint64>{900, 1910, 1910, 1910}
                                       << QStringList{"00:00:02", "00:00:01", "00:00:00"} << 4;
}

void tst_Player::countdownFollowsTheSound()
{
    QFETCH(QList<qint64>, positions);
    QFETCH(QStringList, shown);
    QFETCH(int, endsAtTick);

    Fixture f;
    // Starting 270 ms before 08:00:00 keeps the ticks off the whole second.
    f.clock.Set(QDate(2016, 9, 1), QTime(7, 59, 59, 730));
    f.mp.SetNextLength(3000);
    f.Queue(kDaily, QStringLiteral("迟到的铃"), QStringLiteral("09:00:00"));
    f.Check();
    // Right after the start the full 3 s show.
    QCOMPARE(f.player.Display().RemainingTime, QStringLiteral("00:00:03"));
    for (int tick = 1; tick <= positions.size(); ++tick) {
        // The position is set before each tick so that tick reads it.
        f.mp.PositionMs = positions[tick - 1];
        f.Tick();
        if (tick == endsAtTick) {
            QCOMPARE(f.Log(), QStringList{kCompleted + QStringLiteral(" 迟到的铃")});
            return;
        }
        // A premature end fails here, with the tick number in the message.
        QVERIFY2(f.Log().isEmpty(), qPrintable(QString::number(tick)));
        QCOMPARE(f.player.Display().RemainingTime, shown.value(tick - 1));
    }
    QCOMPARE(endsAtTick, 0);
    QCOMPARE(f.QueueCol(PlanCol::Status), QStringList{kPlaying});
    // The late-sound row shows 00:00:00 without ending after five ticks; only the fake's finished
    // signal closes it.
    f.mp.SendFinished();
    QCOMPARE(f.Log(), QStringList{kCompleted + QStringLiteral(" 迟到的铃")});
}

void tst_Player::musicOfADayAndMoreCountsDown()
{
    Fixture f;
    // 25 hours plus 500 ms. Hours are not wrapped at 24, so the total shows 25:00:00 with the 500
    // ms dropped, and one tick leaves 25 h − 500 ms, shown as 24:59:59.
    f.mp.SetNextLength(qint64(25) * 3600 * 1000 + 500);
    f.Queue(kDaily, QStringLiteral("长"), QStringLiteral("23:59:59"));
    f.Check();
    QCOMPARE(f.player.Display().AllTime, QStringLiteral("25:00:00"));
    f.Tick();
    QCOMPARE(f.player.Display().RemainingTime, QStringLiteral("24:59:59"));
    QCOMPARE(f.player.RemainingMs(), qint64(25) * 3600 * 1000 - 500);
    // Such a length raises no error dialog.
    QVERIFY(f.dialogs.Errors.isEmpty());
}

void tst_Player::itemEnds_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("finalStatus");
    QTest::addColumn<bool>("reported");
    // The status bar's text: one sentence of the cause, naming the file once (%1).
    QTest::addColumn<QString>("reason");

    // An empty reason for the rows that report nothing.
    const QString none;
    QTest::addRow("completed") << "complete" << kCompleted << false << none;
    QTest::addRow("music ends before the length its header claims")
        << "endsEarly" << kCompleted << false << none;
    QTest::addRow("stopped by the operator") << "stop" << kStopped << false << none;
    // Missing, empty and undecodable files fail when the item starts. Each failure is reported
    // once, with the file named in the reason.
    QTest::addRow("missing file") << "missing" << kFailed << true
                                  << MediaFailureText(TMediaFailure::Missing, "%1");
    QTest::addRow("zero-byte file")
        << "empty" << kFailed << true << MediaFailureText(TMediaFailure::Empty, "%1");
    QTest::addRow("player cannot decode it")
        << "undecodable" << kFailed << true << MediaFailureText(TMediaFailure::NotDecodable, "%1");
    QTest::addRow("no audio output")
        << "noOutput" << kFailed << true << MediaFailureText(TMediaFailure::NoAudioOutput, "%1");
    // Uses the no-audio-output text because the fake is made to fail with exactly that text
    // mid-play.
    QTest::addRow("player gives up while playing")
        << "breaks" << kFailed << true << MediaFailureText(TMediaFailure::NoAudioOutput, "%1");
}

// A once-only head ends in every way an item can end: its log row, its final status in the
// database, the reason in the status bar, and the next row starts.
void tst_Player::itemEnds()
{
    QFETCH(QString, how);
    QFETCH(QString, finalStatus);
    QFETCH(bool, reported);
    QFETCH(QString, reason);

    Fixture f;
    QSignalSpy reports(&f.player, &TPlayer::Report);
    // Only endsEarly gets 59 s, so its finished signal arrives long before the countdown runs out.
    // The others take 2 s and complete on the third tick.
    f.mp.SetNextLength(how == QLatin1String("endsEarly") ? 59000 : 2000);
    QString music = f.Music();
    // gone.mp3 is never created.
    if (how == QLatin1String("missing"))
        music = QDir(f.db.Folder()).filePath(QStringLiteral("gone.mp3"));
    if (how == QLatin1String("empty")) {
        music = QDir(f.db.Folder()).filePath(QStringLiteral("empty.mp3"));
        // Opening for writing creates the file with zero bytes.
        QFile(music).open(QIODevice::WriteOnly);
    }
    // These two fail inside the fake player itself, on the next file it opens.
    if (how == QLatin1String("undecodable"))
        f.mp.FailNext(MediaFailureText(TMediaFailure::NotDecodable, music));
    if (how == QLatin1String("noOutput"))
        f.mp.FailNext(MediaFailureText(TMediaFailure::NoAudioOutput, music));
    // The once-only plan is queued first, so it becomes the head. The daily row behind it shows
    // that the queue moves on.
    const qint64 once = f.Queue(kOnce, QStringLiteral("一次"), QStringLiteral("09:00:00"), music);
    f.Queue(kDaily, QStringLiteral("下一个"), QStringLiteral("09:00:00"));
    // The once-only list shows enabled plans only; a final status keeps it out.
    f.db.AddPlan(kOnce, QStringLiteral("已启用"), QStringLiteral("别的"),
                 QStringLiteral("2015-03-19"), QStringLiteral("08:00:00"),
                 QStringLiteral("08:01:00"));

    f.Check();
    if (how == QLatin1String("complete"))
        f.Tick(3);
    if (how == QLatin1String("stop")) {
        // Stop acts on the focused row, here the playing head.
        f.lists.vstPlaying.SetFocusedRow(0);
        f.player.mniStopThisPlanClick();
    }
    if (how == QLatin1String("breaks")) {
        f.Tick();
        f.mp.SendFailed(MediaFailureText(TMediaFailure::NoAudioOutput, music));
    }
    if (how == QLatin1String("endsEarly")) {
        f.Tick(4);
        f.mp.SendFinished();
    }

    // Whatever the ending, one log row carries the final status, and the same status is written to
    // tb_Plan.
    QCOMPARE(f.Log(), QStringList{finalStatus + QStringLiteral(" 一次")});
    QCOMPARE(f.StoredStatus(once), finalStatus);
    QCOMPARE(f.lists.vstOnce.GetRowCount(), 1);
    QCOMPARE(f.lists.vstOnce.GetCell(PlanCol::PlanName, 0), QStringLiteral("别的"));
    // Only failures emit Report, and the reason names the file with native separators.
    QCOMPARE(reports.count(), reported ? 1 : 0);
    if (reported)
        QCOMPARE(reports.at(0).at(0).toString(), reason.arg(QDir::toNativeSeparators(music)));
    QCOMPARE(f.Labels(), QStringLiteral("00:00:00 00:00:00 00:00:00"));
    QVERIFY(!f.player.tmrMusicPlayTime.isActive());
    // No ending opens a message box or an error dialog.
    QVERIFY(f.dialogs.Messages.isEmpty() && f.dialogs.Errors.isEmpty());

    // The next check starts the daily row that is now at the head.
    f.Check();
    QCOMPARE(f.QueueCol(PlanCol::PlanName), QStringList{QStringLiteral("下一个")});
    QCOMPARE(f.QueueCol(PlanCol::Status), QStringList{kPlaying});
    QCOMPARE(f.Buttons(), QStringLiteral("-ZS"));
}

void tst_Player::stopSelectedPlan()
{
    Fixture f;
    f.Queue(kDaily, QStringLiteral("放着"), QStringLiteral("09:00:00"));
    const qint64 waiting = f.Queue(kOnce, QStringLiteral("等着"), QStringLiteral("09:00:00"));
    f.Check();
    f.Tick(5);
    const QString labels = f.Labels();
    const int callsBefore = int(f.mp.Calls.size());

    f.player.mniStopThisPlanClick(); // no focused row: nothing happens
    QCOMPARE(f.lists.vstPlaying.GetRowCount(), 2);

    // Row 1 is the waiting once-only plan: it is logged and stored as stopped and leaves the
    // queue.
    f.lists.vstPlaying.SetFocusedRow(1);
    f.player.mniStopThisPlanClick();
    QCOMPARE(f.Log(), QStringList{kStopped + QStringLiteral(" 等着")});
    QCOMPARE(f.StoredStatus(waiting), kStopped);
    QCOMPARE(f.QueueCol(PlanCol::PlanName), QStringList{QStringLiteral("放着")});
    // The playing item goes on undisturbed.
    QCOMPARE(f.mp.Calls.size(), callsBefore);
    QCOMPARE(f.Labels(), labels);
    QVERIFY(f.player.tmrMusicPlayTime.isActive());

    f.lists.vstPlaying.SetFocusedRow(0);
    // Stopping the focused playing head closes the player and leaves nothing to play.
    f.player.mniStopThisPlanClick();
    QCOMPARE(f.Log().last(), kStopped + QStringLiteral(" 放着"));
    QCOMPARE(f.lists.vstPlaying.GetRowCount(), 0);
    QCOMPARE(f.mp.Calls.last(), QStringLiteral("Close"));
    QCOMPARE(f.Labels(), QStringLiteral("00:00:00 00:00:00 00:00:00"));
    QCOMPARE(f.Buttons(), QStringLiteral("---"));
}

void tst_Player::stopThenPlayRestartsTheHead()
{
    Fixture f;
    f.mp.SetNextLength(90000);
    f.Queue(kDaily, QStringLiteral("头"), QStringLiteral("09:00:00"));
    f.Check();
    f.Tick(30);

    // Stop closes the file and clears the countdown, but keeps the row at the head as playing,
    // with Play enabled.
    f.player.btnStopClick();
    QCOMPARE(f.Labels(), QStringLiteral("00:00:00 00:00:00 00:00:00"));
    QCOMPARE(f.Buttons(), QStringLiteral("P--"));
    QVERIFY(!f.player.tmrMusicPlayTime.isActive());
    QCOMPARE(f.mp.Mode(), TMediaPlayer::mpNotReady);
    // 130 s of clock in all, still well before the 09:00:00 end time.
    f.Tick(100);
    f.Check(); // before its end time and with nothing behind it: it stays at the head
    QCOMPARE(f.QueueCol(PlanCol::Status), QStringList{kPlaying});
    QVERIFY(f.Log().isEmpty());

    // Play reopens the head's file from the start: SetFileName comes three calls before the final
    // Play, and the full 1:30 shows again.
    f.player.btnPlayClick();
    QVERIFY2(f.mp.Calls.size() >= 3, qPrintable(f.mp.Calls.join(u',')));
    QCOMPARE(f.mp.Calls.last(), QStringLiteral("Play"));
    QCOMPARE(f.mp.Calls.at(f.mp.Calls.size() - 3), QStringLiteral("SetFileName:") + f.Music());
    QCOMPARE(f.Labels(), QStringLiteral("09:00:00 00:01:30 00:01:30"));
    QCOMPARE(f.Buttons(), QStringLiteral("-ZS"));
    // 90 s of length ends on the 91st tick.
    f.Tick(91);
    QCOMPARE(f.Log(), QStringList{kCompleted + QStringLiteral(" 头")});
}

void tst_Player::playStaysDisabledWithNothingToPlay()
{
    Fixture f;
    f.mp.SetNextLength(1000);
    f.Queue(kDaily, QStringLiteral("短"), QStringLiteral("09:00:00"));
    f.Check();
    // The one-second bell ends on the second tick, emptying the queue.
    f.Tick(2);
    QCOMPARE(f.lists.vstPlaying.GetRowCount(), 0);
    QCOMPARE(f.Buttons(), QStringLiteral("---"));
    const int calls = int(f.mp.Calls.size());
    // Play with nothing queued makes no player call and starts no timer.
    f.player.btnPlayClick();
    QCOMPARE(f.mp.Calls.size(), calls);
    QVERIFY(!f.player.tmrMusicPlayTime.isActive());
}

// Once-only plans that the program left "等待播放" or "正在播放" when it ended (a power cut, a
// kill), as the next start finds them: each is queued, back in its list or ended.
void tst_Player::leftQueuedByAnEarlierRun_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("begin");
    QTest::addColumn<QString>("outcome"); // queued, not played, listed

    // Now is 10:20:07.400. The rows expect a five-second window: a begin 0 to 5 s earlier today is
    // queued, 6 s earlier or on an earlier date is not played, and a later time or date goes back
    // to its list.
    const QDateTime now(QDate(2015, 3, 18), QTime(10, 20, 7, 400));
    const QString yesterday = QStringLiteral("2015-03-17");
    const QString today = QStringLiteral("2015-03-18");
    // Both left statuses are expected to settle the same way.
    for (const QString &left : {kPlaying, kWaiting}) {
        const char *tag = left == kPlaying ? "playing" : "waiting";
        QTest::addRow("%s, yesterday at the same second", tag)
            << now << left << yesterday << "10:20:07"
            << "not played";
        QTest::addRow("%s, today 3 s ago", tag) << now << left << today << "10:20:04"
                                                << "queued";
        QTest::addRow("%s, today 6 s ago", tag) << now << left << today << "10:20:01"
                                                << "not played";
        QTest::addRow("%s, tomorrow", tag) << now << left << "2015-03-19"
                                           << "10:20:07"
                                           << "listed";
    }
    QTest::addRow("in its very second") << now << kWaiting << today << "10:20:07"
                                        << "queued";
    QTest::addRow("5 s ago, the window's edge") << now << kWaiting << today << "10:20:02"
                                                << "queued";
    QTest::addRow("this morning") << now << kWaiting << today << "08:00:00"
                                  << "not played";
    QTest::addRow("later today") << now << kPlaying << today << "10:21:00"
                                 << "listed";
    // A date without leading zeros still reads as a later date.
    QTest::addRow("a year ahead, stored without zeros") << now << kWaiting << "2016-3-18"
                                                        << "7:05:00"
                                                        << "listed";
    // 9:05:01, written without a leading zero, is two seconds before 09:05:03.050 and so falls
    // inside the window.
    QTest::addRow("stored as H:mm:ss, 2 s ago")
        << QDateTime(QDate(2015, 3, 18), QTime(9, 5, 3, 50)) << kWaiting << today << "9:05:01"
        << "queued";
    // A date or time that does not read settles as not played, never queued.
    QTest::addRow("a date that does not read") << now << kWaiting << "2015-13-45"
                                               << "10:20:07"
                                               << "not played";
    QTest::addRow("a time that does not read") << now << kPlaying << today << "25:99:00"
                                               << "not played";
    // The catch-up never reaches back over midnight.
    QTest::addRow("2 s before midnight, started after it")
        << QDateTime(QDate(2015, 3, 18), QTime(0, 0, 1, 900)) << kWaiting << yesterday << "23:59:59"
        << "not played";
}

void tst_Player::leftQueuedByAnEarlierRun()
{
    QFETCH(QDateTime, now);
    QFETCH(QString, left);
    QFETCH(QString, date);
    QFETCH(QString, begin);
    QFETCH(QString, outcome);

    Fixture f;
    f.clock.Set(now);
    // Another plan's ID first: the row numbers are no IDs.
    f.db.AddPlan(kDaily, kEnabled, QStringLiteral("每天"), PlanText::EveryDay,
                 QStringLiteral("06:00:00"), QStringLiteral("06:01:00"), f.Music());
    // Every row ends at the last second of the day.
    const qint64 id = f.db.AddPlan(kOnce, left, QStringLiteral("一次"), date, begin,
                                   QStringLiteral("23:59:59"), f.Music());

    // Loading the queue settles the rows left by an earlier run and counts how many it marked not
    // played or sent back. The once-only list is loaded after it, so it reads the settled
    // statuses.
    QueueLoadResult settled = Required(LoadPlayQueue(f.lists.vstPlaying));
    Required(LoadPlanList(f.lists.vstOnce, kOnce));
    // Queued again as waiting, whatever it was left as: nothing plays it yet.
    if (outcome == QLatin1String("queued"))
        QCOMPARE(f.QueueCol(PlanCol::Status), QStringList{kWaiting});
    f.Check();
    if (outcome == QLatin1String("queued")) {
        QCOMPARE(f.QueueCol(PlanCol::ID), QStringList{QString::number(id)});
        QCOMPARE(f.QueueCol(PlanCol::Status), QStringList{kPlaying});
        QCOMPARE(f.mp.CountOf(QStringLiteral("Play")), 1);
        // The stored status stays as it was left; only the grid shows the row as playing.
        QCOMPARE(f.StoredStatus(id), left);
        QVERIFY(f.Log().isEmpty());
        QCOMPARE(settled.NotPlayed + settled.BackToList, 0);
        return;
    }
    QCOMPARE(f.lists.vstPlaying.GetRowCount(), 0);
    QVERIFY(f.mp.Calls.isEmpty());
    if (outcome == QLatin1String("listed")) {
        // Sent back: stored as enabled and shown in the once-only list, with no log row.
        QCOMPARE(f.StoredStatus(id), kEnabled);
        QCOMPARE(f.lists.vstOnce.GetRowCount(), 1);
        QCOMPARE(f.lists.vstOnce.GetCell(PlanCol::Status, 0), kEnabled);
        QVERIFY(f.Log().isEmpty());
        QCOMPARE(settled.BackToList, 1);
        QCOMPARE(settled.NotPlayed, 0);
    } else {
        QCOMPARE(f.StoredStatus(id), kNotPlayed);
        QCOMPARE(f.lists.vstOnce.GetRowCount(), 0);
        QCOMPARE(f.Log(), QStringList{kNotPlayed + QStringLiteral(" 一次")});
        // The not-played log row is stamped with the load time to the second (400 ms dropped), and
        // keeps the plan's date and begin time exactly as stored.
        QCOMPARE(RunLog::Rows(f.db.DbPath(),
                              QStringLiteral("CreateTime || '|' || PlayDate || '|' || BeginTime")),
                 QStringList{now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss|")) + date
                             + QLatin1Char('|') + begin});
        QCOMPARE(settled.NotPlayed, 1);
        QCOMPARE(settled.BackToList, 0);
    }
    // Loading again (a restore, a retry of the loads) settles nothing twice.
    settled = Required(LoadPlayQueue(f.lists.vstPlaying));
    QCOMPARE(settled.NotPlayed + settled.BackToList, 0);
    QCOMPARE(f.lists.vstPlaying.GetRowCount(), 0);
    QCOMPARE(f.Log().size(), outcome == QLatin1String("listed") ? 0 : 1);
}

// A head marked "正在播放" that this player never started (nothing plays it, nothing ends it)
// does not hold the queue: it starts, or ends as failed, and the rows behind it follow.
void tst_Player::headMarkedPlayingThatNothingPlaysStarts_data()
{
    QTest::addColumn<bool>("fileThere");
    QTest::addRow("its music is there") << true;
    QTest::addRow("its music is gone") << false;
}

void tst_Player::headMarkedPlayingThatNothingPlaysStarts()
{
    QFETCH(bool, fileThere);
    Fixture f;
    f.mp.SetNextLength(2000);
    // This path is never created.
    const QString music = fileThere ? f.Music() : f.db.Folder() + QStringLiteral("/gone.mp3");
    f.Queue(kOnce, QStringLiteral("头"), QStringLiteral("09:00:00"), music);
    f.Queue(kDaily, QStringLiteral("每天"), QStringLiteral("09:00:00"), f.Music("day.mp3"));
    // Marking the grid row by hand gives the player a playing head it never opened.
    f.lists.vstPlaying.SetCell(PlanCol::Status, 0, kPlaying);

    f.Check();
    if (fileThere) {
        QVERIFY2(f.mp.Calls.size() >= 3, qPrintable(f.mp.Calls.join(u',')));
        // The head is opened: its SetFileName is three calls before the last.
        QCOMPARE(f.mp.Calls.at(f.mp.Calls.size() - 3), QStringLiteral("SetFileName:") + music);
        QCOMPARE(f.QueueCol(PlanCol::Status), (QStringList{kPlaying, kWaiting}));
        f.Tick(3);
        QCOMPARE(f.Log(), QStringList{kCompleted + QStringLiteral(" 头")});
    } else {
        // A missing file fails during the check itself, with no tick needed.
        QCOMPARE(f.Log(), QStringList{kFailed + QStringLiteral(" 头")});
    }
    // Either way, the next check starts the daily row behind it.
    f.Check();
    QCOMPARE(f.QueueCol(PlanCol::PlanName), QStringList{QStringLiteral("每天")});
    QCOMPARE(f.QueueCol(PlanCol::Status), QStringList{kPlaying});
    QVERIFY(f.mp.Calls.contains(QStringLiteral("SetFileName:") + f.Music("day.mp3")));
}

void tst_Player::failingLogInsertIsKeptAndTheQueueMovesOn_data()
{
    QTest::addColumn<bool>("unopenable");
    QTest::addRow("the insert fails") << false;
    QTest::addRow("plan.dll cannot be opened") << true;
}

// The end of an item opens no box: the queue moves on at once, the log row and the final
// status are kept and go in, once and in order, when the database takes them again.
void tst_Player::failingLogInsertIsKeptAndTheQueueMovesOn()
{
    QFETCH(bool, unopenable);
    Fixture f;
    QSignalSpy reports(&f.player, &TPlayer::Report);
    f.mp.SetNextLength(1000);
    const qint64 once = f.Queue(kOnce, QStringLiteral("一"), QStringLiteral("09:00:00"));
    f.Queue(kDaily, QStringLiteral("二"), QStringLiteral("09:00:00"));
    // plan.dll is moved aside and a directory takes its path, so opening the database fails.
    const QString moved = f.db.DbPath() + QStringLiteral(".away");
    if (unopenable) {
        QVERIFY(QFile::rename(f.db.DbPath(), moved));
        QVERIFY(QDir().mkdir(f.db.DbPath()));
    } else {
        // Renaming tb_Log makes only the log insert fail.
        f.db.Exec(QStringLiteral("alter table tb_Log rename to tb_LogAway"));
    }
    f.Check();
    // Two ticks end the one-second head at 08:00:02, the stamp checked at the end.
    f.Tick(2);
    QVERIFY(f.dialogs.Messages.isEmpty() && f.dialogs.Errors.isEmpty());
    // The failed write is reported once in the status bar, with no dialog.
    QCOMPARE(reports.count(), 1);
    f.Check();
    QCOMPARE(f.QueueCol(PlanCol::PlanName), QStringList{QStringLiteral("二")});
    QCOMPARE(f.QueueCol(PlanCol::Status), QStringList{kPlaying});
    f.Tick(2); // the second item ends too, behind the first
    // The journal is shared through Instance(). Both data rows can expect 3 here only because each
    // row ends with the journal drained to 0.
    QCOMPARE(TWriteJournal::Instance().Pending(), 3);

    if (unopenable) {
        QVERIFY(QDir().rmdir(f.db.DbPath()));
        QVERIFY(QFile::rename(moved, f.db.DbPath()));
    } else {
        f.db.Exec(QStringLiteral("alter table tb_LogAway rename to tb_Log"));
    }
    // The clock passes the retry interval before the checks, so the journal is due to write again.
    f.clock.AdvanceSeconds(TWriteJournal::RetrySeconds);
    f.Check();
    f.Check();
    // Both log rows go in, in the order the items ended.
    QCOMPARE(f.Log(),
             (QStringList{kCompleted + QStringLiteral(" 一"), kCompleted + QStringLiteral(" 二")}));
    QCOMPARE(f.StoredStatus(once), kCompleted);
    QCOMPARE(TWriteJournal::Instance().Pending(), 0);
    // Stamped when the item ended, not when the row went in.
    QCOMPARE(RunLog::Rows(f.db.DbPath(), QStringLiteral("CreateTime")).value(0),
             QStringLiteral("2015-03-18 08:00:02"));
}

void tst_Player::testListenNeverTouchesTheQueue()
{
    Fixture f;
    QSignalSpy logChanged(&f.player, &TPlayer::LogChanged);
    f.db.AddPlan(kDaily, QStringLiteral("已启用"), QStringLiteral("试"), QStringLiteral("每天"),
                 QStringLiteral("10:00:00"), QStringLiteral("10:01:00"), f.Music("try.mp3"));
    Required(LoadPlanList(f.lists.vstDay, kDaily));
    f.preview.SetNextLength(3000);

    f.player.TestListen(f.lists.vstDay); // no focused row: nothing
    QVERIFY(f.preview.Calls.isEmpty());

    f.lists.vstDay.SetFocusedRow(0);
    f.player.TestListen(f.lists.vstDay);
    QVERIFY(f.preview.Calls.contains(QStringLiteral("SetFileName:") + f.Music("try.mp3")));
    // The preview uses its own player; the queue player gets no call.
    QVERIFY(f.mp.Calls.isEmpty());
    // A preview has no end time, so the first label stays zero while its 3 s show.
    QCOMPARE(f.Labels(), QStringLiteral("00:00:00 00:00:03 00:00:03"));
    QCOMPARE(f.Buttons(), QStringLiteral("-ZS"));

    // Pause and Play act on the preview.
    f.player.btnPauseClick();
    QCOMPARE(f.preview.Mode(), TMediaPlayer::mpPaused);
    QCOMPARE(f.Buttons(), QStringLiteral("P--"));
    f.player.btnPlayClick();
    QCOMPARE(f.preview.Mode(), TMediaPlayer::mpPlaying);

    f.Tick(4); // the preview runs out: nothing is logged, nothing leaves a queue
    QCOMPARE(f.Labels(), QStringLiteral("00:00:00 00:00:00 00:00:00"));
    // When the preview runs out, its file is released.
    QVERIFY(!f.preview.HasFile());
    QVERIFY(f.Log().isEmpty());
    QCOMPARE(logChanged.count(), 0);

    // A queue item that starts stops the preview; Stop then stops the queue item.
    f.player.TestListen(f.lists.vstDay);
    QVERIFY(f.preview.HasFile());
    f.Queue(kDaily, QStringLiteral("铃"), QStringLiteral("09:00:00"));
    f.Check();
    QVERIFY(!f.preview.HasFile());
    QCOMPARE(f.mp.Mode(), TMediaPlayer::mpPlaying);
    f.player.btnStopClick();
    QCOMPARE(f.mp.Mode(), TMediaPlayer::mpNotReady);
    QVERIFY(f.Log().isEmpty());
}

void tst_Player::testListenWaitsForAPlayingPlan()
{
    Fixture f;
    QSignalSpy reports(&f.player, &TPlayer::Report);
    f.db.AddPlan(kDaily, QStringLiteral("已启用"), QStringLiteral("试"), QStringLiteral("每天"),
                 QStringLiteral("10:00:00"), QStringLiteral("10:01:00"), f.Music("try.mp3"));
    Required(LoadPlanList(f.lists.vstDay, kDaily));
    f.lists.vstDay.SetFocusedRow(0);
    f.mp.SetNextLength(60000);
    f.preview.SetNextLength(5000);
    f.Queue(kDaily, QStringLiteral("铃"), QStringLiteral("09:00:00"));
    f.Check();

    f.player.TestListen(f.lists.vstDay); // never over a playing plan
    QVERIFY(f.preview.Calls.isEmpty());
    // The refusal is reported once.
    QCOMPARE(reports.count(), 1);

    // With the plan paused the preview plays, and the plan's countdown stays where it was.
    f.Tick(10);
    // Paused after ten ticks, the 60 s plan has 50 s left.
    f.player.btnPauseClick();
    f.player.TestListen(f.lists.vstDay);
    QCOMPARE(f.preview.Mode(), TMediaPlayer::mpPlaying);
    // While previewing, the labels show the preview's 5 s in place of the plan's.
    QCOMPARE(f.Labels(), QStringLiteral("09:00:00 00:00:05 00:00:05"));
    f.player.btnStopClick(); // stops the preview only
    QVERIFY(!f.preview.HasFile());
    QCOMPARE(f.mp.Mode(), TMediaPlayer::mpPaused);
    // Stopping the preview brings back the paused plan's labels: the end time, 1:00 total and 0:50
    // remaining.
    QCOMPARE(f.Labels(), QStringLiteral("09:00:00 00:01:00 00:00:50"));
    QCOMPARE(f.Buttons(), QStringLiteral("P--"));
    f.player.btnPlayClick();
    QCOMPARE(f.mp.Mode(), TMediaPlayer::mpPlaying);
    QVERIFY(f.Log().isEmpty());
}

void tst_Player::readVolume_data()
{
    QTest::addColumn<quint32>("value");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");
    // Left is taken from bits 8 to 15 and right from bits 24 to 31. 0x40008000 gives 0x80 = 128
    // left and 0x40 = 64 right, and 0x12FF34FF gives 0x34 left and 0x12 right; the low byte of
    // each half is ignored.
    QTest::addRow("both loudest") << 0xFFFFFFFFu << 255 << 255;
    QTest::addRow("silent") << 0u << 0 << 0;
    QTest::addRow("left half, right quarter") << 0x40008000u << 128 << 64;
    QTest::addRow("low bytes are dropped") << 0x12FF34FFu << 0x34 << 0x12;
}

void tst_Player::readVolume()
{
    QFETCH(quint32, value);
    QFETCH(int, left);
    QFETCH(int, right);
    Fixture f;
    f.volume.Value = value;
    const TVolumeControl::TrackBars bars = f.bars.ReadVolume();
    QCOMPARE(bars.Left, left);
    QCOMPARE(bars.Right, right);
    QVERIFY(f.bars.Available());
}

void tst_Player::trackBarsChangeOneChannel()
{
    Fixture f;
    f.volume.Value = 0xFFFF1234u;
    // SetLeft(128) rewrites only the low 16 bits as 128 × 256 = 0x8000, replacing the old 0x1234:
    // 0xFFFF1234 becomes 0xFFFF8000.
    f.bars.SetLeft(128);
    QCOMPARE(f.volume.Value, 0xFFFF8000u);
    // SetRight(255) writes 0xFF00, not 0xFFFF, into the high 16 bits, and SetRight(0) clears them;
    // the left half stays 0x8000 throughout.
    f.bars.SetRight(255);
    QCOMPARE(f.volume.Value, 0xFF008000u);
    f.bars.SetRight(0);
    QCOMPARE(f.volume.Value, 0x00008000u);
}

void tst_Player::volumeUnavailable()
{
    Fixture f;
    f.volume.Up = false;
    // While the fake is down, the bars read zero and the reason comes from the fake.
    const TVolumeControl::TrackBars bars = f.bars.ReadVolume();
    QCOMPARE(bars.Left, 0);
    QCOMPARE(bars.Right, 0);
    QVERIFY(!f.bars.Available());
    QCOMPARE(f.bars.UnavailableReason(), QStringLiteral("没有声音服务"));
    // Setting a bar while the volume is unavailable writes nothing.
    f.bars.SetLeft(100);
    QVERIFY(f.volume.Writes.isEmpty());
}

QTEST_GUILESS_MAIN(tst_Player)
#include "tst_Player.moc"
