#include "GHelper/Sqlite/ResultTable.h"

#include "GHelper/Sqlite/DatabaseError.h"

#include <QLocale>

#include <algorithm>
#include <iterator>

ResultTable::ResultTable(QStringList columns, QVector<QVector<QVariant>> rows)
    : FColumns(std::move(columns))
    , FRows(std::move(rows))
{}

void ResultTable::Next()
{
    if (!Eof())
        ++FCursor;
}

QString ResultTable::FieldAsText(const QString &name) const
{
    if (FRows.isEmpty())
        throw DatabaseError(QStringLiteral("Field ") + name
                            + QStringLiteral(" Not found. Empty dataset"));
    const auto found = std::find_if(FColumns.cbegin(), FColumns.cend(), [&name](const QString &c) {
        return c.compare(name, Qt::CaseInsensitive) == 0;
    });
    if (found == FColumns.cend())
        throw DatabaseError(QStringLiteral("Field not found in dataset: ") + name);
    if (Eof())
        throw DatabaseError(QStringLiteral("Table is at End of File"));

    const QVariant &value = FRows[FCursor].value(std::distance(FColumns.cbegin(), found));
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return {};
    case QMetaType::LongLong:
        return QString::number(value.toLongLong());
    case QMetaType::Double:
        // Plain decimal notation, as short as still reads back as the same number.
        return QLocale::c().toString(value.toDouble(), 'f', QLocale::FloatingPointShortest);
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    default:
        return value.toString();
    }
}
