#pragma once

// Drives the editor windows as an operator would: typing, picking, ticking, clicking.

#include "GHelper/Sqlite/PlanRecords.h"
#include "editors/ufrmEditDay.h"
#include "editors/ufrmEditMonth.h"
#include "editors/ufrmEditOnce.h"
#include "editors/ufrmEditWeek.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

inline std::unique_ptr<TfrmEditMaster> NewPlanEditor(PlanKind kind, TVirtualTreeAdapter *list)
{
    switch (kind) {
    case PlanKind::Once:
        return std::make_unique<TfrmEditOnce>(list);
    case PlanKind::Daily:
        return std::make_unique<TfrmEditDay>(list);
    case PlanKind::Weekly:
        return std::make_unique<TfrmEditWeek>(list);
    case PlanKind::Monthly:
        return std::make_unique<TfrmEditMonth>(list);
    }
    return nullptr;
}

// Types into a text field: keystrokes for plain ASCII, a paste for anything else.
inline void TypeText(QLineEdit *field, const QString &text)
{
    field->selectAll();
    field->del();
    bool ascii = true;
    for (QChar c : text)
        ascii = ascii && c.unicode() >= 0x20 && c.unicode() < 0x7f;
    if (ascii && text.size() < 200)
        QTest::keyClicks(field, text);
    else
        field->insert(text);
}

// Picks an item of a drop-down list as the operator would.
inline bool Pick(QComboBox *combo, const QString &text)
{
    const int index = combo->findText(text);
    if (index < 0)
        return false;
    combo->setCurrentIndex(index);
    return true;
}

inline bool PickTimes(TfrmEditMaster &editor, const QString &begin, const QString &end)
{
    return Pick(editor.cbbBeginHour, begin.mid(0, 2))
           && Pick(editor.cbbBeginMinute, begin.mid(3, 2))
           && Pick(editor.cbbBeginSecond, begin.mid(6, 2)) && Pick(editor.cbbEndHour, end.mid(0, 2))
           && Pick(editor.cbbEndMinute, end.mid(3, 2)) && Pick(editor.cbbEndSecond, end.mid(6, 2));
}

inline void ClickOK(QPushButton *ok)
{
    QTest::mouseClick(ok, Qt::LeftButton);
}
