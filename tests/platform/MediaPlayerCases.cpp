/*
 * Checks one set of behaviour against any TMediaPlayer that a subclass builds through
 * MakePlayer(): open, play, pause, resume and close; requests made while the file still loads;
 * failed loads; and playing again after the end. Each test drives the player with direct calls and
 * checks Mode() right after each call. It waits through the event loop only for the Loaded,
 * PlayingStarted, Failed and Finished reports, which it counts with QSignalSpy. The subclass must
 * call MakeSharedFiles() before the tests run so that ShortFile() names a real one-second MP3, and
 * it supplies PlayToEnd() so that each player reaches its end in its own way.
 */
#include "platform/MediaPlayerCases.h"

#include "common/Mp3Fixtures.h"

#include <QDir>
#include <QTest>

// Reports come from the event loop (the fake may send them at once): each wait gives the
// real player time to load, and passes at once when the report is already there.
constexpr int kLoadMs = 10000;

bool MediaPlayerCases::MakeSharedFiles()
{
    // The path is built even when the temporary folder is invalid; the && then keeps MakeMp3 from
    // writing, and the call returns false.
    FShortFile = SharedPath(QStringLiteral("one second.mp3"));
    return FSharedDir.isValid() && MakeMp3(FShortFile, 1);
}

void MediaPlayerCases::openPlayPauseResumeClose()
{
    const auto mp = MakePlayer();
    // The spies connect before Open(), so a report that follows at once through the event loop is
    // still counted.
    QSignalSpy loaded(mp.get(), &TMediaPlayer::Loaded);
    QSignalSpy started(mp.get(), &TMediaPlayer::PlayingStarted);
    QSignalSpy failed(mp.get(), &TMediaPlayer::Failed);
    QCOMPARE(mp->Mode(), TMediaPlayer::mpNotReady);
    QVERIFY(!mp->HasFile());

    mp->SetFileName(ShortFile());
    QCOMPARE(mp->FileName(), ShortFile());
    mp->Open();
    // HasFile() turns true as soon as Open() is called, before Loaded arrives.
    QVERIFY(mp->HasFile());
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, kLoadMs);
    // The length comes from Loaded's first argument, and Length() must report the same value.
    const qint64 length = loaded.at(0).at(0).toLongLong();
    QVERIFY(length > 0);
    QCOMPARE(mp->Length(), length);
    QCOMPARE(mp->Mode(), TMediaPlayer::mpOpen);

    mp->Play();
    // Play() changes the mode at once, while PlayingStarted comes later. The file is already
    // loaded here, so 5000 ms is enough instead of kLoadMs.
    QCOMPARE(mp->Mode(), TMediaPlayer::mpPlaying);
    QTRY_COMPARE_WITH_TIMEOUT(started.count(), 1, 5000);
    mp->Pause();
    QCOMPARE(mp->Mode(), TMediaPlayer::mpPaused);
    mp->Resume();
    QCOMPARE(mp->Mode(), TMediaPlayer::mpPlaying);
    // A resume is no new start.
    QTest::qWait(100);
    QCOMPARE(started.count(), 1);

    // Close() must reset the mode, the file and the length. The unchanged Loaded count shows that
    // closing sends no second report.
    mp->Close();
    QCOMPARE(mp->Mode(), TMediaPlayer::mpNotReady);
    QVERIFY(!mp->HasFile());
    QCOMPARE(mp->Length(), 0);
    QCOMPARE(failed.count(), 0);
    QCOMPARE(loaded.count(), 1);
}

// What the caller asks for while the file loads decides the mode at once and what happens
// once it is loaded.
void MediaPlayerCases::askedWhileLoading_data()
{
    QTest::addColumn<QString>("asked");
    QTest::addColumn<TMediaPlayer::TMPModes>("mode");
    QTest::addRow("nothing: open, waiting") << "" << TMediaPlayer::mpOpen;
    QTest::addRow("play: starts once loaded") << "play" << TMediaPlayer::mpPlaying;
    QTest::addRow("play, then pause: holds the sound") << "pause" << TMediaPlayer::mpPaused;
}

