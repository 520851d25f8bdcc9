/*
 * Tests backup and restore of the program's SQLite plan database, calling the DatabaseBackup
 * functions directly and also running the backup and restore commands, which answer through fake
 * dialogs and finish on the event loop. Helpers in the anonymous namespace read rows, schemas and
 * cell types with the raw sqlite3 API, so every check bypasses the code under test. OtherProgram
 * holds a second connection that keeps a file open or locked. Each slot builds a TestDatabase and
 * queues the dialog answers (the chosen file, the confirmation) before it starts a command. It
 * then compares plan.dll, its .bak and the chosen file before and after.
 */
#include "GHelper/Sqlite/PlanRecords.h"
#include "GHelper/Sqlite/PlanStore.h"
#include "GHelper/Sqlite/ProfileStore.h"
#include "GHelper/Sqlite/SqliteHelper.h"
#include "PlanSchema.h"
#include "common/FakeClock.h"
#include "common/FakeDialogs.h"
#include "common/TestDatabase.h"
#include "exchange/DatabaseBackup.h"
#include "exchange/DatabaseJob.h"
#include "exchange/ExchangeCommands.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <optional>
#include <sqlite3.h>

namespace {

// Plan type names as stored in tb_Plan: kOnce marks the once-only plans the writer thread cycles
// through, kDaily the every-day plans the restore tests add and select.
const QString kOnce = QStringLiteral("一次性定时播放");
const QString kDaily = QStringLiteral("每天定时播放");

// Every row of a query on any database file, its cells joined by '|'; error text on failure.
QStringList rows(const QString &path, const QString &sql, QString *error = nullptr)
{
    QStringList out;
    sqlite3 *db = nullptr;
    sqlite3_stmt *stmt = nullptr;
    // Read-write (never created): a reader of a WAL database that can write removes the -wal
    // and -shm it made when it closes; a read-only one leaves them.
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK
        || sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK) {
        // A failed open or prepare returns an empty list, so a caller that passes no error pointer
        // cannot tell it from a query with no rows.
        if (error)
            *error = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        return out;
    }
    // Collects rows while sqlite3_step reports SQLITE_ROW; any other result ends the loop.
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        QStringList cells;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c)
            cells << QString::fromUtf8(
                reinterpret_cast<const char *>(sqlite3_column_text(stmt, c)));
        out << cells.join(QLatin1Char('|'));
    }
    // The statement is finalized before the close, because sqlite3_close refuses a connection that
    // still has an unfinalized statement.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return out;
}

// The program's schema columns apart from ID, in schema order; allRows and nonTextCells read
// exactly these, so any extra column in a source is never looked at.
const QStringList kPlanColumns{"PlanType", "Status",   "PlanName",       "PlayDate",    "BeginTime",
                               "EndTime",  "MusicUrl", "LimitBeginDate", "LimitEndDate"};
const QStringList kHolidayColumns{"HolidayName", "Status", "BeginDate", "EndDate"};
const QStringList kLogColumns{"CreateTime",     "PlanType",    "Status",  "PlanName",
                              "PlayDate",       "BeginTime",   "EndTime", "MusicUrl",
                              "LimitBeginDate", "LimitEndDate"};

// The rows of the three tables in the columns of the program's schema, by name (a restore keeps
// these and no others); `cast` reads each value as CAST(value AS TEXT).
QStringList allRows(const QString &path, bool cast = false)
{
    QStringList out;
    // One query per table: for tb_Holiday without cast it is "select 'H', ID, HolidayName, Status,
    // BeginDate, EndDate from tb_Holiday order by ID", giving rows like "H|3|…". The three tables
    // are appended in the fixed order P, H, L, so two files compare as one list.
    const auto table = [&](const char *tag, const char *name, const QStringList &columns) {
        QStringList cells;
        for (const QString &c : columns)
            cells << (cast ? QStringLiteral("CAST(%1 AS TEXT)").arg(c) : c);
        out << rows(path, QStringLiteral("select '%1', ID, %2 from %3 order by ID")
                              .arg(QLatin1String(tag), cells.join(QStringLiteral(", ")),
                                   QLatin1String(name)));
    };
    table("P", "tb_Plan", kPlanColumns);
    table("H", "tb_Holiday", kHolidayColumns);
    table("L", "tb_Log", kLogColumns);
    return out;
}

// The commands finish on the event loop; these wait for them as the window's thread would.
bool waitFor(const std::optional<bool> &done)
{
    // qWaitFor processes events while it polls, so completions queued on this thread can run;
    // after two minutes with no result the whole run aborts instead of failing one case.
    if (!QTest::qWaitFor([&] { return done.has_value(); }, 120000))
        qFatal("the command did not finish");
    // The callback's flag: true when the command copied or replaced, false when it refused, was
    // declined or blocked.
    return *done;
}

// Runs one restore command and returns its result. The blocker returns a reason that stops the
// restore (an empty std::function means no blocker), and the reload callback runs after a
// replacement. The file and confirmation answers must already be queued on FakeDialogs.
bool restoreAndWait(const std::function<QString()> &blocker, const std::function<void()> &reload)
{
    std::optional<bool> done;
    RestoreDatabaseCommand(blocker, reload, [&](bool replaced) { done = replaced; });
    return waitFor(done);
}

// Same for a backup; the target path is the queued file answer.
bool backupAndWait()
{
    std::optional<bool> done;
    BackupDatabaseCommand([&](bool copied) { done = copied; });
    return waitFor(done);
}

