#pragma once

#include "platform/MediaPlayer.h"

#include <QFileInfo>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <optional>

// A media player whose events the test sends. It records every call in Calls ("Open",
// "Play", ...; SetFileName as "SetFileName:<name>") and keeps Mode(), Length() and HasFile()
// as the real player would: Play() while loading reads mpPlaying, the length is known only
// after Loaded(), a failure closes the player again.
//
// By default Open() sends Loaded(NextLength) before it returns and Play() sends
// PlayingStarted(); clear AutoLoad / AutoStart to send them yourself with CompleteLoading()
// and SendPlayingStarted(). FailNext() makes the next load fail instead. With LoadOnEventLoop
// the load ends from the event loop, as the real player's does, and Close() before then
// cancels it.
class FakeMediaPlayer final : public TMediaPlayer
{
    Q_OBJECT

public:
    using TMediaPlayer::TMediaPlayer;

    QStringList Calls;
    bool AutoLoad = true;
    bool AutoStart = true;
    // When set, Open() of a name with no file behind it fails like the real player.
    bool FailMissingFiles = false;
    bool LoadOnEventLoop = false;
    qint64 NextLength = 60000;
    // When set, the length of the file opened, instead of NextLength.
    std::function<qint64(const QString &fileName)> LengthOf;

    void SetNextLength(qint64 ms) { NextLength = ms; }
    void FailNext(const QString &reason) { FNextFailure = reason; }
    int CountOf(const QString &call) const { return int(Calls.count(call)); }
    bool Loading() const { return FState == TState::Loading; }

    void SetFileName(const QString &fileName) override
    {
        Calls << QStringLiteral("SetFileName:") + fileName;
        FFileName = fileName;
    }
    QString FileName() const override { return FFileName; }

    void Open() override
    {
        Calls << QStringLiteral("Open");
        Reset();
        FState = TState::Loading;
        FOpenFileName = FFileName;
        if (AutoLoad && LoadOnEventLoop) {
            QTimer::singleShot(0, this, [this, serial = FSerial] {
                if (serial == FSerial)
                    CompleteLoading();
            });
        } else if (AutoLoad) {
            CompleteLoading();
        }
    }
    void Play() override
    {
        Calls << QStringLiteral("Play");
        switch (FState) {
        case TState::Loading:
            FAfterLoad = TState::Playing;
            break;
        case TState::Ready:
        case TState::Ended:
            FState = TState::Playing;
            FStartPending = true;
            MaybeAutoStart();
            break;
        case TState::Paused:
            FState = TState::Playing;
            MaybeAutoStart();
            break;
        case TState::Closed:
        case TState::Playing:
            break;
        }
    }
    void PlayAfter(qint64 delayMs) override
    {
        Calls << QStringLiteral("PlayAfter:%1").arg(delayMs);
        Play();
    }
    void Pause() override
    {
        Calls << QStringLiteral("Pause");
        if (FState == TState::Loading && FAfterLoad == TState::Playing)
            FAfterLoad = TState::Paused;
        else if (FState == TState::Playing)
            FState = TState::Paused;
    }
    void Resume() override
    {
        Calls << QStringLiteral("Resume");
        if (FState == TState::Loading && FAfterLoad == TState::Paused)
            FAfterLoad = TState::Playing;
        else if (FState == TState::Paused) {
            FState = TState::Playing;
            MaybeAutoStart();
        }
    }
    void Close() override
    {
        Calls << QStringLiteral("Close");
        Reset();
    }
    TMPModes Mode() const override { return MediaMode(FState, FAfterLoad); }
    qint64 Length() const override { return FLength; }
    // Set by the test: how far the sound has got.
    qint64 PositionMs = 0;
    qint64 Position() const override { return PositionMs; }
    bool HasFile() const override { return FState != TState::Closed; }

    // Ends the pending load: Failed() when FailNext() was called or (with FailMissingFiles)
    // the file opened is not there, else Loaded(NextLength).
    void CompleteLoading()
    {
        if (FState != TState::Loading)
            return;
        if (FNextFailure) {
            const QString reason = *FNextFailure;
            FNextFailure.reset();
            SendFailed(reason);
            return;
        }
        if (FailMissingFiles && !QFileInfo(FOpenFileName).isFile()) {
            SendFailed(MediaFailureText(TMediaFailure::Missing, FOpenFileName));
            return;
        }
        FLength = LengthOf ? LengthOf(FOpenFileName) : NextLength;
        FState = FAfterLoad;
        FStartPending = FState == TState::Playing || FState == TState::Paused;
        emit Loaded(FLength);
        if (FState == TState::Playing)
            MaybeAutoStart();
    }
    // The player gives up at any time (also while playing): it closes and reports.
    void SendFailed(const QString &reason)
    {
        Reset();
        emit Failed(reason);
    }
    void SendPlayingStarted()
    {
        FStartPending = false;
        emit PlayingStarted();
    }
    // The music reached its end: the mode becomes mpStopped.
    void SendFinished()
    {
        if (FState == TState::Playing || FState == TState::Paused)
            FState = TState::Ended;
        emit Finished();
    }

private:
    using TState = TMediaState;

    void Reset()
    {
        ++FSerial;
        FState = TState::Closed;
        FAfterLoad = TState::Ready;
        FLength = 0;
        FStartPending = false;
    }
    void MaybeAutoStart()
    {
        if (AutoStart && FStartPending && FState == TState::Playing)
            SendPlayingStarted();
    }

    QString FFileName;
    QString FOpenFileName;
    TState FState = TState::Closed;
    TState FAfterLoad = TState::Ready;
    qint64 FLength = 0;
    bool FStartPending = false;
    std::optional<QString> FNextFailure;
    // Bumped by every Open() and Close(): a load still queued for an older file is dropped.
    quint64 FSerial = 0;
};
