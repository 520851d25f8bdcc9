#include "platform/QtMediaPlayer.h"

#include <QAudioOutput>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace {

QString Shown(const QString &fileName)
{
    return QDir::toNativeSeparators(fileName);
}

} // namespace

TQtMediaPlayer::TQtMediaPlayer(QObject *parent)
    : TMediaPlayer(parent)
{
    FLoadTimer.setSingleShot(true);
    connect(&FLoadTimer, &QTimer::timeout, this, &TQtMediaPlayer::LoadTimedOut);
    // The backend reports the position only every 100 ms or so; asking it often tells
    // the first sound a good deal sooner.
    FStartProbe.setInterval(10);
    FStartProbe.setTimerType(Qt::PreciseTimer);
    connect(&FStartProbe, &QTimer::timeout, this, [this] {
        if (FPlayer)
            PositionChanged(FPlayer->position());
    });
}

TQtMediaPlayer::~TQtMediaPlayer()
{
    ++FSerial;
    ReleasePlayer();
}

void TQtMediaPlayer::SetFileName(const QString &fileName)
{
    FFileName = fileName;
}

QString TQtMediaPlayer::FileName() const
{
    return FFileName;
}

void TQtMediaPlayer::Open()
{
    Close();
    FOpenFileName = FFileName;
    FState = TState::Loading;
    FAfterLoad = TState::Ready;
    FMediaLoaded = false;
    FStartPending = false;
    FLengthRun = false;
    FProgressMark = 0;

    // Files that cannot play are turned away before a pipeline is built; the report still
    // comes from the event loop, like every other outcome of Open().
    const QFileInfo info(FOpenFileName);
    if (FOpenFileName.isEmpty()) {
        FailLater(QStringLiteral("没有指定音乐文件"));
        return;
    }
    if (!info.exists() || !info.isFile()) {
        FailLater(QStringLiteral("找不到音乐文件：%1").arg(Shown(FOpenFileName)));
        return;
    }
    if (info.size() == 0) {
        FailLater(QStringLiteral("音乐文件是空的：%1").arg(Shown(FOpenFileName)));
        return;
    }
    if (!info.isReadable()) {
        FailLater(QStringLiteral("无法读取音乐文件：%1").arg(Shown(FOpenFileName)));
        return;
    }

    FPlayer = new QMediaPlayer(this);
    FPlayer->setAudioOutput(new QAudioOutput(FPlayer));
    connect(FPlayer, &QMediaPlayer::mediaStatusChanged, this, &TQtMediaPlayer::MediaStatusChanged);
    connect(FPlayer, &QMediaPlayer::durationChanged, this, &TQtMediaPlayer::DurationChanged);
    connect(FPlayer, &QMediaPlayer::positionChanged, this, &TQtMediaPlayer::PositionChanged);
    connect(FPlayer, &QMediaPlayer::errorOccurred, this, &TQtMediaPlayer::ErrorOccurred);
    FLoadTimer.start(FLoadTimeoutMs);
    FPlayer->setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
}

void TQtMediaPlayer::Play()
{
    switch (FState) {
    case TState::Loading:
        SetAfterLoad(TState::Playing);
        break;
    case TState::Ready:
    case TState::Ended:
        FState = TState::Playing;
        FStartPending = true;
        StartPlayer();
        break;
    case TState::Paused:
        Resume();
        break;
    case TState::Closed:
    case TState::Playing:
        break;
    }
}

void TQtMediaPlayer::Pause()
{
    if (FState == TState::Loading && FAfterLoad == TState::Playing) {
        SetAfterLoad(TState::Paused);
    } else if (FState == TState::Playing) {
        FState = TState::Paused;
        FStartProbe.stop();
        FPlayer->pause();
    }
}

void TQtMediaPlayer::Resume()
{
    if (FState == TState::Loading && FAfterLoad == TState::Paused) {
        SetAfterLoad(TState::Playing);
    } else if (FState == TState::Paused) {
        FState = TState::Playing;
        StartPlayer();
    }
}

