// The program killed while run-log rows and once-only statuses wait in its write journal (or
// while it writes them): after the restart every kept row arrives in plan.dll exactly once, in
// order, and the plan's status is the last one kept.
#include "GHelper/AppFilePath.h"
#include "GHelper/Sqlite/PlanRecords.h"
#include "GHelper/Sqlite/SqliteHelper.h"
#include "GHelper/Sqlite/WriteJournal.h"
#include "PlanSchema.h"
#include "common/HeldLock.h"
#include "common/RunLog.h"
#include "common/TestDatabase.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>
#include <unistd.h>

namespace {

const QString kOnce = QStringLiteral("一次性定时播放");
const QString kFailed = QStringLiteral("播放失败");

// The last row the writer reported as kept or written (or, with held, in any way).
int lastSafe(const QByteArray &output, bool alsoHeld = false)
{
    int last = 0;
    for (const QByteArray &line : output.split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (words.size() == 2
            && (words[0] == "kept" || words[0] == "written" || (alsoHeld && words[0] == "held")))
            last = qMax(last, words[1].toInt());
    }
    return last;
}

int countOf(const QByteArray &output, const QByteArray &word)
{
    int n = 0;
    for (const QByteArray &line : output.split('\n'))
        n += line.startsWith(word + ' ');
    return n;
}

void sleepUntil(const QElapsedTimer &since, qint64 ms)
{
    const qint64 left = ms - since.elapsed();
    if (left > 0)
        QThread::msleep(quint64(left));
}

// A real small disk: a tmpfs of 3 MB, mounted for the test (needs root).
class SmallDisk
{
public:
    SmallDisk()
    {
        if (geteuid() != 0 || !FDir.isValid())
            return;
        Mounted =
            QProcess::execute(QStringLiteral("mount"),
                              {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                               QStringLiteral("size=3m"), QStringLiteral("tmpfs"), FDir.path()})
            == 0;
    }
    ~SmallDisk()
    {
        if (Mounted)
            QProcess::execute(QStringLiteral("umount"), {FDir.path()});
    }
    QString Path() const { return FDir.path(); }
    // Writes a file until the disk takes no more.
    void Fill()
    {
        QFile f(FDir.filePath(QStringLiteral("filler")));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
        const QByteArray block(16 * 1024, 'x');
        while (f.write(block) == block.size() && f.flush()) {
        }
        // The last bytes it takes.
        while (f.write("x", 1) == 1 && f.flush()) {
        }
    }
    void Free() { QFile::remove(FDir.filePath(QStringLiteral("filler"))); }
    bool Mounted = false;

private:
    QTemporaryDir FDir;
};

PlanFields logRow(const QString &name, const QString &id = QStringLiteral("1"))
{
    PlanFields row;
    row.ID = id;
    row.PlanType = kOnce;
    row.PlanName = name;
    row.BeginTime = QStringLiteral("08:00:00");
    return row;
}

} // namespace

class TestJournalKill : public QObject
{
    Q_OBJECT

private slots:
    void killedWhileRowsWaitEveryRowArrivesOnce();
    void rowsWrittenJustBeforeTheKillAreNotWrittenAgain_data();
    void rowsWrittenJustBeforeTheKillAreNotWrittenAgain();
    void restartedUnderAnOldLockEveryRowArrivesOnce();
    void killedWhileTheDiskIsFullNoKeptRowIsLost();
};