// SHA-256 of the whole file, used to prove that its bytes did not change; a missing or unreadable
// file gives an empty array.
QByteArray fileHash(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Creates or truncates the file and writes exactly these bytes (an empty array leaves an empty
// file), aborting the run on failure; returning the path lets a caller create and name a file in
// one expression.
QString writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// The three tables in the program's column order, each statement ending in ';'. Tests cut it with
// QString::section on ';': sections 0 to 1 give the tb_Plan and tb_Holiday statements without the
// final ';', and section 2 gives the tb_Log statement alone.
const char *kTables =
    "create table tb_Plan(ID integer primary key autoincrement, PlanType, Status, PlanName, "
    "PlayDate, BeginTime, EndTime, MusicUrl, LimitBeginDate, LimitEndDate);"
    "create table tb_Holiday(ID integer primary key autoincrement, HolidayName, Status, "
    "BeginDate, EndDate);"
    "create table tb_Log(ID integer primary key autoincrement, CreateTime, PlanType, Status, "
    "PlanName, PlayDate, BeginTime, EndTime, MusicUrl, LimitBeginDate, LimitEndDate);";

// The rows every restore source below starts from; IDs are not row numbers.
const char *kRows =
    "insert into tb_Plan(ID,PlanType,Status,PlanName,PlayDate,BeginTime,EndTime,MusicUrl,"
    "LimitBeginDate,LimitEndDate) values"
    "(7,'每天定时播放','已启用','上课铃','每天','08:00:00','08:01:00','/音乐/上课.mp3','不限制',"
    "'不限制'),"
    "(12,'一次性定时播放','已启用','考试','2026-10-10','09:30:00','09:31:00','/音乐/考试.mp3',"
    "'2026-10-01','2026-10-31'),"
    "(40,'每周定时播放','已禁用','周会 \"全体\"','周一','07:50:00','07:55:00','/音乐/周会.mp3',"
    "'不限制','不限制');"
    "insert into tb_Holiday(ID,HolidayName,Status,BeginDate,EndDate) values"
    "(3,'国庆节','已启用','2026-10-01','2026-10-07'),(9,'元旦','已启用','2027-01-01','2027-01-01');"
    "insert into tb_Log(ID,CreateTime,PlanType,Status,PlanName,PlayDate,BeginTime,EndTime,"
    "MusicUrl,LimitBeginDate,LimitEndDate) values(5,'2026-09-30 08:01:00','每天定时播放',"
    "'成功完成','上课铃','每天','08:00:00','08:01:00','/音乐/上课.mp3','不限制','不限制');";

// tb_Log's column names with no types and no key, so a table made from it accepts two rows with
// one ID; the DuplicateIds source relies on this.
const char *kLogColumnList = "ID, CreateTime, PlanType, Status, PlanName, PlayDate, BeginTime, "
                             "EndTime, MusicUrl, LimitBeginDate, LimitEndDate";

// A connection kept open by "another program" for as long as the test needs it.
class OtherProgram
{
public:
    // sqlite3_open opens read-write and creates the file if it is missing; a failure aborts the
    // run.
    explicit OtherProgram(const QString &path)
    {
        if (sqlite3_open(path.toUtf8().constData(), &FDb) != SQLITE_OK)
            qFatal("cannot open %s", qPrintable(path));
    }
    // Closing the connection rolls back any transaction that Exec left open; tests use this to
    // drop a lock they took with "begin exclusive".
    ~OtherProgram() { Close(); }
    // Runs one or more statements. A transaction begun here stays open across calls until "commit"
    // or Close, so its lock outlives the call.
    void Exec(const char *sql)
    {
        char *message = nullptr;
        if (sqlite3_exec(FDb, sql, nullptr, nullptr, &message) != SQLITE_OK)
            qFatal("%s: %s", sql, message);
    }
    // The handle is nulled after closing, so the destructor's later call passes null to
    // sqlite3_close, which does nothing.
    void Close()
    {
        sqlite3_close(FDb);
        FDb = nullptr;
    }

private:
    // The connection, owned by this object for its whole life.
    sqlite3 *FDb = nullptr;
};

// Each table's columns with their declared types and keys.
QStringList schemaOf(const QString &path)
{
    return rows(path, QStringLiteral("select m.name, p.cid, p.name, p.type, p.pk from "
                                     "sqlite_master m, pragma_table_info(m.name) p where "
                                     "m.type = 'table' and m.name not like 'sqlite%' "
                                     "order by m.name, p.cid"));
}

// Cells of the three tables that are neither text nor NULL (IDs aside).
QString nonTextCells(const QString &path)
{
    // Builds one scalar subquery per column and sums them with '+'. The result is one count as
    // text, "0" when every such cell is text or NULL; ID is not in the lists, so integer IDs never
    // count.
    QStringList terms;
    const auto table = [&](const char *name, const QStringList &columns) {
        for (const QString &c : columns)
            terms << QStringLiteral("(select count(*) from %1 where typeof(%2) not in "
                                    "('text', 'null'))")
                         .arg(QLatin1String(name), c);
    };
    table("tb_Plan", kPlanColumns);
    table("tb_Holiday", kHolidayColumns);
    table("tb_Log", kLogColumns);
    // value(0) yields an empty string if the query fails, which never compares equal to "0".
    return rows(path, QStringLiteral("select ") + terms.join(QStringLiteral(" + "))).value(0);
}

// Changes `from` to `to` (same length) inside one page of the file: the page of an index, so
// that the table still reads and only an integrity check finds the fault.
void corruptIndexPage(const QString &path, const QString &index, const QByteArray &from,
                      const QByteArray &to)
{
    const int pageSize = SqlColumn(path, QStringLiteral("pragma page_size")).value(0).toInt();
    const int root = SqlColumn(path, QStringLiteral("select rootpage from sqlite_master where "
                                                    "name = '%1'")
                                         .arg(index))
                         .value(0)
                         .toInt();
    QFile file(path);
    // A root below 2 means the name was not found (0) or pointed at the schema page; neither is an
    // index page to damage.
    if (root < 2 || !file.open(QIODevice::ReadWrite))
        qFatal("no index page");
    QByteArray bytes = file.readAll();
    // Pages are numbered from 1, so root page n begins at byte (n - 1) * page size: with 4096-byte
    // pages a root of 3 starts at 8192.
    const qsizetype start = qsizetype(root - 1) * pageSize;
    // The search starts at the page and a match counts only if it lies wholly inside that page, so
    // the table's own copy of the key is never touched and the table still reads as before.
    const qsizetype at = bytes.indexOf(from, start);
    if (at < 0 || at + from.size() > start + pageSize)
        qFatal("the key is not in the index page");
    // from and to must be the same length so that no offset in the file moves; both keys used here
    // are two three-byte UTF-8 characters.
    bytes.replace(at, to.size(), to);
    // The whole file is written back over itself from offset 0 and keeps its size.
    file.seek(0);
    file.write(bytes);
}

} // namespace

// Qt Test class: each private slot is a test, and a slot ending in _data supplies the rows that
// the slot of the same name runs once per row.
class tst_DatabaseBackup : public QObject
{
    Q_OBJECT

private slots:
    void backupWhileQueuingAndLogging();
    void backupCommandErrors();
    void restoreRefusesFileThatIsNoPlanDatabase_data();
    void restoreRefusesFileThatIsNoPlanDatabase();
    void restoreReplacesKeepsBakAndReloads();
    void restoreFromBakSwapsBack();
    void restoreNotConfirmedOrBlockedChangesNothing();
    void restoreSources_data();
    void restoreSources();
    void windowThreadTurnsWhileCopying_data();
    void windowThreadTurnsWhileCopying();
    void secondCommandWhileOneRunsIsRefused();
    void programEndingDuringRestoreLeavesNothing_data();
    void programEndingDuringRestoreLeavesNothing();
    void restoreCarriesDayProfiles_data();
    void restoreCarriesDayProfiles();
};

// A writer queues once-only plans and logs items, as the scan and the player do, while
// backups are taken: each backup is a whole database holding every row written before it
// began, and the last one every row of all.
void tst_DatabaseBackup::backupWhileQueuingAndLogging()
{
    // The 40 once-only plans give the writer a fixed set of IDs to cycle through, and the one
    // holiday is a row every backup must hold.
    TestDatabase db;
    QList<qint64> once;
    for (int i = 0; i < 40; ++i)
        once << db.AddPlan(kOnce, QStringLiteral("已启用"), QStringLiteral("早读 %1").arg(i),
                           QStringLiteral("2027-03-01"), QStringLiteral("07:00:00"),
                           QStringLiteral("07:05:00"));
    db.AddHoliday(QStringLiteral("春节"), QStringLiteral("已启用"), QStringLiteral("2027-02-06"),
                  QStringLiteral("2027-02-13"));

    // Shared with the writer thread: logged counts the log rows appended so far, and failed
    // records that a write returned false.
    std::atomic<int> logged{0};
    std::atomic<bool> failed{false};
    constexpr int kItems = 200;
    QThread *writer = QThread::create([&] {
        for (int i = 0; i < kItems; ++i) {
            // i % 40 picks the plan, so each of the 40 plans plays five times over the 200 items.
            const qint64 id = once[i % once.size()];
            const QString idText = QString::number(id);
            // The scan and the player write a few rows a second at most; a writer that never
            // pauses would starve every reader of the file, a backup as much as a list load.
            const auto pause = [] { QThread::msleep(5); };
            // Each item repeats the three writes of one play: status to waiting, one log row,
            // status to done; any failure ends the thread.
            if (!PlanStore::SetPlanStatus(idText, QStringLiteral("等待播放"))) {
                failed = true;
                return;
            }
            pause();
            PlanFields plan;
            plan.ID = idText;
            plan.PlanType = kOnce;
            plan.Status = QStringLiteral("正在播放");
            // The name carries a comma and double quotes, characters that any quoting of the row
            // would have to keep.
            plan.PlanName = QStringLiteral("早读 %1, \"第 %2 次\"").arg(i % once.size()).arg(i);
            plan.PlayDate = QStringLiteral("2027-03-01");
            plan.BeginTime = QStringLiteral("07:00:00");
            plan.EndTime = QStringLiteral("07:05:00");
            plan.MusicUrl = QStringLiteral("/音乐/早读.mp3");
            plan.LimitBeginDate = plan.LimitEndDate = QStringLiteral("不限制");
            // Minutes and seconds come from i, zero-padded to two digits: i = 125 gives minute 02
            // and second 05.
            const QString stamp = QStringLiteral("2027-03-01 07:%1:%2")
                                      .arg(i / 60, 2, 10, QLatin1Char('0'))
                                      .arg(i % 60, 2, 10, QLatin1Char('0'));
            if (!PlanStore::AppendLog(stamp, plan, QStringLiteral("成功完成"))) {
                failed = true;
                return;
            }
            // Set only after AppendLog returned, so any backup started after the main thread reads
            // this value must hold at least this many log rows.
            logged = i + 1;
            pause();
            if (!PlanStore::SetPlanStatus(idText, QStringLiteral("成功完成"))) {
                failed = true;
                return;
            }
            pause();
        }
    });
    writer->start();

    QStringList backups;
    QList<int> loggedBefore;
    // Backups continue while the writer runs and until at least three exist, so even a fast writer
    // leaves some backups to check.
    while (!writer->isFinished() || backups.size() < 3) {
        const QString target =
            QDir(db.Folder()).filePath(QStringLiteral("备份 %1.dll").arg(backups.size()));
        // Read before the backup starts; this is the lower bound on the log rows that backup must
        // contain.
        const int before = logged;
        const DatabaseBackup::TOutcome copied = DatabaseBackup::Backup(db.DbPath(), target);
        QVERIFY2(copied, qPrintable(copied.Reason));
        backups << target;
        loggedBefore << before;
        // A short pause between backups leaves the writer room to run, as the writer's pauses do
        // for readers.
        QThread::msleep(5);
    }
    // wait() returns only after the thread ends, and the QThread from QThread::create belongs to
    // the caller, so it is deleted here.
    writer->wait();
    delete writer;
    QVERIFY(!failed);
    QCOMPARE(logged.load(), kItems);

    // The final state after every write; the last backup below must match it exactly.
    const QStringList finalRows = allRows(db.DbPath());
    const QStringList finalLog =
        rows(db.DbPath(), QStringLiteral("select * from tb_Log order by ID"));
    QCOMPARE(finalLog.size(), kItems);
    bool sawPartial = false;
    for (int b = 0; b < backups.size(); ++b) {
        // Each backup must be a whole, consistent database, not a file copied mid-write.
        QCOMPARE(rows(backups[b], QStringLiteral("PRAGMA integrity_check")), QStringList{"ok"});
        const QStringList log =
            rows(backups[b], QStringLiteral("select * from tb_Log order by ID"));
        // Every log row written before the backup began is present; rows written during it may or
        // may not be.
        QVERIFY2(log.size() >= loggedBefore[b],
                 qPrintable(QStringLiteral("backup %1: %2 rows, %3 written before")
                                .arg(b)
                                .arg(log.size())
                                .arg(loggedBefore[b])));
        // The log rows it holds are the first rows of the final log, unchanged.
        QCOMPARE(log, finalLog.mid(0, log.size()));
        // Plans and the holiday were written before the writer started, so every backup holds all
        // 40 plans and that one holiday.
        QCOMPARE(rows(backups[b], QStringLiteral("select count(*) from tb_Plan")),
                 QStringList{"40"});
        QCOMPARE(rows(backups[b], QStringLiteral("select HolidayName from tb_Holiday")),
                 QStringList{QStringLiteral("春节")});
        // Records whether some backup caught the log part-way; timing decides this, so only a
        // warning depends on it.
        sawPartial = sawPartial || (log.size() > 0 && log.size() < kItems);
    }
    // The last backup, taken after the writer ended, holds every row of every table.
    const QString last = QDir(db.Folder()).filePath(QStringLiteral("最后.dll"));
    const DatabaseBackup::TOutcome copied = DatabaseBackup::Backup(db.DbPath(), last);
    QVERIFY2(copied, qPrintable(copied.Reason));
    QCOMPARE(allRows(last), finalRows);
    if (!sawPartial)
        qWarning("no backup fell in the middle of the writes this time");
}

void tst_DatabaseBackup::backupCommandErrors()
{
    // The fake clock fixes the day that goes into the suggested backup name. The fake dialogs
    // answer file requests from Files and record the requests, errors and infos the command shows.
    FakeClock clock(QDateTime(QDate(2027, 3, 1), QTime(9, 0)));
    FakeDialogs dialogs;
    TestDatabase db;
    db.AddHoliday(QStringLiteral("春节"), QStringLiteral("已启用"), QStringLiteral("2027-02-06"),
                  QStringLiteral("2027-02-13"));

    // Into a folder that does not exist: told, nothing left behind.
    const QString missing = QDir(db.Folder()).filePath(QStringLiteral("无此文件夹/备份.dll"));
    // The target lies in a folder that does not exist, so creating the copy fails.
    dialogs.Files.push_back(missing);
    backupAndWait();
    QCOMPARE(dialogs.FileRequests.size(), 1);
    QVERIFY(dialogs.FileRequests.constFirst().endsWith(QStringLiteral("plan-2027-03-01.dll")));
    QCOMPARE(dialogs.Errors.size(), 1);
    // Only the start of the message is checked; the rest names the target and the cause.
    QVERIFY2(dialogs.Errors.constFirst().startsWith(QStringLiteral("备份数据库失败：无法创建“")),
             qPrintable(dialogs.Errors.constFirst()));
    // Not even an empty file is left at the target.
    QVERIFY(!QFileInfo::exists(missing));

    // Onto plan.dll itself: refused, the database stays.
    const QByteArray before = fileHash(db.DbPath());
    dialogs.Clear();
    dialogs.Files.push_back(db.DbPath());
    backupAndWait();
    QCOMPARE(
        dialogs.Errors,
        QStringList{
            QStringLiteral("备份数据库失败：不能把数据库备份到它自己“%1”。").arg(db.DbPath())});
    QCOMPARE(fileHash(db.DbPath()), before);

    // Over an older backup: replaced whole.
    const QString old = writeBytes(QDir(db.Folder()).filePath(QStringLiteral("旧备份.dll")),
                                   QByteArray(100000, 'x'));
    dialogs.Clear();
    dialogs.Files.push_back(old);
    backupAndWait();
    QCOMPARE(dialogs.Infos, QStringList{QStringLiteral("数据库已备份到“%1”。").arg(old)});
    QCOMPARE(allRows(old), allRows(db.DbPath()));
    // An empty Reason from the check means the file is accepted as a plan database.
    QVERIFY(DatabaseBackup::CheckPlanDatabase(old).Reason.isEmpty());

    // No plan.dll at all: told, nothing created in its place.
    QFile::remove(db.DbPath());
    dialogs.Clear();
    dialogs.Files.push_back(QDir(db.Folder()).filePath(QStringLiteral("新备份.dll")));
    backupAndWait();
    QCOMPARE(
        dialogs.Errors,
        QStringList{QStringLiteral("备份数据库失败：数据库文件“%1”不存在。").arg(db.DbPath())});
    QVERIFY(!QFileInfo::exists(db.DbPath()));
    QVERIFY(!QFileInfo::exists(QDir(db.Folder()).filePath(QStringLiteral("新备份.dll"))));
}

void tst_DatabaseBackup::restoreRefusesFileThatIsNoPlanDatabase_data()
{
    QTest::addColumn<QString>("sql"); // builds the chosen database; empty: bytes is the file
    QTest::addColumn<QByteArray>("bytes");
    // reason is the text CheckPlanDatabase gives, which the error box also quotes.
    QTest::addColumn<QString>("reason");

    // A valid SQLite file with an unrelated table; its reason names tb_Plan as missing.
    QTest::addRow("SQLite database without the tables")
        << QStringLiteral("create table other(x)") << QByteArray()
        << QStringLiteral("缺少表 tb_Plan。");
    // Only the first two statements of kTables run, so tb_Plan and tb_Holiday exist and tb_Log
    // does not.
    QTest::addRow("without tb_Log") << QString::fromLatin1(kTables).section(QLatin1Char(';'), 0, 1)
                                    << QByteArray() << QStringLiteral("缺少表 tb_Log。");
    // This tb_Log lacks MusicUrl and LimitEndDate; the reason lists every missing column in schema
    // order, joined by the enumeration comma.
    QTest::addRow("tb_Log lacks columns")
        << QString::fromLatin1(kTables).section(QLatin1Char(';'), 0, 1)
               + QStringLiteral(";create table tb_Log(ID, CreateTime, PlanType, Status, PlanName, "
                                "PlayDate, BeginTime, EndTime, LimitBeginDate)")
        << QByteArray() << QStringLiteral("表 tb_Log 缺少列 MusicUrl、LimitEndDate。");
    // A view named tb_Log with only column x, so the reason lists every column as missing;
    // restoreSources covers a view that has them all, which is refused for being a view.
    QTest::addRow("a view is no table")
        << QString::fromLatin1(kTables).section(QLatin1Char(';'), 0, 1)
               + QStringLiteral(";create view tb_Log as select 1 as x")
        << QByteArray()
        << QStringLiteral("表 tb_Log 缺少列 ID、CreateTime、PlanType、Status、"
                          "PlanName、PlayDate、BeginTime、EndTime、MusicUrl、"
                          "LimitBeginDate、LimitEndDate。");
    // SQLite opens an empty file as a database with no tables, so it is refused for lacking
    // tb_Plan, not as a non-SQLite file.
    QTest::addRow("empty file") << QString() << QByteArray() << QStringLiteral("缺少表 tb_Plan。");
    // CSV text with CRLF line ends, bytes with no SQLite header.
    QTest::addRow("text file") << QString() << QByteArray("ID,PlanName\r\n1,早操\r\n")
                               << QStringLiteral("不是 SQLite 数据库。");
}

// Nothing changes: plan.dll keeps its bytes, no plan.dll.bak appears, nothing is reloaded.
void tst_DatabaseBackup::restoreRefusesFileThatIsNoPlanDatabase()
{
    QFETCH(QString, sql);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    FakeDialogs dialogs;
    TestDatabase db;
    db.AddPlan(kDaily, QStringLiteral("已启用"), QStringLiteral("上课"), QStringLiteral("每天"),
               QStringLiteral("08:00:00"), QStringLiteral("08:01:00"));
    const QByteArray before = fileHash(db.DbPath());

    // The chosen file is written first (empty for most rows), then the row's SQL, if any, runs on
    // it.
    const QString chosen = QDir(db.Folder()).filePath(QStringLiteral("别的.dll"));
    writeBytes(chosen, bytes);
    if (!sql.isEmpty())
        ExecSql(chosen, sql);
    // The direct check and the command must give the same reason.
    QCOMPARE(DatabaseBackup::CheckPlanDatabase(chosen).Reason, reason);

    dialogs.Files.push_back(chosen);
    // A confirmation is queued, but the refusal must come before any question.
    dialogs.Answers.push_back(true);
    int reloads = 0;
    // No blocker is given; the reload callback counts calls and must never run.
    QVERIFY(!restoreAndWait({}, [&] { ++reloads; }));
    // The box quotes the file and the reason, then after a carriage return says the current
    // database did not change.
    QCOMPARE(
        dialogs.Errors,
        QStringList{QStringLiteral("“%1”不是本程序的数据库，不能用来恢复：%2\r当前数据库没有改变。")
                        .arg(chosen, reason)});
    QVERIFY(dialogs.Questions.isEmpty());
    QCOMPARE(reloads, 0);
    QCOMPARE(fileHash(db.DbPath()), before);
    QVERIFY(!QFileInfo::exists(DatabaseBackup::BakPath(db.DbPath())));
    // Nothing left beside plan.dll either.
    QCOMPARE(QDir(db.Folder()).entryList(QDir::Files).size(), 2);
}

void tst_DatabaseBackup::restoreReplacesKeepsBakAndReloads()
{
    FakeDialogs dialogs;
    TestDatabase db;
    db.AddPlan(kDaily, QStringLiteral("已启用"), QStringLiteral("旧计划"), QStringLiteral("每天"),
               QStringLiteral("08:00:00"), QStringLiteral("08:01:00"));
    // The old contents, which must reappear in the .bak after the restore.
    const QStringList oldRows = allRows(db.DbPath());

    // Another PC's database: columns in another order and case, one extra column.
    const QString chosen = QDir(db.Folder()).filePath(QStringLiteral("另一台电脑.dll"));
    // Only the insert into TB_PLAN names columns in lower case; SQL names are case-insensitive, so
    // allRows reads this table by the schema's names and never reads Note.
    ExecSql(
        chosen,
        QStringLiteral("create table TB_PLAN(id integer primary key autoincrement, planname, "
                       "PLANTYPE, status, playdate, begintime, endtime, musicurl, limitbegindate, "
                       "limitenddate, Note);"
                       "create table tb_Holiday(ID integer primary key autoincrement, HolidayName, "
                       "Status, BeginDate, EndDate);"
                       "create table tb_Log(ID integer primary key autoincrement, CreateTime, "
                       "PlanType, Status, PlanName, PlayDate, BeginTime, EndTime, MusicUrl, "
                       "LimitBeginDate, LimitEndDate);"
                       "insert into TB_PLAN(planname, PLANTYPE, status, playdate, begintime, "
                       "endtime, musicurl, limitbegindate, limitenddate) values "
                       "('新计划','每天定时播放','已启用','每天','09:00:00','09:01:00','/a.mp3',"
                       "'不限制','不限制');"
                       "insert into tb_Holiday(HolidayName,Status,BeginDate,EndDate) values "
                       "('国庆节','已启用','2027-10-01','2027-10-07');"));
    // Read by the schema's names, so the restored file must match this with Note gone.
    const QStringList newRows = allRows(chosen);

    dialogs.Files.push_back(chosen);
    dialogs.Answers.push_back(true);
    QStringList seenAtReload;
    // The reload callback snapshots plan.dll, so the replacement must be complete by the time
    // reload runs.
    QVERIFY(restoreAndWait({}, [&] { seenAtReload = allRows(db.DbPath()); }));
    QVERIFY2(dialogs.Errors.isEmpty(), qPrintable(dialogs.Errors.join(u'\n')));
    // Exactly one confirmation is asked, and it names the chosen file.
    QCOMPARE(dialogs.Questions.size(), 1);
    QVERIFY(dialogs.Questions.constFirst().contains(chosen));
    // The success box names both the source and the .bak that keeps the old database.
    QCOMPARE(dialogs.Infos, QStringList{QStringLiteral("数据库已从“%1”恢复，原数据库保留为“%2”。")
                                            .arg(chosen, DatabaseBackup::BakPath(db.DbPath()))});
    QCOMPARE(seenAtReload, newRows);
    QCOMPARE(allRows(db.DbPath()), newRows);
    // The old database survives whole as the .bak.
    QCOMPARE(allRows(DatabaseBackup::BakPath(db.DbPath())), oldRows);
    QCOMPARE(rows(db.DbPath(), QStringLiteral("PRAGMA integrity_check")), QStringList{"ok"});
    // The program's own statements work on the restored file.
    QVERIFY(PlanStore::InsertHoliday(QStringLiteral("元旦"), QStringLiteral("2028-01-01"),
                                     QStringLiteral("2028-01-01")));
    QCOMPARE(Required(PlanStore::SelectPlansOfKind(kDaily)).RowCount(), 1);
    // The chosen file is left as it was, and no temporary file stays behind.
    QCOMPARE(allRows(chosen), newRows);
    // Three files: plan.dll, its .bak and the chosen file; a leftover temporary would raise the
    // count.
    QCOMPARE(QDir(db.Folder()).entryList(QDir::Files).size(), 3);
}

void tst_DatabaseBackup::restoreFromBakSwapsBack()
{
    FakeDialogs dialogs;
    TestDatabase db;
    db.AddHoliday(QStringLiteral("现在"), QStringLiteral("已启用"), QStringLiteral("2027-01-01"),
                  QStringLiteral("2027-01-01"));
    const QString bak = DatabaseBackup::BakPath(db.DbPath());
    // The .bak is written directly as a plan database holding one other holiday, then chosen as
    // the restore source.
    ExecSql(bak,
            QString::fromLatin1(kTables)
                + QStringLiteral("insert into tb_Holiday(HolidayName,Status,BeginDate,EndDate) "
                                 "values('以前','已启用','2026-01-01','2026-01-01');"));
    const QStringList now = allRows(db.DbPath());
    const QStringList earlier = allRows(bak);

    dialogs.Files.push_back(bak);
    dialogs.Answers.push_back(true);
    // Restoring from the .bak swaps the two files: the .bak's rows become plan.dll, and the
    // previous plan.dll becomes the new .bak.
    QVERIFY(restoreAndWait({}, {}));
    QVERIFY2(dialogs.Errors.isEmpty(), qPrintable(dialogs.Errors.join(u'\n')));
    QCOMPARE(allRows(db.DbPath()), earlier);
    QCOMPARE(allRows(bak), now);
}

void tst_DatabaseBackup::restoreNotConfirmedOrBlockedChangesNothing()
{
    FakeDialogs dialogs;
    TestDatabase db;
    db.AddHoliday(QStringLiteral("现在"), QStringLiteral("已启用"), QStringLiteral("2027-01-01"),
                  QStringLiteral("2027-01-01"));
    const QString chosen = QDir(db.Folder()).filePath(QStringLiteral("备份.dll"));
    // An acceptable source with the three tables and no rows, so only the confirmation and the
    // blocker can stop the restore.
    ExecSql(chosen, QString::fromLatin1(kTables));
    const QByteArray before = fileHash(db.DbPath());
    int reloads = 0;

    dialogs.Files.push_back(chosen);
    // The confirmation is declined: one question is asked, and no error or info follows.
    dialogs.Answers.push_back(false);
    QVERIFY(!restoreAndWait({}, [&] { ++reloads; }));
    QCOMPARE(dialogs.Questions.size(), 1);
    QVERIFY(dialogs.Errors.isEmpty() && dialogs.Infos.isEmpty());

    dialogs.Clear();
    dialogs.Files.push_back(chosen);
    dialogs.Answers.push_back(true);
    // The blocker gives a reason, so the restore stops although a confirmation is queued; the box
    // is that reason followed by the unchanged note.
    QVERIFY(!restoreAndWait([] { return QStringLiteral("正在播放计划。"); }, [&] { ++reloads; }));
    QCOMPARE(dialogs.Errors, QStringList{QStringLiteral("正在播放计划。\r当前数据库没有改变。")});

    // Neither attempt reloaded, wrote plan.dll or left a .bak.
    QCOMPARE(reloads, 0);
    QCOMPARE(fileHash(db.DbPath()), before);
    QVERIFY(!QFileInfo::exists(DatabaseBackup::BakPath(db.DbPath())));
}

namespace {
// The kinds of source restoreSources builds; the data table passes each one as an int.
enum Source {
    TriggerViewIndex,
    LogIsView,
    NumericColumns,
    WalFile,
    WalFileOpenElsewhere,
    MissingColumn,
    NotADatabase,
    LockedSource,
    CorruptIndex,
    BinaryValue,
    BadUtf8Text,
    DuplicateIds,
    Good,
};
} // namespace

void tst_DatabaseBackup::restoreSources_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("box"); // the start of the error box; empty: accepted

    // Prefix of every box for a file that fails the check; restoreSources puts the quoted path
    // before it.
    const QString unfit = QStringLiteral("不是本程序的数据库，不能用来恢复：");
    QTest::addRow("trigger that empties both lists, a view and an index")
        << int(TriggerViewIndex) << "触发器.dll" << QString();
    QTest::addRow("tb_Log is a view with every column")
        << int(LogIsView) << "视图.dll" << unfit + QStringLiteral("tb_Log 是视图，不是表。");
    QTest::addRow("INTEGER, REAL and NUMERIC columns")
        << int(NumericColumns) << "数字列.dll" << QString();
    QTest::addRow("WAL mode, and plan.dll too") << int(WalFile) << "wal.db" << QString();
    QTest::addRow("WAL mode, open in its program with rows only in its log")
        << int(WalFileOpenElsewhere) << "wal-open.db" << QString();
    QTest::addRow("missing column") << int(MissingColumn) << "缺列.dll"
                                    << unfit + QStringLiteral("表 tb_Holiday 缺少列 EndDate。");
    QTest::addRow("not a database")
        << int(NotADatabase) << "压缩包.dll" << unfit + QStringLiteral("不是 SQLite 数据库。");
    // The lock box carries the path through %1 instead of the quoted-path prefix; restoreSources
    // fills it with arg.
    QTest::addRow("locked by another program")
        << int(LockedSource) << "锁住.dll"
        << QStringLiteral("无法读取“%1”：数据库文件正被其他程序使用，请稍后再试。");
    // Only the start of the box is given; the integrity check's own text follows it.
    QTest::addRow("integrity check reports a corrupt index")
        << int(CorruptIndex) << "坏索引.dll"
        << unfit + QStringLiteral("数据库已损坏：完整性检查报告了 ");
    QTest::addRow("binary value that is no UTF-8 text")
        << int(BinaryValue) << "二进制.dll"
        << unfit
               + QStringLiteral("表 tb_Plan 中序号为 12 的行的 PlanName 不是文本（二进制数据）。");
    QTest::addRow("text that is no UTF-8, stored as TEXT")
        << int(BadUtf8Text) << "坏文本.dll"
        << unfit
               + QStringLiteral(
                   "表 tb_Holiday 中序号为 9 的行的 HolidayName 不是文本（无效的 UTF-8 编码）。");
    QTest::addRow("duplicate IDs") << int(DuplicateIds) << "重复.dll"
                                   << unfit + QStringLiteral("表 tb_Log 有重复的序号（ID）。");
    // '?', '#', '%', '&' and mode=rw all mean something in a SQLite URI filename; the restore must
    // take the name literally.
    QTest::addRow("good file with an awkward name")
        << int(Good) << "好的 #1?%&mode=rw.dll" << QString();
}

