/*
 * Runs the cases shared with the fake player (MediaPlayerCases) on the real TGstMediaPlayer, then
 * tests that need real sound and real timing, all against the test sound server. initTestCase
 * skips the whole class when no server answers, then makes the fixture files, held in FDir for
 * every test. Each test drives the player through SetFileName, Open, Play, Pause, Resume,
 * PlayAfter and Close. It judges the result from QSignalSpy counts on Loaded, PlayingStarted,
 * Finished and Failed, from Mode(), HasFile() and Length(), and from elapsed wall time. The last
 * test routes the player into its own null sink and records the sink's monitor to check whether
 * any sound was actually heard.
 */
#include "GHelper/TextHelpers.h"
#include "common/Mp3Fixtures.h"
#include "platform/GstMediaPlayer.h"
#include "platform/MediaPlayerCases.h"
#include "platform/SoundServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// The real player on the test sound server, with real files made at test time: the cases it
// shares with the fake (MediaPlayerCases), then what takes real sound and timing.
class tst_GstMediaPlayer : public MediaPlayerCases
{
    Q_OBJECT

protected:
    // Each shared case gets a fresh real player. Unlike the fake, no behaviour flags are set,
    // since the real player's load already ends from the event loop.
    std::unique_ptr<TMediaPlayer> MakePlayer() override
    {
        return std::make_unique<TGstMediaPlayer>();
    }
    // The player argument goes unused because real sound ends by itself. The result is whether
    // Finished came within 10 s.
    bool PlayToEnd(TMediaPlayer &, QSignalSpy &finished) override { return finished.wait(10000); }

private slots:
    void initTestCase();
    void playsAFileToItsEnd();
    void playAfterTheEndStartsAgain();
    void fileWithoutLengthHeaderPlays_data();
    void fileWithoutLengthHeaderPlays();
    void unplayableFilesFail_data();
    void unplayableFilesFail();
    void wavContentUnderMp3NamePlays();
    void manyBellsLeaveNothingBehind();
    void slowLoadTimesOut();
    void playAfterWaitsForItsMoment();
    void pauseAfterPlayAfterKeepsThePosition();
    void letGoBeforeItsMomentStaysSilent_data();
    void letGoBeforeItsMomentStaysSilent();

private:
    // Fixtures live under FDir, so they are removed along with the temporary directory when the
    // test object goes.
    QString Path(const QString &name) const { return FDir.filePath(name); }

    // FDir is a member, so files made in initTestCase last through every test of the run.
    QTemporaryDir FDir;
    QString FTwoSeconds;
    QString FOneSecond;
    QString FNoHeader;
};

void tst_GstMediaPlayer::initTestCase()
{
    // Skipping here, in initTestCase, skips every test in the class rather than failing each one.
    if (!SoundServerAnswers())
        QSKIP("no sound server answers (start scripts/sound-server)");
    QVERIFY(FDir.isValid());
    FTwoSeconds = Path(QStringLiteral("two seconds.mp3"));
    FOneSecond = Path(QStringLiteral("one second.mp3"));
    // The lengths are in seconds, and later checks rest on them: 1950 to 2200 ms and "00:00:02"
    // for the two-second file.
    QVERIFY(MakeMp3(FTwoSeconds, 2));
    QVERIFY(MakeMp3(FOneSecond, 1));
    FNoHeader = Path(QStringLiteral("no header.mp3"));
    // A three-second file with no length header, for which fileWithoutLengthHeaderPlays expects a
    // length of 2950 to 3200 ms.
    QVERIFY(MakeMp3WithoutHeader(FNoHeader, 3));
    QVERIFY(MakeSharedFiles());
}

