#pragma once

#include "GHelper/Sqlite/DbResult.h"

#include <QString>
#include <QStringList>
#include <QVector>

// The whole result of one query, read before the database file was closed.
// A cursor starts on the first row; cells are read by column name (any letter case).
// Cells are kept as the text FieldAsText gives (integer as decimal digits, real as a decimal
// number, text as stored, NULL as a null string), row after row in one block: a list of
// 10,000 plans loads without a separate allocation per row or per cell.
class ResultTable
{
public:
    ResultTable() = default;
    // cells holds rowCount rows of columns.size() texts each.
    ResultTable(QStringList columns, QVector<QString> cells, int rowCount);

    int RowCount() const { return FRowCount; }
    bool Eof() const { return FCursor >= RowCount(); }
    void Next();
    // The cell of the current row, or why there is none: "Field not found in dataset: <name>",
    // "Field <name> Not found. Empty dataset", "Table is at End of File".
    DbValue<QString> Field(const QString &name) const;
    // The cell, or a null text where Field fails.
    QString FieldAsText(const QString &name) const;
    // The position of a column (any letter case), or -1; with FieldAt, a loop over many rows
    // looks each name up once. FieldAt gives a null text past the last row.
    int FieldIndex(const QString &name) const;
    const QString &FieldAt(int index) const;

    const QStringList &Columns() const { return FColumns; }

private:
    QStringList FColumns;
    QVector<QString> FCells;
    int FRowCount = 0;
    int FCursor = 0;
};
