#include "GHelper/MusicFile.h"

#include <QFile>
#include <QFileInfo>

namespace {

// How far past the tag the first frame may start (encoders pad, some tags are followed by
// junk); enough for any file the player would accept.
constexpr qint64 kSearchBytes = 64 * 1024;

struct TFrameHeader
{
    int Version = 0; // 1: MPEG-1, 2: MPEG-2, 25: MPEG-2.5
    int Layer = 0;
    int SampleRate = 0;
    int Length = 0; // bytes, header included
};

// The frame header at p (at least 4 bytes), or Length 0.
TFrameHeader ReadHeader(const uchar *p)
{
    static constexpr int kBitrates[2][3][15] = {
        // MPEG-1, layers I, II, III
        {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
         {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
        // MPEG-2 and 2.5, layers I, II, III
        {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}},
    };
    static constexpr int kRates[3] = {44100, 48000, 32000};

    TFrameHeader h;
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0)
        return h;
    const int versionBits = (p[1] >> 3) & 3;
    const int layerBits = (p[1] >> 1) & 3;
    const int bitrateIndex = p[2] >> 4;
    const int rateIndex = (p[2] >> 2) & 3;
    const int padding = (p[2] >> 1) & 1;
    if (versionBits == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15
        || rateIndex == 3)
        return h;
    h.Version = versionBits == 3 ? 1 : versionBits == 2 ? 2 : 25;
    h.Layer = 4 - layerBits;
    const int kbps = kBitrates[h.Version == 1 ? 0 : 1][h.Layer - 1][bitrateIndex];
    h.SampleRate = kRates[rateIndex] / (h.Version == 1 ? 1 : h.Version == 2 ? 2 : 4);
    if (h.Layer == 1)
        h.Length = (12 * kbps * 1000 / h.SampleRate + padding) * 4;
    else if (h.Layer == 3 && h.Version != 1)
        h.Length = 72 * kbps * 1000 / h.SampleRate + padding;
    else
        h.Length = 144 * kbps * 1000 / h.SampleRate + padding;
    return h;
}

// The size of an ID3v2 tag at the start of the data, or 0.
qint64 Id3Size(const QByteArray &head)
{
    if (head.size() < 10 || !head.startsWith("ID3"))
        return 0;
    const auto *b = reinterpret_cast<const uchar *>(head.constData());
    qint64 size = 0;
    for (int i = 6; i < 10; ++i) {
        if (b[i] & 0x80)
            return 0;
        size = (size << 7) | b[i];
    }
    const bool footer = b[5] & 0x10;
    return 10 + size + (footer ? 10 : 0);
}

bool HasFrames(const QByteArray &data, bool reachesEnd)
{
    const auto *p = reinterpret_cast<const uchar *>(data.constData());
    const qsizetype n = data.size();
    for (qsizetype i = 0; i + 4 <= n; ++i) {
        const TFrameHeader first = ReadHeader(p + i);
        if (first.Length == 0)
            continue;
        const qsizetype next = i + first.Length;
        // A file of one frame ends right after it.
        if (next == n && reachesEnd)
            return true;
        if (next + 4 > n)
            continue;
        const TFrameHeader second = ReadHeader(p + next);
        if (second.Length > 0 && second.Version == first.Version && second.Layer == first.Layer
            && second.SampleRate == first.SampleRate)
            return true;
    }
    return false;
}

} // namespace

TMusicFileState CheckMusicFile(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists() || !info.isFile())
        return TMusicFileState::Missing;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return TMusicFileState::NotMp3;
    const QByteArray head = file.read(10);
    // Sound in a RIFF/WAVE file under an .mp3 name plays all the same.
    if (head.startsWith("RIFF") && file.seek(8) && file.read(4) == "WAVE")
        return TMusicFileState::Playable;
    const qint64 start = Id3Size(head);
    if (!file.seek(start))
        return TMusicFileState::NotMp3;
    // One frame's worth beyond the search range, so a frame starting near its end is checked.
    const QByteArray data = file.read(kSearchBytes + 4096);
    const bool reachesEnd = start + data.size() >= info.size();
    return HasFrames(data, reachesEnd) ? TMusicFileState::Playable : TMusicFileState::NotMp3;
}

QString MusicFileNote(TMusicFileState state)
{
    switch (state) {
    case TMusicFileState::Playable:
        break;
    case TMusicFileState::Missing:
        return QStringLiteral("（音乐文件不存在）");
    case TMusicFileState::NotMp3:
        return QStringLiteral("（不是可播放的 MP3 文件）");
    }
    return {};
}
