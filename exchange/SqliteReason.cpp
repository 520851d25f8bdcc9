/*
 * Turns an SQLite result code into a reason the operator can read. A few extended codes get their
 * own wording first. Any other code is reduced to its primary code and matched. SQLITE_OK gives an
 * empty string, and an unknown code gives a generic text that carries the number.
 */
#include "exchange/SqliteReason.h"

#include <sqlite3.h>

QString SqliteReason(int code)
{
    // Extended codes that say more than their primary code.
    switch (code) {
    // These are checked before masking. Masking would fold SQLITE_CONSTRAINT_UNIQUE into
    // SQLITE_CONSTRAINT and lose the duplicate-ID wording.
    case SQLITE_READONLY_ROLLBACK:
        return QStringLiteral("数据库有一次未完成的写入，需先由能写入它的程序打开一次。");
    case SQLITE_CONSTRAINT_PRIMARYKEY:
    case SQLITE_CONSTRAINT_UNIQUE:
        return QStringLiteral("有重复的序号（ID）。");
    default:
        break;
    }
    // The low eight bits of an extended code are its primary code, so SQLITE_IOERR_READ is matched
    // as SQLITE_IOERR.
    switch (code & 0xff) {
    case SQLITE_OK:
        return {};
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("数据库文件正被其他程序使用，请稍后再试。");
    case SQLITE_NOTADB:
        return QStringLiteral("不是 SQLite 数据库。");
    case SQLITE_CORRUPT:
        return QStringLiteral("数据库文件已损坏。");
    case SQLITE_CANTOPEN:
        return QStringLiteral("无法打开文件。");
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return QStringLiteral("没有访问权限。");
    case SQLITE_READONLY:
        return QStringLiteral("文件只读，无法写入。");
    case SQLITE_IOERR:
        return QStringLiteral("读写文件时出错。");
    case SQLITE_FULL:
        return QStringLiteral("磁盘空间不足。");
    case SQLITE_NOMEM:
        return QStringLiteral("内存不足。");
    case SQLITE_INTERRUPT:
        return QStringLiteral("操作已中止。");
    case SQLITE_TOOBIG:
        return QStringLiteral("数据过大。");
    case SQLITE_MISMATCH:
        return QStringLiteral("序号（ID）不是整数。");
    case SQLITE_CONSTRAINT:
        return QStringLiteral("数据不符合表的约束。");
    case SQLITE_NOLFS:
        return QStringLiteral("文件过大，系统不支持。");
    case SQLITE_SCHEMA:
        return QStringLiteral("读取时数据库结构发生了变化，请再试一次。");
    default:
        // The unmasked code goes into the text, so an extended code is shown in full.
        return QStringLiteral("数据库无法读取（SQLite 错误 %1）。").arg(code);
    }
}
