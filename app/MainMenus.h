#pragma once

#include "app/ListMenu.h"

#include <QObject>

class QAction;
class QContextMenuEvent;
class QMenu;
class QTabWidget;
class QWidget;
struct TMainWidgets;

// The popup menus of the main window's lists. Each list opens its own menu at the pointer or,
// from the keyboard, at its focused row; a list's header opens none. A right click on a tab
// heading opens the menu of that tab's list. The commands are connected by their owners.
struct TMainMenus
{
    QMenu *pmOnce = nullptr;
    QMenu *pmDay = nullptr;
    QMenu *pmWeek = nullptr;
    QMenu *pmMonth = nullptr;
    QMenu *pmHoliday = nullptr;
    QMenu *pmPlaying = nullptr;
    QMenu *pmLog = nullptr;
    QMenu *pmProfileDay = nullptr; // the day-profile calendar's, after the holidays
    QAction *mniStopThisPlan = nullptr;
    QAction *mniShowTodayLog = nullptr;
    QAction *mniShowAllLog = nullptr;
    QAction *mniDeleteAllLog = nullptr;
    TPlanMenu OnceMenu, DayMenu, WeekMenu, MonthMenu, HolidayMenu;

    void Build(QWidget &owner, const TMainWidgets &ui);
};

// Opens a tab's list menu on a right click on its heading.
class TTabHeadingMenu : public QObject
{
    Q_OBJECT

public:
    TTabHeadingMenu(QTabWidget &tabs, const TMainMenus &menus);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Open(const QContextMenuEvent *event);
    QTabWidget &FTabs;
    const TMainMenus &FMenus;
};
