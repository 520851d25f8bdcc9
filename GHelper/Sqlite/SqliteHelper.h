#pragma once

#include "GHelper/Sqlite/DbResult.h"
#include "GHelper/Sqlite/ResultTable.h"

#include <QString>
#include <QStringList>

#include <functional>

// Every call opens the database file afresh, runs one statement and closes the file again.
namespace SqliteHelper {

inline const QString DbFile = QStringLiteral("plan.dll");

// How long a statement waits for another program's lock on the file before it fails. Waiting is
// normal: a backup tool or a database viewer holds plan.dll for a moment now and then.
inline constexpr int DefaultBusyTimeoutMs = 3000;
// The wait of the statements of the current thread; DefaultBusyTimeoutMs unless a scope says
// otherwise.
int BusyTimeoutMs();

// Sets another wait for the statements run during its lifetime (the timed path waits briefly
// and keeps what it could not write; tests shorten the wait).
class ScopedBusyTimeout
{
public:
    explicit ScopedBusyTimeout(int ms);
    // The given wait, or the current one where that is shorter (a test that wants no wait).
    static ScopedBusyTimeout AtMost(int ms);
    ~ScopedBusyTimeout();
    ScopedBusyTimeout(const ScopedBusyTimeout &) = delete;
    ScopedBusyTimeout &operator=(const ScopedBusyTimeout &) = delete;

private:
    int FPrevious;
};

// Nothing here throws or shows anything: the result says what happened.

// Runs a query and materialises every row, or says why it could not (open or query failure).
DbRows QueryTable(const QString &sql, const QString &dbFile = DbFile);
// Whether the query gives at least one row.
DbValue<bool> RecordExists(const QString &sql);
// Executes one statement.
DbResult ExecSql(const QString &sql, const QString &dbFile = DbFile);
DbResult InsertSql(const QString &sql, const QString &dbFile = DbFile);
DbResult UpdateSql(const QString &sql, const QString &dbFile = DbFile);
DbResult DeleteSql(const QString &sql, const QString &dbFile = DbFile);
// Executes the statements in order in one transaction: all of them or none.
DbResult ExecInTransaction(const QStringList &statements, const QString &dbFile = DbFile);
// One transaction on one connection: once the write lock is taken, the statements of first run,
// then query; then gives the statements that follow from its rows, or a failure that
// rolls everything back and is the result. A write that depends on what the file holds needs
// no connection of its own to read it first.
using FollowingStatements = std::function<DbValue<QStringList>(const ResultTable &rows)>;
DbResult ExecInTransactionAfter(const QStringList &first, const QString &query,
                                const FollowingStatements &then, const QString &dbFile = DbFile);

// How many connections this process has opened to any database file so far; how often a bell
// opens plan.dll is watched through it.
quint64 ConnectionsOpened();

// The text of an SQLite result code as the operator sees it in messages.
QString SqliteErrorText(int code);

// Creates the database file with its three tables when it does not exist yet, or is empty
// (0 bytes: what opening a missing file leaves behind). True when it created the file.
// False when a database is there already (error left empty) or when it cannot be created
// (error says why; nothing is left behind).
bool CreateDatabaseIfMissing(const QString &path, QString *error = nullptr);

// A statement's lines joined, each followed by CR LF.
QString JoinLines(const QStringList &lines);
// A value as an SQL string literal: quotes doubled, the whole in single quotes.
QString Quoted(const QString &value);
// A row ID as it goes into a statement. IDs come back from grid cells as text: only bare
// digits pass; anything else becomes -1, an ID that no row has, so the text can never change
// what a statement does.
QString IdLiteral(const QString &value);

} // namespace SqliteHelper
