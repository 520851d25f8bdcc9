#include "editors/ufrmEditProfileDay.h"

#include "GHelper/Dialogs.h"
#include "GHelper/Sqlite/PlanRecords.h"
#include "GHelper/StoredValues.h"
#include "grid/TGridData.h"
#include "grid/TVirtualTreeAdapter.h"
#include "lists/ListLoaders.h"
#include "schedule/DueRules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <limits>

TfrmEditProfileDay::TfrmEditProfileDay(TVirtualTreeAdapter *list, QWidget *parent)
    : TToolDialog(parent)
    , FList(list)
{
    setObjectName(QStringLiteral("frmEditProfileDay"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint
                   | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(false);
    setFixedSize(400, 300);
    EditorWidgets::ApplyWindowFont(this);
    setWindowTitle(QStringLiteral("编辑：作息日历"));

    auto caption = [this](const QString &text, int top) {
        auto *label = new QLabel(text, this);
        label->move(40, top + 4);
        return label;
    };
    lbl1 = caption(QStringLiteral("名称:"), 28);
    lbl2 = caption(QStringLiteral("作息方案:"), 59);
    lbl3 = caption(QStringLiteral("开始日期:"), 90);
    lbl4 = caption(QStringLiteral("结束日期:"), 121);
    edtDayName = new QLineEdit(this);
    edtDayName->setObjectName(QStringLiteral("edtDayName"));
    edtDayName->setAccessibleName(QStringLiteral("名称"));
    edtDayName->setPlaceholderText(QStringLiteral("如：期末考试周（可不填）"));
    edtDayName->setGeometry(124, 28, 234, 24);
    edtDayName->setMaxLength(std::numeric_limits<int>::max());
    cbbProfile = new QComboBox(this);
    cbbProfile->setObjectName(QStringLiteral("cbbProfile"));
    cbbProfile->setAccessibleName(QStringLiteral("作息方案"));
    cbbProfile->setGeometry(124, 59, 234, 24);
    FDates = EditorWidgets::TDateRange(this, 124, 90, 234);
    deBeginDate = FDates.Begin;
    deEndDate = FDates.End;
    chkEnabled = new QCheckBox(QStringLiteral("启用"), this);
    chkEnabled->setObjectName(QStringLiteral("chkEnabled"));
    chkEnabled->setGeometry(124, 152, 234, 24);
    chkEnabled->setChecked(true);
    lbl1->setBuddy(edtDayName);
    lbl2->setBuddy(cbbProfile);
    lbl3->setBuddy(deBeginDate);
    lbl4->setBuddy(deEndDate);

    lblRule = new QLabel(OverlapRuleText(), this);
    lblRule->setObjectName(QStringLiteral("lblRule"));
    lblRule->setWordWrap(true);
    lblRule->setGeometry(40, 182, 320, 36);
    lblMsg = EditorWidgets::NewMessageLine(this, 40, 222, 355);
    const EditorWidgets::TOkCancel buttons = EditorWidgets::NewOkCancel(this, 198, 283, 256);
    btnOk = buttons.Ok;
    btnCancel = buttons.Cancel;

    connect(btnOk, &QPushButton::clicked, this, &TfrmEditProfileDay::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QWidget::close);

    InstallKeyPreview();
}

QString TfrmEditProfileDay::OverlapRuleText()
{
    return QStringLiteral("在日期范围内只播放该作息方案的每天、每周、每月计划；"
                          "日期重叠时，开始较晚的安排优先。");
}

QString TfrmEditProfileDay::DeletedWhileOpenText()
{
    return QStringLiteral("此作息安排已被删除，修改未保存。");
}

void TfrmEditProfileDay::SetMode(EditMode mode)
{
    FMode = mode;
    btnOk->setText(EditorWidgets::OkCaption(mode));
}

void TfrmEditProfileDay::SetProfiles(const QList<ProfileStore::TProfile> &profiles)
{
    const QVariant chosen = cbbProfile->currentData();
    cbbProfile->clear();
    for (const ProfileStore::TProfile &p : profiles)
        cbbProfile->addItem(p.Name, p.ID);
    const int index = chosen.isValid() ? cbbProfile->findData(chosen) : -1;
    cbbProfile->setCurrentIndex(index >= 0 ? index : (cbbProfile->count() > 0 ? 0 : -1));
}

void TfrmEditProfileDay::ChooseProfile(const QString &id)
{
    const int index = cbbProfile->findData(id);
    if (index >= 0)
        cbbProfile->setCurrentIndex(index);
}

bool TfrmEditProfileDay::LoadRow(const TGridData &row, QString *error)
{
    if (!FDates.Load(row.Cells[ProfileDayCol::BeginDate], row.Cells[ProfileDayCol::EndDate], error))
        return false;
    FEntryId = row.Cells[ProfileDayCol::ID];
    // A row whose profile is gone shows no profile: OK then asks for one.
    const int profile = cbbProfile->findData(row.Cells[ProfileDayCol::ProfileID]);
    cbbProfile->setCurrentIndex(profile);
    edtDayName->setText(row.Cells[ProfileDayCol::DayName]);
    chkEnabled->setChecked(DueRules::IsEnabled(row.Cells[ProfileDayCol::Status]));
    lblMsg->setText(QStringLiteral("提示:-"));
    return true;
}

bool TfrmEditProfileDay::CheckFields()
{
    FDayName = edtDayName->text().trimmed();
    if (StoredValues::HasNul(FDayName)) {
        lblMsg->setText(QStringLiteral("提示: 名称含有无效的空字符！"));
        edtDayName->setFocus();
        return false;
    }
    if (cbbProfile->currentIndex() < 0) {
        lblMsg->setText(QStringLiteral("提示: 请选择作息方案！"));
        cbbProfile->setFocus();
        return false;
    }
    FProfileId = cbbProfile->currentData().toString();
    if (!FDates.InOrder(lblMsg)) {
        deEndDate->setFocus();
        return false;
    }
    FBeginDate = EditorWidgets::DateText(deBeginDate);
    FEndDate = EditorWidgets::DateText(deEndDate);
    FEnabled = chkEnabled->isChecked();
    return true;
}

namespace {

// The ID of the newest calendar row: the one just added (one operator, one window).
QString newestId(const TVirtualTreeAdapter &list)
{
    QString newest;
    for (int row = 0; row < list.GetRowCount(); ++row) {
        const QString id = list.GetCell(ProfileDayCol::ID, row);
        if (newest.isEmpty() || id.toLongLong() > newest.toLongLong())
            newest = id;
    }
    return newest;
}

} // namespace

bool TfrmEditProfileDay::AddEntry()
{
    if (!ShownIfFailed(
            ProfileStore::InsertProfileDay(FProfileId, FDayName, FBeginDate, FEndDate))) {
        lblMsg->setText(QStringLiteral("提示: 添加失败！"));
        return false;
    }
    // New rows are stored enabled; one added disabled is then switched off.
    if (FList)
        ShownIfLoadFailed(LoadProfileDayList(*FList));
    if (!FEnabled && FList) {
        const QString id = newestId(*FList);
        if (!id.isEmpty() && ShownIfFailed(ProfileStore::SetProfileDayStatus(id, false)))
            ShownIfLoadFailed(LoadProfileDayList(*FList));
    }
    lblMsg->setText(QStringLiteral("提示: 添加成功！"));
    emit Saved();
    return true;
}

bool TfrmEditProfileDay::SaveEntry()
{
    const DbResult result =
        ProfileStore::UpdateProfileDay(FEntryId, FProfileId, FDayName, FBeginDate, FEndDate);
    if (!ShownIfFailed(result)) {
        ShowInfo(QStringLiteral("修改失败！"));
        return false;
    }
    if (result.Changes == 0) {
        lblMsg->setText(QStringLiteral("提示: ") + DeletedWhileOpenText());
        ShowError(DeletedWhileOpenText());
        return false;
    }
    if (!ShownIfFailed(ProfileStore::SetProfileDayStatus(FEntryId, FEnabled))) {
        ShowInfo(QStringLiteral("修改失败！"));
        return false;
    }
    ShowInfo(QStringLiteral("修改成功！"));
    if (FList)
        ShownIfLoadFailed(LoadProfileDayList(*FList));
    emit Saved();
    return true;
}

void TfrmEditProfileDay::btnOkClick()
{
    if (!CheckFields())
        return;
    if (IsAddMode()) {
        if (AddEntry())
            edtDayName->clear();
    } else if (SaveEntry()) {
        close();
    }
}
