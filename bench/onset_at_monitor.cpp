// Onset error as the listener meets it: the real program, started on a copy with a plan.dll of
// daily plans a few seconds apart, plays through the sound server while this program records
// the default sink's monitor. For each plan, the first audible sample is compared with the
// plan's begin second (negative: early). Printed: every item, then min, median, p99 and max,
// and the first item after the program started on its own.
//
//   onset_at_monitor [items=20] [spacing seconds=3] [idle seconds before the last item=0]
//
// The monitor's samples are put on the wall clock by counting them: sample n lies at
// t0 + n / rate, where t0 is the earliest (arrival time − samples so far / rate) over the
// chunks that arrived within 5 s of the item, i.e. the chunk that waited least. Taken per item,
// the sound server's sample clock may drift against the wall clock over a long run. The probe's
// own delay is then what that best chunk waited; the spread of the other chunks' delays and
// how far the per-item anchors move are printed. QUELM_PROBE_FRAGMENT_MS (default 5) sets the
// fragment asked of parec: a probe whose delay counted would shift every figure with it.
//
// The probe records from the start, which keeps the output awake. QUELM_PROBE_JOIN_S=<s>
// starts it only s seconds before the first item (use items=1): until then no other client is
// on the output, which a sound server with module-suspend-on-idle (bench/private-sound-server)
// suspends, as a desktop's does. With idle=3600: the first bell after an hour idle.
//
// Needs the test sound server (scripts/sound-server), parec, sox and lame. Linux only.
#include "GHelper/Sqlite/PlanRecords.h"
#include "PlanSchema.h"
#include "common/Mp3Fixtures.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr int kThreshold = 1000; // of 32767; the fixture's tone peaks near full scale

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

void WriteDailyPlans(const QString &path, const std::vector<QDateTime> &begins,
                     const QString &music)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        qFatal("cannot open %s", qPrintable(path));
    Check(db, sqlite3_exec(db, kPlanSchemaSql, nullptr, nullptr, nullptr));
    for (size_t i = 0; i < begins.size(); ++i) {
        const QString sql =
            QStringLiteral("INSERT INTO tb_Plan (PlanType, Status, PlanName, PlayDate, BeginTime, "
                           "EndTime, MusicUrl, LimitBeginDate, LimitEndDate) VALUES "
                           "('%1', '%2', '铃%3', '%4', '%5', '%6', '%7', '%8', '%8')")
                .arg(PlanKindText(PlanKind::Daily), PlanStatusText(PlanStatus::Enabled))
                .arg(i + 1)
                .arg(PlanText::EveryDay, begins[i].time().toString(PlanText::TimeFormat),
                     begins[i].addSecs(60).time().toString(PlanText::TimeFormat), music,
                     PlanText::NoLimit);
        Check(db, sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr));
    }
    sqlite3_close(db);
}

QString DefaultMonitor()
{
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("get-default-sink")});
    if (!pactl.waitForFinished(5000) || pactl.exitCode() != 0)
        return {};
    const QString sink = QString::fromUtf8(pactl.readAllStandardOutput()).trimmed();
    return sink.isEmpty() ? QString() : sink + QStringLiteral(".monitor");
}

// The recording: first channel's samples, and for each chunk its end sample and arrival time.
struct Recording
{
    std::vector<qint16> Samples;
    std::vector<std::pair<qint64, qint64>> Chunks; // (samples so far, arrival µs)
    QByteArray Partial;
};

// t0 over the chunks in [from, to): the arrival with the least delay.
double Anchor(const Recording &r, size_t from, size_t to)
{
    double best = 1e300;
    for (size_t i = from; i < to; ++i)
        best = std::min(best, double(r.Chunks[i].second) - 1e6 * double(r.Chunks[i].first) / kRate);
    return best;
}

double Percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int items = argc > 1 ? std::atoi(argv[1]) : 20;
    const int spacing = argc > 2 ? std::atoi(argv[2]) : 3;
    const int idle = argc > 3 ? std::atoi(argv[3]) : 0;

    const QString monitor = DefaultMonitor();
    if (monitor.isEmpty()) {
        std::fprintf(stderr, "no sound server answers (start scripts/sound-server)\n");
        return 1;
    }
    QTemporaryDir dir;
    const QString exe = QDir(dir.path()).filePath(QStringLiteral("quelmChimedeck"));
    const QString music = QDir(dir.path()).filePath(QStringLiteral("bell.mp3"));
    if (!QFile::copy(QStringLiteral(QUELM_EXE), exe) || !MakeMp3(music, 1))
        return 1;

    // The first plan falls due a few seconds after the program starts, so the program's own
    // start-up (and its first connection to the sound server) lies before it.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(WallUs() / 1000);
    const QDateTime first =
        QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()))
            .addSecs(4);
    std::vector<QDateTime> begins;
    for (int i = 0; i < items; ++i)
        begins.push_back(first.addSecs(qint64(i) * spacing + (i == items - 1 ? idle : 0)));
    if (begins.back().date() != first.date()) {
        std::fprintf(stderr, "the run would cross midnight; start it later\n");
        return 1;
    }
    WriteDailyPlans(QDir(dir.path()).filePath(QStringLiteral("plan.dll")), begins, music);

    const int fragmentMs = qEnvironmentVariableIsSet("QUELM_PROBE_FRAGMENT_MS")
                               ? qEnvironmentVariableIntValue("QUELM_PROBE_FRAGMENT_MS")
                               : 5;
    Recording rec;
    QProcess parec;
    parec.setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(&parec, &QProcess::readyReadStandardOutput, &parec, [&] {
        const qint64 arrived = WallUs();
        rec.Partial += parec.readAllStandardOutput();
        const int frame = 2 * kChannels;
        const qsizetype frames = rec.Partial.size() / frame;
        const auto *data = reinterpret_cast<const qint16 *>(rec.Partial.constData());
        for (qsizetype f = 0; f < frames; ++f)
            rec.Samples.push_back(data[f * kChannels]);
        rec.Partial.remove(0, frames * frame);
        rec.Chunks.emplace_back(qint64(rec.Samples.size()), arrived);
    });
    const auto startProbe = [&] {
        parec.start(QStringLiteral("parec"),
                    {QStringLiteral("-d"), monitor, QStringLiteral("--raw"),
                     QStringLiteral("--format=s16le"), QStringLiteral("--rate=%1").arg(kRate),
                     QStringLiteral("--channels=%1").arg(kChannels),
                     QStringLiteral("--latency-msec=%1").arg(fragmentMs),
                     QStringLiteral("--process-time-msec=%1").arg(std::max(1, fragmentMs / 2))});
        if (!parec.waitForStarted())
            qFatal("parec did not start");
    };
    if (qEnvironmentVariableIsSet("QUELM_PROBE_JOIN_S")) {
        const qint64 joinMs = begins.front().toMSecsSinceEpoch()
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

    const qint64 endMs = begins.back().toMSecsSinceEpoch() + 2500;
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
    const double t0 = Anchor(rec, 0, rec.Chunks.size());
    const size_t half = rec.Chunks.size() / 2;
    std::vector<double> delays;
    for (const auto &[n, at] : rec.Chunks)
        delays.push_back((double(at) - t0 - 1e6 * double(n) / kRate) / 1000);
    std::printf("probe: %zu chunks, delay beyond the best chunk median %.1f ms, p99 %.1f ms; "
                "anchor drift between halves %.2f ms\n",
                rec.Chunks.size(), Percentile(delays, 0.5), Percentile(delays, 0.99),
                (Anchor(rec, half, rec.Chunks.size()) - Anchor(rec, 0, half)) / 1000);

    std::vector<double> errors;
    int missing = 0;
    double anchorLow = 1e300, anchorHigh = -1e300;
    for (size_t i = 0; i < begins.size(); ++i) {
        const double dueUs = double(begins[i].toMSecsSinceEpoch()) * 1000;
        size_t from = 0, to = 0;
        for (size_t c = 0; c < rec.Chunks.size(); ++c) {
            const double at = double(rec.Chunks[c].second);
            if (at < dueUs - 5e6)
                from = c + 1;
            if (at <= dueUs + 5e6)
                to = c + 1;
        }
        const double t0 = Anchor(rec, from, std::max(to, from + 1));
        anchorLow = std::min(anchorLow, t0);
        anchorHigh = std::max(anchorHigh, t0);
        const qint64 first = std::max<qint64>(0, qint64((dueUs - 1e6 - t0) * kRate / 1e6));
        const qint64 last = std::min<qint64>(qint64(rec.Samples.size()),
                                             qint64((dueUs + 2.5e6 - t0) * kRate / 1e6));
        qint64 hit = -1;
        for (qint64 s = first; s < last; ++s)
            if (std::abs(int(rec.Samples[size_t(s)])) > kThreshold) {
                hit = s;
                break;
            }
        if (hit < 0) {
            ++missing;
            std::printf("item %2zu  %s  no sound\n", i + 1,
                        qPrintable(begins[i].time().toString(PlanText::TimeFormat)));
            continue;
        }
        const double error = (t0 + 1e6 * double(hit) / kRate - dueUs) / 1000;
        errors.push_back(error);
        std::printf("item %2zu  %s  %+8.1f ms\n", i + 1,
                    qPrintable(begins[i].time().toString(PlanText::TimeFormat)), error);
    }
    std::printf("per-item anchors span %.2f ms\n", (anchorHigh - anchorLow) / 1000);
    if (errors.empty())
        return 1;
    std::printf("onset error over %zu items (%d silent): min %+.1f  median %+.1f  p99 %+.1f  max "
                "%+.1f ms; first item after start %+.1f ms\n",
                errors.size(), missing, Percentile(errors, 0), Percentile(errors, 0.5),
                Percentile(errors, 0.99), Percentile(errors, 1), errors.front());
    return 0;
}
