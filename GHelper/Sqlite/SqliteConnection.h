#pragma once

#include <QString>
#include <QStringList>

struct sqlite3;
struct sqlite3_stmt;

// One connection to one database file, closed when it goes out of scope. SqliteHelper opens
// plan.dll through it for each statement; backup and restore open other files with it (the
// copy's source and target).
class TSqliteConnection
{
public:
    // flags as sqlite3_open_v2 takes them. A connection serves one thread at a time: it takes
    // no lock of its own, which would otherwise be taken for every cell read. Another program's
    // lock is waited for busyTimeoutMs.
    TSqliteConnection(const QString &path, int flags, int busyTimeoutMs);
    ~TSqliteConnection();
    TSqliteConnection(const TSqliteConnection &) = delete;
    TSqliteConnection &operator=(const TSqliteConnection &) = delete;

    bool Ok() const;
    // Also after a failed open, while the library has one to tell about it; else null.
    sqlite3 *Handle() const { return FDb; }
    int BusyTimeoutMs() const { return FBusyTimeoutMs; }
    // The extended result code of the last failure, the open's included.
    int Code() const;
    // The library's text for it.
    QString Message() const;
    // Runs statements without results; false when one fails.
    bool Exec(const char *sql) const;

private:
    sqlite3 *FDb = nullptr;
    int FOpenCode;
    int FBusyTimeoutMs;
};

// A compiled statement, finalized on every path. A statement that did not compile has no
// handle and fails its first step.
class TSqliteStatement
{
public:
    TSqliteStatement(const TSqliteConnection &db, const QString &sql);
    ~TSqliteStatement();
    TSqliteStatement(const TSqliteStatement &) = delete;
    TSqliteStatement &operator=(const TSqliteStatement &) = delete;

    sqlite3_stmt *Handle() const { return FStmt; }
    // Whether sqlite3_prepare_v2 succeeded, which a handle alone does not show (an empty
    // statement compiles to none).
    bool Prepared() const { return FPrepared; }
    void Bind(int index, const QString &text);
    // SQLITE_ROW, SQLITE_DONE or the failure.
    int Step();
    QString Text(int column) const;
    // Every row's first column; false when a step fails.
    bool Column(QStringList *out);

private:
    sqlite3_stmt *FStmt = nullptr;
    bool FPrepared = false;
};
