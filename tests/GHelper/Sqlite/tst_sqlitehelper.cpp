// The database layer over real SQLite files: messages, result conversion, failures of the file
// (missing table, not a database, read-only, locked) and the creation of a missing plan.dll.
#include "GHelper/AppFilePath.h"
#include "GHelper/Sqlite/PlanStore.h"
#include "GHelper/Sqlite/SqliteHelper.h"
#include "common/FakeDialogs.h"
#include "common/TestDatabase.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <chrono>
#include <functional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace SqliteHelper;

namespace {

// The daily kind as plan rows store it; tst_profilestore's kDaily is not used in this file.
const QString kDaily = QStringLiteral("每天定时播放");

// The message of a read that failed, or a marker when it did not fail.
template <typename T> QString failureOf(const DbValue<T> &read)
{
    // The marker makes a read that went through show up as a mismatch in QCOMPARE instead of as an
    // empty message.
    return read.Ok() ? QStringLiteral("<nothing failed>") : read.Error();
}

// Builds the message layout the helper is expected to produce: heading, numeric code, code text,
// the quoted SQL and the library's own message, parts separated by carriage returns.
QString detail(const QString &heading, int code, const QString &codeText, const QString &sql,
               const QString &library)
{
    return heading + QStringLiteral(".\rError [") + QString::number(code) + QStringLiteral("]: ")
           + codeText + QStringLiteral(".\r\"") + sql + QStringLiteral("\": ") + library;
}

// As an operator's command makes the change: a failure shows its message in a plain box.
bool insertDaily(const QString &name)
{
    const DbResult r =
        PlanStore::InsertPlan(kDaily, name, QStringLiteral("每天"), QStringLiteral("08:00:00"),
                              QStringLiteral("08:05:00"), QStringLiteral("/m.mp3"),
                              QStringLiteral("不限制"), QStringLiteral("不限制"));
    return ShownIfFailed(r);
}

// Same arguments as insertDaily, so the expected message holds the exact SQL text the failed
// insert used.
QString insertDailySql(const QString &name)
{
    return PlanStore::Sql::InsertPlan(kDaily, name, QStringLiteral("每天"),
                                      QStringLiteral("08:00:00"), QStringLiteral("08:05:00"),
                                      QStringLiteral("/m.mp3"), QStringLiteral("不限制"),
                                      QStringLiteral("不限制"));
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    // An unreadable file gives a fixed marker, so comparing bytes before and after cannot succeed
    // by accident on an empty read.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// A second connection of the test, as another program holding the file would have.
struct OtherConnection
{
    // A raw sqlite3 connection kept apart from the helper's own, used to hold locks while the
    // helper works; a failed open stops the test run at once.
    explicit OtherConnection(const QString &path)
    {
        if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
            qFatal("cannot open %s", qPrintable(path));
    }
    ~OtherConnection() { sqlite3_close(db); }
    // Reports only success or failure; the error text is not kept.
    bool Exec(const char *sql)
    {
        return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    sqlite3 *db = nullptr;
};

// Runs body with an ordinary user's rights: root writes read-only files regardless.
// The body's text comes back through a pipe from a child process when the test runs as root.
QString asOrdinaryUser(const std::function<QString()> &body)
{
    // Without root rights the permission checks already apply, so the body runs in this process.
    if (geteuid() != 0)
        return body();
    int fds[2];
    if (pipe(fds) != 0)
        return QStringLiteral("<no pipe>");
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        QString out = QStringLiteral("<cannot drop rights>");
        // The group is changed before the user, because once the user ID is no longer root the
        // process may no longer change its group.
        if (setgid(65534) == 0 && setuid(65534) == 0)
            out = body();
        const QByteArray bytes = out.toUtf8();
        // write may take fewer bytes than asked, so the loop continues from where the last write
        // ended and stops on an error.
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = write(fds[1], bytes.constData() + done, bytes.size() - done);
            if (n <= 0)
                break;
            done += n;
        }
        _exit(0); // no destructors: the temporary folder belongs to the parent
    }
    // The parent closes its write end; otherwise read below would never see end of file after the
    // child exits.
    close(fds[1]);
    QByteArray all;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
        all.append(buffer, n);
    close(fds[0]);
    // Waits for the child so its exit is collected before the result is used.
    waitpid(pid, nullptr, 0);
    return QString::fromUtf8(all);
}

} // namespace

