/*
 * Holiday editor: a non-modal window with a name, a begin and end date, a message line and
 * OK/Cancel. LoadRow fills the fields from a list row and remembers its id. OK runs CheckFields,
 * which also copies the trimmed name and the date text into FHolidayName, FBeginDate and FEndDate.
 * Those fields then feed AddHoliday in add mode or SaveHoliday in change mode, so CheckFields must
 * come first. The mode starts as Change until SetMode is called, and the holiday list is reloaded
 * after each stored change.
 */
#include "editors/ufrmEditHoliday.h"

#include "GHelper/Dialogs.h"
#include "GHelper/HolidaySpan.h"
#include "GHelper/Sqlite/PlanRecords.h"
#include "GHelper/Sqlite/PlanStore.h"
#include "GHelper/StoredValues.h"
#include "editors/EditorWidgets.h"
#include "editors/ufrmEditMaster.h"
#include "grid/TGridData.h"
#include "lists/ListLoaders.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <limits>

TfrmEditHoliday::TfrmEditHoliday(TVirtualTreeAdapter *list, QWidget *parent)
    : TToolDialog(parent)
    , FList(list)
{
    setObjectName(QStringLiteral("frmEditHoliday"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint
                   | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(false);
    setFixedSize(359, 222);
    EditorWidgets::ApplyWindowFont(this);
    setWindowTitle(QStringLiteral("编辑：排除节假日"));

    lbl1 = new QLabel(QStringLiteral("节假日名称:"), this);
    lbl1->move(40, 36);
    lbl2 = new QLabel(QStringLiteral("开始日期:"), this);
    lbl2->move(40, 67);
    lbl3 = new QLabel(QStringLiteral("结束日期:"), this);
    lbl3->move(40, 98);
    edtHolidayName = new QLineEdit(this);
    edtHolidayName->setAccessibleName(QStringLiteral("节假日名称"));
    edtHolidayName->setObjectName(QStringLiteral("edtHolidayName"));
    edtHolidayName->setGeometry(124, 32, 194, 24);
    // The default QLineEdit limit of 32767 characters is lifted so a long name is not cut short.
    edtHolidayName->setMaxLength(std::numeric_limits<int>::max());
    // The range is built first, and its two fields are then exposed under the names the rest of
    // the class uses.
    FDates = EditorWidgets::TDateRange(this, 124, 63, 194);
    deBeginDate = FDates.Begin;
    deEndDate = FDates.End;
    lblMsg = EditorWidgets::NewMessageLine(this, 40, 138, 315);
    // OK sits at x 158 and Cancel at x 243, both at y 172.
    const EditorWidgets::TOkCancel buttons = EditorWidgets::NewOkCancel(this, 158, 243, 172);
    btnOk = buttons.Ok;
    btnCancel = buttons.Cancel;

    connect(btnOk, &QPushButton::clicked, this, &TfrmEditHoliday::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmEditHoliday::btnCancelClick);

    FormCreate();
}

void TfrmEditHoliday::FormCreate()
{
    // Key preview: the window sees Esc before its controls.
    InstallKeyPreview();
}

void TfrmEditHoliday::SetMode(EditMode mode)
{
    FMode = mode;
    btnOk->setText(EditorWidgets::OkCaption(mode));
}

bool TfrmEditHoliday::LoadRow(const TGridData &row, QString *error)
{
    // The dates are converted before anything is stored, so a row that fails leaves the id, the
    // name and both fields untouched.
    if (!FDates.Load(row.Cells[HolidayCol::BeginDate], row.Cells[HolidayCol::EndDate], error))
        return false;
    FHolidayId = row.Cells[HolidayCol::ID];
    FHolidayName = row.Cells[HolidayCol::HolidayName];
    // The raw cell text is kept here; CheckFields later replaces it with the text of the date
    // fields.
    FBeginDate = row.Cells[HolidayCol::BeginDate];
    FEndDate = row.Cells[HolidayCol::EndDate];
    edtHolidayName->setText(FHolidayName);
    return true;
}

bool TfrmEditHoliday::CheckFields()
{
    // The trimmed name is what gets checked, looked up for duplicates and stored.
    FHolidayName = edtHolidayName->text().trimmed();
    if (FHolidayName.isEmpty()) {
        lblMsg->setText(QStringLiteral("提示: 请填写节假日名称！"));
        edtHolidayName->setFocus();
        return false;
    }
    if (StoredValues::HasNul(FHolidayName)) {
        lblMsg->setText(QStringLiteral("提示: 节假日名称含有无效的空字符！"));
        edtHolidayName->setFocus();
        return false;
    }
    // InOrder writes its own reason on the message line.
    if (!FDates.InOrder(lblMsg))
        return false;
    // 0001-01-01 to 9999-12-31 would silence every repeating bell: asked, not taken silently.
    if (HolidaySpan::LongerThanAYear(deBeginDate->date(), deEndDate->date())
        && !AskYesNo(HolidaySpan::LongHolidayQuestion(FHolidayName, deBeginDate->date(),
                                                      deEndDate->date()))) {
        // Declining keeps the long dates in the fields so they can be shortened; nothing is
        // stored.
        lblMsg->setText(QStringLiteral("提示: 节假日长于一年，未保存。"));
        return false;
    }
    // The date text is taken only after every check passes, so a refused OK leaves the previous
    // text in place.
    FBeginDate = EditorWidgets::DateText(deBeginDate);
    FEndDate = EditorWidgets::DateText(deEndDate);
    return true;
}

bool TfrmEditHoliday::AddHoliday()
{
    const DbValue<bool> exists = PlanStore::HolidayNameExists(FHolidayName);
    // When ShownIfLoadFailed returns false for the name lookup, nothing is inserted.
    if (!ShownIfLoadFailed(exists.Result()))
        return false;
    if (*exists) {
        QString shown = FHolidayName;
        // Apostrophes are removed only from the text shown, not from the stored name: "New Year's"
        // shows as "New Years".
        shown.remove(QLatin1Char('\''));
        lblMsg->setText(QStringLiteral("此节假日名称已存在: ") + shown);
        return false;
    }
    if (!ShownIfFailed(PlanStore::InsertHoliday(FHolidayName, FBeginDate, FEndDate))) {
        lblMsg->setText(QStringLiteral("添加失败！"));
        return false;
    }
    lblMsg->setText(QStringLiteral("添加成功！"));
    // Saved even when the list cannot be read again now: the box says why it looks old.
    if (FList)
        ShownIfLoadFailed(LoadHolidayList(*FList));
    return true;
}

QString TfrmEditHoliday::DeletedWhileOpenText()
{
    return QStringLiteral("此节假日已被删除，修改未保存。");
}

bool TfrmEditHoliday::SaveHoliday(const QString &id)
{
    // Changes counts the rows the update touched; the id is the one from the last LoadRow.
    const DbResult result = PlanStore::UpdateHoliday(id, FHolidayName, FBeginDate, FEndDate);
    if (!ShownIfFailed(result)) {
        ShowInfo(QStringLiteral("修改失败！"));
        return false;
    }
    // Deleted from the list while the editor was open: nothing was saved.
    if (result.Changes == 0) {
        lblMsg->setText(QStringLiteral("提示: ") + DeletedWhileOpenText());
        ShowError(DeletedWhileOpenText());
        return false;
    }
    ShowInfo(QStringLiteral("修改成功！"));
    // Saved even when the list cannot be read again now: the box says why it looks old.
    if (FList)
        ShownIfLoadFailed(LoadHolidayList(*FList));
    return true;
}

// Only the name is cleared, so the dates and the success message stay for entering the next
// holiday.
void TfrmEditHoliday::ClearAfterAdd()
{
    edtHolidayName->clear();
}

void TfrmEditHoliday::btnOkClick()
{
    if (!CheckFields())
        return;
    // In change mode OK saves over FHolidayId, and it closes only when that save succeeds; add
    // mode keeps the window open.
    if (IsAddMode()) {
        if (AddHoliday())
            ClearAfterAdd();
    } else if (SaveHoliday(FHolidayId)) {
        close();
    }
}

void TfrmEditHoliday::btnCancelClick()
{
    close();
}
