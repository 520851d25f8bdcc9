#pragma once

#include <QDate>
#include <QString>

// A holiday that holds back every repeating bell for more than a year is more likely a typing
// slip (0001-01-01 to 9999-12-31) than a holiday: the operator is asked before it is stored.
namespace HolidaySpan {

// Whether begin..end, both included, is longer than a year: it reaches the day a year after
// its first day.
bool LongerThanAYear(const QDate &begin, const QDate &end);

// The question for one such holiday, as the editor asks it.
QString LongHolidayQuestion(const QString &name, const QDate &begin, const QDate &end);

} // namespace HolidaySpan
