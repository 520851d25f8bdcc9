#pragma once

#include "common/TestDatabase.h"

#include <QString>
#include <QStringList>

// The run log (tb_Log) of a plan.dll as a test reads it back: one text per row. fields is an
// SQL expression over the row's columns, where an optional condition, order the sort (the order
// the rows were written, unless said otherwise); all three are the test's own text.
namespace RunLog {

inline const QString StatusAndName = QStringLiteral("Status || ' ' || PlanName");

inline QString Query(const QString &fields, const QString &where = {},
                     const QString &order = QStringLiteral("ID"))
{
    QString sql = QStringLiteral("select %1 from tb_Log").arg(fields);
    if (!where.isEmpty())
        sql += QStringLiteral(" where ") + where;
    if (!order.isEmpty())
        sql += QStringLiteral(" order by ") + order;
    return sql;
}

inline QStringList Rows(const QString &dbPath, const QString &fields = StatusAndName,
                        const QString &where = {}, const QString &order = QStringLiteral("ID"))
{
    return SqlColumn(dbPath, Query(fields, where, order));
}

inline int Count(const QString &dbPath, const QString &where = {})
{
    return SqlColumn(dbPath, Query(QStringLiteral("count(*)"), where, {})).value(0).toInt();
}

// The same, read beside a running program (see SqlColumnBeside): empty, or -1 for the count,
// while the file cannot be read yet.
inline QStringList RowsBeside(const QString &dbPath, const QString &fields = StatusAndName,
                              const QString &where = {},
                              const QString &order = QStringLiteral("ID"))
{
    return SqlColumnBeside(dbPath, Query(fields, where, order));
}

inline int CountBeside(const QString &dbPath, const QString &where = {})
{
    const QStringList count = SqlColumnBeside(dbPath, Query(QStringLiteral("count(*)"), where, {}));
    return count.isEmpty() ? -1 : count.constFirst().toInt();
}

} // namespace RunLog
