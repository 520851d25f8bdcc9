/*
 * Runs SQL against a database file. Each public call opens its own connection with the current
 * thread's busy wait, counts it, and then runs one statement, a query read in full into a
 * ResultTable, or a transaction of several statements; the file is closed before the call returns.
 * Failures from opening, compiling, stepping or committing all come back as a DbResult whose code
 * is the primary SQLite code and whose text names the step and the statement.
 * CreateDatabaseIfMissing builds a new file from the schema under a temporary name and renames it
 * into place.
 */
#include "GHelper/Sqlite/SqliteHelper.h"

#include "GHelper/AppFilePath.h"
#include "GHelper/Sqlite/SqliteConnection.h"
#include "PlanSchema.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <atomic>
#include <sqlite3.h>

namespace {

const QString kHeadExecSql = QStringLiteral("Error executing SQL");
const QString kHeadPrepare = QStringLiteral("Could not prepare SQL statement");
const QString kHeadExecStatement = QStringLiteral("Error executing SQL statement");
const QString kHeadRetrieve = QStringLiteral("Could not retrieve data");

// Kept per thread, so a scope set on one thread leaves statements on other threads at their own
// wait.
thread_local int tBusyTimeoutMs = SqliteHelper::DefaultBusyTimeoutMs;
// Atomic so that counts from several threads are not lost.
std::atomic<quint64> gConnectionsOpened{0};

// Each statement opens plan.dll (or the file given) afresh, creating it when it is missing.
constexpr int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;

DbResult opened(const TSqliteConnection &c, const QString &path)
{
    // Counted before the check, so a failed open counts as well.
    ++gConnectionsOpened;
    if (c.Ok())
        return DbResult::Success();
    // The extended code is cut to its primary code by keeping the low byte: 266 & 0xff = 10, a
    // code that SqliteErrorText lists.
    return DbResult::Failure(
        c.Code() & 0xff,
        QStringLiteral("Failed to open database \"%1\" : %2").arg(path, c.Message()));
}

// The heading alone when the library reports no error, else the heading with the code, its
// text, the whole statement and the library's message.
DbResult sqlError(const QString &heading, sqlite3 *db, const QString &sql)
{
    // sqlite3_errcode gives the connection's most recent result, so this must run before any later
    // call on the connection changes it.
    const int code = sqlite3_errcode(db);
    if (code == SQLITE_OK)
        return DbResult::Failure(0, heading);
    // One pass of arg(): percent signs inside the statement are not placeholders.
    return DbResult::Failure(code & 0xff, heading
                                              + QStringLiteral(".\rError [%1]: %2.\r\"%3\": %4")
                                                    .arg(QString::number(code),
                                                         SqliteHelper::SqliteErrorText(code), sql,
                                                         QString::fromUtf8(sqlite3_errmsg(db))));
}

// Checked right after the statement was compiled, while the library's error is its own.
DbResult prepared(const TSqliteConnection &c, const TSqliteStatement &stmt, const QString &sql)
{
    // A failed compile is reported under the execution heading. A compile that succeeded but gave
    // no handle, as for an empty statement, is reported as not prepared; the library then reports
    // SQLITE_OK, so only the heading remains.
    if (!stmt.Prepared())
        return sqlError(kHeadExecSql, c.Handle(), sql);
    if (!stmt.Handle())
        return sqlError(kHeadPrepare, c.Handle(), sql);
    return DbResult::Success();
}

enum class Kind { Integer, Real, Text, Blob };

Kind kindOfColumn(sqlite3_stmt *stmt, int col)
{
    // The declared type wins when there is one. An expression, or a column with no declared type,
    // is classed by its value in the current row.
    const char *declared = sqlite3_column_decltype(stmt, col);
    if (!declared || !*declared) {
        switch (sqlite3_column_type(stmt, col)) {
        case SQLITE_INTEGER:
            return Kind::Integer;
        case SQLITE_FLOAT:
            return Kind::Real;
        case SQLITE_BLOB:
            return Kind::Blob;
        default:
            return Kind::Text;
        }
    }
    // The type is matched whole after trimming and upper-casing: " integer" is Integer, while
    // "INT", "VARCHAR(20)" or "DATETIME" fall to Text, whose cells come from the library's own
    // text conversion.
    const QString type = QString::fromUtf8(declared).trimmed().toUpper();
    if (type == QLatin1String("INTEGER") || type == QLatin1String("BOOLEAN"))
        return Kind::Integer;
    if (type == QLatin1String("NUMERIC") || type == QLatin1String("FLOAT")
        || type == QLatin1String("DOUBLE") || type == QLatin1String("REAL"))
        return Kind::Real;
    if (type == QLatin1String("BLOB"))
        return Kind::Blob;
    return Kind::Text;
}

// The cell as FieldAsText gives it: integer as decimal digits, real as a decimal number as
// short as still reads back as the same number, text and blob as stored, NULL as a null string.
QString cellText(sqlite3_stmt *stmt, int col, Kind kind)
{
    // Checked for each cell, so NULL gives a null string whatever the column's kind.
    if (sqlite3_column_type(stmt, col) == SQLITE_NULL)
        return {};
    switch (kind) {
    case Kind::Integer:
        return QString::number(sqlite3_column_int64(stmt, col));
    case Kind::Real:
        // The C locale keeps '.' as the decimal point. 'f' with the shortest precision writes 0.1
        // as "0.1", not "0.10000000000000001", and never uses an exponent.
        return QLocale::c().toString(sqlite3_column_double(stmt, col), 'f',
                                     QLocale::FloatingPointShortest);
    case Kind::Blob: {
        // The blob's bytes are read as UTF-8; invalid sequences are replaced, so such bytes do not
        // come back unchanged.
        const auto *data = static_cast<const char *>(sqlite3_column_blob(stmt, col));
        return QString::fromUtf8(data, sqlite3_column_bytes(stmt, col));
    }
    case Kind::Text:
        break;
    }
    // sqlite3_column_text is called before sqlite3_column_bytes so that the length counts the
    // converted UTF-8 text.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, col));
    return QString::fromUtf8(text, sqlite3_column_bytes(stmt, col));
}

// Runs the statement to completion; a failure comes back as a result.
DbResult execute(const TSqliteConnection &c, const QString &sql)
{
    const TSqliteStatement stmt(c, sql);
    if (DbResult compiled = prepared(c, stmt, sql); !compiled)
        return compiled;
    // Only SQLITE_DONE counts as success. Just one step is taken, so anything else, including a
    // row, is reported as an error.
    if (sqlite3_step(stmt.Handle()) != SQLITE_DONE) {
        DbResult error = sqlError(kHeadExecStatement, c.Handle(), sql);
        // The error is built before the reset because resetting the statement can change the
        // connection's error state.
        sqlite3_reset(stmt.Handle());
        return error;
    }
    DbResult done = DbResult::Success();
    // The number of rows changed by the most recent INSERT, UPDATE or DELETE on this connection.
    // For other statements, such as commit, this is the count left by the connection's last such
    // statement.
    done.Changes = sqlite3_changes(c.Handle());
    return done;
}

// Removes a file that SQLite left behind next to an abandoned database.
void removeWithJournal(const QString &path)
{
    // Removes the file and its rollback journal; either one may already be missing.
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
}

// Every row of the query, read on an open connection.
DbRows queryRows(const TSqliteConnection &c, const QString &sql)
{
    const TSqliteStatement stmt(c, sql);
    if (DbResult compiled = prepared(c, stmt, sql); !compiled)
        return compiled;

    // Names and count come from the compiled statement, so a query that returns no rows still has
    // its columns.
    const int columnCount = sqlite3_column_count(stmt.Handle());
    QStringList columns;
    for (int col = 0; col < columnCount; ++col)
        columns << QString::fromUtf8(sqlite3_column_name(stmt.Handle(), col));

    QVector<Kind> kinds;
    QVector<QString> cells;
    int rowCount = 0;
    for (;;) {
        const int rc = sqlite3_step(stmt.Handle());
        if (rc == SQLITE_DONE)
            break;
        // A step that fails part-way drops the rows read so far and returns only the error.
        if (rc != SQLITE_ROW)
            return sqlError(kHeadRetrieve, c.Handle(), sql);
        // Kinds are fixed from the first row and used for every later row; with no rows, none are
        // needed.
        if (kinds.isEmpty()) {
            for (int col = 0; col < columnCount; ++col)
                kinds << kindOfColumn(stmt.Handle(), col);
        }
        for (int col = 0; col < columnCount; ++col)
            cells.append(cellText(stmt.Handle(), col, kinds[col]));
        ++rowCount;
    }
    return ResultTable(std::move(columns), std::move(cells), rowCount);
}

} // namespace

