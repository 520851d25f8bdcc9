#pragma once

#include <QString>

#include <sqlite3.h>

// The operator's reason, in Chinese, for an SQLite result code (primary or extended): the one
// place where backup and restore turn SQLite's failures into words.
QString SqliteReason(int code);

// A file another program holds: the operator can try again later.
inline bool SqliteInUse(int code)
{
    return (code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED;
}