class tst_SqliteHelper : public QObject
{
    Q_OBJECT

private slots:
    void errorText_data();
    void errorText();

    void missingTable();
    void notADatabase();
    void folderMissing();
    void emptyStatement();
    void failingStepOfChange();
    void failingStepOfQuery();
    void percentInStatementKeptInMessage();

    void columnKinds_data();
    void columnKinds();
    void fieldErrors();
    void resultOutlivesFile();

    void readOnlyFile();
    void lockedByWriter();
    void lockedExclusively();
    void shortLockIsWaitedOut_data();
    void shortLockIsWaitedOut();

    void createsMissingDatabase();
    void createdWithTheUmasksPermissions_data();
    void createdWithTheUmasksPermissions();
    void createsOverEmptyFile();
    void leavesExistingDatabase();
    void createFailsCleanly();
};

void tst_SqliteHelper::errorText_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::addRow("0") << 0 << QStringLiteral("Successful result");
    QTest::addRow("1") << 1 << QStringLiteral("SQL error or missing database");
    QTest::addRow("5") << 5 << QStringLiteral("The database file is locked");
    QTest::addRow("12") << 12 << QStringLiteral("(Internal Only) Table or record not found");
    QTest::addRow("19") << 19 << QStringLiteral("Abort due to contraint violation");
    QTest::addRow("25") << 25 << QStringLiteral("2nd parameter to sqlite3_bind out of range");
    QTest::addRow("26") << 26 << QStringLiteral("File opened that is not a database file");
    QTest::addRow("100") << 100 << QStringLiteral("sqlite3_step() has another row ready");
    QTest::addRow("101") << 101 << QStringLiteral("sqlite3_step() has finished executing");
    // Codes with no text of their own, including a negative one, get a generic text that quotes
    // the number.
    QTest::addRow("27") << 27 << QStringLiteral("Unknown SQLite Error Code \"27\"");
    QTest::addRow("-1") << -1 << QStringLiteral("Unknown SQLite Error Code \"-1\"");
}

void tst_SqliteHelper::errorText()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    QCOMPARE(SqliteErrorText(code), text);
}

void tst_SqliteHelper::missingTable()
{
    TestDatabase db;
    db.Exec(QStringLiteral("drop table tb_Plan"));
    FakeDialogs dialogs;

    const QString query = PlanStore::Sql::SelectPlansOfKind(kDaily);
    // A read failure carries the full message in its result and shows nothing, as the empty
    // Messages list shows.
    QCOMPARE(failureOf(PlanStore::SelectPlansOfKind(kDaily)),
             detail(QStringLiteral("Error executing SQL"), 1,
                    QStringLiteral("SQL error or missing database"), query,
                    QStringLiteral("no such table: tb_Plan")));
    QVERIFY(dialogs.Messages.isEmpty());

    // A change shows the same kind of message once, in a plain box, and reports false.
    QVERIFY(!insertDaily(QStringLiteral("早操")));
    // The change produces the same message layout, with the insert's SQL, shown once.
    QCOMPARE(dialogs.Messages, QStringList{detail(QStringLiteral("Error executing SQL"), 1,
                                                  QStringLiteral("SQL error or missing database"),
                                                  insertDailySql(QStringLiteral("早操")),
                                                  QStringLiteral("no such table: tb_Plan"))});
    QVERIFY(dialogs.Errors.isEmpty());
}