void tst_GstMediaPlayer::playsAFileToItsEnd()
{
    TGstMediaPlayer mp;
    QSignalSpy loaded(&mp, &TMediaPlayer::Loaded);
    QSignalSpy started(&mp, &TMediaPlayer::PlayingStarted);
    QSignalSpy finished(&mp, &TMediaPlayer::Finished);
    QSignalSpy failed(&mp, &TMediaPlayer::Failed);
    QCOMPARE(mp.Mode(), TMediaPlayer::mpNotReady);
    QVERIFY(!mp.HasFile());

    mp.SetFileName(FTwoSeconds);
    QElapsedTimer clock;
    clock.start();
    // Open returns before loading ends. HasFile is true at once, but Mode stays mpNotReady until
    // Loaded arrives.
    mp.Open();
    QVERIFY(mp.HasFile());
    QCOMPARE(mp.Mode(), TMediaPlayer::mpNotReady);
    QVERIFY(loaded.wait(10000));
    qInfo("Open to Loaded: %lld ms", clock.elapsed());
    QCOMPARE(loaded.count(), 1);
    const qint64 length = loaded.at(0).at(0).toLongLong();
    // The range allows for the decoder's rounding of a 2 s file.
    QVERIFY2(length >= 1950 && length <= 2200, qPrintable(QString::number(length)));
    QCOMPARE(mp.Length(), length);
    QCOMPARE(FormatMilliseconds(mp.Length()), QStringLiteral("00:00:02"));
    QCOMPARE(mp.Mode(), TMediaPlayer::mpOpen);

    clock.restart();
    mp.Play();
    // Mode is mpPlaying as soon as Play is called; PlayingStarted arrives later, once sound
    // starts.
    QCOMPARE(mp.Mode(), TMediaPlayer::mpPlaying);
    QVERIFY(started.wait(5000));
    qInfo("Play to PlayingStarted: %lld ms", clock.elapsed());

    mp.Pause();
    QCOMPARE(mp.Mode(), TMediaPlayer::mpPaused);
    QTest::qWait(1500);
    // Paused music does not run out.
    QCOMPARE(finished.count(), 0);
    QCOMPARE(mp.Mode(), TMediaPlayer::mpPaused);
    mp.Resume();
    QCOMPARE(mp.Mode(), TMediaPlayer::mpPlaying);

    QVERIFY(finished.wait(5000));
    QCOMPARE(finished.count(), 1);
    // Resume after Pause does not send a second PlayingStarted.
    QCOMPARE(started.count(), 1);
    // At the end the file is still held (mpStopped, HasFile), so Play can start it again without
    // reloading.
    QCOMPARE(mp.Mode(), TMediaPlayer::mpStopped);
    QVERIFY(mp.HasFile());
    QCOMPARE(failed.count(), 0);
    QCOMPARE(loaded.count(), 1);

    mp.Close();
    QCOMPARE(mp.Mode(), TMediaPlayer::mpNotReady);
    QVERIFY(!mp.HasFile());
    QCOMPARE(mp.Length(), 0);
}

