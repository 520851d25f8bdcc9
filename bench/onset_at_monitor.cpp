// Onset error as the listener meets it: the real program, started on a copy with a plan.dll of
// daily plans a few seconds apart, plays through the sound server while this program records
// the default sink's monitor. For each plan, the first audible sample is compared with the
// plan's begin second (negative: early). Printed: every item, then min, median, p99 and max,
// the first item after the program started on its own, and the rest without it.
//
//   onset_at_monitor [bells] [items=20] [spacing seconds=3] [idle seconds before the last item=0]
//   onset_at_monitor cut [plans=6] [spacing seconds=4] [music seconds=5]
//
// bells: a 1 s bell per plan, over long before the next one. cut: music longer than its plan,
// whose end time (结束时间) is the next plan's begin second, the last plan's `spacing` after its
// begin: each music is cut on that second as the next one starts. The plans' music sounds on
// the left and the right channel by turns, so a plan's onset is heard even under a music not
// yet cut; also printed is when each music fell silent against its end time. (Keep music
// shorter than twice the spacing less a second, so a channel is silent before its next plan.)
//
// The sound server is the one PULSE_SERVER names, else the default one. To run against a
// private server of either kind, with this program and the probe as its only clients:
//   ../bench/on-sound-server pulseaudio|pipewire bin/onset_at_monitor 12 3
//
// The monitor's samples are put on the wall clock by counting them: a sample n heard in an item
// lies at t0 + n / rate, where t0 is the least (arrival time − samples so far / rate) over the
// chunks that arrived in the 300 ms after the chunk holding n: the chunk that waited least.
// Taken after the sample itself, t0 does not count what the monitor lost before it (PipeWire's
// monitor drops a block now and then, most when streams come and go; the probe line says how
// often), and a loss after it only makes later chunks look late. A music's last sound is
// anchored on the 300 ms before it instead, as its stream is ending. The probe records at the
// output's own rate in fragments of QUELM_PROBE_FRAGMENT_MS: 5 ms on PulseAudio (20 ms there
// reads every figure about 14 ms early: its null sink renders ahead by the smallest latency
// asked of it); 25 ms on PipeWire, which runs the whole output in blocks (its quantum) of the
// smallest latency any client asks, rounded down to a power of two: a probe asking less than
// the program would set the program's blocks (a desktop's is 1024 samples, 21 ms, unless a
// client asks less). Checked on PipeWire against a native client that clicks at the start of a
// block it knows the time of, with blocks of 256 to 2048 samples: the probe reads 0.2–0.4 ms
// (5 ms fragments) and 0.2–3 ms (25 ms) late. The probe's delays and the anchors' spread are
// printed, so a lagging probe shows.
//
// The probe records from the start, which keeps the output awake. QUELM_PROBE_JOIN_S=<s>
// starts it only s seconds before the first item: until then no other client is on the output,
// which a sound server that suspends an idle output (bench/private-sound-server,
// bench/on-sound-server) suspends, as a desktop's does. With items=1 and idle=3600: the first
// bell after an hour idle.
//
// Needs a sound server (scripts/sound-server), pactl, parec, sox and lame. Linux only.
#include "GHelper/Sqlite/PlanRecords.h"
#include "PlanSchema.h"
#include "common/Mp3Fixtures.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sqlite3.h>
#include <vector>

namespace {

constexpr int kChannels = 2;
constexpr int kThreshold = 1000;            // of 32767; the fixture's tone peaks near full scale
constexpr qint64 kAnchorWindowUs = 300'000; // chunks after a sample that anchor it
constexpr qint64 kSilenceSamplesPerS = 100; // a music has stopped after 1/100 s of silence

qint64 WallUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void Check(sqlite3 *db, int rc)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        qFatal("plan database: %s", sqlite3_errmsg(db));
}

struct Plan
{
    QDateTime Begin;
    QDateTime End;
    QString Music;
    int Channel = -1; // the channel its music sounds on; -1: both
};

