/*
 * Builds the profile chooser row and keeps its combo box in step with the profiles in
 * ProfileStore. Fill alone refills the box: it stores the list in FProfiles, keeps the choice or
 * falls back, and emits ProfileChosen only when the chosen ID changed. Load reads the store and
 * passes the result to Fill. The editor's ProfileSaved comes back through Saved, which reloads and
 * picks the saved name. Deleting asks first, removes the profile's plans through the window's
 * deleter, then removes the profile and reloads.
 */
#include "app/ProfileBar.h"

#include "GHelper/Dialogs.h"
#include "editors/ufrmEditProfile.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

TProfileBar::TProfileBar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("pnlProfile"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(6);
    lblProfile = new QLabel(QStringLiteral("作息方案:"), this);
    lblProfile->setObjectName(QStringLiteral("lblProfile"));
    cbbProfile = new QComboBox(this);
    cbbProfile->setObjectName(QStringLiteral("cbbProfile"));
    cbbProfile->setAccessibleName(QStringLiteral("作息方案"));
    cbbProfile->setToolTip(
        QStringLiteral("列表显示并添加所选作息方案的每天、每周、每月计划；一次性计划不分作息方案"));
    cbbProfile->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    cbbProfile->setMinimumContentsLength(8);
    lblProfile->setBuddy(cbbProfile);
    auto button = [this](const QString &caption, const char *name, const QString &tip) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(tip);
        b->setAutoDefault(false);
        return b;
    };
    btnNewProfile = button(QStringLiteral("新建"), "btnNewProfile", QStringLiteral("新建作息方案"));
    btnRenameProfile =
        button(QStringLiteral("重命名"), "btnRenameProfile", QStringLiteral("重命名作息方案"));
    btnDeleteProfile =
        button(QStringLiteral("删除"), "btnDeleteProfile", QStringLiteral("删除作息方案"));
    btnNewProfile->setAccessibleName(btnNewProfile->toolTip());
    btnRenameProfile->setAccessibleName(btnRenameProfile->toolTip());
    btnDeleteProfile->setAccessibleName(btnDeleteProfile->toolTip());
    row->addWidget(lblProfile);
    row->addWidget(cbbProfile);
    row->addWidget(btnNewProfile);
    row->addWidget(btnRenameProfile);
    row->addWidget(btnDeleteProfile);
    row->addStretch(1);

    // Owned by the bar's window, so the editor is deleted along with it.
    frmEditProfile = new TfrmEditProfile(window() ? window() : this);

    // Until the first load: the regular profile, which exists in every plan.dll.
    Fill({{ProfileStore::RegularId, ProfileStore::RegularName}}, ProfileStore::RegularId);

    // Fires for the operator's choices and for Choose. Fill's own refills are silenced, and Fill
    // announces a change itself.
    connect(cbbProfile, &QComboBox::currentIndexChanged, this, [this] {
        ShowButtons();
        emit ProfileChosen(ChosenId());
    });
    connect(btnNewProfile, &QPushButton::clicked, frmEditProfile, &TfrmEditProfile::OpenForAdd);
    connect(btnRenameProfile, &QPushButton::clicked, this,
            [this] { frmEditProfile->OpenForRename(ChosenId(), ChosenName()); });
    connect(btnDeleteProfile, &QPushButton::clicked, this, &TProfileBar::DeleteChosen);
    connect(frmEditProfile, &TfrmEditProfile::ProfileSaved, this, &TProfileBar::Saved);
}

DbResult TProfileBar::Load()
{
    const DbValue<Profiles> profiles = ProfileStore::SelectProfiles();
    // On a failed read the chooser and FProfiles stay as they were, and the error goes back to the
    // caller.
    if (!profiles)
        return profiles.Result();
    Fill(*profiles, ChosenId());
    return DbResult::Success();
}

