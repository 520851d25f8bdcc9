// The first file after start: how long the real player takes from Open() to Loaded(), and
// what the process's resident memory (VmRSS) is before the warm-up, after it and once the
// file is loaded. Each run is a fresh process (this program started again as a child), as the
// warm-up happens once per process:
//  - warm: WarmUp() half a second after start, as the program does, the file 1 s later;
//  - cold: no warm-up, the file opened 1.5 s after start.
// Usage: first_file_load [runs, default 10]. Start the sound server first
// (scripts/sound-server).
#include "common/Mp3Fixtures.h"
#include "platform/GstMediaPlayer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double RssMiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return -1;
}

// One run: prints "load_ms rss_start rss_warm rss_loaded".
int Child(const QString &mode, const QString &file)
{
    TGstMediaPlayer mp;
    const double rssStart = RssMiB();
    double rssWarm = rssStart;
    if (mode == QLatin1String("warm"))
        QTimer::singleShot(500, [&] {
            TGstMediaPlayer::WarmUp();
            rssWarm = RssMiB();
        });
    QElapsedTimer took;
    QObject::connect(&mp, &TMediaPlayer::Loaded, [&] {
        std::printf("%lld %.1f %.1f %.1f\n", took.elapsed(), rssStart, rssWarm, RssMiB());
        QCoreApplication::exit(0);
    });
    QObject::connect(&mp, &TMediaPlayer::Failed, [](const QString &reason) {
        std::fprintf(stderr, "%s\n", qPrintable(reason));
        QCoreApplication::exit(1);
    });
    QTimer::singleShot(1500, [&] {
        mp.SetFileName(file);
        took.start();
        mp.Open();
    });
    return QCoreApplication::exec();
}

struct Range
{
    double Min, Median, Max;
};
Range RangeOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2], v.back()};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("--child"))
        return Child(args.value(2), args.value(3));

    const int runs = std::max(1, args.value(1, QStringLiteral("10")).toInt());
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bell.mp3"));
    if (!MakeMp3(file, 2))
        return 1;
    for (const QString &mode : {QStringLiteral("warm"), QStringLiteral("cold")}) {
        std::vector<double> load, start, warm, loaded;
        for (int i = 0; i < runs; ++i) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(app.applicationFilePath(), {QStringLiteral("--child"), mode, file});
            if (!child.waitForFinished(30000) || child.exitCode() != 0) {
                std::fprintf(stderr, "run %d (%s) failed\n", i, qPrintable(mode));
                return 1;
            }
            const QList<QByteArray> f = child.readAllStandardOutput().trimmed().split(' ');
            load.push_back(f.value(0).toDouble());
            start.push_back(f.value(1).toDouble());
            warm.push_back(f.value(2).toDouble());
            loaded.push_back(f.value(3).toDouble());
        }
        const Range l = RangeOf(load), s = RangeOf(start), w = RangeOf(warm), d = RangeOf(loaded);
        std::printf("%s, %d runs: first file Open to Loaded %.0f / %.0f / %.0f ms "
                    "(min / median / max); VmRSS median at start %.1f MiB, after the warm-up "
                    "%.1f MiB, file loaded %.1f MiB (max %.1f)\n",
                    qPrintable(mode), runs, l.Min, l.Median, l.Max, s.Median, w.Median, d.Median,
                    d.Max);
    }
    return 0;
}