void WriteDailyPlans(const QString &path, const std::vector<Plan> &plans)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        qFatal("cannot open %s", qPrintable(path));
    Check(db, sqlite3_exec(db, kPlanSchemaSql, nullptr, nullptr, nullptr));
    for (size_t i = 0; i < plans.size(); ++i) {
        const QString sql =
            QStringLiteral("INSERT INTO tb_Plan (PlanType, Status, PlanName, PlayDate, BeginTime, "
                           "EndTime, MusicUrl, LimitBeginDate, LimitEndDate) VALUES "
                           "('%1', '%2', '铃%3', '%4', '%5', '%6', '%7', '%8', '%8')")
                .arg(PlanKindText(PlanKind::Daily), PlanStatusText(PlanStatus::Enabled))
                .arg(i + 1)
                .arg(PlanText::EveryDay, plans[i].Begin.time().toString(PlanText::TimeFormat),
                     plans[i].End.time().toString(PlanText::TimeFormat), plans[i].Music,
                     PlanText::NoLimit);
        Check(db, sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr));
    }
    sqlite3_close(db);
}

QString Pactl(const QStringList &args)
{
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), args);
    if (!pactl.waitForFinished(5000) || pactl.exitCode() != 0)
        return {};
    return QString::fromUtf8(pactl.readAllStandardOutput()).trimmed();
}

// The default sink's name and sample rate; empty without a server.
std::pair<QString, int> DefaultSink()
{
    const QString sink = Pactl({QStringLiteral("get-default-sink")});
    if (sink.isEmpty())
        return {};
    const QStringList rows =
        Pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks")})
            .split(QLatin1Char('\n'));
    static const QRegularExpression rate(QStringLiteral("(\\d+)Hz"));
    for (const QString &row : rows) {
        const QStringList cells = row.split(QLatin1Char('\t'));
        if (cells.size() > 3 && cells.at(1) == sink)
            if (const QRegularExpressionMatch m = rate.match(cells.at(3)); m.hasMatch())
                return {sink, m.captured(1).toInt()};
    }
    return {sink, 44100};
}

// The recording: each channel's samples, and for each chunk its end sample and arrival time.
struct Recording
{
    int Rate = 44100;
    qint64 AnchorWindowUs = 300'000; // chunks after a sample that anchor it
    std::vector<qint16> Samples[kChannels];
    std::vector<std::pair<qint64, qint64>> Chunks; // (samples so far, arrival µs)
    QByteArray Partial;

    qint64 Size() const { return qint64(Samples[0].size()); }
    double Offset(size_t chunk) const
    {
        return double(Chunks[chunk].second) - 1e6 * double(Chunks[chunk].first) / Rate;
    }
    // The least offset over the chunks in [from, to).
    double Anchor(size_t from, size_t to) const
    {
        double best = 1e300;
        for (size_t i = from; i < to; ++i)
            best = std::min(best, Offset(i));
        return best;
    }
    // The first chunk that holds sample n; Chunks.size() if none.
    size_t ChunkOf(qint64 n) const
    {
        return size_t(std::upper_bound(Chunks.begin(), Chunks.end(), n,
                                       [](qint64 s, const auto &c) { return s < c.first; })
                      - Chunks.begin());
    }
    // t0 for sample n: the chunk that waited least within AnchorWindowUs after it.
    double AnchorAfter(qint64 n) const
    {
        const size_t from = ChunkOf(n);
        if (from == Chunks.size())
            return std::nan("");
        size_t to = from;
        while (to < Chunks.size() && Chunks[to].second <= Chunks[from].second + AnchorWindowUs)
            ++to;
        return Anchor(from, to);
    }
    // t0 for sample n from the chunks in the AnchorWindowUs up to the one holding it.
    double AnchorBefore(qint64 n) const
    {
        const size_t to = std::min(ChunkOf(n) + 1, Chunks.size());
        size_t from = to - 1;
        while (from > 0 && Chunks[from - 1].second >= Chunks[to - 1].second - AnchorWindowUs)
            --from;
        return Anchor(from, to);
    }
    // t0 from the chunks that arrived within 5 s of a moment: good enough to find a sound near
    // it, whatever the monitor lost.
    double AnchorNear(double atUs) const
    {
        size_t from = 0, to = 0;
        for (size_t c = 0; c < Chunks.size(); ++c) {
            const double at = double(Chunks[c].second);
            if (at < atUs - 5e6)
                from = c + 1;
            if (at <= atUs + 5e6)
                to = c + 1;
        }
        return Anchor(from, std::max(to, from + 1));
    }
    qint64 SampleAt(double t0, double atUs) const
    {
        return std::clamp<qint64>(qint64(std::floor((atUs - t0) * Rate / 1e6)), 0, Size());
    }
    double TimeOf(qint64 n) const { return AnchorAfter(n) + 1e6 * double(n) / Rate; }
};

double Percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

// The first loud sample of a channel (both when channel < 0) in [from, to); -1 if none.
qint64 FirstLoud(const Recording &r, int channel, qint64 from, qint64 to)
{
    for (qint64 s = from; s < to; ++s)
        for (int c = 0; c < kChannels; ++c)
            if ((channel < 0 || channel == c)
                && std::abs(int(r.Samples[c][size_t(s)])) > kThreshold)
                return s;
    return -1;
}

// The last loud sample of a channel's sound that starts at `onset`: the one before the first
// stretch of silence.
qint64 LastLoud(const Recording &r, int channel, qint64 onset)
{
    const qint64 gap = r.Rate / kSilenceSamplesPerS;
    qint64 last = onset;
    for (qint64 s = onset; s < r.Size() && s - last < gap; ++s)
        if (std::abs(int(r.Samples[channel < 0 ? 0 : channel][size_t(s)])) > kThreshold)
            last = s;
    return last;
}

// How the probe fared: how late its chunks came beyond the least, and how often the monitor's
// sample count fell behind the wall clock for good (samples lost).
void PrintProbe(const Recording &r)
{
    std::vector<double> delays;
    for (size_t c = 0; c < r.Chunks.size(); ++c)
        delays.push_back((r.Offset(c) - r.AnchorAfter(r.Chunks[c].first - 1)) / 1000);
    int losses = 0;
    double lostMs = 0;
    double previous = std::nan("");
    for (size_t from = 0; from < r.Chunks.size();) {
        size_t to = from;
        while (to < r.Chunks.size() && r.Chunks[to].second < r.Chunks[from].second + 500'000)
            ++to;
        const double floor = r.Anchor(from, to);
        if (floor - previous > 2000) {
            ++losses;
            lostMs += (floor - previous) / 1000;
        }
        previous = std::isnan(previous) ? floor : std::max(previous, floor);
        from = to;
    }
    std::printf("probe: %zu chunks at %d Hz, delay beyond the least within %lld ms median %.1f "
                "ms, p99 %.1f ms; the monitor lost samples %d times, %.1f ms in all\n",
                r.Chunks.size(), r.Rate, r.AnchorWindowUs / 1000, Percentile(delays, 0.5),
                Percentile(delays, 0.99), losses, lostMs);
}

int Arg(int argc, char **argv, int i, int fallback)
{
    return argc > i ? std::atoi(argv[i]) : fallback;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool cut = argc > 1 && std::strcmp(argv[1], "cut") == 0;
    const int shift = argc > 1 && (cut || std::strcmp(argv[1], "bells") == 0) ? 1 : 0;
    const int items = Arg(argc, argv, 1 + shift, cut ? 6 : 20);
    const int spacing = Arg(argc, argv, 2 + shift, cut ? 4 : 3);
    const int idle = cut ? 0 : Arg(argc, argv, 3 + shift, 0);
    const int musicS = cut ? Arg(argc, argv, 3 + shift, 5) : 1;

    const auto [sink, rate] = DefaultSink();
    if (sink.isEmpty()) {
        std::fprintf(stderr, "no sound server answers (start scripts/sound-server)\n");
        return 1;
    }
    const QString server = Pactl({QStringLiteral("info")})
                               .section(QStringLiteral("Server Name: "), 1)
                               .section(QLatin1Char('\n'), 0, 0);
    const bool pipewire = server.contains(QLatin1String("PipeWire"));
    std::printf("sound server: %s, output %s at %d Hz\n", qPrintable(server), qPrintable(sink),
                rate);
    QTemporaryDir dir;
    const QString exe = QDir(dir.path()).filePath(QStringLiteral("quelmChimedeck"));
    if (!QFile::copy(QStringLiteral(QUELM_EXE), exe))
        return 1;
    const QString music[3] = {QDir(dir.path()).filePath(QStringLiteral("left.mp3")),
                              QDir(dir.path()).filePath(QStringLiteral("right.mp3")),
                              QDir(dir.path()).filePath(QStringLiteral("bell.mp3"))};
    if (cut ? !MakeMp3OnOneChannel(music[0], musicS, 0) || !MakeMp3OnOneChannel(music[1], musicS, 1)
            : !MakeMp3(music[2], musicS))
        return 1;

    // The first plan falls due a few seconds after the program starts, so the program's own
    // start-up (and its first connection to the sound server) lies before it.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(WallUs() / 1000);
    const QDateTime first =
        QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()))
            .addSecs(4);
    std::vector<Plan> plans;
    for (int i = 0; i < items; ++i) {
        Plan plan;
        plan.Begin = first.addSecs(qint64(i) * spacing + (i == items - 1 ? idle : 0));
        plan.End = cut ? plan.Begin.addSecs(spacing) : plan.Begin.addSecs(60);
        plan.Channel = cut ? i % 2 : -1;
        plan.Music = music[cut ? i % 2 : 2];
        plans.push_back(plan);
    }
    if (plans.back().End.date() != first.date()) {
        std::fprintf(stderr, "the run would cross midnight; start it later\n");
        return 1;
    }
    WriteDailyPlans(QDir(dir.path()).filePath(QStringLiteral("plan.dll")), plans);

    // PipeWire runs the whole output at the smallest latency any client asks for: a probe that
    // asked 5 ms would run the program's stream in blocks of 5 ms too, unlike on a desktop.
    const int fragmentMs = qEnvironmentVariableIsSet("QUELM_PROBE_FRAGMENT_MS")
                               ? qEnvironmentVariableIntValue("QUELM_PROBE_FRAGMENT_MS")
                           : pipewire ? 25
                                      : 5;
    Recording rec;
    rec.Rate = rate;
    QProcess parec;
    parec.setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(&parec, &QProcess::readyReadStandardOutput, &parec, [&] {
        const qint64 arrived = WallUs();
        rec.Partial += parec.readAllStandardOutput();
        const int frame = 2 * kChannels;
        const qsizetype frames = rec.Partial.size() / frame;
        const auto *data = reinterpret_cast<const qint16 *>(rec.Partial.constData());
        for (qsizetype f = 0; f < frames; ++f)
            for (int c = 0; c < kChannels; ++c)
                rec.Samples[c].push_back(data[f * kChannels + c]);
        rec.Partial.remove(0, frames * frame);
        rec.Chunks.emplace_back(rec.Size(), arrived);
    });
    const auto startProbe = [&] {
        parec.start(QStringLiteral("parec"),
                    {QStringLiteral("-d"), sink + QStringLiteral(".monitor"),
                     QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                     QStringLiteral("--rate=%1").arg(rate),
                     QStringLiteral("--channels=%1").arg(kChannels),
                     QStringLiteral("--latency-msec=%1").arg(fragmentMs),
                     QStringLiteral("--process-time-msec=%1").arg(std::max(1, fragmentMs / 2))});
        if (!parec.waitForStarted())
            qFatal("parec did not start");
    };
    if (qEnvironmentVariableIsSet("QUELM_PROBE_JOIN_S")) {
        const qint64 joinMs = first.toMSecsSinceEpoch()
                              - qint64(qEnvironmentVariableIntValue("QUELM_PROBE_JOIN_S")) * 1000;
        QTimer::singleShot(int(std::max<qint64>(0, joinMs - WallUs() / 1000)), &parec, startProbe);
    } else {
        startProbe();
    }

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TMPDIR"), dir.path());
    program.setProcessEnvironment(env);
    program.setStandardOutputFile(QProcess::nullDevice());
    // QUELM_ONSET_LOG names a file for the program's own log.
    program.setStandardErrorFile(qEnvironmentVariableIsSet("QUELM_ONSET_LOG")
                                     ? qEnvironmentVariable("QUELM_ONSET_LOG")
                                     : QProcess::nullDevice());
    QTimer::singleShot(1000, &program, [&] {
        program.start(exe, {});
        std::printf("program started %.0f ms before the first begin second\n",
                    double(first.toMSecsSinceEpoch()) - double(WallUs()) / 1000);
    });

    const qint64 endMs = std::max(plans.back().Begin.addSecs(musicS).toMSecsSinceEpoch() + 1000,
                                  plans.back().Begin.toMSecsSinceEpoch() + 2500);
    QTimer::singleShot(int(std::max<qint64>(0, endMs - WallUs() / 1000)), &app,
                       &QCoreApplication::quit);
    app.exec();
    program.kill();
    program.waitForFinished();
    parec.kill();
    parec.waitForFinished();

    if (rec.Chunks.size() < 10) {
        std::fprintf(stderr, "the monitor gave no recording\n");
        return 1;
    }
    PrintProbe(rec);

    std::vector<double> onsets, cuts;
    int missing = 0;
    double anchorLow = 1e300, anchorHigh = -1e300;
    // Per channel (the last for both), where the previous sound there ended: a late one must
    // not pass for the next.
    qint64 heardUntil[kChannels + 1] = {0, 0, 0};
    for (size_t i = 0; i < plans.size(); ++i) {
        const Plan &plan = plans[i];
        qint64 &until = heardUntil[plan.Channel < 0 ? kChannels : plan.Channel];
        const double dueUs = double(plan.Begin.toMSecsSinceEpoch()) * 1000;
        const double near = rec.AnchorNear(dueUs);
        const qint64 hit =
            FirstLoud(rec, plan.Channel, std::max(until, rec.SampleAt(near, dueUs - 1e6)),
                      rec.SampleAt(near, dueUs + 3e6));
        const QString at = plan.Begin.time().toString(PlanText::TimeFormat);
        if (hit < 0) {
            ++missing;
            std::printf("item %2zu  %s  no sound\n", i + 1, qPrintable(at));
            continue;
        }
        const qint64 last = LastLoud(rec, plan.Channel, hit);
        until = last + 1;
        anchorLow = std::min(anchorLow, rec.AnchorAfter(hit));
        anchorHigh = std::max(anchorHigh, rec.AnchorAfter(hit));
        const double onset = (rec.TimeOf(hit) - dueUs) / 1000;
        onsets.push_back(onset);
        if (!cut) {
            std::printf("item %2zu  %s  %+8.1f ms\n", i + 1, qPrintable(at), onset);
            continue;
        }
        const double endUs = double(plan.End.toMSecsSinceEpoch()) * 1000;
        const double silent =
            (rec.AnchorBefore(last) + 1e6 * double(last) / rec.Rate - endUs) / 1000;
        cuts.push_back(silent);
        std::printf("plan %2zu  %s  onset %+8.1f ms  silent %+8.1f ms after its end time %s\n",
                    i + 1, qPrintable(at), onset, silent,
                    qPrintable(plan.End.time().toString(PlanText::TimeFormat)));
    }
    std::printf("per-item anchors span %.2f ms\n", (anchorHigh - anchorLow) / 1000);
    if (onsets.empty())
        return 1;
    std::printf("onset error over %zu items (%d silent): min %+.1f  median %+.1f  p99 %+.1f  max "
                "%+.1f ms; first item after start %+.1f ms\n",
                onsets.size(), missing, Percentile(onsets, 0), Percentile(onsets, 0.5),
                Percentile(onsets, 0.99), Percentile(onsets, 1), onsets.front());
    // The first item may come before the program has settled (its first stream, a first file
    // from a cold disk): the rest on their own.
    if (onsets.size() > 2) {
        const std::vector<double> rest(onsets.begin() + 1, onsets.end());
        std::printf("after the first: min %+.1f  median %+.1f  max %+.1f ms\n", Percentile(rest, 0),
                    Percentile(rest, 0.5), Percentile(rest, 1));
    }
    if (!cuts.empty())
        std::printf("music silent after its end time, over %zu plans: min %+.1f  median %+.1f  "
                    "max %+.1f ms\n",
                    cuts.size(), Percentile(cuts, 0), Percentile(cuts, 0.5), Percentile(cuts, 1));
    return 0;
}
