#pragma once

#include <QString>

class QAction;
class QMenu;

// The items of a list's popup menu (the plan lists, the holidays, the profile calendar), by
// caption.
struct TPlanMenu
{
    QAction *mniTest = nullptr; // plan lists only
    QAction *mniAdd = nullptr;
    QAction *mniEdit = nullptr;
    QAction *mniDelete = nullptr;
    QAction *mniEnable = nullptr;
    QAction *mniDisable = nullptr;
    QAction *mniEnableAll = nullptr;
    QAction *mniDisableAll = nullptr;
    QAction *mniDeleteAll = nullptr;
};

// Fills menu with the items, each named after its field and the list ("mniEdit" + suffix);
// withTest puts "试听" first.
TPlanMenu BuildPlanMenu(QMenu *menu, const QString &suffix, bool withTest);
