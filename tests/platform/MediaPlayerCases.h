#pragma once

#include "platform/MediaPlayer.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

// What every media player must do alike, run against each of them: the fake that the
// scheduling tests trust, and the GStreamer player the program uses. A test class derives
// from this, says how to make its player and how to get one to its end, and makes the files
// in its initTestCase() with MakeSharedFiles().
class MediaPlayerCases : public QObject
{
    Q_OBJECT

protected:
    virtual std::unique_ptr<TMediaPlayer> MakePlayer() = 0;
    // Lets the playing file run out; true once Finished() came.
    virtual bool PlayToEnd(TMediaPlayer &mp, QSignalSpy &finished) = 0;

    bool MakeSharedFiles();
    QString SharedPath(const QString &name) const { return FSharedDir.filePath(name); }
    // About a second of music.
    QString ShortFile() const { return FShortFile; }

private slots:
    void openPlayPauseResumeClose();
    void askedWhileLoading_data();
    void askedWhileLoading();
    void failureClosesThePlayer_data();
    void failureClosesThePlayer();
    void endThenPlayAgain();
    void closedFileReportsNothing();

private:
    QTemporaryDir FSharedDir;
    QString FShortFile;
};