void MediaPlayerCases::askedWhileLoading()
{
    QFETCH(QString, asked);
    QFETCH(TMediaPlayer::TMPModes, mode);
    const auto mp = MakePlayer();
    QSignalSpy loaded(mp.get(), &TMediaPlayer::Loaded);
    QSignalSpy started(mp.get(), &TMediaPlayer::PlayingStarted);
    mp->SetFileName(ShortFile());
    mp->Open();
    // Until Loaded arrives, the mode stays mpNotReady after Open().
    QCOMPARE(mp->Mode(), TMediaPlayer::mpNotReady);
    if (!asked.isEmpty())
        mp->Play();
    if (asked == QLatin1String("pause"))
        mp->Pause();
    // Loaded only comes through the event loop, so none can have arrived before control returns
    // here.
    QCOMPARE(loaded.count(), 0);
    // A request decides the mode at once: Play gives mpPlaying, and Play then Pause gives
    // mpPaused. With no request the mode stays mpNotReady.
    QCOMPARE(mp->Mode(), asked.isEmpty() ? TMediaPlayer::mpNotReady : mode);

    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, kLoadMs);
    QCOMPARE(mp->Mode(), mode);
    // Only the "play" row starts by itself once the file is loaded. The other two rows continue
    // below and start the sound themselves.
    if (asked == QLatin1String("play")) {
        QTRY_COMPARE_WITH_TIMEOUT(started.count(), 1, 5000);
        QCOMPARE(mp->Mode(), TMediaPlayer::mpPlaying);
        return;
    }
    // Loaded, not a sound yet.
    QVERIFY(!started.wait(700));
    QCOMPARE(mp->Mode(), mode);
    // A paused player is restarted with Resume, an open one with Play; both must give exactly one
    // PlayingStarted.
    if (asked == QLatin1String("pause"))
        mp->Resume();
    else
        mp->Play();
    QTRY_COMPARE_WITH_TIMEOUT(started.count(), 1, 5000);
    QCOMPARE(mp->Mode(), TMediaPlayer::mpPlaying);
    QCOMPARE(loaded.count(), 1);
}

// A file that cannot play is reported once, with its cause naming it, and leaves the player
// closed; only that load failed.
void MediaPlayerCases::failureClosesThePlayer_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addRow("missing file") << "missing";
    QTest::addRow("folder") << "folder";
    QTest::addRow("no name") << "none";
}

void MediaPlayerCases::failureClosesThePlayer()
{
    QFETCH(QString, kind);
    // The "none" row leaves the path empty, so the player is opened with no name at all.
    QString path;
    if (kind == QLatin1String("missing"))
        path = SharedPath(QStringLiteral("gone.mp3"));
    if (kind == QLatin1String("folder")) {
        path = SharedPath(QStringLiteral("a folder.mp3"));
        // A folder whose name ends in .mp3 exists at the path, so the path is present but is not a
        // file.
        QVERIFY(QDir().mkpath(path));
    }
    const auto mp = MakePlayer();
    QSignalSpy loaded(mp.get(), &TMediaPlayer::Loaded);
    QSignalSpy started(mp.get(), &TMediaPlayer::PlayingStarted);
    QSignalSpy failed(mp.get(), &TMediaPlayer::Failed);
    mp->SetFileName(path);
    mp->Open();
    // Play is asked before the failure arrives, so the failure must also cancel that pending
    // start.
    mp->Play();
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, kLoadMs);
    // The extra 200 ms show that the failure is not reported a second time.
    QTest::qWait(200);
    QCOMPARE(failed.count(), 1);
    // All three kinds expect the Missing cause with the asked path, the empty one included.
    QCOMPARE(failed.at(0).at(0).toString(), MediaFailureText(TMediaFailure::Missing, path));
    QCOMPARE(loaded.count(), 0);
    QCOMPARE(started.count(), 0);
    QVERIFY(!mp->HasFile());
    QCOMPARE(mp->Mode(), TMediaPlayer::mpNotReady);
    QCOMPARE(mp->Length(), 0);

    // The same player then loads a good file, which shows that only the failed load was affected.
    mp->SetFileName(ShortFile());
    mp->Open();
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, kLoadMs);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(mp->Mode(), TMediaPlayer::mpOpen);
}

void MediaPlayerCases::endThenPlayAgain()
{
    const auto mp = MakePlayer();
    QSignalSpy started(mp.get(), &TMediaPlayer::PlayingStarted);
    QSignalSpy finished(mp.get(), &TMediaPlayer::Finished);
    mp->SetFileName(ShortFile());
    mp->Open();
    mp->Play();
    QTRY_COMPARE_WITH_TIMEOUT(started.count(), 1, kLoadMs);
    QVERIFY(PlayToEnd(*mp, finished));
    QCOMPARE(finished.count(), 1);
    // After the end the player is stopped but keeps its file, so Play needs no new Open.
    QCOMPARE(mp->Mode(), TMediaPlayer::mpStopped);
    QVERIFY(mp->HasFile());
    mp->Play();
    QCOMPARE(mp->Mode(), TMediaPlayer::mpPlaying);
    QTRY_COMPARE_WITH_TIMEOUT(started.count(), 2, 5000);
}

// The queue check closes and reopens the player: a report about the file opened before
// must not end the item that follows it.
void MediaPlayerCases::closedFileReportsNothing()
{
    const auto mp = MakePlayer();
    QSignalSpy loaded(mp.get(), &TMediaPlayer::Loaded);
    QSignalSpy failed(mp.get(), &TMediaPlayer::Failed);
    mp->SetFileName(SharedPath(QStringLiteral("not there.mp3")));
    mp->Open();
    // The missing file is closed before its failure can be reported.
    mp->Close();
    mp->SetFileName(ShortFile());
    mp->Open();
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, kLoadMs);
    // The 200 ms give any late report about the closed file time to arrive.
    QTest::qWait(200);
    QCOMPARE(failed.count(), 0);
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(mp->FileName(), ShortFile());
}