void tst_SqliteHelper::notADatabase()
{
    TestDatabase db(false);
    // Plain text only, so SQLite opens the file but finds no database header.
    const QByteArray junk = QByteArray("This is a text file, not a database.\n").repeated(64);
    {
        QFile f(db.DbPath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(junk);
    }
    FakeDialogs dialogs;

    const QString query = PlanStore::Sql::SelectHolidays();
    QCOMPARE(failureOf(PlanStore::SelectHolidays()),
             detail(QStringLiteral("Error executing SQL"), 26,
                    QStringLiteral("File opened that is not a database file"), query,
                    QStringLiteral("file is not a database")));

    // The delete fails with code 26 and shows its message, and the file's bytes stay as they were.
    QVERIFY(!ShownIfFailed(PlanStore::DeleteAllLog()));
    QCOMPARE(dialogs.Messages,
             QStringList{detail(QStringLiteral("Error executing SQL"), 26,
                                QStringLiteral("File opened that is not a database file"),
                                PlanStore::Sql::DeleteAllLog(),
                                QStringLiteral("file is not a database"))});
    QCOMPARE(fileBytes(db.DbPath()), junk);
    // Not a missing database: the file is left for the operator to deal with.
    QVERIFY(!CreateDatabaseIfMissing(db.DbPath()));
    QCOMPARE(fileBytes(db.DbPath()), junk);
}

void tst_SqliteHelper::folderMissing()
{
    TestDatabase db;
    const QString folder = QDir(db.Folder()).filePath(QStringLiteral("gone"));
    // Points the program's files at a folder that does not exist, so opening plan.dll fails before
    // any SQL runs.
    SetAppFolder(folder);
    FakeDialogs dialogs;
    const QString expected = QStringLiteral("Failed to open database \"")
                             + AppFilePath(QStringLiteral("plan.dll"))
                             + QStringLiteral("\" : unable to open database file");

    QCOMPARE(failureOf(PlanStore::SelectLog(false)), expected);
    // A change reports an open failure in its result, and shows nothing.
    const DbResult deleted = PlanStore::DeleteAllLog();
    // An open failure comes back in the result's Error with the same text as the read's, and no
    // dialog appears.
    QVERIFY(!deleted);
    QCOMPARE(deleted.Error, expected);
    QVERIFY(dialogs.Messages.isEmpty());
    // The failed open does not create the folder.
    QVERIFY(!QFileInfo::exists(folder));
}

void tst_SqliteHelper::emptyStatement()
{
    TestDatabase db;
    FakeDialogs dialogs;
    // Text made only of whitespace fails at prepare, as an empty QString does on the next line.
    QCOMPARE(failureOf(QueryTable(QStringLiteral(" \r\n"))),
             QStringLiteral("Could not prepare SQL statement"));
    QVERIFY(!ShownIfFailed(ExecSql(QString())));
    QCOMPARE(dialogs.Messages, QStringList{QStringLiteral("Could not prepare SQL statement")});
}

void tst_SqliteHelper::failingStepOfChange()
{
    TestDatabase db;
    FakeDialogs dialogs;
    const QString sql =
        QStringLiteral("insert into tb_Holiday (ID, HolidayName) values (1, 'x')\r\n");
    // The first insert takes ID 1; the second breaks the unique ID and fails when its statement
    // runs.
    QVERIFY(InsertSql(sql));
    QVERIFY(!ShownIfFailed(InsertSql(sql)));
    QCOMPARE(dialogs.Messages,
             QStringList{detail(QStringLiteral("Error executing SQL statement"), 19,
                                QStringLiteral("Abort due to contraint violation"), sql,
                                QStringLiteral("UNIQUE constraint failed: tb_Holiday.ID"))});
    // The failed insert leaves the first row alone and adds nothing.
    QCOMPARE(db.Column(QStringLiteral("select count(*) from tb_Holiday")), QStringList{"1"});
}

void tst_SqliteHelper::failingStepOfQuery()
{
    TestDatabase db;
    // This prepares without error but fails when run, since the absolute value of the smallest
    // 64-bit integer does not fit; such failures get the "Could not retrieve data" heading.
    const QString sql = QStringLiteral("select abs(-9223372036854775808)");
    QCOMPARE(failureOf(QueryTable(sql)), detail(QStringLiteral("Could not retrieve data"), 1,
                                                QStringLiteral("SQL error or missing database"),
                                                sql, QStringLiteral("integer overflow")));
}

void tst_SqliteHelper::percentInStatementKeptInMessage()
{
    TestDatabase db;
    // The statement holds "%1" and "%2"; the expected message keeps them as written, so they are
    // not taken as placeholders when the message is built.
    const QString sql = QStringLiteral("select * from no_table where x like '%1%2'");
    QCOMPARE(failureOf(QueryTable(sql)), detail(QStringLiteral("Error executing SQL"), 1,
                                                QStringLiteral("SQL error or missing database"),
                                                sql, QStringLiteral("no such table: no_table")));
}

void tst_SqliteHelper::columnKinds_data()
{
    QTest::addColumn<QString>("declared");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("text");

    QTest::addRow("INTEGER") << "INTEGER"
                             << "42"
                             << "42";
    // Larger than 2^53, so reading it through a double would change its last digit; the text must
    // match exactly.
    QTest::addRow("INTEGER, large") << "INTEGER"
                                    << "9007199254740993"
                                    << "9007199254740993";
    QTest::addRow("BOOLEAN") << "BOOLEAN"
                             << "1"
                             << "1";
    QTest::addRow("REAL") << "REAL"
                          << "1.5"
                          << "1.5";
    // A whole REAL is shown without a decimal part, and 1e20 is written out in full digits.
    QTest::addRow("REAL, whole") << "REAL"
                                 << "3"
                                 << "3";
    QTest::addRow("REAL, large") << "REAL"
                                 << "1e20"
                                 << "100000000000000000000";
    QTest::addRow("DOUBLE, tenth") << "DOUBLE"
                                   << "0.1"
                                   << "0.1";
    QTest::addRow("FLOAT, negative") << "FLOAT"
                                     << "-2.25"
                                     << "-2.25";
    // NUMERIC affinity stores the text '2.50' as a number, so it reads back as 2.5.
    QTest::addRow("NUMERIC") << "NUMERIC"
                             << "'2.50'"
                             << "2.5";
    // TEXT affinity keeps the leading zeros that a numeric column would drop.
    QTest::addRow("TEXT, leading zeros") << "TEXT"
                                         << "'007'"
                                         << "007";
    QTest::addRow("TEXT, Chinese") << "TEXT"
                                   << "'周一、三、五'"
                                   << "周一、三、五";
    QTest::addRow("VARCHAR") << "VARCHAR(20)"
                             << "'08:00:00'"
                             << "08:00:00";
    // Blob bytes come back as their text.
    QTest::addRow("BLOB") << "BLOB"
                          << "X'616263'"
                          << "abc";
    QTest::addRow("no type, integer") << ""
                                      << "5"
                                      << "5";
    QTest::addRow("no type, real") << ""
                                   << "2.5"
                                   << "2.5";
    QTest::addRow("no type, text") << ""
                                   << "'x'"
                                   << "x";
    // NULL reads as an empty string whatever the declared type.
    QTest::addRow("TEXT, NULL") << "TEXT"
                                << "NULL"
                                << "";
    QTest::addRow("INTEGER, NULL") << "INTEGER"
                                   << "NULL"
                                   << "";
}

void tst_SqliteHelper::columnKinds()
{
    QFETCH(QString, declared);
    QFETCH(QString, value);
    QFETCH(QString, text);
    TestDatabase db;
    // The declared type is put into the statement, so each data row gets a table whose column has
    // that affinity.
    db.Exec(QStringLiteral("create table t (v %1)").arg(declared));
    db.Exec(QStringLiteral("insert into t values (%1)").arg(value));
    ResultTable table = Required(QueryTable(QStringLiteral("select v from t")));
    QCOMPARE(table.RowCount(), 1);
    QCOMPARE(table.FieldAsText(QStringLiteral("v")), text);
}

void tst_SqliteHelper::fieldErrors()
{
    TestDatabase db;
    ResultTable empty = Required(QueryTable(PlanStore::Sql::SelectHolidays()));
    QCOMPARE(empty.RowCount(), 0);
    QVERIFY(empty.Eof());
    // Three distinct messages: no rows at all, a field the query does not return, and a read after
    // the last row.
    QCOMPARE(failureOf(empty.Field(QStringLiteral("HolidayName"))),
             QStringLiteral("Field HolidayName Not found. Empty dataset"));

    db.AddHoliday(QStringLiteral("国庆"), QStringLiteral("已启用"), QStringLiteral("2015-10-01"),
                  QStringLiteral("2015-10-07"));
    ResultTable one = Required(QueryTable(PlanStore::Sql::SelectHolidays()));
    QVERIFY(!one.Eof());
    // The lower-case name still finds HolidayName: field lookup ignores case.
    QCOMPARE(one.FieldAsText(QStringLiteral("holidayname")), QStringLiteral("国庆"));
    QCOMPARE(failureOf(one.Field(QStringLiteral("PlanName"))),
             QStringLiteral("Field not found in dataset: PlanName"));
    // After Next on the only row the table is at Eof, and a field read gives the end-of-file
    // message.
    one.Next();
    QVERIFY(one.Eof());
    QCOMPARE(failureOf(one.Field(QStringLiteral("HolidayName"))),
             QStringLiteral("Table is at End of File"));
}

void tst_SqliteHelper::resultOutlivesFile()
{
    TestDatabase db;
    db.AddPlan(kDaily, QStringLiteral("已启用"), QStringLiteral("b"), QStringLiteral("每天"),
               QStringLiteral("09:00:00"), QStringLiteral("09:01:00"));
    db.AddPlan(kDaily, QStringLiteral("已禁用"), QStringLiteral("a"), QStringLiteral("每天"),
               QStringLiteral("08:00:00"), QStringLiteral("08:01:00"));
    // Plan "a" was added second but comes first below, so the query's order is not by ID.
    ResultTable table = Required(PlanStore::SelectPlansOfKind(kDaily));
    // Nothing stays open: the file can go while the rows are still read.
    QVERIFY(QFile::remove(db.DbPath()));
    QStringList names;
    for (; !table.Eof(); table.Next())
        names << table.FieldAsText(QStringLiteral("PlanName"));
    QCOMPARE(names, (QStringList{"a", "b"}));
}

void tst_SqliteHelper::readOnlyFile()
{
    TestDatabase db;
    db.AddPlan(kDaily, QStringLiteral("已启用"), QStringLiteral("早操"), QStringLiteral("每天"),
               QStringLiteral("08:00:00"), QStringLiteral("08:05:00"));
    const QByteArray before = fileBytes(db.DbPath());
    // The file becomes read-only for everyone, so every write must fail while reads still work.
    QVERIFY(
        QFile::setPermissions(db.DbPath(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    // Others may enter and list the folder but not write to it, so a child running as another user
    // can still open the file.
    QVERIFY(QFile::setPermissions(db.Folder(), QFile::ReadOwner | QFile::WriteOwner
                                                   | QFile::ExeOwner | QFile::ReadOther
                                                   | QFile::ExeOther));

    // Runs in a child process when the test is root; FakeDialogs is made inside so the messages
    // are caught in whichever process runs the body.
    const QString outcome = asOrdinaryUser([] {
        FakeDialogs dialogs;
        const bool inserted = insertDaily(QStringLiteral("新"));
        const bool disabled =
            ShownIfFailed(PlanStore::SetAllPlansStatusOfKind(kDaily, QStringLiteral("已禁用")));
        QString rows;
        const DbRows read = PlanStore::SelectPlansOfKind(kDaily);
        rows = read ? QString::number(read->RowCount()) : read.Error();
        // The four results are joined into one string, because only text comes back from the
        // child.
        return QStringList{inserted ? "true" : "false", disabled ? "true" : "false", rows,
                           dialogs.Messages.value(0)}
            .join(QChar(0x1f));
    });
    const QStringList parts = outcome.split(QChar(0x1f));
    QCOMPARE(parts.size(), 4);
    QCOMPARE(parts[0], QStringLiteral("false"));
    QCOMPARE(parts[1], QStringLiteral("false"));
    QCOMPARE(parts[2], QStringLiteral("1")); // reading goes on
    // Messages.value(0) is the first message, the insert's; the status change's failure comes
    // after it.
    QCOMPARE(parts[3], detail(QStringLiteral("Error executing SQL statement"), 8,
                              QStringLiteral("Attempt to write a readonly database"),
                              insertDailySql(QStringLiteral("新")),
                              QStringLiteral("attempt to write a readonly database")));
    // No write reached the file: its bytes are unchanged.
    QCOMPARE(fileBytes(db.DbPath()), before);
    // Gives the owner write access back once the checks are done.
    QFile::setPermissions(db.DbPath(), QFile::ReadOwner | QFile::WriteOwner);
}

void tst_SqliteHelper::lockedByWriter()
{
    TestDatabase db;
    db.AddHoliday(QStringLiteral("国庆"), QStringLiteral("已启用"), QStringLiteral("2015-10-01"),
                  QStringLiteral("2015-10-07"));
    FakeDialogs dialogs;
    // Shortens the wait for a lock to 200 ms while this object lives, so the lock failure comes
    // quickly.
    const ScopedBusyTimeout wait(200);
    OtherConnection other(db.DbPath());
    // BEGIN IMMEDIATE takes the write lock in the other connection: writers must wait, readers may
    // go on.
    QVERIFY(other.Exec("BEGIN IMMEDIATE"));

    QVERIFY(!ShownIfFailed(PlanStore::SetAllHolidaysStatus(false)));
    QCOMPARE(dialogs.Messages, QStringList{detail(QStringLiteral("Error executing SQL statement"),
                                                  5, QStringLiteral("The database file is locked"),
                                                  PlanStore::Sql::SetAllHolidaysStatus(false),
                                                  QStringLiteral("database is locked"))});
    // Readers are not shut out by a pending write.
    QVERIFY(Required(PlanStore::HolidayNameExists(QStringLiteral("国庆"))));

    QVERIFY(other.Exec("ROLLBACK"));
    // After the other connection lets go, the holiday is still enabled: the failed change wrote
    // nothing.
    QCOMPARE(db.Column(QStringLiteral("select Status from tb_Holiday")), QStringList{"已启用"});
    // The failure did not stick: once the other program lets go, the change goes through.
    QVERIFY(PlanStore::SetAllHolidaysStatus(false));
    QCOMPARE(db.Column(QStringLiteral("select Status from tb_Holiday")), QStringList{"已禁用"});
}

void tst_SqliteHelper::lockedExclusively()
{
    TestDatabase db;
    FakeDialogs dialogs;
    const ScopedBusyTimeout wait(200);
    OtherConnection other(db.DbPath());
    // BEGIN EXCLUSIVE keeps both reads and writes out, unlike the immediate lock above.
    QVERIFY(other.Exec("BEGIN EXCLUSIVE"));

    const QString query = PlanStore::Sql::SelectHolidays();
    QCOMPARE(failureOf(PlanStore::SelectHolidays()),
             detail(QStringLiteral("Error executing SQL"), 5,
                    QStringLiteral("The database file is locked"), query,
                    QStringLiteral("database is locked")));
    QVERIFY(!ShownIfFailed(PlanStore::InsertHoliday(
        QStringLiteral("春节"), QStringLiteral("2015-02-18"), QStringLiteral("2015-02-24"))));
    // Only the insert shows a message; the failed read above reported its failure only in its
    // result.
    QCOMPARE(dialogs.Messages.size(), 1);
    QVERIFY(other.Exec("ROLLBACK"));
    // The refused insert left no holiday row behind.
    QCOMPARE(db.Column(QStringLiteral("select count(*) from tb_Holiday")), QStringList{"0"});
}

// Another program holding plan.dll for a moment (a backup, a viewer) is waited for: the read
// or the change goes through once it lets go, within the default wait.
void tst_SqliteHelper::shortLockIsWaitedOut_data()
{
    QTest::addColumn<QByteArray>("begin");
    QTest::addColumn<bool>("change"); // else a read
    QTest::addRow("exclusive, read") << QByteArray("BEGIN EXCLUSIVE") << false;
    QTest::addRow("exclusive, change") << QByteArray("BEGIN EXCLUSIVE") << true;
    QTest::addRow("immediate, change") << QByteArray("BEGIN IMMEDIATE") << true;
    // A reader (a backup copying the file) keeps a change from committing.
    QTest::addRow("read transaction, change")
        << QByteArray("BEGIN; select count(*) from tb_Plan") << true;
}

void tst_SqliteHelper::shortLockIsWaitedOut()
{
    QFETCH(QByteArray, begin);
    QFETCH(bool, change);
    TestDatabase db;
    FakeDialogs dialogs;
    // Checks that the shorter waits of earlier tests ended with their scope and the default is
    // back.
    QCOMPARE(BusyTimeoutMs(), DefaultBusyTimeoutMs);
    OtherConnection other(db.DbPath());
    QVERIFY(other.Exec(begin.constData()));
    static constexpr int kLockMs = 1000;
    // Releases the lock after kLockMs from another thread while the main thread is blocked in the
    // helper's call.
    std::thread release([&other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(kLockMs));
        other.Exec("ROLLBACK");
    });
    QElapsedTimer waited;
    waited.start();
    bool ok = false;
    if (change) {
        ok = bool(PlanStore::InsertHoliday(QStringLiteral("春节"), QStringLiteral("2015-02-18"),
                                           QStringLiteral("2015-02-24")));
    } else {
        const DbRows read = PlanStore::SelectHolidays();
        ok = read && read->RowCount() == 0;
    }
    const qint64 ms = waited.elapsed();
    release.join();
    QVERIFY(ok);
    // The call must have waited about as long as the lock was held, with 100 ms slack, and still
    // finished before the default wait ran out.
    QVERIFY2(ms >= kLockMs - 100 && ms < DefaultBusyTimeoutMs, qPrintable(QString::number(ms)));
    QVERIFY(dialogs.Messages.isEmpty());
    // Only the change adds a holiday, so the row count tells which branch ran.
    QCOMPARE(db.Column(QStringLiteral("select count(*) from tb_Holiday")),
             QStringList{change ? "1" : "0"});
}

void tst_SqliteHelper::createsMissingDatabase()
{
    TestDatabase db(false);
    // Starts non-empty so the check below shows that a successful create clears the error text.
    QString error = QStringLiteral("stale");
    QVERIFY(CreateDatabaseIfMissing(db.DbPath(), &error));
    QVERIFY(error.isEmpty());
    // The folder holds plan.dll and nothing else, so no journal or temporary file is left behind.
    QCOMPARE(QDir(db.Folder()).entryList(QDir::Files), QStringList{"plan.dll"});
    QCOMPARE(db.Column(QStringLiteral("select name from sqlite_master where type='table' and name "
                                      "like 'tb_%' order by name")),
             (QStringList{"tb_Holiday", "tb_Log", "tb_Plan"}));

    // The program works on it at once.
    FakeDialogs dialogs;
    QVERIFY(insertDaily(QStringLiteral("早操")));
    QVERIFY(PlanStore::AppendLog(PlanFields{}, QStringLiteral("成功完成")));
    QVERIFY(PlanStore::InsertHoliday(QStringLiteral("国庆"), QStringLiteral("2015-10-01"),
                                     QStringLiteral("2015-10-07")));
    // The first plan in the new file gets ID 1.
    QCOMPARE(Required(PlanStore::SelectPlansOfKind(kDaily)).FieldAsText(QStringLiteral("ID")),
             QStringLiteral("1"));
    QVERIFY(dialogs.Messages.isEmpty());
}

void tst_SqliteHelper::createdWithTheUmasksPermissions_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("mode");
    // The file mode is 0666 with the umask's bits removed: 022 gives 0644, 002 gives 0664, 077
    // gives 0600.
    QTest::addRow("022") << 022 << 0644;
    QTest::addRow("002: shared with the group") << 002 << 0664;
    QTest::addRow("077: private") << 077 << 0600;
}

void tst_SqliteHelper::createdWithTheUmasksPermissions()
{
    QFETCH(int, mask);
    QFETCH(int, mode);
    TestDatabase db(false);
    // The umask is process-wide, so it is set just around the create and the old value put back
    // right after.
    const mode_t before = ::umask(mode_t(mask));
    const bool created = CreateDatabaseIfMissing(db.DbPath());
    ::umask(before);
    QVERIFY(created);
    struct stat info
    {
    };
    QCOMPARE(::stat(QFile::encodeName(db.DbPath()).constData(), &info), 0);
    QCOMPARE(int(info.st_mode & 0777), mode);
    QCOMPARE(QDir(db.Folder()).entryList(QDir::Files), QStringList{"plan.dll"});
}

void tst_SqliteHelper::createsOverEmptyFile()
{
    // A query on a missing file leaves an empty one behind; the next start still gets its tables.
    TestDatabase db(false);
    // A read on the missing file creates an empty file and then fails because the table is
    // missing.
    QVERIFY(failureOf(PlanStore::SelectHolidays()).contains("no such table: tb_Holiday"));
    QCOMPARE(QFileInfo(db.DbPath()).size(), 0);
    // An empty file counts as missing, so the tables are created in it.
    QVERIFY(CreateDatabaseIfMissing(db.DbPath()));
    QCOMPARE(Required(PlanStore::SelectHolidays()).RowCount(), 0);
    QCOMPARE(QDir(db.Folder()).entryList(QDir::Files), QStringList{"plan.dll"});
}

void tst_SqliteHelper::leavesExistingDatabase()
{
    TestDatabase db;
    db.AddHoliday(QStringLiteral("国庆"), QStringLiteral("已禁用"), QStringLiteral("2015-10-01"),
                  QStringLiteral("2015-10-07"));
    const QByteArray before = fileBytes(db.DbPath());
    QString error;
    // An existing database gives false with no error text: false means nothing was created, not
    // that something failed.
    QVERIFY(!CreateDatabaseIfMissing(db.DbPath(), &error));
    QVERIFY(error.isEmpty());
    QCOMPARE(fileBytes(db.DbPath()), before);
    QCOMPARE(QDir(db.Folder()).entryList(QDir::Files), QStringList{"plan.dll"});
}

void tst_SqliteHelper::createFailsCleanly()
{
    TestDatabase db(false);
    const QString path = QDir(db.Folder()).filePath(QStringLiteral("gone/plan.dll"));
    QString error;
    // The parent folder is missing, so the create fails with a message and leaves nothing in the
    // test folder, not even the folder it would need.
    QVERIFY(!CreateDatabaseIfMissing(path, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(QDir(db.Folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

QTEST_GUILESS_MAIN(tst_SqliteHelper)
#include "tst_sqlitehelper.moc"
