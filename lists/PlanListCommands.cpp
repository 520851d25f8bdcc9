/*
 * Menu commands for the plan and holiday lists. Each one takes the focused row's database ID from
 * cell 1, runs one PlanStore statement, and reloads the list through the loaders. Deletions note
 * the focused row's position before the statement, so that focusPlace can hand the focus after the
 * reload to the row that moved into that place.
 */
#include "lists/PlanListCommands.h"

#include "GHelper/Dialogs.h"
#include "GHelper/Sqlite/PlanStore.h"
#include "grid/TVirtualTreeAdapter.h"
#include "lists/ListLoaders.h"

#include <algorithm>

namespace {

// Cell 1 (the database ID) of the focused row; false when no row has the focus.
bool focusedId(const TVirtualTreeAdapter &list, QString *id)
{
    const int row = list.GetFocusedRow();
    // A negative row means no focus. A null row from GetRow counts as no focus as well.
    const TGridData *data = row < 0 ? nullptr : list.GetRow(row);
    if (!data)
        return false;
    *id = data->Cells[1];
    return true;
}

// After "删除" of the row at `place`: the row now at that place takes the focus (the last row
// when the deleted one was last), so the operator's next command has a row to act on.
void focusPlace(TVirtualTreeAdapter &list, int place)
{
    // Acts only when the reload left no row focused. Deleting row 4 of 5 leaves 4 rows, and min(4,
    // 3) focuses the new last row.
    if (list.GetFocusedRow() < 0 && list.GetRowCount() > 0)
        list.SetFocusedRow(std::min(place, list.GetRowCount() - 1));
}

QString deleteAllQuestion(const QString &what, const QString &items)
{
    return QStringLiteral("即将删除【") + what + QStringLiteral("】的全部") + items
           + QStringLiteral("，删除后不能恢复！\r\r选择【是】继续删除，选择【否】取消操作。");
}

} // namespace

QString DeleteAllPlansQuestion(const QString &kind)
{
    return deleteAllQuestion(kind, QStringLiteral("计划"));
}

QString DeleteAllHolidaysQuestion()
{
    return deleteAllQuestion(QStringLiteral("排除节假日"), QStringLiteral("记录"));
}

QString DeleteAllLogQuestion()
{
    return deleteAllQuestion(QStringLiteral("运行日志"), QStringLiteral("记录"));
}

void DeletePlanRows(const QString &kind, TVirtualTreeAdapter &list, bool selectedOnly)
{
    const int place = list.GetFocusedRow();
    if (selectedOnly) {
        QString id;
        if (!focusedId(list, &id))
            return;
        ShownIfFailed(PlanStore::DeletePlan(kind, id));
    } else {
        if (!AskYesNo(DeleteAllPlansQuestion(kind)))
            return;
        ShownIfFailed(PlanStore::DeleteAllPlansOfKind(kind));
    }
    // The reload runs whatever the statement returned, so the list shows the stored state even
    // after a failed delete. The focus is moved only for a single-row delete, and only when the
    // reload call returns true.
    if (ShownIfLoadFailed(LoadPlanList(list, kind)) && selectedOnly)
        focusPlace(list, place);
}

void DeleteHolidayRows(TVirtualTreeAdapter &list, bool selectedOnly)
{
    const int place = list.GetFocusedRow();
    if (selectedOnly) {
        QString id;
        if (!focusedId(list, &id))
            return;
        ShownIfFailed(PlanStore::DeleteHoliday(id));
    } else {
        if (!AskYesNo(DeleteAllHolidaysQuestion()))
            return;
        ShownIfFailed(PlanStore::DeleteAllHolidays());
    }
    if (ShownIfLoadFailed(LoadHolidayList(list)) && selectedOnly)
        focusPlace(list, place);
}

void SetSelectedPlanStatus(const QString &kind, TVirtualTreeAdapter &list, const QString &status)
{
    QString id;
    if (!focusedId(list, &id))
        return;
    if (ShownIfFailed(PlanStore::SetPlanStatus(id, status)))
        ShownIfLoadFailed(LoadPlanList(list, kind));
}

void SetKindStatus(const QString &kind, TVirtualTreeAdapter &list, const QString &status)
{
    if (ShownIfFailed(PlanStore::SetAllPlansStatusOfKind(kind, status)))
        ShownIfLoadFailed(LoadPlanList(list, kind));
}

void SetHolidayRowsStatus(TVirtualTreeAdapter &list, bool enabled, bool selectedOnly)
{
    // done carries the statement's result out of either branch, so the holiday list is reloaded
    // only after a successful status change.
    bool done;
    if (selectedOnly) {
        QString id;
        if (!focusedId(list, &id))
            return;
        done = ShownIfFailed(PlanStore::SetHolidayStatus(id, enabled));
    } else {
        done = ShownIfFailed(PlanStore::SetAllHolidaysStatus(enabled));
    }
    if (done)
        ShownIfLoadFailed(LoadHolidayList(list));
}
