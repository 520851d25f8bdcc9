#include "GHelper/Sqlite/ResultTable.h"

#include "GHelper/Sqlite/DatabaseError.h"

ResultTable::ResultTable(QStringList columns, QVector<QString> cells, int rowCount)
    : FColumns(std::move(columns))
    , FCells(std::move(cells))
    , FRowCount(rowCount)
{}

void ResultTable::Next()
{
    if (!Eof())
        ++FCursor;
}

int ResultTable::FieldIndex(const QString &name) const
{
    for (int i = 0; i < FColumns.size(); ++i)
        if (FColumns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const QString &ResultTable::FieldAt(int index) const
{
    if (Eof())
        throw DatabaseError(QStringLiteral("Table is at End of File"));
    return FCells[qsizetype(FCursor) * FColumns.size() + index];
}

QString ResultTable::FieldAsText(const QString &name) const
{
    if (FRowCount == 0)
        throw DatabaseError(QStringLiteral("Field ") + name
                            + QStringLiteral(" Not found. Empty dataset"));
    const int index = FieldIndex(name);
    if (index < 0)
        throw DatabaseError(QStringLiteral("Field not found in dataset: ") + name);
    return FieldAt(index);
}