// What a restore takes from a source and what it leaves: accepted files become a plan.dll of
// the program's own schema with their rows as text and nothing else; refused ones change
// nothing. No -wal, -shm or half-built file is left beside plan.dll or the source.
void tst_DatabaseBackup::restoreSources()
{
    QFETCH(int, source);
    QFETCH(QString, fileName);
    QFETCH(QString, box);
    FakeDialogs dialogs;
    TestDatabase db;
    db.AddPlan(kDaily, QStringLiteral("已启用"), QStringLiteral("现在的计划"),
               QStringLiteral("每天"), QStringLiteral("10:00:00"), QStringLiteral("10:01:00"));
    const QString chosen = QDir(db.Folder()).filePath(fileName);
    const QString tables = QString::fromLatin1(kTables);
    // Holds a connection for the WAL and lock sources until the restore has run.
    std::unique_ptr<OtherProgram> other;
    // For accepted sources, the rows the restored plan.dll must hold; WalFile fills it in its
    // case, every other accepted source after the switch.
    QStringList expected; // the source's rows, each value CAST AS TEXT

    switch (Source(source)) {
    // A trigger that would wipe plans and holidays at the next log write, plus a view and an
    // index; all three must stay out of the restored file.
    case TriggerViewIndex:
        ExecSql(chosen, tables + QString::fromUtf8(kRows)
                            + QStringLiteral("create trigger wipe after insert on tb_Log begin "
                                             "delete from tb_Plan; delete from tb_Holiday; end;"
                                             "create view everything as select * from tb_Plan;"
                                             "create index byName on tb_Plan(PlanName);"));
        break;
    case LogIsView:
        // tb_Plan and tb_Holiday as usual; the tb_Log statement is renamed to LogRows, and tb_Log
        // becomes a view over it with every column, which must be refused as a view.
        ExecSql(chosen, tables.section(QLatin1Char(';'), 0, 1) + QStringLiteral(";")
                            + QString(tables.section(QLatin1Char(';'), 2, 2))
                                  .replace(QStringLiteral("tb_Log"), QStringLiteral("LogRows"))
                            + QStringLiteral(";create view tb_Log as select * from LogRows;"));
        break;
    case NumericColumns:
        // Declared types give these columns numeric affinity, so some text is stored as numbers:
        // '10' in the NUMERIC PlayDate becomes integer 10 and '2026' in the REAL PlanName becomes
        // 2026.0. '08:00:00' in an INTEGER column stays text because it is no number.
        ExecSql(chosen,
                QStringLiteral(
                    "create table tb_Plan(ID integer primary key autoincrement, PlanType TEXT, "
                    "Status TEXT, PlanName REAL, PlayDate NUMERIC, BeginTime INTEGER, EndTime "
                    "INTEGER, MusicUrl TEXT, LimitBeginDate INTEGER, LimitEndDate NUMERIC);"
                    "create table tb_Holiday(ID integer primary key autoincrement, HolidayName "
                    "TEXT, Status TEXT, BeginDate NUMERIC, EndDate INTEGER);"
                    "create table tb_Log(ID integer primary key autoincrement, CreateTime REAL, "
                    "PlanType TEXT, Status TEXT, PlanName TEXT, PlayDate NUMERIC, BeginTime "
                    "INTEGER, EndTime INTEGER, MusicUrl TEXT, LimitBeginDate INTEGER, "
                    "LimitEndDate NUMERIC);")
                    + QString::fromUtf8(kRows)
                    + QStringLiteral("insert into tb_Plan(ID,PlanType,Status,PlanName,PlayDate,"
                                     "BeginTime,EndTime,MusicUrl,LimitBeginDate,LimitEndDate) "
                                     "values(21,'每月定时播放','已启用','2026','10','08:00:00',"
                                     "'08:01:00','/a.mp3','2026.5','2026')"));
        break;
    case WalFile:
        ExecSql(chosen, tables + QString::fromUtf8(kRows));
        // The rows are taken before the switch to WAL, which changes journaling and not rows;
        // plan.dll is switched too, so the restore replaces a WAL database.
        expected = allRows(chosen, true);
        ExecSql(chosen, QStringLiteral("pragma journal_mode = wal"));
        ExecSql(db.DbPath(), QStringLiteral("pragma journal_mode = wal"));
        QCOMPARE(SqlColumn(chosen, QStringLiteral("pragma journal_mode")),
                 QStringList{QStringLiteral("wal")});
        break;
    case WalFileOpenElsewhere:
        ExecSql(chosen,
                tables + QString::fromUtf8(kRows) + QStringLiteral("pragma journal_mode = wal"));
        // The second connection turns off automatic checkpoints and inserts holiday 31, so that
        // row exists only in the -wal while the connection stays open; the expected rows read
        // below include it.
        other = std::make_unique<OtherProgram>(chosen);
        other->Exec("pragma wal_autocheckpoint = 0; insert into tb_Holiday(ID,HolidayName,"
                    "Status,BeginDate,EndDate) values(31,'只在日志里','已启用','2027-05-01',"
                    "'2027-05-03')");
        QVERIFY(QFileInfo::exists(chosen + QStringLiteral("-wal")));
        break;
    case MissingColumn:
        // Only tb_Holiday's column list contains "BeginDate, EndDate" as written (tb_Plan's reads
        // "LimitBeginDate, LimitEndDate"), so the replace drops EndDate from tb_Holiday alone.
        ExecSql(chosen, QString(tables).replace(QStringLiteral("BeginDate, EndDate"),
                                                QStringLiteral("BeginDate")));
        break;
    case NotADatabase: {
        // Four leading bytes and 4096 bytes from a fixed formula, with no SQLite header among
        // them.
        QByteArray bytes("PK\x03\x04");
        for (int i = 0; i < 4096; ++i)
            bytes += char((i * 37) ^ (i >> 3));
        writeBytes(chosen, bytes);
        break;
    }
    case LockedSource:
        ExecSql(chosen, tables + QString::fromUtf8(kRows));
        other = std::make_unique<OtherProgram>(chosen);
        // The exclusive transaction shuts out every other reader until other is reset after the
        // restore, which also rolls back the uncommitted delete.
        other->Exec("begin exclusive; delete from tb_Log");
        break;
    case CorruptIndex:
        ExecSql(chosen, tables + QString::fromUtf8(kRows)
                            + QStringLiteral("create index byName on tb_Plan(PlanName);"));
        // Renames one key in the index page only, so tb_Plan reads as before while integrity_check
        // reports the mismatch.
        corruptIndexPage(chosen, QStringLiteral("byName"), QStringLiteral("考试").toUtf8(),
                         QStringLiteral("考式").toUtf8());
        QVERIFY(SqlColumn(chosen, QStringLiteral("pragma integrity_check"))
                != QStringList{QStringLiteral("ok")});
        break;
    case BinaryValue:
        ExecSql(chosen, tables + QString::fromUtf8(kRows)
                            + QStringLiteral("update tb_Plan set PlanName = x'C3A9FF' "
                                             "where ID = 12"));
        break;
    case BadUtf8Text:
        // Bytes a tool wrote as text without checking them: a lone continuation byte, an
        // overlong form, a surrogate.
        ExecSql(chosen, tables + QString::fromUtf8(kRows)
                            + QStringLiteral("update tb_Holiday set HolidayName = "
                                             "CAST(x'E58583C0AFEDA080' AS TEXT) where ID = 9"));
        // typeof must report text, so this source reaches the UTF-8 check for text and not the
        // BLOB case of BinaryValue.
        QCOMPARE(SqlColumn(chosen, QStringLiteral("select typeof(HolidayName) from tb_Holiday "
                                                  "where ID = 9")),
                 QStringList{QStringLiteral("text")});
        break;
    case DuplicateIds:
        // tb_Log is built from the unkeyed column list; kRows runs, then its third statement, the
        // tb_Log insert, runs again, leaving two log rows with ID 5.
        ExecSql(chosen,
                tables.section(QLatin1Char(';'), 0, 1)
                    + QStringLiteral(";create table tb_Log(%1);").arg(QLatin1String(kLogColumnList))
                    + QString::fromUtf8(kRows)
                    + QString::fromUtf8(kRows).section(QLatin1Char(';'), 2, 2));
        break;
    case Good:
        // Text stored as a BLOB by some tool, a deleted plan's ID that is not to be handed out
        // again, an extra column of another version.
        ExecSql(chosen,
                tables + QString::fromUtf8(kRows)
                    + QStringLiteral("update tb_Holiday set HolidayName = CAST('春节' AS BLOB) "
                                     "where ID = 9;"
                                     "insert into tb_Plan(ID, PlanName) values(50, '删掉的');"
                                     "delete from tb_Plan where ID = 50;"
                                     "alter table tb_Log add column Note;"
                                     "update tb_Log set Note = x'00FF';"));
        break;
    }
    // Refused sources need no expected rows. Accepted ones other than WalFile take them now, after
    // every change above, so WalFileOpenElsewhere's include the row that exists only in the -wal.
    if (box.isEmpty() && expected.isEmpty())
        expected = allRows(chosen, true);
    const QByteArray before = fileHash(db.DbPath());
    const QStringList oldRows = allRows(db.DbPath());
    const QByteArray chosenBefore = fileHash(chosen);
    // An unusual mode the operator gave plan.dll; the restored file keeps it.
    const QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                    | QFile::WriteGroup | QFile::ReadUser | QFile::WriteUser;
    // The mode is set before the restore so that the check afterwards shows the new plan.dll kept
    // it.
    QVERIFY(QFile::setPermissions(db.DbPath(), mode));

    dialogs.Files.push_back(chosen);
    dialogs.Answers.push_back(true);
    int reloads = 0;
    // A confirmation is queued, but only an accepted source gets as far as asking.
    const bool replaced = restoreAndWait({}, [&] { ++reloads; });
    // The source is only read (checked before its other program lets go of it).
    QCOMPARE(fileHash(chosen), chosenBefore);
    // Resetting ends the lock of LockedSource and rolls back its delete; for a WAL source, closing
    // the last connection may checkpoint the log into the main file, which is why the hash was
    // compared first.
    other.reset();

    if (!box.isEmpty()) {
        QVERIFY(!replaced);
        QCOMPARE(dialogs.Errors.size(), 1);
        const QString shown = dialogs.Errors.constFirst();
        // The lock box carries the path through %1; every other box starts with the quoted path
        // followed by the row's text.
        const QString head = box.startsWith(QStringLiteral("无法读取"))
                                 ? box.arg(chosen)
                                 : QStringLiteral("“%1”").arg(chosen) + box;
        QVERIFY2(shown.startsWith(head) && shown.endsWith(QStringLiteral("\r当前数据库没有改变。")),
                 qPrintable(shown));
        QVERIFY(dialogs.Questions.isEmpty());
        QCOMPARE(reloads, 0);
        QCOMPARE(fileHash(db.DbPath()), before);
        QVERIFY(!QFileInfo::exists(DatabaseBackup::BakPath(db.DbPath())));
    } else {
        QVERIFY2(replaced, qPrintable(dialogs.Errors.join(u'\n')));
        QCOMPARE(reloads, 1);
        const QString plan = db.DbPath();
        // Only the program's three tables: no trigger, view or index came along.
        QCOMPARE(SqlColumn(plan, QStringLiteral("select type || ' ' || name from sqlite_master "
                                                "where name not like 'sqlite%' order by name")),
                 (QStringList{"table tb_Holiday", "table tb_Log", "table tb_Plan"}));
        // A fresh file built from the program's own schema SQL is the reference for the restored
        // tables, columns, types and keys.
        const QString fresh = QDir(db.Folder()).filePath(QStringLiteral("fresh.db"));
        ExecSql(fresh, QString::fromUtf8(kPlanSchemaSql));
        QCOMPARE(schemaOf(plan), schemaOf(fresh));
        QFile::remove(fresh);
        // The rows equal the source's values cast to text, and the next check shows no cell holds
        // anything but text or NULL.
        QCOMPARE(allRows(plan), expected);
        QCOMPARE(nonTextCells(plan), QStringLiteral("0"));
        QCOMPARE(rows(plan, QStringLiteral("PRAGMA integrity_check")), QStringList{"ok"});
        // The header is a plain rollback-journal database's.
        QCOMPARE(SqlColumn(plan, QStringLiteral("pragma journal_mode")),
                 QStringList{QStringLiteral("delete")});
        // The sequence keeps 50 from the deleted plan, so that ID is not handed out again.
        if (Source(source) == Good)
            QCOMPARE(SqlColumn(plan, QStringLiteral("select seq from sqlite_sequence where "
                                                    "name = 'tb_Plan'")),
                     QStringList{QStringLiteral("50")});
        // The previous plan.dll survives whole as the .bak.
        QCOMPARE(allRows(DatabaseBackup::BakPath(plan)), oldRows);
        QCOMPARE(QFile::permissions(plan), mode);

        // The program's own log write leaves every plan and holiday in place.
        const int plans =
            SqlColumn(plan, QStringLiteral("select count(*) from tb_Plan")).value(0).toInt();
        const int holidays =
            SqlColumn(plan, QStringLiteral("select count(*) from tb_Holiday")).value(0).toInt();
        PlanFields logged;
        logged.PlanType = kDaily;
        logged.PlanName = QStringLiteral("上课铃");
        QVERIFY(PlanStore::AppendLog(QStringLiteral("2026-10-09 08:01:00"), logged,
                                     QStringLiteral("成功完成")));
        QCOMPARE(SqlColumn(plan, QStringLiteral("select count(*) from tb_Plan")),
                 QStringList{QString::number(plans)});
        QCOMPARE(SqlColumn(plan, QStringLiteral("select count(*) from tb_Holiday")),
                 QStringList{QString::number(holidays)});
        // The program reads the values as the text they are.
        if (Source(source) == NumericColumns) {
            ResultTable monthly =
                Required(PlanStore::SelectPlansOfKind(QStringLiteral("每月定时播放")));
            QCOMPARE(monthly.RowCount(), 1);
            QCOMPARE(monthly.FieldAsText(QStringLiteral("PlayDate")), QStringLiteral("10"));
            QCOMPARE(monthly.FieldAsText(QStringLiteral("BeginTime")), QStringLiteral("08:00:00"));
            // '2026' went into a REAL column, was stored as 2026.0, and now reads back as that
            // text.
            QCOMPARE(monthly.FieldAsText(QStringLiteral("PlanName")), QStringLiteral("2026.0"));
        }
    }
    // Nothing stray beside plan.dll or the source.
    for (const QString &path : {db.DbPath(), chosen})
        for (const char *suffix : {"-wal", "-shm", "-journal"})
            QVERIFY2(!QFileInfo::exists(path + QLatin1String(suffix)),
                     qPrintable(path + QLatin1String(suffix)));
    QCOMPARE(QDir(db.Folder()).entryList({QStringLiteral("plan.dll.*-*")}, QDir::Files),
             QStringList());
}

