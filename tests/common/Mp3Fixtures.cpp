/*
 * Makes audio fixture files by running sox and lame as child processes through Run, and by writing
 * raw bytes through Write. Each maker returns false after a warning when a step fails. MakeToneMp3
 * synthesizes a temporary WAV beside the target, encodes it to MP3 and deletes the WAV. The
 * truncated and lying-header makers first build a whole MP3 in a side file, read it back, delete
 * it, then write a cut or blanked copy under the target name.
 */
#include "common/Mp3Fixtures.h"

#include <QFile>
#include <QProcess>
#include <QtDebug>

namespace {

bool Run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    // Merging the channels lets the warning below show the tool's stdout and stderr together.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // A run succeeds only if it ends within 30 seconds, exits normally and returns code 0. A
    // timeout or crash counts as failure.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        qWarning() << program << arguments << "failed:" << process.readAll();
        return false;
    }
    return true;
}

bool Write(const QString &path, const QByteArray &data)
{
    QFile file(path);
    // A short write counts as failure, the same as a file that cannot be opened.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size()) {
        qWarning() << "cannot write" << path;
        return false;
    }
    return true;
}

QString Seconds(double seconds)
{
    // Fixed three decimals keep sox's duration argument plain: 2.5 becomes "2.500".
    return QString::number(seconds, 'f', 3);
}

// A 440 Hz tone through sox and lame; remix, if given, maps the channels (sox's remix effect).
bool MakeToneMp3(const QString &path, double seconds, const QStringList &remix)
{
    // The temporary WAV sits beside the target, so it lands in the same test folder.
    const QString wav = path + QStringLiteral(".tmp.wav");
    QStringList synth{QStringLiteral("-n"),    QStringLiteral("-r"),
                      QStringLiteral("44100"), QStringLiteral("-c"),
                      QStringLiteral("2"),     QStringLiteral("-b"),
                      QStringLiteral("16"),    wav,
                      QStringLiteral("synth"), Seconds(seconds),
                      QStringLiteral("sine"),  QStringLiteral("440")};
    QStringList encode{QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("128")};
    // With no remix the output keeps sox's default encoding mode.
    if (!remix.isEmpty()) {
        synth << QStringLiteral("remix") << remix;
        // Plain stereo: joint stereo would let a little of one channel into the other.
        encode << QStringLiteral("-m") << QStringLiteral("s");
    }
    // The && skips lame when sox fails. The WAV is removed whichever way this ends.
    const bool ok =
        Run(QStringLiteral("sox"), synth) && Run(QStringLiteral("lame"), encode << wav << path);
    QFile::remove(wav);
    return ok;
}

} // namespace

bool MakeMp3(const QString &path, double seconds)
{
    return MakeToneMp3(path, seconds, {});
}

bool MakeMp3OnOneChannel(const QString &path, double seconds, int channel)
{
    // Any channel other than 0 is treated as right. Under sox's remix, "1 0" keeps input channel 1
    // on the left and silences the right; "0 1" does the reverse.
    return MakeToneMp3(path, seconds,
                       channel == 0 ? QStringList{QStringLiteral("1"), QStringLiteral("0")}
                                    : QStringList{QStringLiteral("0"), QStringLiteral("1")});
}

bool MakeMp3WithoutHeader(const QString &path, double seconds)
{
    // Giving "-t mp3" makes sox encode the MP3 itself, with no lame step.
    return Run(QStringLiteral("sox"),
               {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-t"),
                QStringLiteral("mp3"), path, QStringLiteral("synth"), Seconds(seconds),
                QStringLiteral("sine"), QStringLiteral("660")});
}

bool MakeZeroByte(const QString &path)
{
    return Write(path, {});
}

bool MakeTextAsMp3(const QString &path)
{
    return Write(path, QByteArrayLiteral("This is a shopping list, not music.\n"
                                         "milk\nbread\neggs\n"));
}

bool MakeWavAsMp3(const QString &path, double seconds)
{
    // "-t wav" forces WAV content even though the path ends in .mp3.
    return Run(QStringLiteral("sox"),
               {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-b"),
                QStringLiteral("16"), QStringLiteral("-t"), QStringLiteral("wav"), path,
                QStringLiteral("synth"), Seconds(seconds), QStringLiteral("sine"),
                QStringLiteral("440")});
}

bool MakeTruncatedMp3(const QString &path, int bytes)
{
    const QString whole = path + QStringLiteral(".whole.mp3");
    // The source is always a two-second tone, whatever the byte count.
    if (!MakeMp3(whole, 2))
        return false;
    QFile file(whole);
    const bool read = file.open(QIODevice::ReadOnly);
    const QByteArray head = read ? file.read(bytes) : QByteArray();
    file.close();
    QFile::remove(whole);
    // Fails if the whole file is shorter than bytes: with the default of 300, at least 300 bytes
    // must have been read.
    return read && head.size() == bytes && Write(path, head);
}

bool MakeMp3WithLyingHeader(const QString &path, double claimedSeconds, double realSeconds)
{
    const QString whole = path + QStringLiteral(".whole.mp3");
    if (!MakeMp3(whole, claimedSeconds))
        return false;
    QFile file(whole);
    const bool read = file.open(QIODevice::ReadOnly);
    const QByteArray data = read ? file.readAll() : QByteArray();
    file.close();
    QFile::remove(whole);
    // Constant bit rate: the bytes are proportional to the time. The rest is blanked, not cut,
    // so the file is as long as the header says and a decoder has no reason to doubt it.
    const auto keep = qsizetype(double(data.size()) * realSeconds / claimedSeconds);
    // Worked example: a 40000-byte file, claimed 5 s and real 2 s, keeps 16000 bytes and appends
    // 24000 zeros. The check keep > 0 rejects a real length that rounds to no bytes.
    return read && keep > 0 && Write(path, data.left(keep) + QByteArray(data.size() - keep, '\0'));
}
