#include "GHelper/Sqlite/SqliteHelper.h"

#include <QStringList>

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
    doubled.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

} // namespace SqliteHelper
