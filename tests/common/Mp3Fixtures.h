#pragma once

#include <QString>

// Real sound files made at test time with sox and lame. Each returns false (and warns)
// when the file could not be made, so a test can QVERIFY it.

// A 440 Hz stereo tone of the given length, 44.1 kHz, 128 kbit/s constant bit rate.
bool MakeMp3(const QString &path, double seconds);
// The same tone on one channel only (0 left, 1 right), silence on the other: two such files
// playing at once can be told apart at a stereo monitor.
bool MakeMp3OnOneChannel(const QString &path, double seconds, int channel);
// A 660 Hz stereo tone written by sox alone: constant bit rate with no header frame, so the
// backend learns the length only once the sound runs.
bool MakeMp3WithoutHeader(const QString &path, double seconds);
// An empty file.
bool MakeZeroByte(const QString &path);
// Plain text under an .mp3 name.
bool MakeTextAsMp3(const QString &path);
// A WAV file under an .mp3 name (the content plays; only the name is wrong).
bool MakeWavAsMp3(const QString &path, double seconds);
// The first bytes of a real two-second MP3, as left by a copy that broke off. With the
// default size the header promises music with no whole frame behind it.
bool MakeTruncatedMp3(const QString &path, int bytes = 300);
// A tone of realSeconds whose header frame (Xing/LAME) still counts claimedSeconds of frames
// and bytes: the rest of the file is zeros, as after a copy that broke off into a file made
// to size.
bool MakeMp3WithLyingHeader(const QString &path, double claimedSeconds, double realSeconds);
