#include "editors/EditorOpeners.h"

#include "editors/ufrmEditHoliday.h"
#include "editors/ufrmEditMaster.h"
#include "grid/TVirtualTreeAdapter.h"

#include <QCheckBox>
#include <QLineEdit>

const QString HolidayListName = QStringLiteral("排除节假日");

namespace {

// The focused row of a list, or nullptr.
const TGridData *focusedRow(const TVirtualTreeAdapter *list)
{
    if (!list)
        return nullptr;
    const int row = list->GetFocusedRow();
    return row < 0 ? nullptr : list->GetRow(row);
}

// Loads the focused row of the editor's list and shows the editor in change mode. A row
// that does not load leaves the editor as it was.
template <typename Editor>
bool change(Editor &editor, QWidget *name, const QString &listName, QString *error)
{
    const TGridData *row = focusedRow(editor.List());
    if (!row)
        return true;
    if (!editor.LoadRow(*row, error)) {
        if (error)
            *error = QStringLiteral("无法打开所选记录：") + *error;
        return false;
    }
    PresentEditor(editor, name, EditMode::Change, ChangeCaption(listName));
    return true;
}

} // namespace

QString AddCaption(const QString &kind)
{
    return QStringLiteral("添加: ") + kind;
}

QString ChangeCaption(const QString &kind)
{
    return QStringLiteral("修改: ") + kind;
}

void ShowEditorForAdd(TfrmEditMaster &editor)
{
    // A new plan is not held back on the days of a range last loaded for a change:
    // 日期范围 starts unticked. An add already under way keeps what the operator set.
    if (!(editor.isVisible() && editor.IsAddMode()))
        editor.chkLimitDate->setChecked(false);
    PresentEditor(editor, editor.edtPlanName, EditMode::Add, AddCaption(editor.Kind()));
}

void ShowEditorForAdd(TfrmEditHoliday &editor)
{
    PresentEditor(editor, editor.edtHolidayName, EditMode::Add, AddCaption(HolidayListName));
}

bool ShowEditorForChange(TfrmEditMaster &editor, QString *error)
{
    return change(editor, editor.edtPlanName, editor.Kind(), error);
}

bool ShowEditorForChange(TfrmEditHoliday &editor, QString *error)
{
    return change(editor, editor.edtHolidayName, HolidayListName, error);
}
