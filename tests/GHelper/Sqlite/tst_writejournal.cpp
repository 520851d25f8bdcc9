// The write journal (plan.dll.pending) where it went wrong: a journal of another database, a
// restart while a lock from before it is still held, a disk that takes no more, a file the
// program may not read, lines of the wrong types and a very long journal. Each case ends with
// the rows that had to arrive, each once, and the once-only statuses they had to leave.
//
// Runs as an operator would (not as root): root reads every file whatever its mode.
#include "GHelper/Sqlite/PlanRecords.h"
#include "GHelper/Sqlite/SqliteHelper.h"
#include "GHelper/Sqlite/WriteJournal.h"
#include "PlanSchema.h"
#include "common/FakeClock.h"
#include "common/FillableDisk.h"
#include "common/HeldLock.h"
#include "common/RunAsUser.h"
#include "common/RunLog.h"
#include "common/TestDatabase.h"
#include "lists/ListLoaders.h"
#include "lists/MainLists.h"
#include "schedule/ItemEndLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace {

const QString kOnce = QStringLiteral("一次性定时播放");
const QString kEnabled = QStringLiteral("已启用");
const QString kWaiting = QStringLiteral("等待播放");
const QString kDone = QStringLiteral("成功完成");

PlanFields logRow(const QString &name, const QString &id)
{
    PlanFields row;
    row.ID = id;
    row.PlanType = kOnce;
    row.PlanName = name;
    row.PlayDate = QStringLiteral("2026-12-14");
    row.BeginTime = QStringLiteral("08:00:00");
    return row;
}

// A bell that ended: its log row and its once-only plan's final status.
void bellEnded(TWriteJournal &journal, const QString &name, const QString &id)
{
    journal.AddLog(QStringLiteral("2026-12-14 08:00:00"), logRow(name, id), kDone);
    journal.AddStatus(id, kDone);
}

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The files set aside beside plan.dll.
QStringList setAside(const TestDatabase &db)
{
    return QDir(db.Folder()).entryList({QStringLiteral("plan.dll.pending.*.other")}, QDir::Files);
}

// A second plan.dll, made beside the first and moved over it as an operator would copy it in.
void replaceDatabase(const TestDatabase &db, bool used, const QString &onceId)
{
    const QString other = db.DbPath() + QStringLiteral(".copy");
    ExecSql(other, QString::fromUtf8(kPlanSchemaSql));
    ExecSql(other, QStringLiteral("insert into tb_Plan (ID, PlanType, Status, PlanName, PlayDate, "
                                  "BeginTime, EndTime, MusicUrl, LimitBeginDate, LimitEndDate) "
                                  "values (%1, '%2', '%3', '下周', '2026-12-21', '09:00:00', "
                                  "'09:01:00', '/tmp/none.mp3', '不限制', '不限制')")
                       .arg(onceId, kOnce, kEnabled));
    if (used) {
        // Another PC's file that the program has written to: it has an identity of its own.
        ExecSql(other, QStringLiteral("create table quelm_DbIdentity (Id text not null); insert "
                                      "into quelm_DbIdentity values ('0123456789abcdef')"));
    }
    QVERIFY(QFile::remove(db.DbPath()));
    QVERIFY(QFile::rename(other, db.DbPath()));
}

} // namespace

class tst_WriteJournal : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void journalAppliesOnlyToItsOwnDatabase_data();
    void journalAppliesOnlyToItsOwnDatabase();
    void restartUnderAnOldLockKeepsEveryRow_data();
    void restartUnderAnOldLockKeepsEveryRow();
    void fullDiskKeepsThePreviousJournal_data();
    void fullDiskKeepsThePreviousJournal();
    void unreadableJournalIsLeftAlone();
    void linesOfWrongTypesAreSkipped_data();
    void linesOfWrongTypesAreSkipped();
    void longJournalIsReadAfterStartInSteps();
    void earlierVersionsJournalGoesInOnce_data();
    void earlierVersionsJournalGoesInOnce();
    void startedItemGetsOneRowWhereverTheKill_data();
    void startedItemGetsOneRowWhereverTheKill();
};

void tst_WriteJournal::initTestCase()
{
    QVERIFY(geteuid() != 0);
}

