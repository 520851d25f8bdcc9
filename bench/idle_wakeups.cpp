// The real program waiting: its own CPU time (utime + stime of /proc/<pid>/stat) and its
// wake-ups (voluntary context switches: a thread slept and was woken, summed over
// /proc/<pid>/task/*/status; the switches forced on it by other load are counted apart) over a
// stretch with nothing due, with the window shown or minimised, and its resident memory at
// start and, with a bell, after the first bell. Both figures are the program's own, so other
// load on the machine changes them little; the load average is printed with them.
//
//   idle_wakeups [plans=1000] [holidays=5] [seconds=600] [shown|hidden] [bell]
//
// Plans as bench_app writes them, then all moved to begin two hours from now, so nothing falls
// due while measuring; holidays from 2031 on, none today. "hidden" minimises the window
// through the window manager (run under tests/app/with-desktop.sh, or xvfb-run with openbox and
// QT_QPA_PLATFORM=xcb); "bell" adds a daily plan with a one-second MP3 twelve seconds after the
// start and waits for it before measuring (memory after the first bell). Per thread, the
// threads that woke the most are listed. Linux only; start the sound server first.
#include "GHelper/Sqlite/PlanRecords.h"
#include "PlanDatabase.h"
#include "common/Mp3Fixtures.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sqlite3.h>
#include <unistd.h>

namespace {

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// utime + stime in seconds.
double CpuSeconds(qint64 pid)
{
    const QByteArray text = ReadAll(QStringLiteral("/proc/%1/stat").arg(pid));
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return (fields.value(11).toDouble() + fields.value(12).toDouble())
           / double(sysconf(_SC_CLK_TCK));
}

struct TSwitches
{
    qint64 Voluntary = 0;
    qint64 Forced = 0;
};

// Context switches by thread ("tid name").
std::map<QString, TSwitches> Switches(qint64 pid)
{
    std::map<QString, TSwitches> out;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        TSwitches n;
        QString name;
        for (const QByteArray &line :
             ReadAll(tasks.filePath(tid + QStringLiteral("/status"))).split('\n')) {
            if (line.startsWith("Name:"))
                name = QString::fromUtf8(line.mid(5).trimmed());
            const qint64 count = line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
            if (line.startsWith("voluntary_ctxt_switches:"))
                n.Voluntary = count;
            if (line.startsWith("nonvoluntary_ctxt_switches:"))
                n.Forced = count;
        }
        out[tid + u' ' + name] = n;
    }
    return out;
}