void tst_GstMediaPlayer::playAfterTheEndStartsAgain()
{
    TGstMediaPlayer mp;
    QSignalSpy loaded(&mp, &TMediaPlayer::Loaded);
    QSignalSpy started(&mp, &TMediaPlayer::PlayingStarted);
    QSignalSpy finished(&mp, &TMediaPlayer::Finished);
    mp.SetFileName(FOneSecond);
    mp.Open();
    mp.Play();
    QVERIFY(finished.wait(10000));
    QCOMPARE(mp.Mode(), TMediaPlayer::mpStopped);

    QElapsedTimer clock;
    clock.start();
    // Playing from mpStopped restarts the held file: PlayingStarted comes a second time, but
    // Loaded does not.
    mp.Play();
    QCOMPARE(mp.Mode(), TMediaPlayer::mpPlaying);
    QVERIFY(finished.wait(5000));
    // The whole second again, not an instant end from the old position.
    QVERIFY2(clock.elapsed() >= 700, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(started.count(), 2);
    QCOMPARE(loaded.count(), 1);
}

// Such a file may have no length until its sound runs. It must still play whole, from the
// start, whatever the caller asked for meanwhile, and tell its real length once.
void tst_GstMediaPlayer::fileWithoutLengthHeaderPlays_data()
{
    // In "open" Play comes before the load ends; in "loaded" Play comes once the mode is mpOpen;
    // in "paused" Play and then Pause are both asked during loading.
    QTest::addColumn<QString>("when");
    QTest::addRow("play right after open") << "open";
    QTest::addRow("play once opened") << "loaded";
    QTest::addRow("paused while loading, resumed once opened") << "paused";
}

void tst_GstMediaPlayer::fileWithoutLengthHeaderPlays()
{
    QFETCH(QString, when);
    TGstMediaPlayer mp;
    QStringList events;
    connect(&mp, &TMediaPlayer::Loaded, this,
            [&](qint64 ms) { events << QStringLiteral("loaded %1").arg(ms); });
    connect(&mp, &TMediaPlayer::PlayingStarted, this, [&] { events << QStringLiteral("started"); });
    connect(&mp, &TMediaPlayer::Finished, this, [&] { events << QStringLiteral("finished"); });
    connect(&mp, &TMediaPlayer::Failed, this,
            [&](const QString &reason) { events << QStringLiteral("failed ") + reason; });
    QSignalSpy loaded(&mp, &TMediaPlayer::Loaded);
    QSignalSpy finished(&mp, &TMediaPlayer::Finished);

    mp.SetFileName(FNoHeader);
    QElapsedTimer clock;
    clock.start();
    mp.Open();
    if (when != QLatin1String("loaded")) {
        mp.Play();
        if (when == QLatin1String("paused"))
            mp.Pause();
    }
    if (when != QLatin1String("open")) {
        const auto waiting =
            when == QLatin1String("paused") ? TMediaPlayer::mpPaused : TMediaPlayer::mpOpen;
        // Mode and HasFile are polled together for up to 5 s. In the "paused" row the player must
        // have kept the paused request through the load and wait in mpPaused.
        QTRY_COMPARE_WITH_TIMEOUT(mp.Mode() == waiting && mp.HasFile(), true, 5000);
        // Opened and waiting: not a sound yet.
        QTest::qWait(500);
        QVERIFY2(!events.contains(QStringLiteral("started")),
                 qPrintable(events.join(QLatin1String(", "))));
        // Restarted when sound is asked for, so the 2800 ms check at the end measures playing
        // time, not loading time.
        clock.restart();
        if (when == QLatin1String("paused"))
            mp.Resume();
        else
            mp.Play();
        QCOMPARE(mp.Mode(), TMediaPlayer::mpPlaying);
    }
    QVERIFY2(finished.wait(10000), qPrintable(events.join(QLatin1String(", "))));
    qInfo("To Finished: %lld ms (%s)", clock.elapsed(),
          qPrintable(events.join(QLatin1String(", "))));

    QCOMPARE(loaded.count(), 1);
    const qint64 length = loaded.at(0).at(0).toLongLong();
    QVERIFY2(length >= 2950 && length <= 3200, qPrintable(QString::number(length)));
    QCOMPARE(mp.Length(), length);
    QCOMPARE(events.count(QStringLiteral("started")), 1);
    // Exactly loaded, started and finished: no failure and no second length.
    QCOMPARE(events.size(), 3);
    QCOMPARE(events.last(), QStringLiteral("finished"));
    // All three seconds were heard, from the start.
    QVERIFY2(clock.elapsed() >= 2800, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(mp.Mode(), TMediaPlayer::mpStopped);
}

void tst_GstMediaPlayer::unplayableFilesFail_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("cause");

    // A folder or an empty name fails as Missing, like an absent file. Text and a cut-off MP3 fail
    // as NotDecodable.
    QTest::addRow("missing") << "missing.mp3"
                             << "missing" << int(TMediaFailure::Missing);
    QTest::addRow("zero bytes") << "empty.mp3"
                                << "zero" << int(TMediaFailure::Empty);
    QTest::addRow("text named .mp3") << "list.mp3"
                                     << "text" << int(TMediaFailure::NotDecodable);
    QTest::addRow("truncated mp3") << "cut.mp3"
                                   << "truncated" << int(TMediaFailure::NotDecodable);
    QTest::addRow("folder") << "folder.mp3"
                            << "folder" << int(TMediaFailure::Missing);
    QTest::addRow("no name") << ""
                             << "none" << int(TMediaFailure::Missing);
}

void tst_GstMediaPlayer::unplayableFilesFail()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(int, cause);
    // An empty name stays an empty path, not FDir's own path, so the "no name" row opens nothing
    // at all.
    const QString path = name.isEmpty() ? QString() : Path(name);
    // The rows "missing" and "none" make no file.
    if (kind == QLatin1String("zero"))
        QVERIFY(MakeZeroByte(path));
    else if (kind == QLatin1String("text"))
        QVERIFY(MakeTextAsMp3(path));
    else if (kind == QLatin1String("truncated"))
        QVERIFY(MakeTruncatedMp3(path));
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(path));

    TGstMediaPlayer mp;
    QSignalSpy loaded(&mp, &TMediaPlayer::Loaded);
    QSignalSpy started(&mp, &TMediaPlayer::PlayingStarted);
    QSignalSpy finished(&mp, &TMediaPlayer::Finished);
    QSignalSpy failed(&mp, &TMediaPlayer::Failed);
    mp.SetFileName(path);
    QElapsedTimer clock;
    clock.start();
    mp.Open();
    // Play is asked right after Open, so a failure must also drop the pending play request.
    mp.Play();
    QVERIFY(failed.wait(15000));
    qInfo("Open to Failed: %lld ms (%s)", clock.elapsed(),
          qPrintable(failed.at(0).at(0).toString()));
    // Nothing else may follow: no late length, no silent "playing", no end.
    QTest::qWait(300);
    QCOMPARE(failed.count(), 1);
    // One sentence of the cause, naming the file once; GStreamer's words stay in the log.
    QCOMPARE(failed.at(0).at(0).toString(), MediaFailureText(TMediaFailure(cause), path));
    QCOMPARE(loaded.count(), 0);
    QCOMPARE(started.count(), 0);
    QCOMPARE(finished.count(), 0);
    // After a failure the player is back to empty: no mode, no file, no length.
    QCOMPARE(mp.Mode(), TMediaPlayer::mpNotReady);
    QVERIFY(!mp.HasFile());
    QCOMPARE(mp.Length(), 0);
}

