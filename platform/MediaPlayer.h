#pragma once

#include <QObject>
#include <QString>

// Why a file does not play: each cause has one sentence for the operator, naming the file once.
// What the backend said goes to the program's log only.
enum class TMediaFailure { Missing, Unreadable, Empty, NotDecodable, NoAudioOutput, TimedOut };
QString MediaFailureText(TMediaFailure cause, const QString &fileName);

// The program's media player (`mp`): one MP3 file at a time, never visible.
// Loading is asynchronous: after Open() the length arrives with Loaded(),
// a file that cannot be played with Failed().
class TMediaPlayer : public QObject
{
    Q_OBJECT

public:
    enum TMPModes { mpNotReady, mpStopped, mpPlaying, mpRecording, mpSeeking, mpPaused, mpOpen };
    Q_ENUM(TMPModes)

    using QObject::QObject;

    virtual void SetFileName(const QString &fileName) = 0;
    virtual QString FileName() const = 0;
    // Closes any open file, then starts loading FileName().
    virtual void Open() = 0;
    // Plays the open file (from the start after Open, else from where it stands).
    virtual void Play() = 0;
    // Plays the open, loaded file (mpOpen) so that its first sound comes delayMs from now,
    // timed on the player's own clock: a file opened ahead starts on its second. A player
    // without such a clock just plays.
    virtual void PlayAfter(qint64 delayMs)
    {
        Q_UNUSED(delayMs);
        Play();
    }
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    virtual void Close() = 0;
    virtual TMPModes Mode() const = 0;
    // Length of the open file in milliseconds; 0 until Loaded() has been sent.
    virtual qint64 Length() const = 0;
    // How far the open file has played, in milliseconds.
    virtual qint64 Position() const { return 0; }
    // True between Open() and Close() (also while loading).
    virtual bool HasFile() const = 0;

signals:
    // The open file's real length is known; 0 when the music ended before its length was
    // (nothing is left to count down). It may come once the sound runs (Position() then says
    // how much of it is gone).
    void Loaded(qint64 lengthMs);
    // The file cannot be opened or decoded, or no audio output takes its sound; the player is
    // closed again. The reason is one of MediaFailureText()'s sentences.
    void Failed(const QString &reason);
    // Sound has started (the player reports that it plays).
    void PlayingStarted();
    // The music reached its end.
    void Finished();
};

// Where a player stands with its file. Both players keep it, so they report the same mode.
enum class TMediaState { Closed, Loading, Ready, Playing, Paused, Ended };
// The mode of a player in `state`; while loading, the state it takes once loaded decides.
TMediaPlayer::TMPModes MediaMode(TMediaState state, TMediaState afterLoad);
