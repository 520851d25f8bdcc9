#pragma once

#include <QByteArray>
#include <QString>

class TVirtualTreeAdapter;

// A list as a spreadsheet file: the captions of its shown columns, then every row in the
// order the list shows them. UTF-8 with a byte-order mark (spreadsheet programs then read the
// Chinese texts as such), RFC 4180 quoting, CR LF after every line.
namespace CsvExport {

// A spreadsheet runs a cell that begins with =, +, - or @ (or a tab or CR) as a formula:
// a name like =HYPERLINK(...) would become a live link. Such a cell goes out behind an
// apostrophe, which spreadsheets take as "text follows". So that the file reads back exactly,
// a cell that already begins with apostrophes before one of those characters gets one more,
// and a reader takes off one apostrophe only from a field of that form ('*[=+-@\t\r]...).
// Any other apostrophe at the start ('quoted) is left alone both ways.
QString GuardFormula(const QString &cell);
QString UnguardFormula(const QString &field);

// One cell as a CSV field: guarded (GuardFormula), then quoted (inner quotes doubled) when it
// holds a comma, a quote or a line break.
QString Field(const QString &cell);

// Which columns a file takes: the list's shown ones, or for the run log also its plan kind
// (a column the list hides), with the captions trimmed. A daily, weekly or monthly plan list
// (RepeatingPlans) ends with one more column, "作息方案": the name of each plan's day profile
// (PlanCol::ProfileName), so that a file read back puts every plan in its own profile again
// instead of the regular one, where it would ring on other days.
//
// The calendar (作息日历, Calendar) writes its shown columns with 规则 in full
// (CalendarRule::Text: a cycle with the day it is counted from), and its rows in the order in
// which they take precedence (first day, then ID) whatever the list's sorting: a file read
// back in that order gives later rows the higher IDs, so that of two rows beginning on the
// same day the same one wins.
enum class Columns { Shown, RunLog, RepeatingPlans, Calendar };
inline const QString ProfileCaption = QStringLiteral("作息方案");

QByteArray ListCsv(const TVirtualTreeAdapter &list, Columns columns = Columns::Shown);

// Writes the file whole or leaves what was there: false with the reason in *error.
bool WriteListCsv(const TVirtualTreeAdapter &list, const QString &path, QString *error,
                  Columns columns = Columns::Shown);

} // namespace CsvExport