void tst_DatabaseBackup::windowThreadTurnsWhileCopying_data()
{
    // Row 0 restores a source grown by 1.2 million log rows, row 1 a source locked for one second,
    // row 2 backs up a plan.dll grown the same way.
    QTest::addColumn<int>("job");
    QTest::addRow("restore of a large file") << 0;
    QTest::addRow("restore of a file another program locks for a second") << 1;
    QTest::addRow("backup of a large plan.dll") << 2;
}

// The check and the copy run beside the window's thread: a timer of that thread keeps
// ticking. A lock the window's thread lets go of during the check is waited out: with the
// check on that thread the lock could not end before the check gave up.
void tst_DatabaseBackup::windowThreadTurnsWhileCopying()
{
    QFETCH(int, job);
    const bool locked = job == 1, backup = job == 2;
    FakeDialogs dialogs;
    TestDatabase db;
    const QString chosen = QDir(db.Folder()).filePath(QStringLiteral("大.dll"));
    ExecSql(chosen, QString::fromLatin1(kTables) + QString::fromUtf8(kRows));
    constexpr int kLogRows = 1200000;
    std::unique_ptr<OtherProgram> other;
    if (locked) {
        other = std::make_unique<OtherProgram>(chosen);
        // The other connection takes an exclusive lock and inserts a holiday. The timer that
        // commits it runs on this thread, so the lock ends only if this thread keeps turning while
        // the restore waits.
        other->Exec("begin exclusive; insert into tb_Holiday(HolidayName) values('锁住时写的')");
        QTimer::singleShot(1000, [&] { other->Exec("commit"); });
    } else {
        const QString large = backup ? db.DbPath() : chosen;
        // A recursive CTE inserts kLogRows rows in one statement; the row number in PlanName and
        // MusicUrl gives each row its own text, and the file's size is logged.
        ExecSql(large,
                QStringLiteral(
                    "insert into tb_Log(CreateTime,PlanType,Status,PlanName,PlayDate,BeginTime,"
                    "EndTime,MusicUrl,LimitBeginDate,LimitEndDate) with recursive n(i) as "
                    "(select 1 union all select i + 1 from n where i < %1) select "
                    "'2026-01-01 08:00:00','每天定时播放','成功完成','上课铃 ' || i,'每天',"
                    "'08:00:00','08:01:00','/home/user/音乐/铃声/上课铃-' || i || '.mp3',"
                    "'不限制','不限制' from n")
                    .arg(kLogRows));
        qInfo("source: %lld MB", QFileInfo(large).size() >> 20);
    }

    QElapsedTimer clock;
    // last starts at 0, so the first gap is measured from the clock's start.
    qint64 last = 0, largestGap = 0;
    int ticks = 0;
    QTimer ticker;
    // A precise 20 ms timer on this thread records the largest gap between ticks; a blocked thread
    // would show as one long gap.
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        largestGap = std::max(largestGap, now - last);
        last = now;
        ++ticks;
    });
    const QString target = QDir(db.Folder()).filePath(QStringLiteral("备份.dll"));
    dialogs.Files.push_back(backup ? target : chosen);
    dialogs.Answers.push_back(true);
    clock.start();
    ticker.start(20);
    // Waiting processes events, so both the ticker and the commit timer run during the command.
    const bool done = backup ? backupAndWait() : restoreAndWait({}, {});
    const qint64 took = clock.elapsed();
    ticker.stop();
    // The lock was committed long before, so closing the other connection here only releases the
    // file.
    other.reset();
    qInfo("%s took %lld ms; 20 ms timer ticked %d times, largest gap %lld ms",
          backup ? "backup" : "restore", took, ticks, largestGap);
    QVERIFY2(done, qPrintable(dialogs.Errors.join(u'\n')));
    // Three holidays: kRows' two plus the one committed under the lock, so the restore waited for
    // the lock and read the committed state.
    if (locked)
        QCOMPARE(SqlColumn(db.DbPath(), QStringLiteral("select count(*) from tb_Holiday")),
                 QStringList{QStringLiteral("3")});
    else
        QCOMPARE(
            SqlColumn(backup ? target : db.DbPath(), QStringLiteral("select count(*) from tb_Log")),
            QStringList{QString::number(kLogRows + (backup ? 0 : 1))});
    // A frozen thread would show the whole check as one gap (seconds); the bound leaves room
    // for a loaded machine.
    QVERIFY2(largestGap < 1500, qPrintable(QString::number(largestGap)));
}