double StatusMiB(qint64 pid, const QByteArray &field)
{
    for (const QByteArray &line : ReadAll(QStringLiteral("/proc/%1/status").arg(pid)).split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toDouble() / 1024;
    return -1;
}

QString LoadAverage()
{
    return QString::fromUtf8(ReadAll(QStringLiteral("/proc/loadavg"))).section(u' ', 0, 2);
}

void Exec(sqlite3 *db, const QString &sql)
{
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        qFatal("plan database: %s", sqlite3_errmsg(db));
}

// Waits for the program's line `what` (of QUELM_REPORT_SHOWN), keeping what it read after it.
bool WaitFor(QProcess &p, QByteArray &out, const QByteArray &what)
{
    QElapsedTimer limit;
    limit.start();
    while (limit.elapsed() < 60000) {
        if (out.contains(what))
            return true;
        if (p.waitForReadyRead(100))
            out += p.readAll();
        if (p.state() == QProcess::NotRunning)
            return out.contains(what);
    }
    return false;
}

void Minimise(qint64 pid)
{
    QProcess search;
    search.start(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                  QStringLiteral("--pid"), QString::number(pid)});
    search.waitForFinished(10000);
    const QStringList ids =
        QString::fromUtf8(search.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    if (ids.isEmpty())
        qFatal("no window of the program found (xdotool, an X server and a window manager?)");
    for (const QString &id : ids)
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), id});
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int plans = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int holidays = argc > 2 ? std::atoi(argv[2]) : 5;
    const int seconds = argc > 3 ? std::atoi(argv[3]) : 600;
    const bool hidden = argc > 4 && QByteArray(argv[4]) == "hidden";
    const bool bell = argc > 5 && QByteArray(argv[5]) == "bell";

    QTemporaryDir dir;
    const QString exe = QDir(dir.path()).filePath(QStringLiteral("quelmChimedeck"));
    if (!QFile::copy(QStringLiteral(QUELM_EXE), exe))
        qFatal("cannot copy %s", QUELM_EXE);
    const QString dbPath = QDir(dir.path()).filePath(QStringLiteral("plan.dll"));
    WritePlanDatabase(dbPath, plans, QString(), holidays);
    const QDateTime now = QDateTime::currentDateTime();
    sqlite3 *db = nullptr;
    if (sqlite3_open(dbPath.toUtf8().constData(), &db) != SQLITE_OK)
        qFatal("cannot open %s", qPrintable(dbPath));
    const QString later = now.addSecs(7200).time().toString(PlanText::TimeFormat);
    Exec(db, QStringLiteral("UPDATE tb_Plan SET BeginTime = '%1', EndTime = '%1'").arg(later));
    const QDateTime bellAt = now.addSecs(12);
    if (bell) {
        const QString music = QDir(dir.path()).filePath(QStringLiteral("bell.mp3"));
        if (!MakeMp3(music, 1))
            return 1;
        Exec(db, QStringLiteral("INSERT INTO tb_Plan (PlanType, Status, PlanName, PlayDate, "
                                "BeginTime, EndTime, MusicUrl, LimitBeginDate, LimitEndDate) "
                                "VALUES ('%1', '%2', '铃', '%3', '%4', '%4', '%5', '%6', '%6')")
                     .arg(PlanKindText(PlanKind::Daily), PlanStatusText(PlanStatus::Enabled),
                          PlanText::EveryDay, bellAt.time().toString(PlanText::TimeFormat), music,
                          PlanText::NoLimit));
    }
    sqlite3_close(db);

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM"))
        && !env.contains(QStringLiteral("DISPLAY")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QUELM_REPORT_SHOWN"), QStringLiteral("1"));
    env.insert(QStringLiteral("TMPDIR"), dir.path());
    p.setProcessEnvironment(env);
    p.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer sinceStart;
    sinceStart.start();
    p.start(exe, {});
    QByteArray out;
    if (!p.waitForStarted() || !WaitFor(p, out, "window shown"))
        qFatal("the program did not show its window");
    const qint64 shownMs = sinceStart.elapsed();
    // The lists are read after the window shows.
    if (!WaitFor(p, out, "lists loaded"))
        qFatal("the program did not load its lists");
    const qint64 loadedMs = sinceStart.elapsed();
    const qint64 pid = p.processId();
    QThread::sleep(3); // the warm-up and the first ticks settle
    std::printf("plans %d, holidays %d, %s; shown after %lld ms, lists loaded after %lld ms; VmRSS "
                "at start %.1f MiB\n",
                plans, holidays, hidden ? "minimised" : "shown", shownMs, loadedMs,
                StatusMiB(pid, "VmRSS"));
    if (bell) {
        const qint64 wait = QDateTime::currentDateTime().msecsTo(bellAt) + 5000;
        QThread::msleep(std::max<qint64>(0, wait));
        std::printf("VmRSS after the first bell %.1f MiB (VmHWM %.1f MiB)\n",
                    StatusMiB(pid, "VmRSS"), StatusMiB(pid, "VmHWM"));
    }
    if (hidden) {
        Minimise(pid);
        QThread::sleep(2);
    }

    const QString loadBefore = LoadAverage();
    const double cpuBefore = CpuSeconds(pid);
    const auto switchesBefore = Switches(pid);
    QElapsedTimer t;
    t.start();
    QThread::sleep(seconds);
    const double wall = double(t.nsecsElapsed()) / 1e9;
    const double cpu = CpuSeconds(pid) - cpuBefore;
    const auto switchesAfter = Switches(pid);
    qint64 total = 0;
    qint64 forced = 0;
    std::vector<std::pair<qint64, QString>> byThread;
    for (const auto &[thread, n] : switchesAfter) {
        const auto it = switchesBefore.find(thread);
        const TSwitches was = it == switchesBefore.end() ? TSwitches{} : it->second;
        const qint64 d = n.Voluntary - was.Voluntary;
        total += d;
        forced += n.Forced - was.Forced;
        byThread.emplace_back(d, thread);
    }
    std::sort(byThread.rbegin(), byThread.rend());
    std::printf("over %.0f s: CPU %.3f %% of one core, %.2f wake-ups/s (and %.2f/s preempted by "
                "other load); VmRSS %.1f MiB; load average %s -> %s\n",
                wall, 100 * cpu / wall, double(total) / wall, double(forced) / wall,
                StatusMiB(pid, "VmRSS"), qPrintable(loadBefore), qPrintable(LoadAverage()));
    for (size_t i = 0; i < std::min<size_t>(5, byThread.size()); ++i)
        std::printf("  thread %-28s %.3f wake-ups/s\n", qPrintable(byThread[i].second),
                    double(byThread[i].first) / wall);
    p.kill();
    p.waitForFinished();
    return 0;
}
