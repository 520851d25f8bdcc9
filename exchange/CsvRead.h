#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Reads CSV files such as CsvExport writes them, or a spreadsheet saves them: RFC 4180 fields
// (quoted fields may hold commas, doubled quotes and line breaks), UTF-8 with or without a
// byte-order mark, lines ending in CR LF or LF. The apostrophe CsvExport puts before a cell
// that would run as a formula is taken off again (CsvExport::UnguardFormula).
namespace CsvRead {

// The rows, each as its cells; nothing when the text is not such a file, with the reason in
// *error (its row numbered as a spreadsheet numbers rows: a line break inside a quoted field
// starts no row). A line break after the last row adds no row; an empty line inside is a row
// of one empty cell.
std::optional<QList<QStringList>> ReadCsv(const QByteArray &bytes, QString *error = nullptr);

} // namespace CsvRead
