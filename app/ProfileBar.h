#pragma once

#include "GHelper/Sqlite/ProfileStore.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class TfrmEditProfile;

// The day-profile chooser above the plan tabs: which profile's daily, weekly and monthly plans
// the lists show and where the editors add new plans; and 新建, 重命名 and 删除 of profiles.
// The regular profile ("常规作息") cannot be deleted: 删除 is disabled while it is chosen.
class TProfileBar : public QWidget
{
    Q_OBJECT

public:
    explicit TProfileBar(QWidget *parent = nullptr);

    using Profiles = QList<ProfileStore::TProfile>;
    // Reads the profiles again (throws DatabaseError, leaving the chooser as it was). The chosen
    // profile stays chosen while it exists; otherwise the regular one is.
    [[nodiscard]] DbResult Load();
    const Profiles &AllProfiles() const { return FProfiles; }
    QString ChosenId() const;
    QString ChosenName() const;
    void Choose(const QString &id);
    // The name of a profile by ID; empty when there is none.
    QString NameOf(const QString &id) const;

    // Deletes the plans of a profile before the profile itself (the store refuses a profile
    // that still has plans); false when a deletion failed. Set by the window, which holds the
    // lists.
    using PlanDeleter = std::function<bool(const QString &profileId)>;
    void SetPlanDeleter(PlanDeleter deleter) { FPlanDeleter = std::move(deleter); }

    // The questions asked before a profile is deleted, without and with plans of its own.
    static QString DeleteQuestion(const QString &name);
    static QString DeleteWithPlansQuestion(const QString &name, int plans);

    QLabel *lblProfile;
    QComboBox *cbbProfile;
    QPushButton *btnNewProfile;
    QPushButton *btnRenameProfile;
    QPushButton *btnDeleteProfile;
    TfrmEditProfile *frmEditProfile;

signals:
    // Another profile was chosen (by the operator or because the chosen one was deleted).
    void ProfileChosen(const QString &id);
    // Profiles were added, renamed or deleted (the calendar shows their names).
    void ProfilesChanged();
    // A line for the status bar.
    void Status(const QString &text);

private:
    void Fill(const Profiles &profiles, const QString &chosen);
    void Saved(const QString &name);
    void DeleteChosen();
    void ShowButtons();

    Profiles FProfiles;
    PlanDeleter FPlanDeleter;
};
