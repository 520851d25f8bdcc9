#pragma once

#include "platform/MediaPlayer.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>

#include <memory>

class TGstPlaybin;
struct TGstBusEvent;

// The media player over GStreamer: a playbin whose audio goes to the sound server through
// pulsesink. Every Open() builds a fresh pipeline and takes it to PAUSED, so the file is
// decoded and its first sound waits in the sink (pre-rolled); Play() then only has to start
// the clock. A sound server that went away and came back is picked up by the next Open().
//
// Mode() reports what the caller asked for once the file is open: Play() during loading reads
// mpPlaying at once and the sound starts when loading ends (PlayingStarted() says when), so a
// Pause() in that gap is honoured too. PlayingStarted() comes once per start from the
// beginning, not after Resume().
//
// Failed() comes with one of MediaFailureText()'s sentences: for a file that is missing,
// empty, unreadable or not decodable, one that does not load within the load timeout, and
// when no audio output takes the sound (no sound server, at the start or later); the player
// is closed each time. What GStreamer said goes to the log. A file whose header claims more
// than its audio holds ends when its audio does (Finished()).
//
// This class keeps the file's state; GstStartup starts GStreamer, TGstPlaybin drives the
// pipeline and TGstBusBridge brings its messages to this thread.
class TGstMediaPlayer final : public TMediaPlayer
{
    Q_OBJECT

public:
    static constexpr int DefaultLoadTimeoutMs = 10000;

    explicit TGstMediaPlayer(QObject *parent = nullptr);
    ~TGstMediaPlayer() override;

    void SetFileName(const QString &fileName) override;
    QString FileName() const override;
    void Open() override;
    void Play() override;
    void PlayAfter(qint64 delayMs) override;
    void Pause() override;
    void Resume() override;
    void Close() override;
    TMPModes Mode() const override;
    qint64 Length() const override;
    qint64 Position() const override;
    bool HasFile() const override;

    // How long a file may take to load before it is reported as failed.
    void SetLoadTimeout(int ms) { FLoadTimeoutMs = ms; }
    // The factories of the open file's elements (which parser and decoder took it); empty
    // with no pipeline.
    QStringList PipelineElements() const;

    // Connects this process to the sound server and loads what an MP3 needs ahead of the
    // first file (GstStartup::WarmUp()).
    static void WarmUp();

private:
    using TState = TMediaState;

    void HandleMessage(const TGstBusEvent &event);
    void PrerollDone();
    void QueryLength();
    void Fail(TMediaFailure cause, const QString &detail = {});
    void FailLater(TMediaFailure cause);

    QString FFileName;
    QString FOpenFileName;
    std::unique_ptr<TGstPlaybin> FPipeline;
    QTimer FLoadTimer;
    int FLoadTimeoutMs = DefaultLoadTimeoutMs;
    TState FState = TState::Closed;
    // What the caller asked for while the file was still loading.
    TState FAfterLoad = TState::Ready;
    bool FStartPending = false;
    // Pre-rolled, but the length is still unknown (it comes with DURATION_CHANGED or the end).
    bool FLengthPending = false;
    qint64 FLength = 0;
    // PlayAfter() while loading: when it was asked, and for how much later.
    QElapsedTimer FPlayAt;
    QElapsedTimer FOpened;
    qint64 FPlayAtMs = 0;
    // Bumped by every Open() and Close(): a report queued for an older file is dropped, and
    // a signal handler that closed or reopened the player ends the handling of the old file.
    quint64 FSerial = 0;
};