void tst_WriteJournal::journalAppliesOnlyToItsOwnDatabase_data()
{
    QTest::addColumn<QString>("swap");
    QTest::addColumn<bool>("applied");
    QTest::addRow("the same plan.dll") << "" << true;
    // A backup of the same database is that database, older: its rows are its own.
    QTest::addRow("a copy of the same plan.dll") << "copy" << true;
    QTest::addRow("another PC's plan.dll copied in") << "used" << false;
    QTest::addRow("a plan.dll never used, or restored afresh") << "fresh" << false;
}

// A once-only plan ended "成功完成" while plan.dll was locked; the journal kept it. Then another
// plan.dll takes its place, with another once-only plan under the same ID, dated next week.
void tst_WriteJournal::journalAppliesOnlyToItsOwnDatabase()
{
    QFETCH(QString, swap);
    QFETCH(bool, applied);
    TestDatabase db;
    const SqliteHelper::ScopedBusyTimeout noWait(0);
    const QString id = QString::number(
        db.AddPlan(kOnce, kWaiting, QStringLiteral("早"), QStringLiteral("2026-12-14"),
                   QStringLiteral("08:00:00"), QStringLiteral("08:01:00")));
    TWriteJournal &journal = TWriteJournal::Instance();
    QVERIFY(journal.Flush()); // the program's start: plan.dll gets its identity
    const QString copy = db.DbPath() + QStringLiteral(".bak");
    QVERIFY(QFile::copy(db.DbPath(), copy));
    {
        HeldLock lock(db.DbPath());
        QVERIFY(lock.Take(HeldLock::Write));
        bellEnded(journal, QStringLiteral("早"), id);
        QVERIFY(!journal.Flush());
    }
    const QByteArray kept = contents(journal.FilePath());
    QVERIFY(!kept.isEmpty());

    // The program ends; the file is swapped; the program starts again.
    if (swap == QLatin1String("copy")) {
        QVERIFY(QFile::remove(db.DbPath()));
        QVERIFY(QFile::rename(copy, db.DbPath()));
    } else if (!swap.isEmpty()) {
        replaceDatabase(db, swap == QLatin1String("used"), id);
    }
    journal.Reload();
    TMainLists lists;
    lists.SetupColumns();
    Required(LoadPlanList(lists.vstOnce, kOnce));
    QVERIFY(journal.Flush());

    const QString status =
        db.Column(QStringLiteral("select Status from tb_Plan where ID = %1").arg(id)).value(0);
    const QStringList log = RunLog::Rows(db.DbPath(), QStringLiteral("PlanName"));
    QCOMPARE(journal.Pending(), 0);
    QVERIFY(!QFile::exists(journal.FilePath()));
    if (applied) {
        QCOMPARE(status, kDone);
        QCOMPARE(log, QStringList{"早"});
        QCOMPARE(setAside(db), QStringList());
        return;
    }
    // Not applied, and the plan of next week is listed as it is stored.
    QCOMPARE(status, kEnabled);
    QCOMPARE(log, QStringList());
    QCOMPARE(lists.vstOnce.GetRowCount(), 1);
    QCOMPARE(lists.vstOnce.GetCell(PlanCol::Status, 0), kEnabled);
    // Never deleted: renamed as it was, and said so.
    const QStringList aside = setAside(db);
    QCOMPARE(aside.size(), 1);
    QCOMPARE(contents(QDir(db.Folder()).filePath(aside[0])), kept);
    const QStringList notices = journal.TakeNotices();
    QCOMPARE(notices.size(), 1);
    QVERIFY2(notices[0].contains(QStringLiteral("另一个数据库")) && notices[0].contains(aside[0]),
             qPrintable(notices[0]));

    // Later rows go into the database now in use.
    bellEnded(journal, QStringLiteral("下周"), id);
    QVERIFY(journal.Flush());
    QCOMPARE(RunLog::Rows(db.DbPath(), QStringLiteral("PlanName")), QStringList{"下周"});
}

void tst_WriteJournal::restartUnderAnOldLockKeepsEveryRow_data()
{
    QTest::addColumn<bool>("wentIn");
    QTest::addColumn<int>("lockKind");
    QTest::addColumn<bool>("retryWhileFree");
    for (bool wentIn : {true, false})
        for (int kind : {int(HeldLock::Exclusive), int(HeldLock::Write)})
            for (bool retry : {false, true})
                QTest::addRow("%s, %s lock, %s",
                              wentIn ? "last rows went in before the kill"
                                     : "last rows still kept at the kill",
                              kind == HeldLock::Exclusive ? "exclusive" : "write",
                              retry ? "a retry in the free moment" : "no retry in it")
                    << wentIn << kind << retry;
}

