#include "platform/GstMediaPlayer.h"

#include "platform/GstPlaybin.h"
#include "platform/GstStartup.h"

#include <QFileInfo>
#include <QLoggingCategory>

namespace {

// How long files take to load and how far ahead their start was timed; off unless
// QT_LOGGING_RULES="quelm.media.debug=true".
Q_LOGGING_CATEGORY(lcMedia, "quelm.media", QtInfoMsg)

// The cause of an error message: the output's errors mean no sound, GStreamer's resource
// errors tell a missing or unreadable file; anything else is a file that does not decode.
TMediaFailure CauseOf(const TGstBusEvent &event)
{
    if (event.FromSink)
        return TMediaFailure::NoAudioOutput;
    if (event.Domain == GST_RESOURCE_ERROR && event.Code == GST_RESOURCE_ERROR_NOT_FOUND)
        return TMediaFailure::Missing;
    if (event.Domain == GST_RESOURCE_ERROR
        && (event.Code == GST_RESOURCE_ERROR_OPEN_READ || event.Code == GST_RESOURCE_ERROR_READ))
        return TMediaFailure::Unreadable;
    return TMediaFailure::NotDecodable;
}

} // namespace

TGstMediaPlayer::TGstMediaPlayer(QObject *parent)
    : TMediaPlayer(parent)
{
    GstStartup::EnsureInit();
    FLoadTimer.setSingleShot(true);
    connect(&FLoadTimer, &QTimer::timeout, this, [this] {
        if (FState == TState::Loading)
            Fail(TMediaFailure::TimedOut);
    });
}

TGstMediaPlayer::~TGstMediaPlayer()
{
    // The pipeline's threads stop before anything they report to goes.
    FPipeline.reset();
}

void TGstMediaPlayer::WarmUp()
{
    GstStartup::WarmUp();
}

void TGstMediaPlayer::SetFileName(const QString &fileName)
{
    FFileName = fileName;
}

QString TGstMediaPlayer::FileName() const
{
    return FFileName;
}

void TGstMediaPlayer::Open()
{
    Close();
    FOpenFileName = FFileName;
    FState = TState::Loading;
    FAfterLoad = TState::Ready;
    if (GstStartup::WarmedUp())
        GstStartup::WarmUp(); // connects again after the sound server came back

    // Files that cannot play are turned away before a pipeline is built; the report still
    // comes from the event loop, like every other outcome of Open().
    const QFileInfo info(FOpenFileName);
    if (FOpenFileName.isEmpty() || !info.exists() || !info.isFile()) {
        FailLater(TMediaFailure::Missing);
        return;
    }
    if (info.size() == 0) {
        FailLater(TMediaFailure::Empty);
        return;
    }
    if (!info.isReadable()) {
        FailLater(TMediaFailure::Unreadable);
        return;
    }

    FPipeline = TGstPlaybin::Create(info.absoluteFilePath(), this,
                                    [this](const TGstBusEvent &event) { HandleMessage(event); });
    if (!FPipeline) {
        qWarning("GStreamer: playbin or pulsesink is not installed");
        FailLater(TMediaFailure::NoAudioOutput);
        return;
    }
    FLoadTimer.start(FLoadTimeoutMs);
    FOpened.start();
    if (!FPipeline->Preroll()) {
        // The error message on the bus says why; it is on its way to HandleMessage.
        const quint64 serial = FSerial;
        QTimer::singleShot(0, this, [this, serial] {
            if (serial == FSerial && FState == TState::Loading)
                Fail(TMediaFailure::NotDecodable);
        });
    }
}

void TGstMediaPlayer::Play()
{
    switch (FState) {
    case TState::Loading:
        FAfterLoad = TState::Playing;
        break;
    case TState::Ended:
        FPipeline->Rewind();
        [[fallthrough]];
    case TState::Ready:
        FState = TState::Playing;
        FStartPending = true;
        FPipeline->Play();
        break;
    case TState::Paused:
        Resume();
        break;
    case TState::Closed:
    case TState::Playing:
        break;
    }
}

void TGstMediaPlayer::PlayAfter(qint64 delayMs)
{
    if (FState == TState::Loading) {
        // Timed once the file is ready: the sound server plays a stream late by as long as it
        // sat paused, so the start is set the moment loading ends, not earlier.
        FPlayAt.start();
        FPlayAtMs = qMax<qint64>(0, delayMs);
        Play();
        return;
    }
    if (FState != TState::Ready) {
        Play();
        return;
    }
    FState = TState::Playing;
    FStartPending = true;
    FPipeline->PlayAfter(delayMs);
}

void TGstMediaPlayer::Pause()
{
    if (FState == TState::Loading && FAfterLoad == TState::Playing) {
        FAfterLoad = TState::Paused;
    } else if (FState == TState::Playing) {
        FState = TState::Paused;
        FPipeline->Pause();
    }
}

