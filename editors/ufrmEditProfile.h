#pragma once

#include "editors/EditorWidgets.h"
#include "widgets/ToolDialog.h"

#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

// Names a new day profile (作息方案) or renames one. Not modal; closing only hides it.
// A stored change is announced by ProfileSaved with the profile's (new) name.
class TfrmEditProfile : public TToolDialog
{
    Q_OBJECT

public:
    explicit TfrmEditProfile(QWidget *parent = nullptr);

    // Add: a new profile. Change: renames the profile with this ID (the current name is shown).
    void OpenForAdd();
    void OpenForRename(const QString &id, const QString &name);
    EditMode Mode() const { return FMode; }

    QLabel *lbl1;
    QLineEdit *edtProfileName;
    QLabel *lblMsg;
    QPushButton *btnOk;
    QPushButton *btnCancel;

signals:
    void ProfileSaved(const QString &name);

public slots:
    void btnOkClick();

private:
    // The trimmed name, or an empty text with the reason on the message line.
    QString CheckedName();
    void Present();

    EditMode FMode = EditMode::Add;
    QString FProfileId;
    QString FOldName;
};
