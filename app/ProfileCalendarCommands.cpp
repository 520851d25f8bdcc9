// The commands of the calendar's menu (作息日历), as the holiday list has them: each acts on
// the focused row (or on every row) through ProfileStore and reloads the list.
#include "GHelper/Dialogs.h"
#include "GHelper/Sqlite/PlanRecords.h"
#include "GHelper/Sqlite/ProfileStore.h"
#include "app/DayProfiles.h"
#include "app/ProfileBar.h"
#include "editors/EditorOpeners.h"
#include "editors/ufrmEditProfileDay.h"
#include "grid/TVirtualTreeView.h"
#include "lists/ListLoaders.h"
#include "lists/MainLists.h"

#include <QAction>
#include <QDateEdit>
#include <QLineEdit>

#include <algorithm>

namespace {

// Caption text shared by the add and change editor titles.
const QString kCalendarName = QStringLiteral("作息日历");

// Empty when no row has focus; each command takes empty as nothing to act on.
QString focusedId(const TVirtualTreeAdapter &list)
{
    const int row = list.GetFocusedRow();
    return row < 0 ? QString() : list.GetCell(ProfileDayCol::ID, row);
}

} // namespace

// Asked before every calendar record is removed.
QString TDayProfiles::DeleteAllQuestion()
{
    return QStringLiteral("即将删除【作息日历】的全部记录，删除后不能恢复！\r\r"
                          "选择【是】继续删除，选择【否】取消操作。");
}

void TDayProfiles::AddCalendarRow()
{
    // An add under way keeps what the operator set; otherwise the profile shown is offered.
    if (!(frmEditProfileDay->isVisible() && frmEditProfileDay->IsAddMode()))
        frmEditProfileDay->ChooseProfile(ChosenId());
    PresentEditor(*frmEditProfileDay, frmEditProfileDay->edtDayName, EditMode::Add,
                  AddCaption(kCalendarName));
}

void TDayProfiles::EditCalendarRow()
{
    const int row = FLists.vstProfileDay.GetFocusedRow();
    // No focused row, or a row without data, opens nothing.
    const TGridData *data = row < 0 ? nullptr : FLists.vstProfileDay.GetRow(row);
    if (!data)
        return;
    QString error;
    // A row the editor cannot read is reported in the status bar, and the editor stays closed.
    if (!frmEditProfileDay->LoadRow(*data, &error)) {
        emit Status(QStringLiteral("无法打开所选记录：") + error);
        return;
    }
    PresentEditor(*frmEditProfileDay, frmEditProfileDay->edtDayName, EditMode::Change,
                  ChangeCaption(kCalendarName));
}

void TDayProfiles::ConnectCalendarCommands()
{
    TVirtualTreeAdapter *l = &FLists.vstProfileDay;
    const TPlanMenu &items = CalendarItems;
    // One reload shared by every command; it shows any load failure instead of returning it.
    const auto reload = [l] { ShownIfLoadFailed(LoadProfileDayList(*l)); };
    // Edit is reached both from the menu and from the view's open request.
    connect(items.mniAdd, &QAction::triggered, this, &TDayProfiles::AddCalendarRow);
    connect(items.mniEdit, &QAction::triggered, this, &TDayProfiles::EditCalendarRow);
    connect(vstProfileDay, &TVirtualTreeView::OpenRequested, this, &TDayProfiles::EditCalendarRow);
    connect(items.mniDelete, &QAction::triggered, this, [l, reload] {
        const QString id = focusedId(*l);
        if (id.isEmpty())
            return;
        // Kept before the reload. With five rows and the last one deleted, focus goes to min(4,
        // 3), the new last row.
        const int place = l->GetFocusedRow();
        // The list is reloaded whether or not the deletion succeeded; only deleting everything
        // asks first.
        ShownIfFailed(ProfileStore::DeleteProfileDay(id));
        reload();
        // The row that takes the deleted one's place gets the focus, as in the other lists.
        if (l->GetFocusedRow() < 0 && l->GetRowCount() > 0)
            l->SetFocusedRow(std::min(place, l->GetRowCount() - 1));
    });
    connect(items.mniDeleteAll, &QAction::triggered, this, [reload] {
        if (!AskYesNo(DeleteAllQuestion()))
            return;
        ShownIfFailed(ProfileStore::DeleteAllProfileDays());
        reload();
    });
    // One loop wires both enable and disable, with the flag captured by value in each lambda. The
    // list reloads only when the store call succeeded.
    for (auto [item, enabled] : {std::pair{items.mniEnable, true}, {items.mniDisable, false}})
        connect(item, &QAction::triggered, this, [l, reload, enabled] {
            const QString id = focusedId(*l);
            if (!id.isEmpty() && ShownIfFailed(ProfileStore::SetProfileDayStatus(id, enabled)))
                reload();
        });
    // The same for every row at once, without any question.
    for (auto [item, enabled] : {std::pair{items.mniEnableAll, true}, {items.mniDisableAll, false}})
        connect(item, &QAction::triggered, this, [reload, enabled] {
            if (ShownIfFailed(ProfileStore::SetAllProfileDaysStatus(enabled)))
                reload();
        });
    connect(frmEditProfileDay, &TfrmEditProfileDay::Saved, this, &TDayProfiles::ShowToday);
}
