#pragma once

#include <QString>

// The operator's reason, in Chinese, for an SQLite result code (primary or extended): the one
// place where backup and restore turn SQLite's failures into words.
QString SqliteReason(int code);

// A file another program holds: the operator can try again later.
inline bool SqliteInUse(int code)
{
    return (code & 0xff) == 5 || (code & 0xff) == 6; // SQLITE_BUSY, SQLITE_LOCKED
}
