#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

// The whole result of one query, read before the database file was closed.
// A cursor starts on the first row; cells are read by column name (any letter case).
class ResultTable
{
public:
    ResultTable() = default;
    ResultTable(QStringList columns, QVector<QVector<QVariant>> rows);

    int RowCount() const { return static_cast<int>(FRows.size()); }
    bool Eof() const { return FCursor >= RowCount(); }
    void Next();
    // Integer as decimal digits, real as a decimal number, text as stored, NULL as "".
    // Throws DatabaseError: "Field not found in dataset: <name>",
    // "Field <name> Not found. Empty dataset", "Table is at End of File".
    QString FieldAsText(const QString &name) const;

    const QStringList &Columns() const { return FColumns; }

private:
    QStringList FColumns;
    QVector<QVector<QVariant>> FRows;
    int FCursor = 0;
};
