#include "editors/EditorOpeners.h"

#include "editors/ufrmEditHoliday.h"
#include "editors/ufrmEditMaster.h"
#include "grid/TVirtualTreeAdapter.h"

#include <QLineEdit>
#include <QPushButton>

const QString HolidayListName = QStringLiteral("排除节假日");

namespace {

// The name field takes the focus, so the operator can type at once.
void present(QDialog &editor, QPushButton *ok, QWidget *name, const QString &caption,
             const QString &okCaption)
{
    editor.setWindowTitle(caption);
    ok->setText(okCaption);
    // A second opening while the editor is open brings it to the front; a hidden one comes up
    // on top anyway.
    if (editor.isVisible())
        editor.raise();
    editor.show();
    editor.activateWindow();
    if (name)
        name->setFocus(Qt::OtherFocusReason);
}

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
bool change(Editor &editor, QPushButton *ok, QWidget *name, const QString &listName, QString *error)
{
    const TGridData *row = focusedRow(editor.List());
    if (!row)
        return true;
    if (!editor.LoadRow(*row, error)) {
        if (error)
            *error = QStringLiteral("无法打开所选记录：") + *error;
        return false;
    }
    present(editor, ok, name, ChangeCaption(listName), TfrmEditMaster::ChangeCaption);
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
    present(editor, editor.btnOK, editor.edtPlanName, AddCaption(editor.Kind()),
            TfrmEditMaster::AddCaption);
}

void ShowEditorForAdd(TfrmEditHoliday &editor)
{
    present(editor, editor.btnOk, editor.edtHolidayName, AddCaption(HolidayListName),
            TfrmEditMaster::AddCaption);
}

bool ShowEditorForChange(TfrmEditMaster &editor, QString *error)
{
    return change(editor, editor.btnOK, editor.edtPlanName, editor.Kind(), error);
}

bool ShowEditorForChange(TfrmEditHoliday &editor, QString *error)
{
    return change(editor, editor.btnOk, editor.edtHolidayName, HolidayListName, error);
}
