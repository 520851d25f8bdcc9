#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

class QAction;
class QMenu;

// The items of a list's popup menu (the plan lists, the holidays, the profile calendar), by
// caption.
struct TPlanMenu
{
    QAction *mniTest = nullptr;    // plan lists only
    QAction *mniRingNow = nullptr; // plan lists only: 立即播放, with its shortcut
    QAction *mniAdd = nullptr;
    QAction *mniEdit = nullptr;
    QAction *mniDelete = nullptr;
    QAction *mniEnable = nullptr;
    QAction *mniDisable = nullptr;
    QAction *mniEnableAll = nullptr;
    QAction *mniDisableAll = nullptr;
    QAction *mniDeleteAll = nullptr;
};

// 立即播放's keys on a plan list with the focus; the menu shows the first.
QList<QKeySequence> RingNowKeys();

// Fills menu with the items, each named after its field and the list ("mniEdit" + suffix);
// withTest puts "试听" and "立即播放" first.
TPlanMenu BuildPlanMenu(QMenu *menu, const QString &suffix, bool withTest);