// The program is killed; another program holds plan.dll from before the restart, frees it at
// +1.2 s and takes it again at +1.35 s; bells end at +7 s and +9 s; the program is killed at
// +12 s and started once more, now with plan.dll free. Every row arrives once.
void tst_WriteJournal::restartUnderAnOldLockKeepsEveryRow()
{
    QFETCH(bool, wentIn);
    QFETCH(int, lockKind);
    QFETCH(bool, retryWhileFree);
    TestDatabase db;
    FakeClock clock(QDateTime(QDate(2026, 12, 14), QTime(8, 0, 0)));
    const SqliteHelper::ScopedBusyTimeout noWait(0);
    QStringList ids;
    for (int i = 0; i < 3; ++i)
        ids << QString::number(db.AddPlan(kOnce, kEnabled, QStringLiteral("铃%1").arg(i),
                                          QStringLiteral("2026-12-14"), QStringLiteral("08:00:00"),
                                          QStringLiteral("08:01:00")));
    TWriteJournal &journal = TWriteJournal::Instance();
    QVERIFY(journal.Flush());
    HeldLock lock(db.DbPath());

    // The last run: the first bell was queued under a lock, then ended.
    QVERIFY(lock.Take(HeldLock::Write));
    journal.AddStatus(ids[0], kWaiting);
    QVERIFY(!journal.Flush());
    const QByteArray keptAtTheBell = contents(journal.FilePath());
    if (wentIn)
        lock.Release();
    bellEnded(journal, QStringLiteral("铃0"), ids[0]);
    QCOMPARE(bool(journal.Flush()), wentIn);
    if (wentIn) // killed after the commit, before the file was removed
        QVERIFY(write(journal.FilePath(), keptAtTheBell));

    // The restart, under a lock from before it.
    QVERIFY(lock.Take(HeldLock::Kind(lockKind)));
    journal.Reload();
    journal.Flush(); // the window's start; nothing goes in, or only what had not
    clock.AdvanceMs(1200);
    lock.Release();
    if (retryWhileFree) {
        clock.AdvanceMs(TWriteJournal::RetrySeconds * 1000);
        QVERIFY(journal.RetryIfDue());
        QCOMPARE(journal.Pending(), 0);
    }
    clock.AdvanceMs(150);
    QVERIFY(lock.Take(HeldLock::Kind(lockKind)));
    clock.AdvanceMs(5650);
    bellEnded(journal, QStringLiteral("铃1"), ids[1]);
    QVERIFY(!journal.Flush());
    clock.AdvanceMs(2000);
    bellEnded(journal, QStringLiteral("铃2"), ids[2]);
    QVERIFY(!journal.Flush());
    QVERIFY(!journal.HeldInMemoryOnly());

    // Killed at +12 s; started again with plan.dll free.
    clock.AdvanceMs(3000);
    lock.Release();
    journal.Reload();
    QVERIFY(journal.Flush());
    QCOMPARE(journal.Pending(), 0);
    QVERIFY(!QFile::exists(journal.FilePath()));
    QCOMPARE(RunLog::Rows(db.DbPath(), QStringLiteral("PlanName")),
             (QStringList{"铃0", "铃1", "铃2"}));
    QCOMPARE(db.Column(QStringLiteral("select Status from tb_Plan order by ID")),
             (QStringList{kDone, kDone, kDone}));
}

void tst_WriteJournal::fullDiskKeepsThePreviousJournal_data()
{
    QTest::addColumn<bool>("freedBeforeTheKill");
    QTest::addRow("space freed before the kill") << true;
    QTest::addRow("killed while the disk was full") << false;
}

