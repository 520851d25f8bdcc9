/*
 * Creates the list popup menus, parented to owner. The four plan menus and the holiday menu are
 * filled by BuildPlanMenu, and the queue and log menus get their commands here. Each view's
 * PopupRequested is connected to open its own menu. TTabHeadingMenu, installed on the tab bar,
 * maps a tab to its menu. It keeps references to both the tab widget and this TMainMenus, so both
 * must outlive it.
 */
#include "app/MainMenus.h"

#include "app/MainLayout.h"
#include "grid/TVirtualTreeView.h"
#include "widgets/StandardIcons.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>

void TMainMenus::Build(QWidget &owner, const TMainWidgets &ui)
{
    auto menu = [&owner](const QString &name) {
        auto *m = new QMenu(&owner);
        m->setObjectName(name);
        return m;
    };
    pmOnce = menu(QStringLiteral("pmOnce"));
    pmDay = menu(QStringLiteral("pmDay"));
    pmWeek = menu(QStringLiteral("pmWeek"));
    pmMonth = menu(QStringLiteral("pmMonth"));
    pmHoliday = menu(QStringLiteral("pmHoliday"));
    pmPlaying = menu(QStringLiteral("pmPlaying"));
    pmLog = menu(QStringLiteral("pmLog"));

    // The suffix ends each action's name. The holiday menu is built without the listen and
    // ring-now items.
    OnceMenu = BuildPlanMenu(pmOnce, QStringLiteral("Once"), true);
    DayMenu = BuildPlanMenu(pmDay, QStringLiteral("Day"), true);
    WeekMenu = BuildPlanMenu(pmWeek, QStringLiteral("Week"), true);
    MonthMenu = BuildPlanMenu(pmMonth, QStringLiteral("Month"), true);
    HolidayMenu = BuildPlanMenu(pmHoliday, QStringLiteral("Holiday"), false);

    auto add = [](QMenu *m, QStyle::StandardPixmap icon, const QString &caption, const char *name) {
        QAction *action = m->addAction(StandardIcon(icon), caption);
        action->setObjectName(QLatin1String(name));
        return action;
    };
    mniStopThisPlan =
        add(pmPlaying, QStyle::SP_MediaStop, QStringLiteral("停止所选计划"), "mniStopThisPlan");
    mniShowTodayLog = add(pmLog, QStyle::SP_DialogApplyButton, QStringLiteral("显示今天运行日志"),
                          "mniShowTodayLog");
    mniShowAllLog = add(pmLog, QStyle::SP_DialogApplyButton, QStringLiteral("显示全部运行日志"),
                        "mniShowAllLog");
    mniDeleteAllLog =
        add(pmLog, QStyle::SP_TrashIcon, QStringLiteral("删除全部运行日志"), "mniDeleteAllLog");

    // pos is passed straight to QMenu::popup, which takes global coordinates.
    for (auto [view, m] : {std::pair{ui.vstOnce, pmOnce},
                           {ui.vstDay, pmDay},
                           {ui.vstWeek, pmWeek},
                           {ui.vstMonth, pmMonth},
                           {ui.vstHoliday, pmHoliday},
                           {ui.vstPlaying, pmPlaying},
                           {ui.vstLog, pmLog}})
        QObject::connect(view, &TVirtualTreeView::PopupRequested, m,
                         [m](const QPoint &pos) { m->popup(pos); });
    // The filter is parented to pgcPlan by its constructor and is deleted with it. It holds a
    // reference to *this, so this struct must live at least as long as the tab widget.
    ui.pgcPlan->tabBar()->installEventFilter(new TTabHeadingMenu(*ui.pgcPlan, *this));
}

TTabHeadingMenu::TTabHeadingMenu(QTabWidget &tabs, const TMainMenus &menus)
    : QObject(&tabs)
    , FTabs(tabs)
    , FMenus(menus)
{}

bool TTabHeadingMenu::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true consumes the event, so the tab bar does no default context-menu handling of
    // its own.
    if (event->type() == QEvent::ContextMenu && watched == FTabs.tabBar()) {
        Open(static_cast<QContextMenuEvent *>(event));
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void TTabHeadingMenu::Open(const QContextMenuEvent *event)
{
    // The menu's commands act on the list they belong to, so that list is brought to the
    // front first: nothing is ever done to a list the operator cannot see. From the keyboard
    // (the menu key on the tab strip) the current tab's list.
    QTabBar *bar = FTabs.tabBar();
    const bool mouse = event->reason() == QContextMenuEvent::Mouse;
    // tabAt gives -1 for a click beside every tab; the range check below then ignores it.
    const int tab = mouse ? bar->tabAt(event->pos()) : bar->currentIndex();
    // Indexes must match the tab order; index 5 is the profile calendar's menu.
    const QList<QMenu *> menus{FMenus.pmOnce,  FMenus.pmDay,     FMenus.pmWeek,
                               FMenus.pmMonth, FMenus.pmHoliday, FMenus.pmProfileDay};
    // Example: a right click past the last tab gives -1, so no menu opens and the current tab does
    // not change.
    if (tab < 0 || tab >= menus.size())
        return;
    FTabs.setCurrentIndex(tab);
    // From the keyboard, the menu opens just under the current tab's heading, at its bottom-left
    // corner.
    menus[tab]->popup(mouse ? event->globalPos()
                            : bar->mapToGlobal(bar->tabRect(tab).bottomLeft()));
}
