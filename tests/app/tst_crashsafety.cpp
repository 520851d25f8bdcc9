// The program killed while it writes: a helper writes through the program's own database layer
// and is killed with SIGKILL at random moments. After every kill the database must be intact,
// hold every write that had finished, and give back the once-only plans that were waiting.
#include "GHelper/Sqlite/PlanRecords.h"
#include "GHelper/Sqlite/PlanStore.h"
#include "GHelper/Sqlite/SqliteHelper.h"
#include "common/FakeClock.h"
#include "common/FakeDialogs.h"
#include "common/RunLog.h"
#include "common/TestDatabase.h"
#include "lists/ListLoaders.h"
#include "lists/MainLists.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>
#include <QThread>

namespace {

const QString kOnce = QStringLiteral("一次性定时播放");
const QString kDaily = QStringLiteral("每天定时播放");
const QString kWaiting = QStringLiteral("等待播放");
const QString kPlaying = QStringLiteral("正在播放");
const QString kEnabled = QStringLiteral("已启用");

// What the writer said it had finished before it died.
struct Reported
{
    qint64 LastLog = 0;
    QMap<QString, QString> Status; // plan ID -> last status it reported for it
    qint64 Steps = 0;
};

Reported parse(const QByteArray &output)
{
    Reported r;
    for (const QByteArray &raw : output.split('\n')) {
        const QStringList words = QString::fromUtf8(raw).split(QLatin1Char(' '));
        if (words.value(0) == QLatin1String("log"))
            r.LastLog = words.value(1).toLongLong();
        else if (words.value(0) == QLatin1String("status") && words.size() == 3)
            r.Status.insert(words[1], words[2]);
        else
            continue;
        ++r.Steps;
    }
    return r;
}

// A rollback journal that names pages to restore: its first byte is not zero. A journal cut off
// before its header was written is not hot; SQLite ignores it and overwrites it at the next write.
bool hotJournal(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray first = f.read(1);
    return !first.isEmpty() && first[0] != 0;
}

QStringList column(const TVirtualTreeAdapter &adapter, int col)
{
    QStringList out;
    for (int row = 0; row < adapter.GetRowCount(); ++row)
        out << adapter.GetCell(col, row);
    return out;
}

} // namespace

class TestCrashSafety : public QObject
{
    Q_OBJECT

private slots:
    void killedWhileWritingLeavesAnIntactDatabase();
};