// Rows kept while plan.dll was locked; then the disk fills up and another bell ends.
void tst_WriteJournal::fullDiskKeepsThePreviousJournal()
{
    QFETCH(bool, freedBeforeTheKill);
    TestDatabase db;
    FakeClock clock(QDateTime(QDate(2026, 12, 14), QTime(8, 0, 0)));
    const SqliteHelper::ScopedBusyTimeout noWait(0);
    FillableDisk disk;
    const QString first = QString::number(
        db.AddPlan(kOnce, kWaiting, QStringLiteral("早"), QStringLiteral("2026-12-14"),
                   QStringLiteral("08:00:00"), QStringLiteral("08:01:00")));
    const QString second = QString::number(
        db.AddPlan(kOnce, kWaiting, QStringLiteral("午"), QStringLiteral("2026-12-14"),
                   QStringLiteral("12:00:00"), QStringLiteral("12:01:00")));
    TWriteJournal &journal = TWriteJournal::Instance();
    QVERIFY(journal.Flush());
    HeldLock lock(db.DbPath());
    QVERIFY(lock.Take(HeldLock::Write));
    bellEnded(journal, QStringLiteral("早"), first);
    QVERIFY(!journal.Flush());
    const QByteArray before = contents(journal.FilePath());
    QVERIFY(!before.isEmpty());

    disk.Full = true;
    bellEnded(journal, QStringLiteral("午"), second);
    const DbResult written = journal.Flush();
    QVERIFY(!written);
    // The file is as it was; the status bar says where the rows are.
    QCOMPARE(contents(journal.FilePath()), before);
    QVERIFY(journal.HeldInMemoryOnly());
    const QString said = journal.KeptText(QStringLiteral("运行日志"), written);
    QVERIFY2(said.startsWith(QStringLiteral("磁盘已满或不可写：2 条记录暂存在内存中，将继续重试")),
             qPrintable(said));
    QVERIFY(!said.contains(QStringLiteral("已保留")));

    if (freedBeforeTheKill) {
        disk.Full = false;
        clock.AdvanceSeconds(TWriteJournal::RetrySeconds);
        QVERIFY(!journal.RetryIfDue()); // still locked, but now kept in the file
        QVERIFY(!journal.HeldInMemoryOnly());
        QVERIFY(journal.TakeNotices().join(QString()).contains(QStringLiteral("已保存")));
    }
    // Killed; started again with plan.dll free and space on the disk.
    disk.Full = false;
    lock.Release();
    journal.Reload();
    QVERIFY(journal.Flush());
    const QStringList expected = freedBeforeTheKill ? QStringList{"早", "午"} : QStringList{"早"};
    QCOMPARE(RunLog::Rows(db.DbPath(), QStringLiteral("PlanName")), expected);
    QCOMPARE(db.Column(QStringLiteral("select Status from tb_Plan order by ID")),
             (QStringList{kDone, freedBeforeTheKill ? kDone : kWaiting}));
}

// Another user's journal, or one this user may not read: it stays where it is, as it is, and
// the program says so once. Rows of this run are written all the same.
void tst_WriteJournal::unreadableJournalIsLeftAlone()
{
    TestDatabase db;
    const SqliteHelper::ScopedBusyTimeout noWait(0);
    const QString id = QString::number(
        db.AddPlan(kOnce, kWaiting, QStringLiteral("早"), QStringLiteral("2026-12-14"),
                   QStringLiteral("08:00:00"), QStringLiteral("08:01:00")));
    const QString path = db.DbPath() + QStringLiteral(".pending");
    const QByteArray theirs = "{\"journal\":2}\n{\"key\":\"aa\",\"status\":\"x\",\"id\":\"1\"}\n";
    QVERIFY(write(path, theirs));
    QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
    TWriteJournal &journal = TWriteJournal::Instance();
    journal.Reload();
    const QStringList notices = journal.TakeNotices();
    QCOMPARE(notices.size(), 1);
    QVERIFY2(notices[0].contains(QStringLiteral("无法读取")), qPrintable(notices[0]));

    HeldLock lock(db.DbPath());
    for (int round = 0; round < 2; ++round) {
        QVERIFY(lock.Take(HeldLock::Write));
        bellEnded(journal, QStringLiteral("早%1").arg(round), id);
        const DbResult kept = journal.Flush();
        QVERIFY(!kept);
        QVERIFY(journal.HeldInMemoryOnly());
        QVERIFY(journal.KeptText(QStringLiteral("运行日志"), kept)
                    .contains(QStringLiteral("暂存在内存中")));
        lock.Release();
        QVERIFY(journal.Flush());
        QCOMPARE(journal.Pending(), 0);
        QVERIFY(journal.TakeNotices().isEmpty()); // said once
        const QFileInfo still(path);
        QVERIFY(still.exists());
        QCOMPARE(still.size(), qint64(theirs.size()));
        QCOMPARE(still.permissions(), QFileDevice::Permissions());
    }
    QCOMPARE(RunLog::Rows(db.DbPath(), QStringLiteral("PlanName")), (QStringList{"早0", "早1"}));
    QCOMPARE(setAside(db), QStringList());
}

