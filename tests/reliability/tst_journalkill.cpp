// The program killed while run-log rows and once-only statuses wait in its write journal (or
// while it writes them): after the restart every kept row arrives in plan.dll exactly once, in
// order, and the plan's status is the last one kept.
#include "GHelper/Sqlite/PlanRecords.h"
#include "GHelper/Sqlite/SqliteHelper.h"
#include "GHelper/Sqlite/WriteJournal.h"
#include "common/TestDatabase.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>

#include <memory>
#include <sqlite3.h>

namespace {

const QString kOnce = QStringLiteral("一次性定时播放");
const QString kFailed = QStringLiteral("播放失败");

// The last row the writer reported as kept or written.
int lastSafe(const QByteArray &output)
{
    int last = 0;
    for (const QByteArray &line : output.split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (words.size() == 2 && (words[0] == "kept" || words[0] == "written"))
            last = qMax(last, words[1].toInt());
    }
    return last;
}

// Another program's write lock on plan.dll, from a connection of the test's own.
class Locked
{
public:
    explicit Locked(const QString &path)
    {
        sqlite3_open_v2(path.toUtf8().constData(), &FDb, SQLITE_OPEN_READWRITE, nullptr);
        Ok = sqlite3_exec(FDb, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~Locked()
    {
        sqlite3_exec(FDb, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(FDb);
    }
    bool Ok = false;

private:
    sqlite3 *FDb = nullptr;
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
        const QStringList rows = db.Column(
            QStringLiteral("select PlanName from tb_Log where PlanName like '%1-%' order by ID")
                .arg(tag));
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
    auto lock = std::make_unique<Locked>(db.DbPath());
    QVERIFY(lock->Ok);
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
    QCOMPARE(db.Column(QStringLiteral("select PlanName || '|' || Status || '|' || CreateTime "
                                      "from tb_Log order by ID")),
             (QStringList{"铃|播放失败|2026-12-14 08:00:00", "铃|播放失败|2026-12-14 08:00:00"}));
    QCOMPARE(db.Column(QStringLiteral("select Status from tb_Plan order by ID")),
             (QStringList{kFailed, kFailed}));
}

QTEST_GUILESS_MAIN(TestJournalKill)
#include "tst_journalkill.moc"
