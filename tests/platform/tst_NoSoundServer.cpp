/*
 * Checks how media playback and the scheduler behave when the process's audio client points at a
 * server socket that does not exist. initTestCase sets this up through environment variables
 * before any test builds a player, and writes a one-second MP3 with a non-ASCII name. Each test
 * then drives a TGstMediaPlayer or a TPlayer and expects one NoAudioOutput failure, arriving
 * quickly, with no load, start or finish signals. The scheduler test also expects the failure in
 * the log, the plan status and the report, and the next item to be tried.
 */
#include "common/FakeClock.h"
#include "common/FakeDialogs.h"
#include "common/Mp3Fixtures.h"
#include "common/PlanTexts.h"
#include "common/RunLog.h"
#include "common/TestDatabase.h"
#include "lists/MainLists.h"
#include "platform/GstMediaPlayer.h"
#include "schedule/Player.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// No sound server was ever there: the process starts pointed at a socket nobody listens on.
// (A server lost in the middle of a bell is tst_SoundServerRestart's case.)
class tst_NoSoundServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void playerFailsAtOnce();
    void warmUpWithoutServerHarmsNothing();
    void onceOnlyItemEndsAsPlayFailed();

private:
    QTemporaryDir FDir;
    QString FMusic;
};

void tst_NoSoundServer::initTestCase()
{
    QVERIFY(FDir.isValid());
    const QString client = FDir.filePath(QStringLiteral("client.conf"));
    QFile conf(client);
    QVERIFY(conf.open(QIODevice::WriteOnly));
    conf.write("autospawn = no\n");
    conf.close();
    // autospawn = no keeps libpulse from starting a server of its own, so the missing server stays
    // missing.
    qputenv("PULSE_CLIENTCONFIG", client.toLocal8Bit());
    // This socket path inside the temporary folder is never created, so every connection attempt
    // is refused.
    qputenv("PULSE_SERVER", "unix:" + FDir.filePath(QStringLiteral("nobody")).toLocal8Bit());
    // The non-ASCII name checks that the failure text compared below carries the path unchanged.
    FMusic = FDir.filePath(QStringLiteral("铃声.mp3"));
    QVERIFY(MakeMp3(FMusic, 1));
}

void tst_NoSoundServer::playerFailsAtOnce()
{
    TGstMediaPlayer mp;
    QSignalSpy loaded(&mp, &TMediaPlayer::Loaded);
    QSignalSpy started(&mp, &TMediaPlayer::PlayingStarted);
    QSignalSpy finished(&mp, &TMediaPlayer::Finished);
    QSignalSpy failed(&mp, &TMediaPlayer::Failed);
    QElapsedTimer clock;
    clock.start();
    mp.SetFileName(FMusic);
    mp.Open();
    mp.Play();
    // The wait allows 5 s, but the check below demands the failure within 3 s of Open.
    QVERIFY(failed.wait(5000));
    qInfo("Open to Failed: %lld ms", clock.elapsed());
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    // The extra 300 ms gives a duplicate Failed time to arrive, so the count of 1 below means
    // something.
    QTest::qWait(300);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), MediaFailureText(TMediaFailure::NoAudioOutput, FMusic));
    QCOMPARE(loaded.count(), 0);
    QCOMPARE(started.count(), 0);
    QCOMPARE(finished.count(), 0);
    QVERIFY(!mp.HasFile());
}

void tst_NoSoundServer::warmUpWithoutServerHarmsNothing()
{
    // Warming up twice with no server must leave a later play failing with the same NoAudioOutput
    // reason.
    TGstMediaPlayer::WarmUp();
    TGstMediaPlayer::WarmUp();
    TGstMediaPlayer mp;
    QSignalSpy failed(&mp, &TMediaPlayer::Failed);
    mp.SetFileName(FMusic);
    mp.Open();
    mp.Play();
    QVERIFY(failed.wait(5000));
    QCOMPARE(failed.at(0).at(0).toString(), MediaFailureText(TMediaFailure::NoAudioOutput, FMusic));
}

// The item ends at once as "播放失败", with the reason in the status bar, the log row and the
// once-only plan's final status saying so; the next item is tried, not blocked.
void tst_NoSoundServer::onceOnlyItemEndsAsPlayFailed()
{
    FakeDialogs dialogs;
    TestDatabase db;
    FakeClock clock{QDateTime(QDate(2015, 3, 18), QTime(8, 0, 0))};
    TMainLists lists;
    lists.SetupColumns();
    TGstMediaPlayer mp, preview;
    TPlayer player{lists, mp, preview};
    QSignalSpy reports(&player, &TPlayer::Report);

    TVirtualTreeAdapter &q = lists.vstPlaying;
    qint64 onceId = 0;
    // Both plans share one time window and one MP3; the test expects the once-only plan to be
    // played first.
    for (const QString &kind : {kOnce, kDaily}) {
        const QString name = kind == kOnce ? QStringLiteral("一次") : QStringLiteral("每天");
        const qint64 id = db.AddQueuedPlan(q, kind, name, QStringLiteral("08:00:00"),
                                           QStringLiteral("08:00:08"), FMusic);
        if (kind == kOnce)
            onceId = id;
    }

    const auto log = [&] { return RunLog::Rows(db.DbPath()); };
    // The failure arrives asynchronously after the tick, hence polling the run log for up to 5 s.
    player.tmrCheckPlayingTimer();
    QTRY_COMPARE_WITH_TIMEOUT(log(), QStringList{kFailed + QStringLiteral(" 一次")}, 5000);
    QCOMPARE(db.Column(QStringLiteral("select Status from tb_Plan where ID = %1").arg(onceId)),
             QStringList{kFailed});
    QCOMPARE(reports.count(), 1);
    QCOMPARE(reports.at(0).at(0).toString(),
             MediaFailureText(TMediaFailure::NoAudioOutput, FMusic));
    // A remaining time of 00:00:00 shows the failed item was ended rather than left counting down.
    QCOMPARE(player.Display().RemainingTime, QStringLiteral("00:00:00"));

    // The second tick tries the daily item, which fails the same way; afterwards the queue is
    // empty and no dialog was shown.
    player.tmrCheckPlayingTimer();
    QTRY_COMPARE_WITH_TIMEOUT(log().size(), 2, 5000);
    QCOMPARE(log().last(), kFailed + QStringLiteral(" 每天"));
    QCOMPARE(q.GetRowCount(), 0);
    QVERIFY(dialogs.Messages.isEmpty() && dialogs.Errors.isEmpty());
}

QTEST_MAIN(tst_NoSoundServer)
#include "tst_NoSoundServer.moc"
