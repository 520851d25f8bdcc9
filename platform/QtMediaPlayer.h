#pragma once

#include "platform/MediaPlayer.h"

#include <QMediaPlayer>
#include <QPointer>
#include <QTimer>

// The media player over Qt Multimedia. Every Open() builds a fresh QMediaPlayer and
// QAudioOutput, so a sound server that went away and came back is picked up again, and a
// stuck pipeline of an earlier file cannot hold the next one.
//
// Mode() reports what the caller asked for once the file is open: Play() during loading
// reads mpPlaying at once and the sound starts when loading ends (PlayingStarted() says
// when), so a Pause() in that gap is honoured too. PlayingStarted() comes once per start
// from the beginning, not after Resume().
//
// Some files (an MP3 without a header, say) have no length until their sound runs. Such a
// file is started as soon as it is loaded, muted while the caller has not asked for sound,
// and Loaded() follows the moment the backend knows the length; a muted run is then paused
// and put back to the start. PlayingStarted() may come before Loaded() in this case. If no
// length comes before the sound ends, Loaded(0) comes just before Finished(): the music is
// over, so there is nothing left to count down.
//
// Failed() comes for a file that is missing, empty, not music, or does not load within the
// load timeout (a muted or audible run that keeps moving is loading, a stuck one is not),
// and also when the sound is lost later (the sound server went away); the player is closed
// each time. A file that ends before any sound was heard is a failure too, never a short
// silent success.
class TQtMediaPlayer final : public TMediaPlayer
{
    Q_OBJECT

public:
    static constexpr int DefaultLoadTimeoutMs = 10000;

    explicit TQtMediaPlayer(QObject *parent = nullptr);
    ~TQtMediaPlayer() override;

    void SetFileName(const QString &fileName) override;
    QString FileName() const override;
    void Open() override;
    void Play() override;
    void Pause() override;
    void Resume() override;
    void Close() override;
    TMPModes Mode() const override;
    qint64 Length() const override;
    bool HasFile() const override;

    // How long a file may take to load before it is reported as failed.
    void SetLoadTimeout(int ms) { FLoadTimeoutMs = ms; }

private:
    enum class TState { Closed, Loading, Ready, Playing, Paused, Ended };

    void MediaStatusChanged(QMediaPlayer::MediaStatus status);
    void DurationChanged(qint64 duration);
    void PositionChanged(qint64 position);
    void ErrorOccurred(QMediaPlayer::Error error, const QString &errorString);
    void LoadTimedOut();
    void CheckLoaded();
    void StartLengthRun();
    void SetAfterLoad(TState after);
    void LengthRunEnded();
    void StartPlayer();
    void SetMuted(bool muted);
    void Fail(const QString &reason);
    void FailLater(const QString &reason);
    void ReleasePlayer();

    QString FFileName;
    QString FOpenFileName;
    QMediaPlayer *FPlayer = nullptr;
    QTimer FLoadTimer;
    // Watches for the first sound after a start from the beginning.
    QTimer FStartProbe;
    int FLoadTimeoutMs = DefaultLoadTimeoutMs;
    TState FState = TState::Closed;
    // What the caller asked for while the file was still loading.
    TState FAfterLoad = TState::Ready;
    bool FMediaLoaded = false;
    bool FStartPending = false;
    // Loading, but the pipeline already runs so that the backend finds the length.
    bool FLengthRun = false;
    // The position when the load timer was last started; a length run that moves is no timeout.
    qint64 FProgressMark = 0;
    qint64 FLength = 0;
    qint64 FPositionAtStart = 0;
    // Bumped by every Open() and Close(); a deferred report of an older file is dropped.
    quint64 FSerial = 0;
};