void TestJournalKill::killedWhileRowsWaitEveryRowArrivesOnce()
{
    TestDatabase db;
    const QString planId = QString::number(db.AddPlan(
        kOnce, QStringLiteral("等待播放"), QStringLiteral("铃"), QStringLiteral("2026-12-14"),
        QStringLiteral("08:00:00"), QStringLiteral("08:01:00")));
    const quint32 seed = qEnvironmentVariableIsSet("QUELM_SEED")
                             ? quint32(qEnvironmentVariableIntValue("QUELM_SEED"))
                             : QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    qInfo("seed %u (set QUELM_SEED to repeat)", seed);

    const int rounds = 12;
    int keptAtKill = 0;
    QString status = QStringLiteral("等待播放");
    for (int round = 0; round < rounds; ++round) {
        const QString tag = QStringLiteral("r%1").arg(round);
        QProcess writer;
        writer.start(QStringLiteral(JOURNALWRITER), {db.Folder(), tag, planId});
        QVERIFY2(writer.waitForStarted(5000), qPrintable(writer.errorString()));
        QVERIFY2(writer.waitForReadyRead(10000), writer.readAllStandardError().constData());
        QThread::msleep(random.bounded(10, 200));
        QCOMPARE(writer.state(), QProcess::Running); // it failed by itself otherwise
        writer.kill();                               // SIGKILL
        QVERIFY(writer.waitForFinished(5000));
        QCOMPARE(writer.exitStatus(), QProcess::CrashExit);
        QVERIFY2(writer.readAllStandardError().isEmpty(), "the writer reported a failure");
        const int safe = lastSafe(writer.readAllStandardOutput());
        QVERIFY(safe > 0);
        if (QFile::exists(TWriteJournal::Instance().FilePath()))
            ++keptAtKill;

        // The restart: the journal is read again and written first.
        TWriteJournal &journal = TWriteJournal::Instance();
        journal.Reload();
        QVERIFY(journal.Flush());
        QCOMPARE(journal.Pending(), 0);
        QVERIFY(!QFile::exists(journal.FilePath()));

        // Rows 1..n in order, each once; n is the last one reported, or the one after it that
        // the writer kept or wrote without living to say so.
        const QStringList rows = RunLog::Rows(db.DbPath(), QStringLiteral("PlanName"),
                                              QStringLiteral("PlanName like '%1-%'").arg(tag));
        const int n = int(rows.size());
        QVERIFY2(n == safe || n == safe + 1,
                 qPrintable(QStringLiteral("%1 rows, %2 reported").arg(n).arg(safe)));
        for (int i = 0; i < n; ++i)
            QCOMPARE(rows[i], QStringLiteral("%1-%2").arg(tag).arg(i + 1));
        if (n >= 3)
            status = QStringLiteral("%1-%2").arg(tag).arg(n / 3 * 3);
        QCOMPARE(db.Column(QStringLiteral("select Status from tb_Plan where ID = %1").arg(planId)),
                 QStringList{status});
    }
    qInfo("%d of %d kills left rows waiting in the journal", keptAtKill, rounds);
    QVERIFY(keptAtKill > 0);
}

void TestJournalKill::rowsWrittenJustBeforeTheKillAreNotWrittenAgain_data()
{
    QTest::addColumn<bool>("wentIn");
    QTest::addRow("killed while they waited") << false;
    QTest::addRow("killed after the commit, before the journal was removed") << true;
}

