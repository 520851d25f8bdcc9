#pragma once

#include <QString>

// A quick look at a music file when a plan is saved: the plan is saved all the same, but the
// operator hears now, not at the bell's second, that it will not sound. Reads the first frames
// only (past an ID3v2 tag); it does not decode the whole file.
enum class TMusicFileState {
    Playable,
    Missing, // no file at that path
    NotMp3,  // unreadable, or no run of MPEG audio frames at its start
};

TMusicFileState CheckMusicFile(const QString &path);

// The note appended to a save message: empty for a playable file, else "（音乐文件不存在）" or
// "（不是可播放的 MP3 文件）".
QString MusicFileNote(TMusicFileState state);
