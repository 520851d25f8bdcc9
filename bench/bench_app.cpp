// The real program, started on a copy in a temporary folder with a filled plan.dll, on the
// offscreen platform unless QT_QPA_PLATFORM says otherwise (QT_QPA_PLATFORM=xcb under xvfb-run):
//  - BM_StartToShown: from process start to the main window shown (goal: under 1 s with 10,000
//    plans, 300 ms with 100,000), and to its lists loaded (read after the show on a thread of
//    their own: loaded_*). Wall time is measured here; the CPU time is the one the program
//    reports for itself at that moment.
//  - BM_IdleCpu: CPU used by the idle program over QUELM_IDLE_SECONDS (default 60) after a
//    settling pause (goal: under 0.5 % of one core with 1,000 plans), and its resident memory
//    after start and at the end; IdleCpu/1000/100000 with 100,000 holidays, none of them today.
// Linux only: it reads /proc. Start the test sound server first (scripts/sound-server), as the
// program connects to it.
#include "BenchMain.h"
#include "PlanDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <vector>

namespace {

// A folder holding a copy of the program and a plan.dll of `plans` plans.
class ProgramCopy
{
public:
    explicit ProgramCopy(int plans, int holidays = 5)
    {
        if (!QFile::copy(QStringLiteral(QUELM_EXE), Exe()))
            qFatal("cannot copy %s", QUELM_EXE);
        WritePlanDatabase(QDir(FDir.path()).filePath(QStringLiteral("plan.dll")), plans, QString(),
                          holidays);
    }
    QString Exe() const { return QDir(FDir.path()).filePath(QStringLiteral("quelmChimedeck")); }

    void Start(QProcess &p, const QString &reportShown) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!env.contains(QStringLiteral("QT_QPA_PLATFORM"))) // xvfb-run sets DISPLAY, not this
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QUELM_REPORT_SHOWN"), reportShown);
        // The single-instance socket goes into the folder too, and away with it.
        env.insert(QStringLiteral("TMPDIR"), FDir.path());
        p.setProcessEnvironment(env);
        p.setStandardErrorFile(QProcess::nullDevice()); // Qt's notes on the offscreen platform
        p.start(Exe(), {});
        if (!p.waitForStarted())
            qFatal("cannot start the program");
    }

private:
    QTemporaryDir FDir;
};

// Waits for the program's line `what` ("window shown", "lists loaded"); its CPU milliseconds, or
// -1. What was read after it stays in out.
double WaitFor(QProcess &p, QByteArray &out, const QString &what)
{
    const QRegularExpression line(what + QStringLiteral(", (\\d+) ms CPU"));
    QElapsedTimer limit;
    limit.start();
    while (limit.elapsed() < 30000) {
        const auto m = line.match(QString::fromUtf8(out));
        if (m.hasMatch())
            return m.captured(1).toDouble();
        if (p.state() == QProcess::NotRunning)
            break;
        if (p.canReadLine() || p.waitForReadyRead(100))
            out += p.readAll();
    }
    return -1;
}

double WaitShown(QProcess &p)
{
    QByteArray out;
    return WaitFor(p, out, QStringLiteral("window shown"));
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

void BM_StartToShown(benchmark::State &state)
{
    ProgramCopy copy(int(state.range(0)));
    { // once unmeasured, so the file cache holds the program and its libraries
        QProcess warm;
        copy.Start(warm, QStringLiteral("exit"));
        WaitShown(warm);
        warm.waitForFinished();
    }
    std::vector<double> wall, cpu, loadedWall, loadedCpu;
    for (auto _ : state) {
        QProcess p;
        QElapsedTimer t;
        t.start();
        copy.Start(p, QStringLiteral("exit"));
        QByteArray out;
        const double cpuMs = WaitFor(p, out, QStringLiteral("window shown"));
        const double wallMs = double(t.nsecsElapsed()) / 1e6;
        // The lists are read after the show, on a thread of their own.
        const double loadedCpuMs = WaitFor(p, out, QStringLiteral("lists loaded"));
        const double loadedWallMs = double(t.nsecsElapsed()) / 1e6;
        p.waitForFinished();
        if (cpuMs < 0 || loadedCpuMs < 0) {
            state.SkipWithError("the program did not report its window and lists");
            return;
        }
        state.SetIterationTime(wallMs / 1000);
        wall.push_back(wallMs);
        cpu.push_back(cpuMs);
        loadedWall.push_back(loadedWallMs);
        loadedCpu.push_back(loadedCpuMs);
    }
    const Range w = RangeOf(wall), c = RangeOf(cpu);
    const Range lw = RangeOf(loadedWall), lc = RangeOf(loadedCpu);
    state.counters["wall_min_ms"] = w.Min;
    state.counters["wall_med_ms"] = w.Median;
    state.counters["wall_max_ms"] = w.Max;
    state.counters["cpu_min_ms"] = c.Min;
    state.counters["cpu_med_ms"] = c.Median;
    state.counters["cpu_max_ms"] = c.Max;
    state.counters["loaded_wall_med_ms"] = lw.Median;
    state.counters["loaded_wall_max_ms"] = lw.Max;
    state.counters["loaded_cpu_med_ms"] = lc.Median;
}
BENCHMARK(BM_StartToShown)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Run time of a process in nanoseconds (the scheduler's own count), from /proc.
double CpuNs(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/schedstat").arg(pid));
    if (f.open(QIODevice::ReadOnly))
        return f.readAll().split(' ').value(0).toDouble();
    // Without schedstat: utime + stime in clock ticks (fields 14 and 15).
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) * 1e9
           / double(sysconf(_SC_CLK_TCK));
}

// VmRSS (or another field) of /proc/<pid>/status in MiB.
double StatusMiB(qint64 pid, const QByteArray &field)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toDouble() / 1024;
    return -1;
}

void IdleCpu(benchmark::State &state, int plans, int holidays)
{
    const int seconds = qEnvironmentVariableIsSet("QUELM_IDLE_SECONDS")
                            ? qEnvironmentVariableIntValue("QUELM_IDLE_SECONDS")
                            : 60;
    ProgramCopy copy(plans, holidays);
    for (auto _ : state) {
        QProcess p;
        copy.Start(p, QStringLiteral("1"));
        if (WaitShown(p) < 0) {
            state.SkipWithError("the program did not report its window");
            return;
        }
        QThread::sleep(3); // first ticks, fonts and the sound server connection settle
        const qint64 pid = p.processId();
        const double rssStart = StatusMiB(pid, "VmRSS");
        const double before = CpuNs(pid);
        QElapsedTimer t;
        t.start();
        QThread::sleep(seconds);
        const double after = CpuNs(pid);
        const double wallNs = double(t.nsecsElapsed());
        state.counters["cpu_percent"] = 100 * (after - before) / wallNs;
        state.counters["rss_start_MiB"] = rssStart;
        state.counters["rss_end_MiB"] = StatusMiB(pid, "VmRSS");
        state.counters["hwm_MiB"] = StatusMiB(pid, "VmHWM");
        p.kill();
        p.waitForFinished();
    }
}
void BM_IdleCpu(benchmark::State &state)
{
    IdleCpu(state, int(state.range(0)), 5);
}
BENCHMARK(BM_IdleCpu)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kSecond);

// IdleCpuHolidays/<plans>/<holidays>.
void BM_IdleCpuHolidays(benchmark::State &state)
{
    IdleCpu(state, int(state.range(0)), int(state.range(1)));
}
BENCHMARK(BM_IdleCpuHolidays)->Args({1000, 100000})->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarks<QCoreApplication>(argc, argv);
}