// One backup or restore at a time: a second command while one runs says so and asks nothing.
void tst_DatabaseBackup::secondCommandWhileOneRunsIsRefused()
{
    FakeDialogs dialogs;
    TestDatabase db;
    const QString chosen = QDir(db.Folder()).filePath(QStringLiteral("备份.dll"));
    ExecSql(chosen, QString::fromLatin1(kTables) + QString::fromUtf8(kRows));
    dialogs.Files.push_back(chosen);
    dialogs.Answers.push_back(true);
    std::optional<bool> first;
    // Not waited for: the restore keeps running while further commands are issued.
    RestoreDatabaseCommand({}, {}, [&](bool replaced) { first = replaced; });
    // Busy is already set when the command call returns, before any event is processed.
    QVERIFY(TDatabaseJob::Instance().Busy());

    const QString busy = QStringLiteral("正在备份或恢复数据库，请等它完成后再试。");
    // A second file answer is queued so that any command that asked would take it; FileRequests
    // staying at one shows that neither did.
    dialogs.Files.push_back(QDir(db.Folder()).filePath(QStringLiteral("另一个.dll")));
    std::optional<bool> second, third;
    BackupDatabaseCommand([&](bool copied) { second = copied; });
    RestoreDatabaseCommand({}, {}, [&](bool replaced) { third = replaced; });
    // Both refusals finish at once: their callbacks have already run with false, and each showed
    // the busy box.
    QCOMPARE(second, std::optional<bool>(false));
    QCOMPARE(third, std::optional<bool>(false));
    QCOMPARE(dialogs.Errors, (QStringList{busy, busy}));
    QCOMPARE(dialogs.FileRequests.size(), 1);

    // The first restore still finishes normally and shows its one info box.
    QVERIFY(waitFor(first));
    QVERIFY(!TDatabaseJob::Instance().Busy());
    QCOMPARE(dialogs.Infos.size(), 1);
}