void tst_WriteJournal::linesOfWrongTypesAreSkipped_data()
{
    QTest::addColumn<QByteArray>("bad");
    QTest::addRow("status a number") << QByteArray(R"({"status":3,"id":"1"})");
    QTest::addRow("log time a number") << QByteArray(
        R"({"status":"成功完成","log":20261214,"plan":["1","a","b","c","d","e","f","g","h","i"]})");
    QTest::addRow("plan an object")
        << QByteArray(R"({"status":"成功完成","log":"2026-12-14 08:00:00","plan":{"a":1}})");
    QTest::addRow("plan cells of numbers") << QByteArray(
        R"({"status":"成功完成","log":"2026-12-14 08:00:00","plan":[1,2,3,4,5,6,7,8,9,10]})");
    QTest::addRow("plan too short")
        << QByteArray(R"({"status":"成功完成","log":"2026-12-14 08:00:00","plan":["1"]})");
    QTest::addRow("status without a plan ID") << QByteArray(R"({"status":"成功完成"})");
    QTest::addRow("plan ID a number") << QByteArray(R"({"status":"成功完成","id":7})");
    QTest::addRow("an array") << QByteArray(R"(["成功完成"])");
    QTest::addRow("not JSON") << QByteArray("成功完成 早");
}

// A journal of an earlier version (no identity, no keys) with one bad line between two rows.
void tst_WriteJournal::linesOfWrongTypesAreSkipped()
{
    QFETCH(QByteArray, bad);
    TestDatabase db;
    const QString id = QString::number(
        db.AddPlan(kOnce, kWaiting, QStringLiteral("早"), QStringLiteral("2026-12-14"),
                   QStringLiteral("08:00:00"), QStringLiteral("08:01:00")));
    const QByteArray good1 =
        R"({"status":"成功完成","log":"2026-12-14 08:00:00","plan":[")" + id.toUtf8()
        + R"(","一次性定时播放","等待播放","早","2026-12-14","08:00:00","08:01:00","/tmp/a.mp3","不限制","不限制"]})";
    const QByteArray good2 = R"({"status":"成功完成","id":")" + id.toUtf8() + R"("})";
    QVERIFY(
        write(db.DbPath() + QStringLiteral(".pending"), good1 + '\n' + bad + '\n' + good2 + '\n'));
    TWriteJournal &journal = TWriteJournal::Instance();
    journal.Reload();
    QCOMPARE(journal.Pending(), 2);
    QVERIFY(journal.Flush());
    QCOMPARE(
        RunLog::Rows(db.DbPath(), QStringLiteral("PlanName || '|' || Status || '|' || CreateTime")),
        QStringList{"早|成功完成|2026-12-14 08:00:00"});
    QCOMPARE(db.Column(QStringLiteral("select Status from tb_Plan")), QStringList{kDone});
    const QStringList notices = journal.TakeNotices();
    QCOMPARE(notices.size(), 1);
    QVERIFY2(notices[0].contains(QStringLiteral("1 行无法识别")), qPrintable(notices[0]));
}

