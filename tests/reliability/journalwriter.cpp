// Keeps run-log rows and once-only statuses in the program's write journal while plan.dll is
// locked, and writes them when it frees, until it is killed. It holds the lock itself, through a
// connection of its own, for four writes out of five. What it has made safe is reported on
// stdout, so the test that kills it knows what must arrive:
//
//   kept <n>     rows 1..n are in the journal file (or already in plan.dll)
//   written <n>  rows 1..n are in plan.dll
//
//   journalwriter <folder> <tag> <once-only plan ID>
//
// Row n is a log row named "<tag>-<n>"; every third row also sets the plan's status to
// "<tag>-<n>".
#include "GHelper/AppFilePath.h"
#include "GHelper/Sqlite/PlanRecords.h"
#include "GHelper/Sqlite/SqliteHelper.h"
#include "GHelper/Sqlite/WriteJournal.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>

#include <cstdio>
#include <sqlite3.h>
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

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: journalwriter <folder> <tag> <plan ID>\n");
        return 2;
    }
    SetAppFolder(QString::fromLocal8Bit(argv[1]));
    const QString tag = QString::fromLocal8Bit(argv[2]);
    const QString planId = QString::fromLocal8Bit(argv[3]);
    // Failing writes fail at once: the lock is ours and stays until we let it go.
    const SqliteHelper::ScopedBusyTimeout noWait(0);

    TWriteJournal &journal = TWriteJournal::Instance();
    if (journal.Pending() != 0)
        fail(QStringLiteral("started with kept writes"));
    sqlite3 *other = nullptr;
    const QByteArray db = AppFilePath(SqliteHelper::DbFile).toUtf8();
    if (sqlite3_open_v2(db.constData(), &other, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        fail(QStringLiteral("cannot open plan.dll"));

    const QDateTime start(QDate(2026, 12, 14), QTime(8, 0, 0));
    for (int n = 1;; ++n) {
        const bool locking = n % 5 != 0;
        if (locking && n % 5 == 1
            && sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
            fail(QStringLiteral("cannot lock"));
        if (!locking)
            sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);

        PlanFields row;
        row.PlanType = PlanKindText(PlanKind::Once);
        row.PlanName = QStringLiteral("%1-%2").arg(tag).arg(n);
        journal.AddLog(start.addSecs(n).toString(PlanText::StampFormat), row,
                       PlanStatusText(PlanStatus::Completed));
        if (n % 3 == 0)
            journal.AddStatus(planId, row.PlanName);
        const DbResult written = journal.Flush();
        if (written.Ok == locking)
            fail(QStringLiteral("row %1: written %2 while %3").arg(n).arg(written.Ok).arg(locking));
        if (locking && !QFile::exists(journal.FilePath()))
            fail(QStringLiteral("row %1 kept in memory only: %2").arg(n).arg(written.Error));
        report((locking ? "kept " : "written ") + QByteArray::number(n));
    }
}