void tst_DatabaseBackup::programEndingDuringRestoreLeavesNothing_data()
{
    QTest::addColumn<bool>("locked");
    QTest::addRow("while copying") << false;
    QTest::addRow("while waiting for another program's lock") << true;
}

// The program ends while a restore checks and copies: the work gives up, the half-built file
// goes, no box opens and plan.dll stays as it was.
void tst_DatabaseBackup::programEndingDuringRestoreLeavesNothing()
{
    QFETCH(bool, locked);
    FakeDialogs dialogs;
    TestDatabase db;
    const QString chosen = QDir(db.Folder()).filePath(QStringLiteral("中途.dll"));
    ExecSql(chosen, QString::fromLatin1(kTables) + QString::fromUtf8(kRows));
    std::unique_ptr<OtherProgram> other;
    if (locked) {
        other = std::make_unique<OtherProgram>(chosen);
        // The lock holds until other is reset below, so the restore is still waiting on it when
        // the program ends.
        other->Exec("begin exclusive; delete from tb_Log");
    } else {
        // 600000 log rows make the copy last long enough to be interrupted.
        ExecSql(chosen, QStringLiteral("insert into tb_Log(CreateTime, PlanName) with recursive "
                                       "n(i) as (select 1 union all select i + 1 from n where "
                                       "i < 600000) select '2026-01-01 08:00:00', 'x' || i "
                                       "from n"));
    }
    const QByteArray before = fileHash(db.DbPath());
    dialogs.Files.push_back(chosen);
    dialogs.Answers.push_back(true);
    std::optional<bool> finished;
    RestoreDatabaseCommand({}, {}, [&](bool replaced) { finished = replaced; });
    // Well inside the work (the copy, or the lock's wait of several seconds).
    QThread::msleep(locked ? 300 : 150);
    // StopAndWait ends the running job as the program's exit would; by the time it returns, the
    // completion callback has run with false.
    TDatabaseJob::Instance().StopAndWait();
    QCOMPARE(finished, std::optional<bool>(false));
    QVERIFY(!TDatabaseJob::Instance().Busy());
    QVERIFY(dialogs.Errors.isEmpty() && dialogs.Infos.isEmpty() && dialogs.Questions.isEmpty());
    QCOMPARE(fileHash(db.DbPath()), before);
    // Only plan.dll matches plan.dll*: the interrupted restore left no .bak, journal or partial
    // copy.
    QCOMPARE(QDir(db.Folder()).entryList({QStringLiteral("plan.dll*")}, QDir::Files),
             QStringList{QStringLiteral("plan.dll")});
    // The next command runs as usual.
    other.reset();
    // After being stopped, the job accepts and completes a new command.
    dialogs.Files.push_back(chosen);
    dialogs.Answers.push_back(true);
    QVERIFY(restoreAndWait({}, {}));
}