// Two once-only plans of one name whose music failed in the same second: their statuses were
// kept at the bell's second, their ends (two equal log rows and the final statuses) after it.
// Both rows belong in the log once each, and no status may go back to "等待播放" (a plan that
// would play again).
void TestJournalKill::rowsWrittenJustBeforeTheKillAreNotWrittenAgain()
{
    QFETCH(bool, wentIn);
    TestDatabase db;
    const SqliteHelper::ScopedBusyTimeout noWait(0);
    QStringList ids;
    for (int i = 0; i < 2; ++i)
        ids << QString::number(db.AddPlan(kOnce, QStringLiteral("已启用"), QStringLiteral("铃"),
                                          QStringLiteral("2026-12-14"), QStringLiteral("08:00:00"),
                                          QStringLiteral("08:01:00")));
    TWriteJournal &journal = TWriteJournal::Instance();
    const QString stamp = QStringLiteral("2026-12-14 08:00:00");
    auto lock = std::make_unique<HeldLock>(db.DbPath());
    QVERIFY(lock->Take(HeldLock::Write));
    for (const QString &id : ids)
        journal.AddStatus(id, QStringLiteral("等待播放"));
    QVERIFY(!journal.Flush());
    QFile file(journal.FilePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray keptAtTheBell = file.readAll();
    file.close();

    if (wentIn)
        lock.reset();
    for (const QString &id : ids) {
        journal.AddLog(stamp, logRow(QStringLiteral("铃"), id), kFailed);
        journal.AddStatus(id, kFailed);
    }
    QCOMPARE(bool(journal.Flush()), wentIn);
    if (wentIn) {
        // What the kill left: the file as it was before the commit.
        QVERIFY(!QFile::exists(journal.FilePath()));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(keptAtTheBell);
        file.close();
    }
    lock.reset();

    journal.Reload();
    QVERIFY(journal.Pending() > 0);
    QVERIFY(journal.Flush());
    QCOMPARE(journal.Pending(), 0);
    QVERIFY(!QFile::exists(journal.FilePath()));
    QCOMPARE(
        RunLog::Rows(db.DbPath(), QStringLiteral("PlanName || '|' || Status || '|' || CreateTime")),
        (QStringList{"铃|播放失败|2026-12-14 08:00:00", "铃|播放失败|2026-12-14 08:00:00"}));
    QCOMPARE(db.Column(QStringLiteral("select Status from tb_Plan order by ID")),
             (QStringList{kFailed, kFailed}));
}

// The program killed just after rows went in, before its journal was removed; started again under
// another program's lock from before the start, freed at +1.2 s and taken again at +1.35 s;
// bells end at +7 s and +9 s; killed at +12 s (the times halved). After a restart with plan.dll
// free, every row is there once and each plan has its final status.
void TestJournalKill::restartedUnderAnOldLockEveryRowArrivesOnce()
{
    const quint32 seed = qEnvironmentVariableIsSet("QUELM_SEED")
                             ? quint32(qEnvironmentVariableIntValue("QUELM_SEED"))
                             : QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    qInfo("seed %u (set QUELM_SEED to repeat)", seed);
    const int runs =
        qEnvironmentVariableIsSet("QUELM_RUNS") ? qEnvironmentVariableIntValue("QUELM_RUNS") : 4;
    const auto at = [](int ms) { return ms / 2; };
    int rows = 0;
    for (int run = 0; run < runs; ++run) {
        TestDatabase db;
        const QString tag = QStringLiteral("t%1").arg(run);
        QStringList ids;
        for (int i = 0; i < 3; ++i)
            ids << QString::number(
                db.AddPlan(kOnce, QStringLiteral("已启用"), QStringLiteral("铃%1").arg(i),
                           QStringLiteral("2026-12-14"), QStringLiteral("08:00:00"),
                           QStringLiteral("08:01:00")));
        {
            // The last run: its first bell kept under a lock, then written with its end.
            const SqliteHelper::ScopedBusyTimeout noWait(0);
            TWriteJournal &journal = TWriteJournal::Instance();
            QVERIFY(journal.Flush());
            HeldLock lock(db.DbPath());
            QVERIFY(lock.Take(HeldLock::Write));
            journal.AddStatus(ids[0], QStringLiteral("等待播放"));
            QVERIFY(!journal.Flush());
            QFile file(journal.FilePath());
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray keptAtTheBell = file.readAll();
            file.close();
            lock.Release();
            journal.AddLog(QStringLiteral("2026-12-14 08:00:00"),
                           logRow(tag + QStringLiteral("-0"), ids[0]), QStringLiteral("成功完成"));
            journal.AddStatus(ids[0], QStringLiteral("成功完成"));
            QVERIFY(journal.Flush());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(keptAtTheBell);
            file.close();
        }

        const HeldLock::Kind kind = run % 2 ? HeldLock::Write : HeldLock::Exclusive;
        HeldLock lock(db.DbPath());
        QVERIFY(lock.Take(kind));
        const int jitter = random.bounded(200) - 100;
        QProcess writer;
        writer.start(QStringLiteral(JOURNALWRITER),
                     {QStringLiteral("timeline"), db.Folder(), tag,
                      ids[1] + QLatin1Char(',') + ids[2], QString::number(at(7000)),
                      QString::number(at(9000))});
        QVERIFY2(writer.waitForStarted(5000), qPrintable(writer.errorString()));
        QVERIFY2(writer.waitForReadyRead(10000), writer.readAllStandardError().constData());
        QElapsedTimer since;
        since.start();
        sleepUntil(since, at(1200) + jitter);
        lock.Release();
        sleepUntil(since, at(1350) + jitter);
        QVERIFY(lock.Take(kind));
        sleepUntil(since, at(12000));
        QCOMPARE(writer.state(), QProcess::Running);
        writer.kill();
        QVERIFY(writer.waitForFinished(5000));
        lock.Release();
        QVERIFY2(writer.readAllStandardError().isEmpty(), "the writer reported a failure");
        const QByteArray said = writer.readAllStandardOutput();
        QCOMPARE(lastSafe(said), 2);

        TWriteJournal &journal = TWriteJournal::Instance();
        journal.Reload();
        QVERIFY(journal.Flush());
        QCOMPARE(journal.Pending(), 0);
        const QStringList log = RunLog::Rows(db.DbPath(), QStringLiteral("PlanName"));
        QCOMPARE(log, (QStringList{tag + "-0", tag + "-1", tag + "-2"}));
        QCOMPARE(db.Column(QStringLiteral("select Status from tb_Plan order by ID")),
                 (QStringList{"成功完成", "成功完成", "成功完成"}));
        rows += int(log.size());
    }
    qInfo("%d runs, %d rows, each once", runs, rows);
}

// The writer keeps and writes rows on a real 3 MB disk that the test fills and frees while it
// runs; it is killed now with the disk full, now after space came back. Rows reported kept or
// written are never lost; rows held in memory when the kill came may be; none comes twice.
void TestJournalKill::killedWhileTheDiskIsFullNoKeptRowIsLost()
{
    SmallDisk disk;
    if (!disk.Mounted)
        QSKIP("a tmpfs cannot be mounted here (needs root)");
    const quint32 seed = qEnvironmentVariableIsSet("QUELM_SEED")
                             ? quint32(qEnvironmentVariableIntValue("QUELM_SEED"))
                             : QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    qInfo("seed %u (set QUELM_SEED to repeat)", seed);
    const QString folder = disk.Path();
    const QString dbFile = QDir(folder).filePath(QStringLiteral("plan.dll"));
    ExecSql(dbFile, QString::fromUtf8(kPlanSchemaSql));
    ExecSql(dbFile, QStringLiteral("insert into tb_Plan (PlanType, Status, PlanName) values "
                                   "('%1', '等待播放', '铃')")
                        .arg(kOnce));
    const QString planId = SqlColumn(dbFile, QStringLiteral("select ID from tb_Plan")).value(0);
    SetAppFolder(folder);
    const int rounds =
        qEnvironmentVariableIsSet("QUELM_RUNS") ? qEnvironmentVariableIntValue("QUELM_RUNS") : 10;
    int rows = 0, heldReports = 0, heldAtKill = 0, lostHeld = 0;
    QString status = QStringLiteral("等待播放");
    for (int round = 0; round < rounds; ++round) {
        const QString tag = QStringLiteral("d%1").arg(round);
        const bool freed = round % 2 == 1;
        QProcess writer;
        writer.start(QStringLiteral(JOURNALWRITER),
                     {folder, tag, planId, QStringLiteral("disk-may-fill")});
        QVERIFY2(writer.waitForStarted(5000), qPrintable(writer.errorString()));
        QVERIFY2(writer.waitForReadyRead(10000), writer.readAllStandardError().constData());
        QThread::msleep(random.bounded(10, 60));
        disk.Fill();
        QThread::msleep(random.bounded(30, 120));
        if (freed) {
            disk.Free();
            QThread::msleep(random.bounded(30, 120));
        }
        QCOMPARE(writer.state(), QProcess::Running);
        writer.kill();
        QVERIFY(writer.waitForFinished(5000));
        disk.Free();
        QVERIFY2(writer.readAllStandardError().isEmpty(), "the writer reported a failure");
        const QByteArray said = writer.readAllStandardOutput();
        const int safe = lastSafe(said);
        const int tried = lastSafe(said, true);
        heldReports += countOf(said, "held");
        heldAtKill += tried > safe;

        TWriteJournal &journal = TWriteJournal::Instance();
        journal.Reload();
        // A long journal goes in WritesPerFlush rows at a time; each call gets on with it.
        QVERIFY(journal.Flush());
        while (journal.Pending() > 0) {
            const int before = journal.Pending();
            QVERIFY(journal.Flush());
            QVERIFY(journal.Pending() < before);
        }
        QVERIFY(!QFile::exists(journal.FilePath()));
        const QStringList got = RunLog::Rows(dbFile, QStringLiteral("PlanName"),
                                             QStringLiteral("PlanName like '%1-%'").arg(tag));
        const int n = int(got.size());
        QVERIFY2(
            n >= safe && n <= tried + 1,
            qPrintable(QStringLiteral("%1 rows, %2 safe, %3 tried").arg(n).arg(safe).arg(tried)));
        for (int i = 0; i < n; ++i)
            QCOMPARE(got[i], QStringLiteral("%1-%2").arg(tag).arg(i + 1));
        lostHeld += qMax(0, tried - n);
        if (n >= 3)
            status = QStringLiteral("%1-%2").arg(tag).arg(n / 3 * 3);
        QCOMPARE(SqlColumn(dbFile, QStringLiteral("select Status from tb_Plan")),
                 QStringList{status});
        rows += n;
        // The log is emptied between rounds: a full disk must not be full of log rows.
        ExecSql(dbFile, QStringLiteral("delete from tb_Log"));
    }
    SetAppFolder(QString());
    qInfo("%d rounds, %d rows written, each once; %d held-in-memory reports; %d kills while rows "
          "were held in memory only, %d such rows lost with the process",
          rounds, rows, heldReports, heldAtKill, lostHeld);
    QVERIFY(heldReports > 0);
}

QTEST_GUILESS_MAIN(TestJournalKill)
#include "tst_journalkill.moc"