void TestCrashSafety::killedWhileWritingLeavesAnIntactDatabase()
{
    TestDatabase db;
    QMap<QString, QString> statusOf; // ID -> status as seeded
    for (int i = 0; i < 4; ++i) {
        const QString status = i % 2 ? kWaiting : kEnabled;
        const qint64 id = db.AddPlan(
            kOnce, status, QStringLiteral("toggle%1").arg(i), QStringLiteral("2015-03-18"),
            QStringLiteral("10:00:0%1").arg(i), QStringLiteral("10:05:00"));
        statusOf.insert(QString::number(id), status);
    }
    // Left playing when the program went down: it must come back to the queue every time.
    db.AddPlan(kOnce, kPlaying, QStringLiteral("held"), QStringLiteral("2015-03-18"),
               QStringLiteral("10:00:04"), QStringLiteral("10:05:00"));
    // Each start comes within the catch-up window of every seeded plan, so the queue holds
    // the waiting ones again (older ones end as not played: tst_Player).
    FakeClock clock(QDateTime(QDate(2015, 3, 18), QTime(10, 0, 5, 250)));
    const QString journal = db.DbPath() + QStringLiteral("-journal");

    const quint32 seed = qEnvironmentVariableIsSet("QUELM_SEED")
                             ? qEnvironmentVariableIntValue("QUELM_SEED")
                             : QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    qInfo("seed %u (set QUELM_SEED to repeat)", seed);

    const int rounds = 20;
    int hotJournals = 0;
    qint64 steps = 0;
    qint64 roundMs = 0;
    for (int round = 0; round < rounds; ++round) {
        const QString tag = QStringLiteral("r%1").arg(round);
        QElapsedTimer timer;
        timer.start();

        QProcess writer;
        writer.start(QStringLiteral(CRASHWRITER), {db.Folder(), tag});
        QVERIFY2(writer.waitForStarted(5000), qPrintable(writer.errorString()));
        QVERIFY2(writer.waitForReadyRead(10000), writer.readAllStandardError().constData());
        QThread::msleep(random.bounded(50, 301));
        QCOMPARE(writer.state(), QProcess::Running); // it failed by itself otherwise
        writer.kill();                               // SIGKILL
        QVERIFY(writer.waitForFinished(5000));
        QCOMPARE(writer.exitStatus(), QProcess::CrashExit);
        const Reported done = parse(writer.readAllStandardOutput());
        QVERIFY2(writer.readAllStandardError().isEmpty(), "the writer reported a failure");
        steps += done.Steps;

        // A transaction cut off in the middle leaves its rollback journal behind; the
        // program's next open must roll it back.
        if (hotJournal(journal))
            ++hotJournals;

        FakeDialogs boxes;
        ResultTable check =
            Required(SqliteHelper::QueryTable(QStringLiteral("PRAGMA integrity_check")));
        QCOMPARE(check.FieldAsText(QStringLiteral("integrity_check")), QStringLiteral("ok"));
        QVERIFY(!hotJournal(journal));

        // Every write the writer had finished is there; at most the one in flight beyond it.
        const qint64 logs =
            RunLog::Count(db.DbPath(), QStringLiteral("PlanName like '%1-log-%'").arg(tag));
        QVERIFY2(
            logs == done.LastLog || logs == done.LastLog + 1,
            qPrintable(QStringLiteral("%1 log rows, %2 reported").arg(logs).arg(done.LastLog)));
        int changedUnreported = 0;
        for (auto it = statusOf.begin(); it != statusOf.end(); ++it) {
            const QString stored =
                db.Column(QStringLiteral("select Status from tb_Plan where ID = %1").arg(it.key()))
                    .value(0);
            QVERIFY2(stored == kWaiting || stored == kEnabled, qPrintable(stored));
            const QString expected = done.Status.value(it.key(), it.value());
            if (stored != expected)
                ++changedUnreported;
            it.value() = stored; // the next writer starts from what is stored
        }
        QVERIFY(changedUnreported <= 1);
        QVERIFY(db.Column(QStringLiteral("select count(*) from tb_Plan where PlanName like "
                                         "'%1-scratch-%'")
                              .arg(tag))
                    .value(0)
                    .toInt()
                <= 1);

        // The next start: the queue holds the held plan and exactly the toggled plans that were
        // waiting; the others are in the once-only list. None is lost between the two.
        TMainLists lists;
        Required(LoadPlayQueue(lists.vstPlaying));
        Required(LoadPlanList(lists.vstOnce, kOnce));
        QStringList expectedQueue{QStringLiteral("held")}, expectedList;
        const QStringList queued = column(lists.vstPlaying, PlanCol::PlanName);
        const QStringList listed = column(lists.vstOnce, PlanCol::PlanName);
        for (auto it = statusOf.cbegin(); it != statusOf.cend(); ++it) {
            const QString name =
                db.Column(
                      QStringLiteral("select PlanName from tb_Plan where ID = %1").arg(it.key()))
                    .value(0);
            (it.value() == kWaiting ? expectedQueue : expectedList) << name;
        }
        QCOMPARE(QSet<QString>(queued.cbegin(), queued.cend()),
                 QSet<QString>(expectedQueue.cbegin(), expectedQueue.cend()));
        QCOMPARE(queued.size(), expectedQueue.size());
        QCOMPARE(QSet<QString>(listed.cbegin(), listed.cend()),
                 QSet<QString>(expectedList.cbegin(), expectedList.cend()));

        // And it is fully usable through the program's layer.
        const QString probe = tag + QStringLiteral("-probe");
        QVERIFY(PlanStore::InsertPlan(kDaily, probe, QStringLiteral("每天"),
                                      QStringLiteral("11:00:00"), QStringLiteral("11:01:00"),
                                      QStringLiteral("/m.mp3"), QStringLiteral("不限制"),
                                      QStringLiteral("不限制")));
        QVERIFY(Required(PlanStore::PlanNameExists(kDaily, probe)));
        const QString probeId =
            db.Column(QStringLiteral("select ID from tb_Plan where PlanName = '%1'").arg(probe))
                .value(0);
        QVERIFY(PlanStore::SetPlanStatus(probeId, QStringLiteral("已禁用")));
        PlanFields fields;
        fields.PlanName = probe;
        QVERIFY(PlanStore::AppendLog(fields, QStringLiteral("成功完成")));
        QVERIFY(PlanStore::DeletePlan(kDaily, probeId));
        QVERIFY(!Required(PlanStore::PlanNameExists(kDaily, probe)));
        QVERIFY(boxes.Messages.isEmpty());
        QVERIFY(!QFile::exists(journal));

        roundMs += timer.elapsed();
    }
    qInfo("%d rounds, %lld ms per round on average, %lld writes finished, %d hot journals "
          "rolled back",
          rounds, roundMs / rounds, steps, hotJournals);
    // What all of this rests on: a journal that survives the process (no "off" or "memory").
    const QString mode = Required(SqliteHelper::QueryTable(QStringLiteral("PRAGMA journal_mode")))
                             .FieldAsText(QStringLiteral("journal_mode"));
    QVERIFY2(QStringList({"delete", "truncate", "persist", "wal"}).contains(mode),
             qPrintable(mode));
}

QTEST_GUILESS_MAIN(TestCrashSafety)
#include "tst_crashsafety.moc"