void TQtMediaPlayer::Close()
{
    ++FSerial;
    FLoadTimer.stop();
    FStartProbe.stop();
    ReleasePlayer();
    FState = TState::Closed;
    FAfterLoad = TState::Ready;
    FMediaLoaded = false;
    FStartPending = false;
    FLengthRun = false;
    FProgressMark = 0;
    FLength = 0;
}

TMediaPlayer::TMPModes TQtMediaPlayer::Mode() const
{
    switch (FState) {
    case TState::Closed:
        return mpNotReady;
    case TState::Loading:
        return FAfterLoad == TState::Playing  ? mpPlaying
               : FAfterLoad == TState::Paused ? mpPaused
                                              : mpNotReady;
    case TState::Ready:
        return mpOpen;
    case TState::Playing:
        return mpPlaying;
    case TState::Paused:
        return mpPaused;
    case TState::Ended:
        return mpStopped;
    }
    return mpNotReady;
}

qint64 TQtMediaPlayer::Length() const
{
    return FLength;
}

bool TQtMediaPlayer::HasFile() const
{
    return FState != TState::Closed;
}

void TQtMediaPlayer::MediaStatusChanged(QMediaPlayer::MediaStatus status)
{
    switch (status) {
    case QMediaPlayer::LoadedMedia:
    case QMediaPlayer::BufferingMedia:
    case QMediaPlayer::BufferedMedia:
        FMediaLoaded = true;
        CheckLoaded();
        break;
    case QMediaPlayer::InvalidMedia:
        Fail(QStringLiteral("无法播放音乐文件：%1").arg(Shown(FOpenFileName)));
        break;
    case QMediaPlayer::EndOfMedia:
        if (FState == TState::Loading && FLengthRun) {
            LengthRunEnded();
        } else if (FState == TState::Playing || FState == TState::Paused) {
            FStartProbe.stop();
            if (FStartPending) {
                // Ending before a single sample was heard means the file did not decode.
                if (FPlayer->position() <= 0) {
                    Fail(QStringLiteral("无法解码音乐文件：%1").arg(Shown(FOpenFileName)));
                    return;
                }
                const quint64 serial = FSerial;
                PositionChanged(FPlayer->position());
                if (serial != FSerial)
                    return;
            }
            FState = TState::Ended;
            emit Finished();
        }
        break;
    case QMediaPlayer::NoMedia:
    case QMediaPlayer::LoadingMedia:
    case QMediaPlayer::StalledMedia:
        break;
    }
}

void TQtMediaPlayer::DurationChanged(qint64 duration)
{
    if (FState == TState::Loading)
        CheckLoaded();
    else if (FState != TState::Closed && duration > 0)
        FLength = duration;
}

void TQtMediaPlayer::PositionChanged(qint64 position)
{
    const bool audible =
        FState == TState::Playing
        || (FState == TState::Loading && FLengthRun && FAfterLoad == TState::Playing);
    if (FStartPending && audible && position > 0 && position != FPositionAtStart) {
        FStartPending = false;
        FStartProbe.stop();
        emit PlayingStarted();
    }
}

void TQtMediaPlayer::ErrorOccurred(QMediaPlayer::Error error, const QString &errorString)
{
    if (error == QMediaPlayer::NoError)
        return;
    QString reason = QStringLiteral("无法播放音乐文件：%1").arg(Shown(FOpenFileName));
    if (!errorString.isEmpty())
        reason += QStringLiteral("（%1）").arg(errorString);
    Fail(reason);
}

void TQtMediaPlayer::LoadTimedOut()
{
    if (FState != TState::Loading)
        return;
    if (FLengthRun && FPlayer) {
        const qint64 position = FPlayer->position();
        if (position > 0 && position != FProgressMark) {
            FProgressMark = position;
            FLoadTimer.start(FLoadTimeoutMs);
            return;
        }
    }
    Fail(QStringLiteral("打开音乐文件超时：%1").arg(Shown(FOpenFileName)));
}

