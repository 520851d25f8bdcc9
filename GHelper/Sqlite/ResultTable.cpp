/*
 * Keeps a query's column names and all its cells in one row-major block, with a cursor that Next
 * moves from the first row towards RowCount; Field and FieldAsText read the cursor row by name.
 */
#include "GHelper/Sqlite/ResultTable.h"

ResultTable::ResultTable(QStringList columns, QVector<QString> cells, int rowCount)
    : FColumns(std::move(columns))
    , FCells(std::move(cells))
    , FRowCount(rowCount)
{}

void ResultTable::Next()
{
    // Stops at RowCount, so Eof stays true however often Next is called.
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
    static const QString none;
    if (Eof() || index < 0 || index >= FColumns.size())
        return none;
    // Row-major layout: with 3 columns, cursor 2 and index 1, the cell is 2*3+1 = 7.
    return FCells[qsizetype(FCursor) * FColumns.size() + index];
}

DbValue<QString> ResultTable::Field(const QString &name) const
{
    // The checks run in this order, so an empty table reports the empty dataset even for a name
    // that is not a column.
    if (FRowCount == 0)
        return DbResult::Failure(0, QStringLiteral("Field ") + name
                                        + QStringLiteral(" Not found. Empty dataset"));
    const int index = FieldIndex(name);
    if (index < 0)
        return DbResult::Failure(0, QStringLiteral("Field not found in dataset: ") + name);
    if (Eof())
        return DbResult::Failure(0, QStringLiteral("Table is at End of File"));
    return FieldAt(index);
}

QString ResultTable::FieldAsText(const QString &name) const
{
    return Field(name).ValueOr(QString());
}
