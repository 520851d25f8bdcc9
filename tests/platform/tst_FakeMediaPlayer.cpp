#include "common/FakeMediaPlayer.h"
#include "platform/MediaPlayerCases.h"

#include <QSignalSpy>
#include <QTest>

// The fake must keep the modes the real player keeps, or state-machine tests built on it
// prove nothing: the cases of MediaPlayerCases run on it as on the real player (in
// tst_GstMediaPlayer), here with its load ending from the event loop as the real one's does.
// Below them, what only the fake does: its call record and the events a test sends.
class tst_FakeMediaPlayer : public MediaPlayerCases
{
    Q_OBJECT

protected:
    std::unique_ptr<TMediaPlayer> MakePlayer() override
    {
        auto mp = std::make_unique<FakeMediaPlayer>();
        mp->LoadOnEventLoop = true;
        mp->FailMissingFiles = true;
        return mp;
    }
    bool PlayToEnd(TMediaPlayer &mp, QSignalSpy &finished) override
    {
        static_cast<FakeMediaPlayer &>(mp).SendFinished();
        return finished.count() == 1;
    }

private slots:
    void initTestCase() { QVERIFY(MakeSharedFiles()); }
    void autoLoadGivesLengthInsideOpen();
    void scriptedLoadingAndPlayRequestedEarly();
    void scriptedFailureClosesThePlayer();
};

void tst_FakeMediaPlayer::autoLoadGivesLengthInsideOpen()
{
    FakeMediaPlayer mp;
    QSignalSpy loaded(&mp, &TMediaPlayer::Loaded);
    QSignalSpy started(&mp, &TMediaPlayer::PlayingStarted);
    mp.SetNextLength(215000);
    mp.SetFileName(QStringLiteral("/music/bell.mp3"));
    mp.Open();
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(loaded.at(0).at(0).toLongLong(), 215000);
    QCOMPARE(mp.Mode(), TMediaPlayer::mpOpen);
    mp.Play();
    QCOMPARE(started.count(), 1);
    mp.Pause();
    QCOMPARE(mp.Mode(), TMediaPlayer::mpPaused);
    mp.Resume();
    QCOMPARE(mp.Mode(), TMediaPlayer::mpPlaying);
    QCOMPARE(started.count(), 1);
    mp.Close();
    QCOMPARE(mp.Mode(), TMediaPlayer::mpNotReady);
    QCOMPARE(mp.Length(), 0);
    QCOMPARE(mp.Calls, (QStringList{"SetFileName:/music/bell.mp3", "Open", "Play", "Pause",
                                    "Resume", "Close"}));
}

void tst_FakeMediaPlayer::scriptedLoadingAndPlayRequestedEarly()
{
    FakeMediaPlayer mp;
    mp.AutoLoad = false;
    mp.AutoStart = false;
    QSignalSpy loaded(&mp, &TMediaPlayer::Loaded);
    QSignalSpy started(&mp, &TMediaPlayer::PlayingStarted);
    mp.Open();
    QVERIFY(mp.Loading());
    QVERIFY(mp.HasFile());
    QCOMPARE(mp.Length(), 0);
    QCOMPARE(mp.Mode(), TMediaPlayer::mpNotReady);
    mp.Play();
    QCOMPARE(mp.Mode(), TMediaPlayer::mpPlaying);
    QCOMPARE(loaded.count(), 0);
    mp.CompleteLoading();
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(mp.Mode(), TMediaPlayer::mpPlaying);
    QCOMPARE(started.count(), 0);
    mp.SendPlayingStarted();
    QCOMPARE(started.count(), 1);
}

void tst_FakeMediaPlayer::scriptedFailureClosesThePlayer()
{
    FakeMediaPlayer mp;
    QSignalSpy loaded(&mp, &TMediaPlayer::Loaded);
    QSignalSpy failed(&mp, &TMediaPlayer::Failed);
    mp.FailNext(QStringLiteral("无法播放"));
    mp.Open();
    QCOMPARE(failed.count(), 1);
    QCOMPARE(loaded.count(), 0);
    QVERIFY(!mp.HasFile());
    QCOMPARE(mp.Mode(), TMediaPlayer::mpNotReady);
    // Only the next load fails.
    mp.Open();
    QCOMPARE(loaded.count(), 1);
    mp.Play();
    mp.SendFailed(QStringLiteral("声音服务器已断开"));
    QCOMPARE(failed.count(), 2);
    QCOMPARE(mp.Mode(), TMediaPlayer::mpNotReady);
}

QTEST_GUILESS_MAIN(tst_FakeMediaPlayer)
#include "tst_FakeMediaPlayer.moc"