namespace SqliteHelper {

int BusyTimeoutMs()
{
    return tBusyTimeoutMs;
}

ScopedBusyTimeout::ScopedBusyTimeout(int ms)
    : FPrevious(tBusyTimeoutMs)
{
    // Scopes nest: each one restores the value it found, so they must end in the reverse order of
    // their creation, as local objects do.
    tBusyTimeoutMs = ms;
}

ScopedBusyTimeout ScopedBusyTimeout::AtMost(int ms)
{
    // With the current wait at 3000, AtMost(100) sets 100; with 0 already set by an enclosing
    // scope, it keeps 0.
    return ScopedBusyTimeout(qMin(tBusyTimeoutMs, ms));
}

ScopedBusyTimeout::~ScopedBusyTimeout()
{
    tBusyTimeoutMs = FPrevious;
}

DbRows QueryTable(const QString &sql, const QString &dbFile)
{
    const QString path = AppFilePath(dbFile);
    // The thread's wait is read here, when the connection is made, and stays in force for this
    // statement.
    const TSqliteConnection c(path, kOpenFlags, tBusyTimeoutMs);
    if (DbResult open = opened(c, path); !open)
        return open;
    return queryRows(c, sql);
}

DbValue<bool> RecordExists(const QString &sql)
{
    DbRows rows = QueryTable(sql, DbFile);
    if (!rows)
        return rows.Result();
    // Any row counts, but the query is still read in full, so a query that selects many rows reads
    // them all to answer this.
    return rows->RowCount() > 0;
}

DbResult ExecSql(const QString &sql, const QString &dbFile)
{
    const QString path = AppFilePath(dbFile);
    const TSqliteConnection c(path, kOpenFlags, tBusyTimeoutMs);
    if (DbResult open = opened(c, path); !open)
        return open;
    return execute(c, sql);
}

DbResult InsertSql(const QString &sql, const QString &dbFile)
{
    // InsertSql, UpdateSql and DeleteSql all call ExecSql; nothing checks what kind of statement
    // is given.
    return ExecSql(sql, dbFile);
}

DbResult UpdateSql(const QString &sql, const QString &dbFile)
{
    return ExecSql(sql, dbFile);
}

DbResult DeleteSql(const QString &sql, const QString &dbFile)
{
    return ExecSql(sql, dbFile);
}

DbResult ExecInTransaction(const QStringList &statements, const QString &dbFile)
{
    // With an empty then, no query runs: only the statements and the commit.
    return ExecInTransactionAfter(statements, {}, {}, dbFile);
}

DbResult ExecInTransactionAfter(const QStringList &first, const QString &query,
                                const FollowingStatements &then, const QString &dbFile)
{
    const QString path = AppFilePath(dbFile);
    const TSqliteConnection c(path, kOpenFlags, tBusyTimeoutMs);
    if (DbResult open = opened(c, path); !open)
        return open;
    // IMMEDIATE takes the write lock first, so a lock held elsewhere is waited for once,
    // not found half-way through.
    DbResult r = execute(c, QStringLiteral("begin immediate"));
    // A failed begin returns without a rollback, since no transaction was opened.
    if (!r)
        return r;
    const auto rollBack = [&c](DbResult failure) {
        // The rollback's own result is ignored, so the caller sees the failure that caused it.
        sqlite3_exec(c.Handle(), "rollback", nullptr, nullptr, nullptr);
        return failure;
    };
    const auto run = [&](const QStringList &statements) {
        // The first failing statement stops the list, and the rollback undoes the earlier ones.
        for (const QString &sql : statements)
            if (DbResult done = execute(c, sql); !done)
                return done;
        return DbResult::Success();
    };
    if (r = run(first); !r)
        return rollBack(r);
    if (then) {
        // The query reads through the same connection inside the transaction, so it sees the
        // writes of first. No other writer can change the file before the following statements
        // run.
        const DbRows rows = queryRows(c, query);
        if (!rows)
            return rollBack(rows.Result());
        // then decides the following statements from the rows; if it fails, that failure is
        // returned as is, after the rollback.
        const DbValue<QStringList> following = then(*rows);
        if (!following)
            return rollBack(following.Result());
        if (r = run(*following); !r)
            return rollBack(r);
    }
    // A commit that fails, for example with SQLITE_BUSY, leaves the transaction open, so it is
    // rolled back as well.
    r = execute(c, QStringLiteral("commit"));
    if (!r)
        return rollBack(r);
    return r;
}

quint64 ConnectionsOpened()
{
    // The value read here may already be behind if other threads are opening connections at the
    // same time.
    return gConnectionsOpened;
}

QString SqliteErrorText(int code)
{
    // Only primary codes are listed; callers mask extended codes with 0xff first. Any other
    // number, such as an unmasked 266, gets the unknown text with the number in it.
    switch (code) {
    case 0:
        return QStringLiteral("Successful result");
    case 1:
        return QStringLiteral("SQL error or missing database");
    case 2:
        return QStringLiteral("An internal logic error in SQLite");
    case 3:
        return QStringLiteral("Access permission denied");
    case 4:
        return QStringLiteral("Callback routine requested an abort");
    case 5:
        return QStringLiteral("The database file is locked");
    case 6:
        return QStringLiteral("A table in the database is locked");
    case 7:
        return QStringLiteral("A malloc() failed");
    case 8:
        return QStringLiteral("Attempt to write a readonly database");
    case 9:
        return QStringLiteral("Operation terminated by sqlite3_interrupt()");
    case 10:
        return QStringLiteral("Some kind of disk I/O error occurred");
    case 11:
        return QStringLiteral("The database disk image is malformed");
    case 12:
        return QStringLiteral("(Internal Only) Table or record not found");
    case 13:
        return QStringLiteral("Insertion failed because database is full");
    case 14:
        return QStringLiteral("Unable to open the database file");
    case 15:
        return QStringLiteral("Database lock protocol error");
    case 16:
        return QStringLiteral("Database is empty");
    case 17:
        return QStringLiteral("The database schema changed");
    case 18:
        return QStringLiteral("Too much data for one row of a table");
    case 19:
        return QStringLiteral("Abort due to contraint violation");
    case 20:
        return QStringLiteral("Data type mismatch");
    case 21:
        return QStringLiteral("Library used incorrectly");
    case 22:
        return QStringLiteral("Uses OS features not supported on host");
    case 23:
        return QStringLiteral("Authorization denied");
    case 24:
        return QStringLiteral("Auxiliary database format error");
    case 25:
        return QStringLiteral("2nd parameter to sqlite3_bind out of range");
    case 26:
        return QStringLiteral("File opened that is not a database file");
    case 100:
        return QStringLiteral("sqlite3_step() has another row ready");
    case 101:
        return QStringLiteral("sqlite3_step() has finished executing");
    default:
        return QStringLiteral("Unknown SQLite Error Code \"%1\"").arg(code);
    }
}

bool CreateDatabaseIfMissing(const QString &path, QString *error)
{
    // Writes the reason only when the caller gave somewhere to put it, and always returns false.
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // Cleared first, so a false return with no error text means a database was already there.
    if (error)
        error->clear();

    // An empty file is what opening a missing database leaves behind: it holds no data.
    const QFileInfo existing(path);
    // A directory or any non-empty file stops here; a 0-byte file counts as missing.
    if (existing.exists() && !(existing.isFile() && existing.size() == 0))
        return false;

    // Built under a temporary name and moved into place only when complete, so a failure
    // never leaves a database without its tables.
    // Created with the permissions the user's umask allows, like any file the user makes (a
    // temporary file would be private to its owner, and stay so once moved into place).
    QString temporary;
    // Tries names ending -<pid>-0, -<pid>-1 and so on. NewOnly fails on a name already taken,
    // which moves on to the next; a failure for any other reason, or the 101st taken name, gives
    // up.
    for (int attempt = 0; temporary.isEmpty(); ++attempt) {
        QFile reserve(
            path
            + QStringLiteral(".new-%1-%2").arg(QCoreApplication::applicationPid()).arg(attempt));
        // The QFile closes when the loop body ends, leaving a 0-byte file for the open below to
        // find.
        if (reserve.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            temporary = reserve.fileName();
        else if (!reserve.exists() || attempt >= 100)
            return fail(
                QStringLiteral("Cannot create \"%1\": %2").arg(path, reserve.errorString()));
    }

    QString schemaError;
    {
        sqlite3 *db = nullptr;
        // No SQLITE_OPEN_CREATE: the reserved file already exists, and SQLite accepts an empty
        // file as a new database.
        if (sqlite3_open_v2(temporary.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr)
            != SQLITE_OK) {
            schemaError =
                db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("unknown error");
        } else {
            char *message = nullptr;
            // sqlite3_exec runs the statements of kPlanSchemaSql in order and stops at the first
            // one that fails; it allocates the message, which is freed below.
            if (sqlite3_exec(db, kPlanSchemaSql, nullptr, nullptr, &message) != SQLITE_OK)
                schemaError = QString::fromUtf8(message ? message : sqlite3_errmsg(db));
            sqlite3_free(message);
        }
        // A failed close is recorded as well, but only when no earlier error was.
        if (sqlite3_close(db) != SQLITE_OK && schemaError.isEmpty())
            schemaError = QString::fromUtf8(sqlite3_errmsg(db));
    }
    if (!schemaError.isEmpty()) {
        // The journal is removed too, since the schema run may have left one beside the temporary
        // file.
        removeWithJournal(temporary);
        return fail(
            QStringLiteral("Cannot create the tables in \"%1\": %2").arg(path, schemaError));
    }

    // The empty file may go only if it is still empty; rename never replaces a file.
    const QFileInfo now(path);
    // Checked again because another process may have written into the empty file meanwhile. A file
    // that is no longer empty stays, and the rename below then fails.
    if (now.exists() && now.isFile() && now.size() == 0)
        QFile::remove(path);
    // On a failed rename, the finished temporary file is removed, so the caller gets false with
    // nothing left behind.
    if (!QFile::rename(temporary, path)) {
        removeWithJournal(temporary);
        return fail(QStringLiteral("Cannot move the new database into place as \"%1\"").arg(path));
    }
    return true;
}

} // namespace SqliteHelper
