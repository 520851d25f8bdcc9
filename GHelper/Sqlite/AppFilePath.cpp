/*
 * Gives SqliteHelper its path and SQL text helpers. The folder can be overridden and otherwise
 * falls back to the executable's folder, and file paths are built inside it with native
 * separators.
 */
#include "GHelper/Sqlite/SqliteHelper.h"

#include <QCoreApplication>
#include <QDir>

namespace {
QString &overrideFolder()
{
    static QString folder;
    return folder;
}
} // namespace

namespace SqliteHelper {

void SetAppFolder(const QString &folder)
{
    overrideFolder() = folder;
}

QString AppFolder()
{
    if (!overrideFolder().isEmpty())
        return overrideFolder();
    return QCoreApplication::applicationDirPath();
}

QString AppFilePath(const QString &fileName)
{
    QString folder = QDir::toNativeSeparators(AppFolder());
    // A separator is added only when one is missing, so a folder such as "/" gets no doubled one.
    if (!folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    return folder + fileName;
}

QString JoinLines(const QStringList &lines)
{
    QString sql;
    for (const QString &line : lines)
        sql += line + QStringLiteral("\r\n");
    return sql;
}

QString Quoted(const QString &value)
{
    QString doubled = value;
    // Doubling each single quote keeps the value one SQL literal: it's becomes 'it''s'.
    doubled.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

} // namespace SqliteHelper
