/*
 * Wraps a raw SQLite connection and a compiled statement so that each is closed or finalized in
 * its destructor. A statement is compiled against a connection's handle, so it should be destroyed
 * before that connection closes.
 */
#include "GHelper/Sqlite/SqliteConnection.h"

#include <sqlite3.h>

TSqliteConnection::TSqliteConnection(const QString &path, int flags, int busyTimeoutMs)
    : FBusyTimeoutMs(busyTimeoutMs)
{
    FOpenCode =
        sqlite3_open_v2(path.toUtf8().constData(), &FDb, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (FOpenCode == SQLITE_OK)
        sqlite3_busy_timeout(FDb, busyTimeoutMs);
}

TSqliteConnection::~TSqliteConnection()
{
    sqlite3_close(FDb);
}

bool TSqliteConnection::Ok() const
{
    return FOpenCode == SQLITE_OK;
}

int TSqliteConnection::Code() const
{
    // With a handle, even one left by a failed open, this is the library's extended code; without
    // a handle, it is the code the open returned.
    return FDb ? sqlite3_extended_errcode(FDb) : FOpenCode;
}

QString TSqliteConnection::Message() const
{
    return FDb ? QString::fromUtf8(sqlite3_errmsg(FDb)) : QStringLiteral("unknown error");
}

bool TSqliteConnection::Exec(const char *sql) const
{
    return sqlite3_exec(FDb, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

TSqliteStatement::TSqliteStatement(const TSqliteConnection &db, const QString &sql)
{
    const QByteArray utf8 = sql.toUtf8();
    FPrepared = sqlite3_prepare_v2(db.Handle(), utf8.constData(), int(utf8.size()), &FStmt, nullptr)
                == SQLITE_OK;
}

TSqliteStatement::~TSqliteStatement()
{
    sqlite3_finalize(FStmt);
}

void TSqliteStatement::Bind(int index, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes the library copy the bytes, since utf8 is freed when Bind returns.
    sqlite3_bind_text(FStmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

int TSqliteStatement::Step()
{
    return FStmt ? sqlite3_step(FStmt) : SQLITE_ERROR;
}

QString TSqliteStatement::Text(int column) const
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(FStmt, column)));
}

bool TSqliteStatement::Column(QStringList *out)
{
    int rc;
    while ((rc = Step()) == SQLITE_ROW)
        *out << Text(0);
    return rc == SQLITE_DONE;
}