void tst_GstMediaPlayer::wavContentUnderMp3NamePlays()
{
    const QString path = Path(QStringLiteral("renamed wav.mp3"));
    // The content is WAV, so the player must go by the content and not by the ".mp3" name.
    QVERIFY(MakeWavAsMp3(path, 1));
    TGstMediaPlayer mp;
    QSignalSpy loaded(&mp, &TMediaPlayer::Loaded);
    QSignalSpy finished(&mp, &TMediaPlayer::Finished);
    QSignalSpy failed(&mp, &TMediaPlayer::Failed);
    mp.SetFileName(path);
    mp.Open();
    mp.Play();
    QVERIFY(finished.wait(10000));
    QCOMPARE(failed.count(), 0);
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(FormatMilliseconds(mp.Length()), QStringLiteral("00:00:01"));
}

// A fresh pipeline per file: over months of bells the old ones must really go.
void tst_GstMediaPlayer::manyBellsLeaveNothingBehind()
{
    // Counts this process's open descriptors as listed in /proc/self/fd.
    const auto openFiles = [] {
        return QDir(QStringLiteral("/proc/self/fd"))
            .entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)
            .size();
    };
    TGstMediaPlayer mp;
    QSignalSpy started(&mp, &TMediaPlayer::PlayingStarted);
    qsizetype settled = 0;
    // The baseline is taken at the fifth bell, so anything the first bells open once is counted in
    // it. The twenty later bells must then add no more than 2 descriptors.
    for (int bell = 0; bell < 25; ++bell) {
        mp.SetFileName(FOneSecond);
        mp.Open();
        mp.Play();
        QVERIFY(started.wait(5000));
        mp.Close();
        // Gives the event loop a moment after each Close before the next file is opened.
        QTest::qWait(20);
        if (bell == 4)
            settled = openFiles();
    }
    QVERIFY2(
        openFiles() <= settled + 2,
        qPrintable(
            QStringLiteral("%1 open files, %2 after five bells").arg(openFiles()).arg(settled)));
}

