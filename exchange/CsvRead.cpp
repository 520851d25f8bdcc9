/*
 * Splits CSV text into rows of cells in one pass. Three flags keep the scanner's state: whether it
 * is inside quotes, whether the current cell's quotes have closed, and whether the row has begun.
 * The bytes must decode as UTF-8 without error, and a leading byte-order mark is dropped. Each
 * finished cell has its formula guard taken off.
 */
#include "exchange/CsvRead.h"

#include "exchange/CsvExport.h"

#include <QStringDecoder>

namespace CsvRead {

std::optional<QList<QStringList>> ReadCsv(const QByteArray &bytes, QString *error)
{
    const auto failed = [error](const QString &why) -> std::optional<QList<QStringList>> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // Stateless makes an incomplete UTF-8 sequence at the end of the buffer an error too, since no
    // later call could complete it.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError())
        return failed(QStringLiteral("文件不是 UTF-8 编码"));
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    QList<QStringList> rows;
    QStringList row;
    QString cell;
    bool quoted = false;     // inside a quoted field
    bool wasQuoted = false;  // the current field was quoted and has closed
    bool rowStarted = false; // something of the current row has been read
    // Rows are numbered as a spreadsheet numbers them: a line break inside quotes starts none.
    const auto rowNumber = [&rows] { return rows.size() + 1; };
    const auto endCell = [&] {
        row << CsvExport::UnguardFormula(cell);
        cell.clear();
        wasQuoted = false;
    };
    const auto endRow = [&] {
        endCell();
        rows << row;
        row.clear();
        rowStarted = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // A doubled quote inside quotes is one literal quote, and the index skips the
                // second, so "a""b" gives a"b.
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                    cell += c;
                    ++i;
                } else {
                    quoted = false;
                    wasQuoted = true;
                }
            } else {
                cell += c;
            }
            continue;
        }
        if (c == QLatin1Char(',')) {
            rowStarted = true;
            endCell();
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // CR LF is one break and ends one row, not two; a lone CR or LF also ends a row.
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
            endRow();
        } else if (wasQuoted) {
            return failed(QStringLiteral("第 %1 行：引号结束后还有字符").arg(rowNumber()));
        } else if (c == QLatin1Char('"')) {
            if (!cell.isEmpty())
                return failed(QStringLiteral("第 %1 行：未加引号的字段中有引号").arg(rowNumber()));
            quoted = true;
            rowStarted = true;
        } else {
            cell += c;
            rowStarted = true;
        }
    }
    if (quoted)
        return failed(QStringLiteral("第 %1 行：引号没有结束").arg(rowNumber()));
    // A last line without a line break still ends its row. After a trailing break everything has
    // been reset, so no empty row is added.
    if (rowStarted || !cell.isEmpty() || wasQuoted)
        endRow();
    return rows;
}

} // namespace CsvRead
