#include "editors/EditorWidgets.h"

#include "GHelper/Sqlite/PlanRecords.h"

#include <QDate>
#include <QDateEdit>
#include <QFont>
#include <QLabel>
#include <QWidget>

namespace EditorWidgets {

void ApplyWindowFont(QWidget *window)
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(13);
    window->setFont(font);
}

void ApplyMessageFont(QLabel *label)
{
    QFont font = label->font();
    font.setPixelSize(16);
    font.setBold(true);
    label->setFont(font);
}

QDateEdit *NewDateField(QWidget *parent, int left, int top, int width, int height)
{
    auto *field = new QDateEdit(parent);
    field->setDisplayFormat(PlanText::DateFormat);
    field->setCalendarPopup(true);
    field->setGeometry(left, top, width, height);
    return field;
}

QString DateText(const QDateEdit *field)
{
    return field->date().toString(PlanText::DateFormat);
}

bool ParseDateText(const QString &text, QDate *date)
{
    const QString part = text.trimmed().section(QLatin1Char(' '), 0, 0);
    QDate parsed = QDate::fromString(part, PlanText::DateFormat);
    if (!parsed.isValid())
        parsed = QDate::fromString(part, QStringLiteral("yyyy-M-d"));
    if (!parsed.isValid())
        return false;
    *date = parsed;
    return true;
}

void PassDropsToWindow(QWidget *window)
{
    // Text fields accept drops of their own; files dropped on them must reach the window.
    const auto children = window->findChildren<QWidget *>();
    for (QWidget *child : children)
        child->setAcceptDrops(false);
    window->setAcceptDrops(true);
}

} // namespace EditorWidgets
