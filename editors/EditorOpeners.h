#pragma once

#include "editors/EditorWidgets.h"

#include <QString>
#include <QWidget>

class TfrmEditHoliday;
class TfrmEditMaster;

// What the list commands "添加" and "修改" (and a double click) do with a list's editor.
// Add shows the editor as it was left, with a plan editor's date range unticked; change loads
// the focused row of the editor's list first.
// Both show it without making it modal.

void ShowEditorForAdd(TfrmEditMaster &editor);
void ShowEditorForAdd(TfrmEditHoliday &editor);

// Without a focused row nothing happens. A focused row whose dates do not convert leaves the
// editor unchanged and hidden, and returns false with the reason in *error for the status bar.
bool ShowEditorForChange(TfrmEditMaster &editor, QString *error = nullptr);
bool ShowEditorForChange(TfrmEditHoliday &editor, QString *error = nullptr);

// The window captions of the list commands.
QString AddCaption(const QString &kind);
QString ChangeCaption(const QString &kind);
extern const QString HolidayListName;

// Shows an editor, not modal, with its caption and mode. The name field takes the focus, so
// the operator can type at once. A second opening while the editor is open brings it to the
// front; a hidden one comes up on top anyway.
template <typename Editor>
void PresentEditor(Editor &editor, QWidget *name, EditMode mode, const QString &caption)
{
    editor.setWindowTitle(caption);
    editor.SetMode(mode);
    if (editor.isVisible())
        editor.raise();
    editor.show();
    editor.activateWindow();
    if (name)
        name->setFocus(Qt::OtherFocusReason);
}
