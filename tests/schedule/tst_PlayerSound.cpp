#include "GHelper/Sqlite/PlanRecords.h"
#include "common/FakeClock.h"
#include "common/FakeDialogs.h"
#include "common/Mp3Fixtures.h"
#include "common/PlanTexts.h"
#include "common/RunLog.h"
#include "common/TestDatabase.h"
#include "lists/MainLists.h"
#include "platform/GstMediaPlayer.h"
#include "platform/SoundServer.h"
#include "schedule/Player.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

// The player with the real GStreamer player on the test sound server: the countdown runs
// on its own timer, the clock is simulated (the plans' end times are far away).
class tst_PlayerSound : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void wholeItemPlaysAndIsLogged_data();
    void wholeItemPlaysAndIsLogged();
    void unplayableFileEndsAtOnceAndTheNextStarts_data();
    void unplayableFileEndsAtOnceAndTheNextStarts();
    void musicShorterThanItsHeaderEndsWithTheMusic();

private:
    struct Fixture
    {
        FakeDialogs dialogs;
        TestDatabase db;
        FakeClock clock{QDateTime(QDate(2015, 3, 18), QTime(8, 0, 0))};
        TMainLists lists;
        TGstMediaPlayer mp;
        TGstMediaPlayer preview;
        TPlayer player{lists, mp, preview};

        Fixture() { lists.SetupColumns(); }
        void Queue(const QString &name, const QString &music)
        {
            db.AddQueuedPlan(lists.vstPlaying, kDaily, name, QStringLiteral("08:00:00"),
                             QStringLiteral("08:05:00"), music);
        }
        QStringList Log() const { return RunLog::Rows(db.DbPath()); }
    };
};

void tst_PlayerSound::initTestCase()
{
    if (!SoundServerAnswers())
        QSKIP("no sound server answers (start scripts/sound-server)");
}

void tst_PlayerSound::wholeItemPlaysAndIsLogged_data()
{
    QTest::addColumn<bool>("header");
    QTest::addRow("length in the header") << true;
    QTest::addRow("length known only once playing") << false;
}

void tst_PlayerSound::wholeItemPlaysAndIsLogged()
{
    QFETCH(bool, header);
    Fixture f;
    // A path with non-ASCII text and blanks, as operators name their files.
    const QString music = QDir(f.db.Folder()).filePath(QStringLiteral("上课 两秒半 铃声.mp3"));
    // Two and a half seconds: a second into the countdown 1.5 s are left, whichever server's
    // clock runs a few milliseconds ahead of the sound (PipeWire's pulse server does).
    QVERIFY(header ? MakeMp3(music, 2.5) : MakeMp3WithoutHeader(music, 2.5));
    QSignalSpy started(&f.mp, &TMediaPlayer::PlayingStarted);
    QSignalSpy logChanged(&f.player, &TPlayer::LogChanged);
    f.Queue(QStringLiteral("铃"), music);

    f.player.tmrCheckPlayingTimer();
    QCOMPARE(f.player.Display().RemainingPlan, QStringLiteral("08:05:00"));
    QTRY_COMPARE_WITH_TIMEOUT(f.player.Display().AllTime, QStringLiteral("00:00:02"), 10000);
    // A length told only once the sound ran counts down what is left, not the whole again.
    if (header)
        QCOMPARE(f.player.Display().RemainingTime, QStringLiteral("00:00:02"));
    QTRY_COMPARE_WITH_TIMEOUT(started.count(), 1, 10000);
    QVERIFY(f.player.Display().PauseEnabled && f.player.Display().StopEnabled);

    // The countdown moves on with the sound. Which whole second a tick reads depends on how far
    // the sound has got when it comes (a busy machine, a server that starts streams at its
    // next block), so only the move is asked for.
    QTRY_VERIFY_WITH_TIMEOUT(f.player.Display().RemainingTime != QStringLiteral("00:00:02"), 3000);
    QTRY_COMPARE_WITH_TIMEOUT(f.Log(), QStringList{QStringLiteral("成功完成 铃")}, 10000);
    QCOMPARE(logChanged.count(), 1);
    QCOMPARE(f.lists.vstPlaying.GetRowCount(), 0);
    QCOMPARE(f.player.Display().AllTime, QStringLiteral("00:00:00"));
    QVERIFY(!f.mp.HasFile());
    QVERIFY(f.dialogs.Messages.isEmpty() && f.dialogs.Errors.isEmpty());
}

void tst_PlayerSound::unplayableFileEndsAtOnceAndTheNextStarts_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addRow("text named .mp3") << "text";
    QTest::addRow("truncated MP3") << "truncated";
}

void tst_PlayerSound::unplayableFileEndsAtOnceAndTheNextStarts()
{
    QFETCH(QString, kind);
    Fixture f;
    QSignalSpy reports(&f.player, &TPlayer::Report);
    const QDir dir(f.db.Folder());
    const QString bad = dir.filePath(QStringLiteral("坏.mp3"));
    QVERIFY(kind == QLatin1String("text") ? MakeTextAsMp3(bad) : MakeTruncatedMp3(bad));
    const QString good = dir.filePath(QStringLiteral("好.mp3"));
    QVERIFY(MakeMp3(good, 1));
    f.Queue(QStringLiteral("坏"), bad);
    f.Queue(QStringLiteral("好"), good);

    f.player.tmrCheckPlayingTimer();
    QTRY_COMPARE_WITH_TIMEOUT(f.Log(), QStringList{QStringLiteral("播放失败 坏")}, 15000);
    QCOMPARE(reports.count(), 1);
    f.player.tmrCheckPlayingTimer();
    QCOMPARE(f.lists.vstPlaying.GetCell(PlanCol::Status, 0), kPlaying);
    QTRY_COMPARE_WITH_TIMEOUT(f.player.Display().AllTime, QStringLiteral("00:00:01"), 10000);
}

// The header says 30 s, the audio lasts 2 s: the item ends when the sound does, so the queue
// is not left silent until the countdown runs out.
void tst_PlayerSound::musicShorterThanItsHeaderEndsWithTheMusic()
{
    Fixture f;
    const QDir dir(f.db.Folder());
    const QString cut = dir.filePath(QStringLiteral("cut short.mp3"));
    QVERIFY(MakeMp3WithLyingHeader(cut, 30, 2));
    const QString next = dir.filePath(QStringLiteral("next.mp3"));
    QVERIFY(MakeMp3(next, 1));
    f.Queue(QStringLiteral("短"), cut);
    f.Queue(QStringLiteral("下一个"), next);

    f.player.tmrCheckPlayingTimer();
    QTRY_COMPARE_WITH_TIMEOUT(f.player.Display().AllTime, QStringLiteral("00:00:30"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(f.Log(), QStringList{QStringLiteral("成功完成 短")}, 8000);
    f.player.tmrCheckPlayingTimer();
    QCOMPARE(f.lists.vstPlaying.GetCell(PlanCol::PlanName, 0), QStringLiteral("下一个"));
    QCOMPARE(f.lists.vstPlaying.GetCell(PlanCol::Status, 0), kPlaying);
}

QTEST_MAIN(tst_PlayerSound)
#include "tst_PlayerSound.moc"
