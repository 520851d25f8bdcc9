#include "common/Mp3Fixtures.h"
#include "platform/GstMediaPlayer.h"
#include "platform/PulseSoundVolume.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// The sound server goes away in the middle of a bell and comes back. This test runs its own
// private server with a null sink, so the shared test server and other tests are untouched.
class tst_SoundServerRestart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void playerAndVolumeSurviveARestart();

private:
    bool StartServer();
    void StopServer();
    bool ServerAnswers() const;

    QTemporaryDir FDir;
    QProcess FServer;
};

bool tst_SoundServerRestart::StartServer()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), FDir.path());
    env.insert(QStringLiteral("PULSE_STATE_PATH"), FDir.path());
    env.remove(QStringLiteral("PULSE_SERVER"));
    FServer.setProcessEnvironment(env);
    FServer.setStandardOutputFile(QProcess::nullDevice());
    FServer.setStandardErrorFile(QProcess::nullDevice());
    FServer.start(QStringLiteral("pulseaudio"),
                  {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                   QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
                   QStringLiteral("--load=module-null-sink"),
                   QStringLiteral("--load=module-native-protocol-unix socket=")
                       + FDir.filePath(QStringLiteral("native"))});
    if (!FServer.waitForStarted(5000))
        return false;
    for (int i = 0; i < 100; ++i) {
        if (ServerAnswers())
            return true;
        QTest::qWait(100);
    }
    return false;
}

void tst_SoundServerRestart::StopServer()
{
    if (FServer.state() == QProcess::NotRunning)
        return;
    // Killed, not asked to leave: this is the crash the player must live through.
    FServer.kill();
    FServer.waitForFinished(5000);
}

bool tst_SoundServerRestart::ServerAnswers() const
{
    QProcess pactl;
    pactl.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("info")});
    return pactl.waitForFinished(3000) && pactl.exitStatus() == QProcess::NormalExit
           && pactl.exitCode() == 0;
}

void tst_SoundServerRestart::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty())
        QSKIP("pulseaudio is not installed");
    QVERIFY(FDir.isValid());
    // Everything in this process talks to the private server from here on.
    qputenv("PULSE_SERVER", "unix:" + FDir.filePath(QStringLiteral("native")).toLocal8Bit());
    QVERIFY(MakeMp3(FDir.filePath(QStringLiteral("long.mp3")), 4));
    QVERIFY(MakeMp3(FDir.filePath(QStringLiteral("short.mp3")), 1));
    if (!StartServer())
        QSKIP("a private sound server could not be started");
}

void tst_SoundServerRestart::cleanupTestCase()
{
    StopServer();
}

void tst_SoundServerRestart::playerAndVolumeSurviveARestart()
{
    // As the program does: a connection kept warm from the start, which dies with the server.
    TGstMediaPlayer::WarmUp();
    TGstMediaPlayer mp;
    TPulseSoundVolume volume;
    QVERIFY2(volume.Available(), qPrintable(volume.Reason()));
    // The volume is followed as the program follows it.
    QSignalSpy volumeChanged(&volume, &TSoundVolume::Changed);
    QSignalSpy followLost(&volume, &TSoundVolume::FollowLost);
    volume.Follow();
    QTRY_VERIFY(volume.Following());
    QSignalSpy started(&mp, &TMediaPlayer::PlayingStarted);
    QSignalSpy failed(&mp, &TMediaPlayer::Failed);
    QSignalSpy finished(&mp, &TMediaPlayer::Finished);

    mp.SetFileName(FDir.filePath(QStringLiteral("long.mp3")));
    mp.Open();
    mp.Play();
    QVERIFY(started.wait(10000));

    StopServer();
    QVERIFY(!volume.Available());
    QCOMPARE(volume.GetVolume(), 0u);
    // A bell that lost its sound is reported, not counted as played.
    QVERIFY(failed.wait(5000));
    // Following ends with the server, once.
    QTRY_COMPARE(followLost.count(), 1);
    QVERIFY(!volume.Following());
    QCOMPARE(
        failed.at(0).at(0).toString(),
        MediaFailureText(TMediaFailure::NoAudioOutput, FDir.filePath(QStringLiteral("long.mp3"))));
    QCOMPARE(finished.count(), 0);
    QCOMPARE(mp.Mode(), TMediaPlayer::mpNotReady);
    QElapsedTimer clock;
    clock.start();
    mp.Close();
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!mp.HasFile());

    // With no server at all the next bell fails at once instead of playing into silence.
    failed.clear();
    started.clear();
    mp.SetFileName(FDir.filePath(QStringLiteral("short.mp3")));
    mp.Open();
    mp.Play();
    QVERIFY(failed.wait(5000));
    QCOMPARE(
        failed.at(0).at(0).toString(),
        MediaFailureText(TMediaFailure::NoAudioOutput, FDir.filePath(QStringLiteral("short.mp3"))));
    QTest::qWait(300);
    QCOMPARE(started.count(), 0);
    QCOMPARE(finished.count(), 0);
    QCOMPARE(mp.Mode(), TMediaPlayer::mpNotReady);

    QVERIFY(StartServer());
    QVERIFY2(volume.Available(), qPrintable(volume.Reason()));
    QVERIFY(volume.SetVolume(0x8000FFFFu));
    QCOMPARE(volume.GetVolume(), 0x8000FFFFu);
    // Followed again on the new server: another mixer's change is heard.
    volume.Follow();
    QTRY_VERIFY(volume.Following());
    QCOMPARE(volumeChanged.count(), 0);
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"),
                {QStringLiteral("set-sink-volume"), QStringLiteral("@DEFAULT_SINK@"),
                 QStringLiteral("0"), QStringLiteral("65536")});
    QVERIFY(pactl.waitForFinished(5000) && pactl.exitCode() == 0);
    QTRY_COMPARE(volumeChanged.count(), 1);
    QCOMPARE(volumeChanged.at(0).at(0).value<quint32>(), 0xFFFF0000u);
    QCOMPARE(followLost.count(), 1);

    // The next bell plays on the new server.
    started.clear();
    failed.clear();
    finished.clear();
    mp.SetFileName(FDir.filePath(QStringLiteral("short.mp3")));
    mp.Open();
    mp.Play();
    QVERIFY(started.wait(10000));
    QVERIFY(finished.wait(10000));
    QCOMPARE(failed.count(), 0);
}

QTEST_MAIN(tst_SoundServerRestart)
#include "tst_SoundServerRestart.moc"
