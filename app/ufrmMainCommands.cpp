/*
 * Connects each plan list's and the holiday list's popup menu items, and a double click on their
 * rows, to the list commands. ConnectPlanCommands is called once per plan kind with that kind's
 * menu, view, adapter and editor, and ConnectHolidayCommands once for the holiday list. Plan items
 * marked "全部" go through the day profiles, so they act only on the plans the list shows. The
 * holiday list has no profile and passes false to the same row commands instead.
 */
#include "app/DayProfiles.h"
#include "app/ufrmMain.h"
#include "editors/EditorOpeners.h"
#include "editors/ufrmEditHoliday.h"
#include "editors/ufrmEditMaster.h"
#include "grid/TVirtualTreeView.h"
#include "lists/PlanListCommands.h"

#include <QAction>

void TfrmMain::ConnectPlanCommands(const TPlanMenu &menu, TVirtualTreeView *view,
                                   TVirtualTreeAdapter &list, TfrmEditMaster *editor,
                                   const QString &kind)
{
    // The lambdas capture a pointer to the adapter. The adapters belong to Lists, a member of this
    // window, and this window is the context of every connection here.
    TVirtualTreeAdapter *l = &list;
    // Both status texts are looked up once and copied into the lambdas, not looked up on each
    // click.
    const QString enabled = PlanStatusText(PlanStatus::Enabled);
    const QString disabled = PlanStatusText(PlanStatus::Disabled);
    connect(menu.mniAdd, &QAction::triggered, this, [editor] { ShowEditorForAdd(*editor); });
    connect(menu.mniEdit, &QAction::triggered, this, [this, editor] { EditPlan(editor); });
    connect(view, &TVirtualTreeView::OpenRequested, this, [this, editor] { EditPlan(editor); });
    connect(menu.mniDelete, &QAction::triggered, this,
            [kind, l] { DeletePlanRows(kind, *l, true); });
    // The "全部" items act on the plans the list shows: the chosen day profile's.
    connect(menu.mniDeleteAll, &QAction::triggered, this,
            [this, kind, l] { Profiles->DeleteAllShown(kind, *l); });
    connect(menu.mniEnable, &QAction::triggered, this,
            [kind, l, enabled] { SetSelectedPlanStatus(kind, *l, enabled); });
    connect(menu.mniDisable, &QAction::triggered, this,
            [kind, l, disabled] { SetSelectedPlanStatus(kind, *l, disabled); });
    connect(menu.mniEnableAll, &QAction::triggered, this,
            [this, kind, l, enabled] { Profiles->SetAllShownStatus(kind, *l, enabled); });
    connect(menu.mniDisableAll, &QAction::triggered, this,
            [this, kind, l, disabled] { Profiles->SetAllShownStatus(kind, *l, disabled); });
}

void TfrmMain::ConnectHolidayCommands()
{
    const TPlanMenu &menu = menus.HolidayMenu;
    TVirtualTreeAdapter *l = &Lists.vstHoliday;
    connect(menu.mniAdd, &QAction::triggered, this, [this] { ShowEditorForAdd(*frmEditHoliday); });
    // Shared by the menu item and the double click. A refusal with an empty error shows nothing;
    // only a non-empty error reaches the status bar.
    auto edit = [this] {
        QString error;
        if (!ShowEditorForChange(*frmEditHoliday, &error) && !error.isEmpty())
            ShowStatus(error);
    };
    connect(menu.mniEdit, &QAction::triggered, this, edit);
    connect(ui.vstHoliday, &TVirtualTreeView::OpenRequested, this, edit);
    // The last argument is true for the single-row items and false for the "全部" items.
    connect(menu.mniDelete, &QAction::triggered, this, [l] { DeleteHolidayRows(*l, true); });
    connect(menu.mniDeleteAll, &QAction::triggered, this, [l] { DeleteHolidayRows(*l, false); });
    connect(menu.mniEnable, &QAction::triggered, this,
            [l] { SetHolidayRowsStatus(*l, true, true); });
    connect(menu.mniDisable, &QAction::triggered, this,
            [l] { SetHolidayRowsStatus(*l, false, true); });
    connect(menu.mniEnableAll, &QAction::triggered, this,
            [l] { SetHolidayRowsStatus(*l, true, false); });
    connect(menu.mniDisableAll, &QAction::triggered, this,
            [l] { SetHolidayRowsStatus(*l, false, false); });
}

// Same rule as the holiday editor: a false result reaches the status bar only when it carries
// error text.
void TfrmMain::EditPlan(TfrmEditMaster *editor)
{
    QString error;
    if (!ShowEditorForChange(*editor, &error) && !error.isEmpty())
        ShowStatus(error);
}