void tst_GstMediaPlayer::slowLoadTimesOut()
{
    TGstMediaPlayer mp;
    // A timeout of 1 is too short for the two-second file to load, so Failed comes instead of
    // Loaded.
    mp.SetLoadTimeout(1);
    QSignalSpy loaded(&mp, &TMediaPlayer::Loaded);
    QSignalSpy failed(&mp, &TMediaPlayer::Failed);
    mp.SetFileName(FTwoSeconds);
    mp.Open();
    QVERIFY(failed.wait(5000));
    // Waits to check that no late Loaded arrives after the timeout.
    QTest::qWait(300);
    QCOMPARE(loaded.count(), 0);
    QVERIFY(!mp.HasFile());
}

// A file opened ahead and told to play later sounds then, whole.
void tst_GstMediaPlayer::playAfterWaitsForItsMoment()
{
    TGstMediaPlayer mp;
    QSignalSpy loaded(&mp, &TMediaPlayer::Loaded);
    QSignalSpy finished(&mp, &TMediaPlayer::Finished);
    QSignalSpy failed(&mp, &TMediaPlayer::Failed);
    mp.SetFileName(FOneSecond);
    mp.Open();
    QVERIFY(loaded.wait(10000));
    QElapsedTimer clock;
    clock.start();
    // Mode becomes mpPlaying at once even though sound waits 800 ms. The end is then at about 800
    // + 1000 ms, which the 1700 ms check allows for with slack.
    mp.PlayAfter(800);
    QCOMPARE(mp.Mode(), TMediaPlayer::mpPlaying);
    QVERIFY(finished.wait(5000));
    QVERIFY2(clock.elapsed() >= 1700, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(failed.count(), 0);
    QCOMPARE(mp.Mode(), TMediaPlayer::mpStopped);

    // After the end, Play() starts it again at once, from the start.
    clock.restart();
    mp.Play();
    QVERIFY(finished.wait(5000));
    // The earlier delay is not kept. The one-second file alone takes 700 ms or more, and well
    // under 1700 ms.
    QVERIFY2(clock.elapsed() >= 700 && clock.elapsed() < 1700,
             qPrintable(QString::number(clock.elapsed())));
}

void tst_GstMediaPlayer::pauseAfterPlayAfterKeepsThePosition()
{
    TGstMediaPlayer mp;
    QSignalSpy loaded(&mp, &TMediaPlayer::Loaded);
    QSignalSpy finished(&mp, &TMediaPlayer::Finished);
    mp.SetFileName(FTwoSeconds);
    mp.Open();
    QVERIFY(loaded.wait(10000));
    // PlayAfter(0) starts at once. About 500 ms play before a 1.5 s pause, which leaves about 1.5
    // s of the two-second file.
    mp.PlayAfter(0);
    QTest::qWait(500);
    mp.Pause();
    QTest::qWait(1500);
    QCOMPARE(finished.count(), 0);
    QElapsedTimer clock;
    clock.start();
    mp.Resume();
    QVERIFY(finished.wait(5000));
    // About 1.5 s were left; the pause did not count as played.
    QVERIFY2(clock.elapsed() >= 1200, qPrintable(QString::number(clock.elapsed())));
}

void tst_GstMediaPlayer::letGoBeforeItsMomentStaysSilent_data()
{
    // The milliseconds after PlayAfter(800) at which Close is called. Here -1 means play through,
    // which proves the recording hears sound at all.
    QTest::addColumn<int>("closeAfterMs");
    QTest::addRow("let go half a second before its moment") << 300;
    QTest::addRow("let go 150 ms before its moment") << 650;
    QTest::addRow("not let go") << -1;
}

// A file opened ahead and timed, then closed before its moment (the look-ahead letting a bell
// go): nothing reaches the sound card. Heard at the monitor of a sink of the test's own, so that
// other programs' sound on the shared server stays out of it.
void tst_GstMediaPlayer::letGoBeforeItsMomentStaysSilent()
{
    QFETCH(int, closeAfterMs);
    // The process id in the sink name keeps runs in parallel from sharing a sink.
    const QString sink = QStringLiteral("quelm_silence_%1").arg(QCoreApplication::applicationPid());
    QProcess load;
    load.start(QStringLiteral("pactl"),
               {QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                QStringLiteral("sink_name=") + sink});
    QVERIFY(load.waitForFinished(5000) && load.exitCode() == 0);
    // pactl load-module prints the new module's index, which is kept for the unload.
    const QString module = QString::fromUtf8(load.readAllStandardOutput()).trimmed();
    // The guard runs on every exit from this function, including failed checks and QSKIP. It
    // unloads the sink and clears PULSE_SINK for the tests that follow.
    const auto unload = qScopeGuard([&] {
        QProcess::execute(QStringLiteral("pactl"), {QStringLiteral("unload-module"), module});
        qunsetenv("PULSE_SINK");
    });
    // Set before the player is made, so its stream goes to the null sink and not to the default
    // output.
    qputenv("PULSE_SINK", sink.toUtf8());
    QProcess recorder;
    recorder.start(QStringLiteral("parec"),
                   {QStringLiteral("-d"), sink + QStringLiteral(".monitor"),
                    QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                    QStringLiteral("--channels=1"), QStringLiteral("--rate=44100"),
                    // Small fragments: what is recorded arrives before the recorder is stopped
                    // (pipewire-pulse's default fragment is two seconds).
                    QStringLiteral("--latency-msec=20")});
    QVERIFY(recorder.waitForStarted(5000));
    // Heard only once the recorder is connected to the monitor.
    const auto recording = [&sink] {
        const auto rows = [](const QString &what) {
            QProcess pactl;
            pactl.start(QStringLiteral("pactl"),
                        {QStringLiteral("list"), QStringLiteral("short"), what});
            pactl.waitForFinished(5000);
            QList<QList<QByteArray>> out;
            for (const QByteArray &line : pactl.readAllStandardOutput().split('\n'))
                out << line.split('\t');
            return out;
        };
        QByteArray monitor;
        for (const auto &source : rows(QStringLiteral("sources")))
            if (source.value(1) == (sink + QStringLiteral(".monitor")).toUtf8())
                monitor = source.value(0);
        for (const auto &output : rows(QStringLiteral("source-outputs")))
            if (!monitor.isEmpty() && output.value(1) == monitor)
                return true;
        return false;
    };
    // Without this wait, sound played before parec connects would be missed, and the silence
    // checks would prove nothing.
    QTRY_VERIFY_WITH_TIMEOUT(recording(), 10000);

    TGstMediaPlayer mp;
    QSignalSpy loaded(&mp, &TMediaPlayer::Loaded);
    mp.SetFileName(FOneSecond);
    mp.Open();
    QVERIFY(loaded.wait(10000));
    // Created after the load so that Finished counts only this timed play.
    QSignalSpy finished(&mp, &TMediaPlayer::Finished);
    QElapsedTimer timed;
    timed.start();
    mp.PlayAfter(800);
    if (closeAfterMs >= 0) {
        QTest::qWait(closeAfterMs);
        mp.Close();
        // A Close at or after 780 ms comes within about 20 ms of the 800 ms moment, too near to
        // show anything.
        if (timed.elapsed() >= 780)
            QSKIP("the test's thread came too late to let the file go before its moment");
        // Two seconds covers both the 800 ms moment and the one-second file that would follow it.
        QTest::qWait(2000);
    } else {
        QVERIFY(finished.wait(10000));
        // Lets the last of the sound reach the recorder before it is stopped.
        QTest::qWait(300);
    }
    recorder.terminate();
    QVERIFY(recorder.waitForFinished(5000));
    const QByteArray raw = recorder.readAllStandardOutput();
    // The sink is heard only while something plays into it.
    int peak = 0;
    // Raw s16le mono is two bytes per sample, so there are size / 2 samples and an odd trailing
    // byte is dropped.
    const auto *samples = reinterpret_cast<const qint16 *>(raw.constData());
    for (qsizetype i = 0; i < raw.size() / 2; ++i)
        peak = qMax(peak, qAbs(int(samples[i])));
    // 1000 out of a 32767 full scale separates silence from the test tone in both directions.
    if (closeAfterMs >= 0)
        QVERIFY2(peak < 1000, qPrintable(QStringLiteral("peak %1").arg(peak)));
    else
        QVERIFY2(peak > 1000,
                 qPrintable(QStringLiteral("peak %1 in %2 bytes").arg(peak).arg(raw.size())));
}

QTEST_MAIN(tst_GstMediaPlayer)
#include "tst_GstMediaPlayer.moc"
