// Keeps run-log rows and once-only statuses in the program's write journal while plan.dll is
// locked, and writes them when it frees, until it is killed. It holds the lock itself, through a
// connection of its own, for four writes out of five. What it has made safe is reported on
// stdout, so the test that kills it knows what must arrive:
//
//   kept <n>     rows 1..n are in the journal file (or already in plan.dll)
//   written <n>  rows 1..n are in plan.dll
//   held <n>     row n is only in memory (the disk took nothing): a kill may lose it
//
//   journalwriter <folder> <tag> <once-only plan ID> [disk-may-fill]
//
// Row n is a log row named "<tag>-<n>"; every third row also sets the plan's status to
// "<tag>-<n>". With disk-may-fill, plan.dll and its journal are on a disk the test fills up now
// and then: a write may then fail while plan.dll is free.
//
// The other form runs as the program's window does: the journal read at start, a first write
// at once, a retry at every queue check (333 ms), and a bell at each given moment that ends
// with a log row "<tag>-<n>" and the final status "成功完成" of the n-th plan; the lock is the
// test's:
//
//   journalwriter timeline <folder> <tag> <plan IDs, comma-separated> <bell ms>...
#include "GHelper/AppFilePath.h"
#include "GHelper/Sqlite/PlanRecords.h"
#include "GHelper/Sqlite/SqliteHelper.h"
#include "GHelper/Sqlite/WriteJournal.h"
#include "common/HeldLock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

void report(const QByteArray &line)
{
    // Straight to the pipe: nothing reported may sit in a buffer when the process is killed.
    const QByteArray bytes = line + '\n';
    if (write(STDOUT_FILENO, bytes.constData(), bytes.size()) != bytes.size())
        _exit(4);
}

[[noreturn]] void fail(const QString &why)
{
    std::fprintf(stderr, "journalwriter: %s\n", why.toUtf8().constData());
    std::fflush(stderr);
    _exit(3);
}

} // namespace

namespace {

int timeline(int argc, char *argv[])
{
    if (argc < 6) {
        std::fprintf(stderr, "usage: journalwriter timeline <folder> <tag> <plan IDs> <ms>...\n");
        return 2;
    }
    SetAppFolder(QString::fromLocal8Bit(argv[2]));
    const QString tag = QString::fromLocal8Bit(argv[3]);
    const QStringList ids = QString::fromLocal8Bit(argv[4]).split(QLatin1Char(','));
    TWriteJournal &journal = TWriteJournal::Instance();
    journal.Flush(); // the window's start
    report("started");
    QTimer check;
    check.setInterval(333);
    QObject::connect(&check, &QTimer::timeout, [&journal] {
        const auto wait = SqliteHelper::ScopedBusyTimeout::AtMost(TWriteJournal::BusyTimeoutMs);
        journal.RetryIfDue();
    });
    check.start();
    for (int i = 5; i < argc; ++i) {
        const int n = i - 4;
        QTimer::singleShot(QString::fromLocal8Bit(argv[i]).toInt(), [&journal, &ids, tag, n] {
            PlanFields row;
            row.ID = ids.value(n - 1);
            row.PlanType = PlanKindText(PlanKind::Once);
            row.PlanName = QStringLiteral("%1-%2").arg(tag).arg(n);
            const QString done = PlanStatusText(PlanStatus::Completed);
            journal.AddLog(
                QDateTime(QDate(2026, 12, 14), QTime(8, 0, n)).toString(PlanText::StampFormat), row,
                done);
            journal.AddStatus(row.ID, done);
            const DbResult written = journal.Flush();
            if (journal.HeldInMemoryOnly())
                fail(QStringLiteral("bell %1 held in memory only").arg(n));
            report((written ? "written " : "kept ") + QByteArray::number(n));
        });
    }
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "timeline")
        return timeline(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: journalwriter <folder> <tag> <plan ID> [disk-may-fill]\n");
        return 2;
    }
    SetAppFolder(QString::fromLocal8Bit(argv[1]));
    const QString tag = QString::fromLocal8Bit(argv[2]);
    const QString planId = QString::fromLocal8Bit(argv[3]);
    const bool diskMayFill = argc > 4 && QByteArray(argv[4]) == "disk-may-fill";
    // Failing writes fail at once: the lock is ours and stays until we let it go.
    const SqliteHelper::ScopedBusyTimeout noWait(0);

    TWriteJournal &journal = TWriteJournal::Instance();
    if (journal.Pending() != 0)
        fail(QStringLiteral("started with kept writes"));
    HeldLock other(AppFilePath(SqliteHelper::DbFile));

    const QDateTime start(QDate(2026, 12, 14), QTime(8, 0, 0));
    for (int n = 1;; ++n) {
        const bool locking = n % 5 != 0;
        if (locking && n % 5 == 1 && !other.Take(HeldLock::Write))
            fail(QStringLiteral("cannot lock plan.dll: ") + other.Error());
        if (!locking)
            other.Release();

        PlanFields row;
        row.PlanType = PlanKindText(PlanKind::Once);
        row.PlanName = QStringLiteral("%1-%2").arg(tag).arg(n);
        journal.AddLog(start.addSecs(n).toString(PlanText::StampFormat), row,
                       PlanStatusText(PlanStatus::Completed));
        if (n % 3 == 0)
            journal.AddStatus(planId, row.PlanName);
        const DbResult written = journal.Flush();
        if (written.Ok && locking)
            fail(QStringLiteral("row %1 written while locked").arg(n));
        if (!written.Ok && !locking && !diskMayFill)
            fail(QStringLiteral("row %1 not written: %2").arg(n).arg(written.Error));
        if (written.Ok) {
            report("written " + QByteArray::number(n));
            continue;
        }
        if (journal.HeldInMemoryOnly()) {
            if (!diskMayFill)
                fail(QStringLiteral("row %1 kept in memory only: %2").arg(n).arg(written.Error));
            report("held " + QByteArray::number(n));
            continue;
        }
        if (!QFile::exists(journal.FilePath()))
            fail(QStringLiteral("row %1 kept, but no file").arg(n));
        report("kept " + QByteArray::number(n));
    }
}
