/*
 * Builds pieces of SQL text: joined lines, quoted string literals and digit-only row IDs.
 */
#include "GHelper/Sqlite/SqliteHelper.h"

#include <QStringList>

#include <algorithm>

namespace SqliteHelper {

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
    // For example, O'Brien becomes 'O''Brien'.
    doubled.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

QString IdLiteral(const QString &value)
{
    // Only ASCII 0 to 9 pass: "42" stays, while "", "-5", " 42" and "4e2" become -1.
    const bool digits = !value.isEmpty() && std::all_of(value.cbegin(), value.cend(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
    return digits ? value : QStringLiteral("-1");
}

} // namespace SqliteHelper