void tst_DatabaseBackup::restoreCarriesDayProfiles_data()
{
    QTest::addColumn<QString>("profileSql"); // added to kTables and kRows in the chosen file
    QTest::addColumn<QString>("reason");     // why the file is refused; empty: accepted
    QTest::addColumn<QStringList>("profiles");
    QTest::addColumn<QStringList>("members"); // PlanID|ProfileID
    QTest::addColumn<QStringList>("days");    // ProfileID|DayName|Status|BeginDate|EndDate
    // The ID the next new profile must get after the restore; empty where it is not checked.
    QTest::addColumn<QString>("nextProfileId");

    // The program's own profile tables, as a file of a current copy holds them.
    const QString schema = QString::fromUtf8(kProfileSchemaSql);
    // Without profile tables the restored file has none either, and it reads as the regular
    // profile alone with ID 1.
    QTest::addRow("an older copy's file, without the tables")
        << QString() << QString() << QStringList{"1=常规作息"} << QStringList() << QStringList()
        << QString();
    // IDs that are not row numbers; a membership row of a plan the file no longer has.
    QTest::addRow("with the tables")
        << schema
               + QStringLiteral(
                   "update quelm_Profile set ProfileName = '平时' where ID = 1;"
                   "insert into quelm_Profile (ID, ProfileName) values (5, '考试周'), (6, "
                   "'运动会');"
                   "delete from quelm_Profile where ID = 6;"
                   "insert into quelm_PlanProfile values (7, 5), (40, 1), (99, 5);"
                   "insert into quelm_ProfileDay values (8, 5, '期中', '已启用', '2026-11-09', "
                   "'2026-11-13'), (4, 5, '补考', '已禁用', '2026-12-01', '2026-12-01');"
                   // A cycle of the exam row, and a rule of a row the file no longer has.
                   "insert into quelm_ProfileDayRule values (8, 2, 2, '2026-11-02', 0), "
                   "(77, 1, 1, null, 3);")
        << QString() << QStringList{"1=平时", "5=考试周"} << QStringList{"7|5", "40|1"}
        << QStringList{"5|补考|已禁用|2026-12-01|2026-12-01", "5|期中|已启用|2026-11-09|2026-11-13"}
        << "7";
    // Profile 9 has no name and nothing refers to it, so it is dropped. The regular profile 1 is
    // supplied though the file lacks it, and the next ID is 3.
    QTest::addRow("a tool's table of profiles alone, without the regular one")
        << QStringLiteral("create table quelm_Profile (ID integer primary key, ProfileName);"
                          "insert into quelm_Profile values (2, '考试周'), (9, null);")
        << QString() << QStringList{"1=常规作息", "2=考试周"} << QStringList() << QStringList()
        << "3";
    // Refused with the same missing-column reason as for the plan tables.
    QTest::addRow("calendar lacking a column")
        << QStringLiteral("create table quelm_ProfileDay (ID integer primary key, ProfileID, "
                          "DayName, Status, BeginDate)")
        << QStringLiteral("表 quelm_ProfileDay 缺少列 EndDate。") << QStringList() << QStringList()
        << QStringList() << QString();

    // Hostile profile rows: plans of a profile that is not there show in no list and never
    // play; two profiles of one name make a name in a CSV file ambiguous.
    const QString five = schema
                         + QStringLiteral("insert into quelm_Profile (ID, ProfileName) values (5, "
                                          "'考试周');");
    // A refused row expects no profiles, memberships, days or next ID; only its reason is checked.
    const auto refused = [&](const char *name, const QString &sql, const QString &why) {
        QTest::addRow("%s", name) << sql << why << QStringList() << QStringList() << QStringList()
                                  << QString();
    };
    // Plan 40's membership names profile 8, which the file lacks.
    refused("membership naming a missing profile",
            five + QStringLiteral("insert into quelm_PlanProfile values (7, 5), (40, 8);"),
            QStringLiteral(
                "表 quelm_PlanProfile 中计划序号为 40 的行指向不存在的作息方案（序号 8）。"));
    // The membership gives the profile's name where its number belongs.
    refused(
        "membership naming a profile by its name, not its ID",
        five + QStringLiteral("insert into quelm_PlanProfile values (7, '考试周');"),
        QStringLiteral("表 quelm_PlanProfile 中计划序号为 7 的行的作息方案序号“考试周”不是整数。"));
    refused(
        "membership with a fractional profile ID",
        five + QStringLiteral("insert into quelm_PlanProfile values (7, 5.5);"),
        QStringLiteral("表 quelm_PlanProfile 中计划序号为 7 的行的作息方案序号“5.5”不是整数。"));
    // The nameless profile 9 is dropped, so plan 7's membership that names it points at nothing.
    refused(
        "membership naming a profile without a name, which stays behind",
        QStringLiteral("create table quelm_Profile (ID integer primary key, ProfileName);"
                       "insert into quelm_Profile values (2, '考试周'), (9, null);"
                       "create table quelm_PlanProfile (PlanID integer primary key, "
                       "ProfileID);"
                       "insert into quelm_PlanProfile values (7, 9);"),
        QStringLiteral("表 quelm_PlanProfile 中计划序号为 7 的行指向不存在的作息方案（序号 9）。"));
    refused("calendar row naming a missing profile",
            five
                + QStringLiteral("insert into quelm_ProfileDay values (8, 6, '运动会', '已启用', "
                                 "'2026-11-09', '2026-11-13');"),
            QStringLiteral("表 quelm_ProfileDay 中序号为 8 的行指向不存在的作息方案（序号 6）。"));
    refused("profile with an empty name",
            schema + QStringLiteral("insert into quelm_Profile values (14, '');"),
            QStringLiteral("表 quelm_Profile 中序号为 14 的作息方案没有名称。"));
    // An ideographic space plus a plain space counts as no name, so trimming removes the
    // ideographic space as well.
    refused("profile named with an ideographic space alone",
            schema + QStringLiteral("insert into quelm_Profile values (14, '\u3000 ');"),
            QStringLiteral("表 quelm_Profile 中序号为 14 的作息方案没有名称。"));
    // Names are compared after trimming, so profile 11's name with a leading blank clashes with
    // profile 5's.
    refused("two profiles of one name, blanks around one of them",
            five + QStringLiteral("insert into quelm_Profile values (11, ' 考试周');"),
            QStringLiteral("表 quelm_Profile 中序号为 5 和 11 的作息方案同名（“考试周”）。"));
    // The regular profile is taken as ID 1 when the file lacks it, so profile 3 with the same name
    // clashes with it.
    refused("a profile named as the regular one, which the file lacks",
            QStringLiteral("create table quelm_Profile (ID integer primary key, ProfileName);"
                           "insert into quelm_Profile values (3, '常规作息');"),
            QStringLiteral("表 quelm_Profile 中序号为 1 和 3 的作息方案同名（“常规作息”）。"));
}