void TGstMediaPlayer::Resume()
{
    if (FState == TState::Loading && FAfterLoad == TState::Paused) {
        FAfterLoad = TState::Playing;
    } else if (FState == TState::Paused) {
        FState = TState::Playing;
        FPipeline->Play();
    }
}

void TGstMediaPlayer::Close()
{
    ++FSerial;
    FLoadTimer.stop();
    FPipeline.reset();
    FState = TState::Closed;
    FAfterLoad = TState::Ready;
    FStartPending = false;
    FLengthPending = false;
    FLength = 0;
    FPlayAt.invalidate();
}

TMediaPlayer::TMPModes TGstMediaPlayer::Mode() const
{
    return MediaMode(FState, FAfterLoad);
}

qint64 TGstMediaPlayer::Length() const
{
    return FLength;
}

qint64 TGstMediaPlayer::Position() const
{
    return FPipeline ? FPipeline->PositionMs() : 0;
}

bool TGstMediaPlayer::HasFile() const
{
    return FState != TState::Closed;
}

QStringList TGstMediaPlayer::PipelineElements() const
{
    return FPipeline ? FPipeline->ElementFactories() : QStringList();
}

void TGstMediaPlayer::HandleMessage(const TGstBusEvent &event)
{
    if (!FPipeline)
        return;
    switch (event.Type) {
    case GST_MESSAGE_ERROR:
        Fail(CauseOf(event), event.Detail);
        break;
    case GST_MESSAGE_ASYNC_DONE:
        if (event.FromPipeline && FState == TState::Loading)
            PrerollDone();
        break;
    case GST_MESSAGE_DURATION_CHANGED:
        if (FLengthPending)
            QueryLength();
        break;
    case GST_MESSAGE_STATE_CHANGED:
        if (event.NewState == GST_STATE_PLAYING && FStartPending && FState == TState::Playing) {
            qCDebug(lcMedia, "playing %lld ms after open", qint64(FOpened.elapsed()));
            FStartPending = false;
            emit PlayingStarted();
        }
        break;
    case GST_MESSAGE_EOS: {
        qCDebug(lcMedia, "end of stream %lld ms after open", qint64(FOpened.elapsed()));
        if (FState != TState::Playing && FState != TState::Paused)
            break;
        const quint64 serial = FSerial;
        if (FStartPending) {
            FStartPending = false;
            emit PlayingStarted();
            if (serial != FSerial)
                return;
        }
        if (FLengthPending) {
            // The music is over before its length was known: nothing is left to count down.
            FLengthPending = false;
            emit Loaded(0);
            if (serial != FSerial)
                return;
        }
        FState = TState::Ended;
        emit Finished();
        break;
    }
    default:
        break;
    }
}

// The first sound waits in the sink: the file decodes and the output took it.
void TGstMediaPlayer::PrerollDone()
{
    if (!FPipeline->HasPrerolledSample()) {
        // Pre-rolled on the end of the stream: not one sample came out of the decoder.
        Fail(TMediaFailure::NotDecodable, QStringLiteral("no audio in the stream"));
        return;
    }
    FLoadTimer.stop();
    FState = FAfterLoad;
    FStartPending = FState == TState::Playing || FState == TState::Paused;
    FLengthPending = true;
    const quint64 serial = FSerial;
    QueryLength();
    if (serial != FSerial)
        return;
    qCDebug(lcMedia, "loaded in %lld ms (%s); start asked %lld ms ahead, %lld ms left",
            qint64(FOpened.elapsed()), qPrintable(PipelineElements().join(QLatin1Char(' '))),
            FPlayAt.isValid() ? FPlayAtMs : -1,
            FPlayAt.isValid() ? FPlayAtMs - FPlayAt.elapsed() : -1);
    if (FState != TState::Playing)
        FPlayAt.invalidate();
    else if (FPlayAt.isValid() && FPlayAt.elapsed() < FPlayAtMs)
        FPipeline->PlayAfter(FPlayAtMs - FPlayAt.elapsed());
    else
        FPipeline->Play();
    FPlayAt.invalidate();
}

void TGstMediaPlayer::QueryLength()
{
    const std::optional<qint64> length = FPipeline->DurationMs();
    if (!length)
        return;
    FLengthPending = false;
    FLength = *length;
    emit Loaded(FLength);
}

void TGstMediaPlayer::Fail(TMediaFailure cause, const QString &detail)
{
    const QString file = FOpenFileName;
    if (cause == TMediaFailure::NoAudioOutput)
        GstStartup::CoolDown();
    if (!detail.isEmpty())
        qWarning("media player: %s: %s", qPrintable(file), qPrintable(detail));
    Close();
    emit Failed(MediaFailureText(cause, file));
}

void TGstMediaPlayer::FailLater(TMediaFailure cause)
{
    const quint64 serial = FSerial;
    QTimer::singleShot(0, this, [this, serial, cause] {
        if (serial == FSerial)
            Fail(cause);
    });
}