// The length counts only once both the media and a real duration are there; the backend
// sends the two in either order, and for some files the duration only once sound runs.
void TQtMediaPlayer::CheckLoaded()
{
    if (FState != TState::Loading || !FMediaLoaded || !FPlayer)
        return;
    const qint64 duration = FPlayer->duration();
    if (duration <= 0) {
        if (!FLengthRun)
            StartLengthRun();
        return;
    }
    FLoadTimer.stop();
    FLength = duration;
    const bool ran = FLengthRun;
    FLengthRun = false;
    FState = FAfterLoad;
    if (!ran) {
        if (FState == TState::Playing || FState == TState::Paused)
            FStartPending = true;
        if (FState == TState::Playing)
            StartPlayer();
    } else if (FState != TState::Playing) {
        // The muted run stops and goes back to the start; Play() unmutes.
        FStartProbe.stop();
        FPlayer->pause();
        FPlayer->setPosition(0);
        FStartPending = FState == TState::Paused;
    }
    // An audible run simply goes on: it is the playing the caller asked for.
    emit Loaded(duration);
}

void TQtMediaPlayer::StartLengthRun()
{
    FLengthRun = true;
    const bool audible = FAfterLoad == TState::Playing;
    SetMuted(!audible);
    FStartPending = audible;
    FPositionAtStart = FPlayer->position();
    FProgressMark = FPositionAtStart;
    FPlayer->play();
    if (audible)
        FStartProbe.start();
}

// What the caller asks for during a length run is heard at once: sound from the start, or
// silence (the run goes on muted, as the length is still to come).
void TQtMediaPlayer::SetAfterLoad(TState after)
{
    const bool wasAudible = FAfterLoad == TState::Playing;
    const bool audible = after == TState::Playing;
    FAfterLoad = after;
    if (!FLengthRun || !FPlayer || audible == wasAudible)
        return;
    if (audible) {
        FPlayer->setPosition(0);
        FPositionAtStart = FPlayer->position();
        FStartPending = true;
        SetMuted(false);
        FStartProbe.start();
    } else {
        SetMuted(true);
        FStartProbe.stop();
    }
}

// The sound ran out before the backend told the length.
void TQtMediaPlayer::LengthRunEnded()
{
    FStartProbe.stop();
    const qint64 position = FPlayer->position();
    if (position <= 0) {
        Fail(QStringLiteral("无法解码音乐文件：%1").arg(Shown(FOpenFileName)));
        return;
    }
    FLoadTimer.stop();
    const quint64 serial = FSerial;
    if (FAfterLoad != TState::Playing) {
        // Nobody heard it: the whole file went by, so its length is what played.
        FLengthRun = false;
        FLength = position;
        FState = FAfterLoad;
        FStartPending = FState == TState::Paused;
        emit Loaded(FLength);
        return;
    }
    if (FStartPending) {
        PositionChanged(position);
        if (serial != FSerial)
            return;
    }
    // The countdown starts at Loaded(); with the music over, it has nothing left to count.
    FLengthRun = false;
    FState = TState::Ended;
    emit Loaded(0);
    if (serial != FSerial)
        return;
    emit Finished();
}

void TQtMediaPlayer::StartPlayer()
{
    if (!FPlayer)
        return;
    // Taken before play(): after the end the backend reads the old position until it has
    // gone back to the start, and that is no sign of sound.
    FPositionAtStart = FPlayer->position();
    SetMuted(false);
    FPlayer->play();
    if (FStartPending)
        FStartProbe.start();
}

void TQtMediaPlayer::SetMuted(bool muted)
{
    if (QAudioOutput *output = FPlayer ? FPlayer->audioOutput() : nullptr)
        output->setMuted(muted);
}

void TQtMediaPlayer::Fail(const QString &reason)
{
    Close();
    emit Failed(reason);
}

void TQtMediaPlayer::FailLater(const QString &reason)
{
    const quint64 serial = FSerial;
    QTimer::singleShot(0, this, [this, serial, reason] {
        if (serial == FSerial)
            Fail(reason);
    });
}

void TQtMediaPlayer::ReleasePlayer()
{
    if (!FPlayer)
        return;
    disconnect(FPlayer, nullptr, this, nullptr);
    FPlayer->stop();
    // Not deleted here: this may run inside one of the player's own signals.
    FPlayer->deleteLater();
    FPlayer = nullptr;
}
