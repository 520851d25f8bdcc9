/*
 * Turns a failure cause into the one operator-facing sentence that names the file, and maps the
 * TMediaState that both players keep onto the TMPModes the rest of the program reads, so two
 * backends report the same mode.
 */
#include "platform/MediaPlayer.h"

#include <QDir>

QString MediaFailureText(TMediaFailure cause, const QString &fileName)
{
    // The path is shown with the platform's own separators, as the operator would type it.
    const QString file = QDir::toNativeSeparators(fileName);
    switch (cause) {
    case TMediaFailure::Missing:
        return QStringLiteral("音乐文件不存在：%1").arg(file);
    case TMediaFailure::Unreadable:
        return QStringLiteral("音乐文件无法读取：%1").arg(file);
    case TMediaFailure::Empty:
        return QStringLiteral("音乐文件是空文件：%1").arg(file);
    case TMediaFailure::NotDecodable:
        return QStringLiteral("音乐文件无法解码，不是可播放的 MP3 文件：%1").arg(file);
    case TMediaFailure::NoAudioOutput:
        return QStringLiteral("没有可用的音频输出（声音服务器无法连接），未能播放：%1").arg(file);
    case TMediaFailure::TimedOut:
        return QStringLiteral("音乐文件打开超时：%1").arg(file);
    }
    // Reached only when cause holds a value outside the enumerators; the text is then empty.
    return {};
}

TMediaPlayer::TMPModes MediaMode(TMediaState state, TMediaState afterLoad)
{
    switch (state) {
    case TMediaState::Closed:
        return TMediaPlayer::mpNotReady;
    case TMediaState::Loading:
        // While loading, the mode already shows the state the load will end in: with afterLoad
        // Playing it reads mpPlaying at once, with Paused mpPaused, and with Ready or anything
        // else mpNotReady.
        return afterLoad == TMediaState::Playing  ? TMediaPlayer::mpPlaying
               : afterLoad == TMediaState::Paused ? TMediaPlayer::mpPaused
                                                  : TMediaPlayer::mpNotReady;
    case TMediaState::Ready:
        return TMediaPlayer::mpOpen;
    case TMediaState::Playing:
        return TMediaPlayer::mpPlaying;
    case TMediaState::Paused:
        return TMediaPlayer::mpPaused;
    case TMediaState::Ended:
        return TMediaPlayer::mpStopped;
    }
    // Reached only for a state outside the enumerators.
    return TMediaPlayer::mpNotReady;
}
