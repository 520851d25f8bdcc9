/*
 * Writes a list as CSV. ListCsv picks the columns, writes their trimmed captions as a header, then
 * writes each row. Every cell passes through Field, which guards formulas and then quotes. For the
 * calendar, rows are re-sorted and the rule column is rewritten in full. WriteListCsv checks the
 * target first, then writes through QSaveFile.
 */
#include "exchange/CsvExport.h"

#include "GHelper/Sqlite/PlanRecords.h"
#include "GHelper/TargetFile.h"
#include "exchange/CalendarRule.h"
#include "grid/TVirtualTreeAdapter.h"
#include "schedule/DueRules.h"

#include <QSaveFile>
#include <QStringList>

#include <algorithm>
#include <numeric>

namespace CsvExport {

namespace {

// Whether the text is apostrophes (none or more) and then a character that starts a formula.
bool looksLikeFormula(const QString &text)
{
    static const QString starters = QStringLiteral("=+-@\t\r");
    // Leading apostrophes are skipped: "''=1" reaches '=' at i = 2 and counts as a formula, while
    // "'abc" does not.
    qsizetype i = 0;
    while (i < text.size() && text[i] == QLatin1Char('\''))
        ++i;
    return i < text.size() && starters.contains(text[i]);
}

} // namespace

QString GuardFormula(const QString &cell)
{
    // "=1" goes out as "'=1", and "'=1" as "''=1".
    return looksLikeFormula(cell) ? QLatin1Char('\'') + cell : cell;
}

QString UnguardFormula(const QString &field)
{
    // Only a field that starts with an apostrophe and is formula-like loses one, so "''=1" reads
    // back as "'=1" and "'abc" stays as it is.
    return field.startsWith(QLatin1Char('\'')) && looksLikeFormula(field) ? field.mid(1) : field;
}

QString Field(const QString &cell)
{
    static const QString needsQuotes = QStringLiteral(",\"\r\n");
    const QString guarded = GuardFormula(cell);
    // The quoting test runs on the guarded text: a"b goes out as "a""b".
    const bool quote = std::any_of(guarded.cbegin(), guarded.cend(),
                                   [](QChar c) { return needsQuotes.contains(c); });
    if (!quote)
        return guarded;
    QString doubled = guarded;
    doubled.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + doubled + QLatin1Char('"');
}

QByteArray ListCsv(const TVirtualTreeAdapter &list, Columns which)
{
    QList<int> shown;
    QStringList line;
    const auto &columns = list.Columns();
    const bool runLog = which == Columns::RunLog;
    for (int col = 0; col < columns.size(); ++col) {
        // A log row's kind tells a daily bell from a once-only plan of the same name.
        if (!columns[col].Visible && !(runLog && col == LogCol::PlanType))
            continue;
        shown << col;
        // The window's captions may carry a trailing blank; a file's header never does.
        line << Field(columns[col].Caption.trimmed());
    }
    const bool profiles = which == Columns::RepeatingPlans;
    if (profiles)
        line << Field(ProfileCaption);
    const QString crlf = QStringLiteral("\r\n");
    QString text = line.join(QLatin1Char(',')) + crlf;
    const bool calendar = which == Columns::Calendar;
    // Rows start in the list's own order; only the calendar is re-sorted.
    QList<int> order(list.GetRowCount());
    std::iota(order.begin(), order.end(), 0);
    if (calendar) {
        const auto key = [&list](int row) {
            // The ID is compared as a number, so row 10 comes after row 9, and the stable sort
            // keeps the list order for equal keys.
            return std::pair(DueRules::ReadDate(list.GetCell(ProfileDayCol::BeginDate, row)),
                             list.GetCell(ProfileDayCol::ID, row).toLongLong());
        };
        std::stable_sort(order.begin(), order.end(),
                         [&key](int a, int b) { return key(a) < key(b); });
    }
    for (int row : std::as_const(order)) {
        line.clear();
        for (int col : shown) {
            const TGridData *data =
                calendar && col == ProfileDayCol::Rule ? list.GetRow(row) : nullptr;
            line << Field(data ? CalendarRule::Text(CalendarRule::OfRow(*data))
                               : list.GetCell(col, row));
        }
        if (profiles)
            line << Field(list.GetCell(PlanCol::ProfileName, row));
        text += line.join(QLatin1Char(',')) + crlf;
    }
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

bool WriteListCsv(const TVirtualTreeAdapter &list, const QString &path, QString *error,
                  Columns columns)
{
    // The target is checked first, so its reason reaches *error before any file is opened.
    if (const QString why = TargetFile::WhyNotWritable(path); !why.isEmpty()) {
        if (error)
            *error = why;
        return false;
    }
    QSaveFile file(path);
    const QByteArray bytes = ListCsv(list, columns);
    // A short write or a failed commit counts as failure, and QSaveFile then discards its
    // temporary file, leaving any existing file untouched.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

} // namespace CsvExport