void TProfileBar::Fill(const Profiles &profiles, const QString &chosen)
{
    const QString before = ChosenId();
    FProfiles = profiles;
    {
        // Without the blocker, clear and addItem would fire a ProfileChosen for each passing
        // index; the single check at the end replaces them.
        const QSignalBlocker quiet(cbbProfile);
        cbbProfile->clear();
        for (const ProfileStore::TProfile &p : profiles)
            cbbProfile->addItem(p.Name, p.ID);
        // With Regular, A and B listed and B just deleted, B is not found and Regular is chosen;
        // failing that, the first item is taken.
        int index = cbbProfile->findData(chosen);
        if (index < 0)
            index = cbbProfile->findData(ProfileStore::RegularId);
        cbbProfile->setCurrentIndex(index >= 0 ? index : 0);
    }
    ShowButtons();
    if (ChosenId() != before)
        emit ProfileChosen(ChosenId());
}

QString TProfileBar::ChosenId() const
{
    return cbbProfile->currentIndex() >= 0 ? cbbProfile->currentData().toString()
                                           : ProfileStore::RegularId;
}

QString TProfileBar::ChosenName() const
{
    return cbbProfile->currentText();
}

void TProfileBar::Choose(const QString &id)
{
    const int index = cbbProfile->findData(id);
    if (index >= 0)
        cbbProfile->setCurrentIndex(index);
}

QString TProfileBar::NameOf(const QString &id) const
{
    // Searches the list of the last Fill, which can differ from the store until the next Load.
    for (const ProfileStore::TProfile &p : FProfiles)
        if (p.ID == id)
            return p.Name;
    return {};
}

void TProfileBar::ShowButtons()
{
    // DeleteChosen refuses the regular profile on its own as well; the disabled button only shows
    // it.
    const bool regular = ChosenId() == ProfileStore::RegularId;
    btnDeleteProfile->setEnabled(!regular);
    btnDeleteProfile->setToolTip(regular ? QStringLiteral("“常规作息”不能删除")
                                         : QStringLiteral("删除作息方案"));
}

void TProfileBar::Saved(const QString &name)
{
    // A new or renamed profile is the one shown: its plans are what the operator adds next.
    ShownIfLoadFailed(Load());
    for (const ProfileStore::TProfile &p : FProfiles)
        if (p.Name == name)
            Choose(p.ID);
    emit ProfilesChanged();
}

QString TProfileBar::DeleteQuestion(const QString &name)
{
    return QStringLiteral("即将删除作息方案【%1】及其作息日历安排，删除后不能恢复！\r\r"
                          "选择【是】继续删除，选择【否】取消操作。")
        .arg(name);
}

QString TProfileBar::DeleteWithPlansQuestion(const QString &name, int plans)
{
    return QStringLiteral(
               "作息方案【%1】还有 %2 个计划。\r\r即将删除该作息方案、它的全部计划及其"
               "作息日历安排，删除后不能恢复！\r\r选择【是】继续删除，选择【否】取消操作。")
        .arg(name)
        .arg(plans);
}

void TProfileBar::DeleteChosen()
{
    const QString id = ChosenId();
    const QString name = ChosenName();
    if (id == ProfileStore::RegularId)
        return;
    const DbValue<ProfileStore::TProfileUse> use = ProfileStore::ProfileUse(id);
    if (!ShownIfLoadFailed(use.Result()))
        return;
    const int plans = use->Plans;
    if (!AskYesNo(plans > 0 ? DeleteWithPlansQuestion(name, plans) : DeleteQuestion(name)))
        return;
    // If there are plans but no deleter is set, or the plan deletion failed, the profile is kept
    // and nothing more is shown here.
    if (plans > 0 && !(FPlanDeleter && FPlanDeleter(id)))
        return;
    const DbResult result = ProfileStore::DeleteProfile(id);
    ShownIfFailed(result);
    // Reloaded and announced even when the deletion failed, since plans may already be gone. The
    // reload falls back to the regular profile and emits ProfileChosen.
    ShownIfLoadFailed(Load());
    emit ProfilesChanged();
    if (result)
        emit Status(QStringLiteral("作息方案“%1”已删除").arg(name));
}