// A restore takes the day profiles along where the chosen file has them, and makes a file without
// them (read as the regular profile alone) where it has none, whatever plan.dll had.
void tst_DatabaseBackup::restoreCarriesDayProfiles()
{
    QFETCH(QString, profileSql);
    QFETCH(QString, reason);
    QFETCH(QStringList, profiles);
    QFETCH(QStringList, members);
    QFETCH(QStringList, days);
    QFETCH(QString, nextProfileId);
    FakeDialogs dialogs;
    TestDatabase db;
    // plan.dll gets a profile of its own first; it must not survive a restore, whether or not the
    // file has profile tables.
    QVERIFY(ProfileStore::InsertProfile(QStringLiteral("现在的方案")));
    const QString chosen = QDir(db.Folder()).filePath(QStringLiteral("备份.dll"));
    ExecSql(chosen, QString::fromLatin1(kTables) + QString::fromUtf8(kRows) + profileSql);

    QCOMPARE(DatabaseBackup::CheckPlanDatabase(chosen).Reason, reason);
    // Restore is called directly, without dialogs or the job, so a refusal shows only in its
    // Reason.
    const DatabaseBackup::TOutcome restored = DatabaseBackup::Restore(chosen, db.DbPath());
    QCOMPARE(bool(restored), reason.isEmpty());
    if (!restored) {
        // The restore's reason ends with the check's reason; text may come before it.
        QVERIFY2(restored.Reason.endsWith(reason), qPrintable(restored.Reason));
        return;
    }
    const QString plan = db.DbPath();
    const QStringList tables = SqlColumn(plan, QStringLiteral("select name from sqlite_master "
                                                              "where name like 'quelm_%'"));
    // All four profile tables appear once the file had any profile table, even if it had only one,
    // and none appear when it had none.
    QCOMPARE(tables.size(), profileSql.isEmpty() ? 0 : 4);
    // Only the rule of day 8 remains; the rule of the missing day 77 was dropped.
    if (!profileSql.isEmpty())
        QCOMPARE(SqlColumn(plan, QStringLiteral("select DayID || '|' || EveryWeeks || '|' || "
                                                "CycleWeek || '|' || CycleStart from "
                                                "quelm_ProfileDayRule")),
                 profileSql.contains(QLatin1String("quelm_ProfileDayRule values"))
                     ? QStringList{QStringLiteral("8|2|2|2026-11-02")}
                     : QStringList());
    QStringList read;
    // Profiles as ID=Name, in the order the store lists them.
    for (const auto &p : Required(ProfileStore::SelectProfiles()))
        read << p.ID + QLatin1Char('=') + p.Name;
    QCOMPARE(read, profiles);
    if (!profileSql.isEmpty()) {
        QCOMPARE(SqlColumn(plan, QStringLiteral("select PlanID || '|' || ProfileID from "
                                                "quelm_PlanProfile order by PlanID")),
                 members);
        QCOMPARE(SqlColumn(plan, QStringLiteral("select ProfileID || '|' || DayName || '|' || "
                                                "Status || '|' || BeginDate || '|' || EndDate "
                                                "from quelm_ProfileDay order by ID")),
                 days);
        // Numbers the file handed out are not handed out again.
        QVERIFY(ProfileStore::InsertProfile(QStringLiteral("新方案")));
        // The last profile listed is the one just inserted, and its ID continues past every ID the
        // file had used.
        QCOMPARE(Required(ProfileStore::SelectProfiles()).constLast().ID, nextProfileId);
    }
    // Plan 7 without a membership row falls back to the regular profile's ID.
    QCOMPARE(Required(ProfileStore::PlanProfile(QStringLiteral("7"))),
             members.contains(QStringLiteral("7|5")) ? QStringLiteral("5")
                                                     : ProfileStore::RegularId);
    QCOMPARE(rows(plan, QStringLiteral("PRAGMA integrity_check")), QStringList{"ok"});
}

// Runs the tests under a QCoreApplication with no GUI; the .moc include supplies the meta-object
// code for the Q_OBJECT class declared in this file.
QTEST_GUILESS_MAIN(tst_DatabaseBackup)
#include "tst_DatabaseBackup.moc"