// A journal of several megabytes: the start reads none of it; the queue checks read it on a
// thread of their own and write it a chunk at a time; a bell that ends meanwhile is kept and
// written after it.
void tst_WriteJournal::longJournalIsReadAfterStartInSteps()
{
    TestDatabase db;
    const QString id = QString::number(
        db.AddPlan(kOnce, kEnabled, QStringLiteral("早"), QStringLiteral("2026-12-14"),
                   QStringLiteral("08:00:00"), QStringLiteral("08:01:00")));
    const int rows = 16 * TWriteJournal::WritesPerFlush + 123;
    {
        TWriteJournal &journal = TWriteJournal::Instance();
        QVERIFY(journal.Flush());
        HeldLock lock(db.DbPath());
        QVERIFY(lock.Take(HeldLock::Write));
        const SqliteHelper::ScopedBusyTimeout noWait(0);
        PlanFields row = logRow(QString(), id);
        row.MusicUrl =
            QStringLiteral("/home/operator/音乐/上课铃/").repeated(8) + QStringLiteral("铃.mp3");
        for (int i = 1; i <= rows; ++i) {
            row.PlanName = QStringLiteral("旧%1").arg(i);
            journal.AddLog(QStringLiteral("2026-12-14 08:00:00"), row, kDone);
        }
        journal.AddStatus(id, kDone);
        QVERIFY(!journal.Flush());
    }
    QVERIFY(QFileInfo(TWriteJournal::Instance().FilePath()).size()
            > TWriteJournal::ReadAtOnceBytes);

    TWriteJournal &journal = TWriteJournal::Instance();
    journal.Reload(); // the restart: nothing read yet
    QCOMPARE(journal.Pending(), 0);
    TMainLists lists;
    lists.SetupColumns();
    Required(LoadPlanList(lists.vstOnce, kOnce));
    QCOMPARE(lists.vstOnce.GetRowCount(), 1);

    // A bell ends before the file is read: kept, in the file, not written before the old rows.
    journal.AddLog(QStringLiteral("2026-12-14 09:00:00"), logRow(QStringLiteral("新"), id), kDone);
    QVERIFY(journal.Flush());
    QCOMPARE(RunLog::Count(db.DbPath()), 0);

    int steps = 0;
    QList<int> written;
    for (QDeadlineTimer deadline(60000);
         QFile::exists(journal.FilePath()) && !deadline.hasExpired(); QTest::qWait(5)) {
        if (!journal.RetryIfDue())
            continue;
        ++steps;
        written << RunLog::Count(db.DbPath());
    }
    QVERIFY(!QFile::exists(journal.FilePath()));
    QCOMPARE(journal.Pending(), 0);
    // A chunk at a time: no step wrote more than one chunk.
    for (int i = 1; i < written.size(); ++i)
        QVERIFY(written[i] - written[i - 1] <= TWriteJournal::WritesPerFlush);
    QVERIFY2(steps >= 4, qPrintable(QString::number(steps)));
    const QStringList names = RunLog::Rows(db.DbPath(), QStringLiteral("PlanName"));
    QCOMPARE(names.size(), rows + 1);
    QCOMPARE(names.first(), QStringLiteral("旧1"));
    QCOMPARE(names[rows - 1], QStringLiteral("旧%1").arg(rows));
    QCOMPARE(names.last(), QStringLiteral("新"));
    QCOMPARE(db.Column(QStringLiteral("select Status from tb_Plan")), QStringList{kDone});
}

void tst_WriteJournal::earlierVersionsJournalGoesInOnce_data()
{
    QTest::addColumn<bool>("wentIn");
    QTest::addRow("its writes went in before the kill") << true;
    QTest::addRow("its writes still kept") << false;
}

// A journal of the earlier version: a mark that plan.dll took with the writes (user_version),
// then the writes, without keys. Written once, also when the program is killed again before
// its file is removed.
void tst_WriteJournal::earlierVersionsJournalGoesInOnce()
{
    QFETCH(bool, wentIn);
    TestDatabase db;
    const QString id = QString::number(
        db.AddPlan(kOnce, kWaiting, QStringLiteral("早"), QStringLiteral("2026-12-14"),
                   QStringLiteral("08:00:00"), QStringLiteral("08:01:00")));
    const QByteArray file =
        R"({"batch":4711})"
        "\n"
        R"({"status":"成功完成","log":"2026-12-14 08:00:00","plan":[")"
        + id.toUtf8()
        + R"(","一次性定时播放","等待播放","早","2026-12-14","08:00:00","08:01:00","/tmp/a.mp3","不限制","不限制"]})"
          "\n"
          R"({"status":"成功完成","id":")"
        + id.toUtf8()
        + R"("})"
          "\n";
    if (wentIn) {
        db.Exec(QStringLiteral("pragma user_version = 4711"));
        db.Exec(QStringLiteral("update tb_Plan set Status = '成功完成'"));
        db.Exec(QStringLiteral("insert into tb_Log (CreateTime, PlanName) values "
                               "('2026-12-14 08:00:00', '早')"));
    }
    const QString path = db.DbPath() + QStringLiteral(".pending");
    QVERIFY(write(path, file));
    TWriteJournal &journal = TWriteJournal::Instance();
    journal.Reload();
    QCOMPARE(journal.Pending(), 2);
    QByteArray atTheKill;
    {
        // A first try under a lock: the file is what a kill after the commit leaves.
        const SqliteHelper::ScopedBusyTimeout noWait(0);
        HeldLock lock(db.DbPath());
        QVERIFY(lock.Take(HeldLock::Write));
        QVERIFY(!journal.Flush());
        atTheKill = contents(path);
    }
    for (int start = 0; start < 2; ++start) {
        QVERIFY(journal.Flush());
        QCOMPARE(journal.Pending(), 0);
        QCOMPARE(RunLog::Rows(db.DbPath(), QStringLiteral("PlanName")), QStringList{"早"});
        QCOMPARE(db.Column(QStringLiteral("select Status from tb_Plan")), QStringList{kDone});
        QCOMPARE(setAside(db), QStringList());
        // Killed before the file was removed; started again.
        QVERIFY(write(path, atTheKill));
        journal.Reload();
        QCOMPARE(journal.Pending(), 2);
    }
}

