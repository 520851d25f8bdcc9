#pragma once

#include <QByteArray>
#include <QString>

class TVirtualTreeAdapter;

// A list as a spreadsheet file: the captions of its shown columns, then every row in the
// order the list shows them. UTF-8 with a byte-order mark (spreadsheet programs then read the
// Chinese texts as such), RFC 4180 quoting, CR LF after every line.
namespace CsvExport {

// One cell as a CSV field: quoted (inner quotes doubled) when it holds a comma, a quote or a
// line break, else as it is.
QString Field(const QString &cell);

QByteArray ListCsv(const TVirtualTreeAdapter &list);

// Writes the file whole or leaves what was there: false with the reason in *error.
bool WriteListCsv(const TVirtualTreeAdapter &list, const QString &path, QString *error);

} // namespace CsvExport
