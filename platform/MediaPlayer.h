#pragma once

#include <QObject>
#include <QString>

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
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    virtual void Close() = 0;
    virtual TMPModes Mode() const = 0;
    // Length of the open file in milliseconds; 0 until Loaded() has been sent.
    virtual qint64 Length() const = 0;
    // True between Open() and Close() (also while loading).
    virtual bool HasFile() const = 0;

signals:
    // The open file's real length is known; 0 when the music ended before its length was
    // (nothing is left to count down).
    void Loaded(qint64 lengthMs);
    // The file cannot be opened or decoded; the player is closed again.
    void Failed(const QString &reason);
    // Sound has started (the player reports that it plays).
    void PlayingStarted();
    // The music reached its end.
    void Finished();
};