void tst_WriteJournal::startedItemGetsOneRowWhereverTheKill_data()
{
    // Steps: S the item starts, E it ends ("成功完成"), C the start record is copied aside,
    // P the copy is put back (a kill before the record went), R a restart.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("row");
    const QString interrupted = QStringLiteral("播放中断 2026-12-14 08:00:00");
    const QString completed = QStringLiteral("成功完成 2026-12-14 08:00:30");
    QTest::addRow("killed while it plays") << "SR" << interrupted;
    QTest::addRow("ended, then killed") << "SER" << completed;
    QTest::addRow("killed after its end row went in, before its start record went")
        << "SCEPR" << completed;
    QTest::addRow("killed after the restart kept its row, before the record went")
        << "SCRPR" << interrupted;
    QTest::addRow("killed after the restart wrote its row, before the record went")
        << "SCRFPR" << interrupted;
}

void tst_WriteJournal::startedItemGetsOneRowWhereverTheKill()
{
    QFETCH(QString, steps);
    QFETCH(QString, row);
    TestDatabase db;
    FakeClock clock(QDateTime(QDate(2026, 12, 14), QTime(8, 0, 0, 400)));
    for (int i = 0; i < 3; ++i)
        db.AddPlan(kOnce, kEnabled, QStringLiteral("占位"), QStringLiteral("2026-12-14"),
                   QStringLiteral("09:00:00"), QStringLiteral("09:01:00"));
    const QString id = QString::number(
        db.AddPlan(kOnce, kWaiting, QStringLiteral("早读"), QStringLiteral("2026-12-14"),
                   QStringLiteral("08:00:00"), QStringLiteral("08:10:00")));
    PlanFields item = logRow(QStringLiteral("早读"), id);
    item.EndTime = QStringLiteral("08:10:00");
    TWriteJournal &journal = TWriteJournal::Instance();
    journal.Reload();
    TMainLists lists;
    lists.SetupColumns();
    TItemEndLog endLog(lists);
    const QString started = journal.StartedPath();
    QByteArray copy;

    for (const QChar step : steps) {
        switch (step.toLatin1()) {
        case 'S':
            endLog.Started(item);
            QVERIFY(QFile::exists(started));
            break;
        case 'E':
            clock.Set(QDateTime(QDate(2026, 12, 14), QTime(8, 0, 30)));
            endLog.Write(item, PlanStatus::Completed);
            break;
        case 'C':
            copy = contents(started);
            QVERIFY(!copy.isEmpty());
            break;
        case 'P':
            QVERIFY(write(started, copy));
            break;
        case 'F':
            QVERIFY(journal.Flush());
            QCOMPARE(journal.Pending(), 0);
            break;
        case 'R':
            clock.Set(QDateTime(QDate(2026, 12, 14), QTime(8, 2, 0)));
            journal.Reload();
            break;
        }
    }
    QVERIFY(journal.Flush());
    QCOMPARE(journal.Pending(), 0);
    QVERIFY(!QFile::exists(started));
    QCOMPARE(RunLog::Rows(db.DbPath(), QStringLiteral("Status || ' ' || CreateTime")),
             QStringList{row});
    QCOMPARE(db.Column(QStringLiteral("select Status from tb_Plan where ID = %1").arg(id)),
             QStringList{row.section(QLatin1Char(' '), 0, 0)});
}

int main(int argc, char *argv[])
{
    DropRootRights();
    QCoreApplication app(argc, argv);
    tst_WriteJournal test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_writejournal.moc"
