#pragma once

#include <QString>

class QDate;
class QDateEdit;
class QLabel;
class QWidget;

// The look shared by the editor windows.
namespace EditorWidgets {

// Tahoma 13 px for the window, bold 16 px for the message line.
void ApplyWindowFont(QWidget *window);
void ApplyMessageFont(QLabel *label);

// A date field with a drop-down calendar showing "yyyy-MM-dd".
QDateEdit *NewDateField(QWidget *parent, int left, int top, int width, int height);
QString DateText(const QDateEdit *field);

// Stored date texts: "yyyy-MM-dd" (single-digit month and day read too), optionally followed by
// a time part after a blank.
bool ParseDateText(const QString &text, QDate *date);

// Makes every child of the window leave dropped files to the window itself.
void PassDropsToWindow(QWidget *window);

} // namespace EditorWidgets
