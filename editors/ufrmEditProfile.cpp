/*
 * Names a new day profile or renames an existing one in a small non-modal window. OpenForAdd and
 * OpenForRename set the mode, ID, title and OK caption, then Present shows the window and focuses
 * the name field. btnOkClick checks the name through CheckedName and writes it with ProfileStore.
 * Only after a successful write does it close the window and emit ProfileSaved. FOldName lets an
 * unchanged rename close without writing anything.
 */
#include "editors/ufrmEditProfile.h"

#include "GHelper/Dialogs.h"
#include "GHelper/Sqlite/ProfileStore.h"
#include "GHelper/StoredValues.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <limits>

TfrmEditProfile::TfrmEditProfile(QWidget *parent)
    : TToolDialog(parent)
{
    setObjectName(QStringLiteral("frmEditProfile"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint
                   | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(false);
    setFixedSize(359, 160);
    EditorWidgets::ApplyWindowFont(this);
    setWindowTitle(QStringLiteral("新建作息方案"));

    lbl1 = new QLabel(QStringLiteral("作息方案名称:"), this);
    lbl1->move(30, 36);
    edtProfileName = new QLineEdit(this);
    edtProfileName->setObjectName(QStringLiteral("edtProfileName"));
    edtProfileName->setAccessibleName(QStringLiteral("作息方案名称"));
    edtProfileName->setGeometry(134, 32, 194, 24);
    // The maximum int as max length puts no practical limit on the name's length.
    edtProfileName->setMaxLength(std::numeric_limits<int>::max());
    lbl1->setBuddy(edtProfileName);
    lblMsg = EditorWidgets::NewMessageLine(this, 30, 72, 325);
    const EditorWidgets::TOkCancel buttons = EditorWidgets::NewOkCancel(this, 168, 253, 112);
    btnOk = buttons.Ok;
    btnCancel = buttons.Cancel;

    connect(btnOk, &QPushButton::clicked, this, &TfrmEditProfile::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QWidget::close);
    InstallKeyPreview();
}

void TfrmEditProfile::OpenForAdd()
{
    // A name typed into an add still under way stays; a rename's name does not carry over.
    if (!(isVisible() && FMode == EditMode::Add))
        edtProfileName->clear();
    FMode = EditMode::Add;
    // CheckedName passes FProfileId to ProfileNameExists, so a rename's ID must not carry over
    // into an add.
    FProfileId.clear();
    setWindowTitle(QStringLiteral("新建作息方案"));
    btnOk->setText(EditorWidgets::OkCaption(EditMode::Add));
    Present();
}

void TfrmEditProfile::OpenForRename(const QString &id, const QString &name)
{
    FMode = EditMode::Change;
    FProfileId = id;
    FOldName = name;
    edtProfileName->setText(name);
    // The whole name is selected so that typing replaces it.
    edtProfileName->selectAll();
    setWindowTitle(QStringLiteral("重命名作息方案"));
    btnOk->setText(EditorWidgets::OkCaption(EditMode::Change));
    Present();
}

void TfrmEditProfile::Present()
{
    // Each opening resets the message line to its idle hint.
    lblMsg->setText(QStringLiteral("提示:-"));
    // An already open window is raised to the front rather than only shown.
    if (isVisible())
        raise();
    show();
    activateWindow();
    edtProfileName->setFocus(Qt::OtherFocusReason);
}

QString TfrmEditProfile::CheckedName()
{
    // The checks run in order and stop at the first problem: empty, containing NUL, database
    // error, then a name already taken.
    const QString name = edtProfileName->text().trimmed();
    QString problem;
    if (name.isEmpty())
        problem = QStringLiteral("提示: 请填写作息方案名称！");
    else if (StoredValues::HasNul(name))
        problem = QStringLiteral("提示: 作息方案名称含有无效的空字符！");
    else if (const DbValue<bool> exists = ProfileStore::ProfileNameExists(name, FProfileId);
             !exists.Ok())
        problem = QStringLiteral("提示: ") + exists.Error();
    else if (*exists)
        problem = QStringLiteral("提示: 此作息方案名称已存在: ") + name;
    if (problem.isEmpty())
        return name;
    // On any problem the reason shows and the focus returns to the name field; the empty return
    // tells btnOkClick to stop.
    lblMsg->setText(problem);
    edtProfileName->setFocus();
    return {};
}

void TfrmEditProfile::btnOkClick()
{
    const QString name = CheckedName();
    if (name.isEmpty())
        return;
    if (FMode == EditMode::Add) {
        // When the insert fails, the window stays open with a failure hint and no signal.
        if (!ShownIfFailed(ProfileStore::InsertProfile(name))) {
            lblMsg->setText(QStringLiteral("提示: 添加失败！"));
            return;
        }
        // The window closes first, then listeners get the stored name.
        close();
        emit ProfileSaved(name);
        return;
    }
    // The comparison uses the trimmed name, so renaming "A" to " A " closes without a write and
    // without ProfileSaved.
    if (name == FOldName) {
        close();
        return;
    }
    const DbResult result = ProfileStore::RenameProfile(FProfileId, name);
    // A failed rename keeps the window open with the typed name for another try.
    if (!ShownIfFailed(result)) {
        lblMsg->setText(QStringLiteral("提示: 修改失败！"));
        return;
    }
    close();
    emit ProfileSaved(name);
}
