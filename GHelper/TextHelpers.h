#pragma once

#include <QString>
#include <QtGlobal>

// The main window's caption, also the title of the program's plain message box.
QString ProgramCaption();

// Milliseconds as hours:minutes:seconds, two digits at least each ("100:00:00" for 100 h).
// Negative counts give "00:00:00".
QString FormatMilliseconds(qint64 ms);

// The part of S after the first occurrence of AFirst and before the first occurrence of
// ASecond (both searched from the start). Empty when ASecond is missing or comes before the
// end of AFirst. When AFirst is missing, the part starts at the 1-based position
// AFirst.length() (a quirk the stored texts never meet).
QString TextBetween(const QString &S, const QString &AFirst, const QString &ASecond);
