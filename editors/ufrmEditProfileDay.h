#pragma once

#include "GHelper/Sqlite/ProfileStore.h"
#include "editors/EditorWidgets.h"
#include "widgets/ToolDialog.h"

#include <QList>
#include <QString>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TVirtualTreeAdapter;
struct TGridData;

// Adds and changes one entry of the day-profile calendar (作息日历): which profile's daily,
// weekly and monthly plans play from one date through another, every week of the range or one
// week of a cycle (A/B weeks), or that the range's days are make-up working days (调休上班) run
// as a given weekday. Not modal; closing only hides it and keeps its contents, the message
// line included.
class TfrmEditProfileDay : public TToolDialog
{
    Q_OBJECT

public:
    // list: the main window's calendar list, reloaded after every change.
    explicit TfrmEditProfileDay(TVirtualTreeAdapter *list, QWidget *parent = nullptr);

    TVirtualTreeAdapter *List() const { return FList; }
    void SetMode(EditMode mode);
    EditMode Mode() const { return FMode; }
    bool IsAddMode() const { return FMode == EditMode::Add; }

    // The profiles to choose from, in the order shown. The profile chosen stays chosen when it
    // is still there.
    void SetProfiles(const QList<ProfileStore::TProfile> &profiles);
    // Chooses a profile by ID (the one the main window shows, for a new entry).
    void ChooseProfile(const QString &id);

    // Fills the editor from one stored row. A row whose dates do not convert leaves the editor
    // exactly as it was and returns false with the reason in *error.
    bool LoadRow(const TGridData &row, QString *error = nullptr);
    static QString DeletedWhileOpenText();
    // What the editor says about overlapping entries.
    static QString OverlapRuleText();
    // The rule the controls show (TDayRule, unchecked).
    ProfileStore::TDayRule Rule() const;
    // What the entry covers from `from` on, in words: the next weeks of a cycle, the make-up
    // days with the weekday they run as.
    QString PreviewText(const QDate &from) const;

    enum RepeatIndex { EveryWeek = 0, Cycle = 1, MakeUp = 2 };

    QLabel *lbl1;
    QLabel *lbl2;
    QLabel *lbl3;
    QLabel *lbl4;
    QLineEdit *edtDayName;
    QComboBox *cbbProfile;
    QDateEdit *deBeginDate;
    QDateEdit *deEndDate;
    QComboBox *cbbRepeat;
    QLabel *lblCycle;
    QSpinBox *spnEveryWeeks;
    QLabel *lblCycleWeek;
    QSpinBox *spnCycleWeek;
    QLabel *lblCycleStart;
    QDateEdit *deCycleStart;
    QLabel *lblAsWeekday;
    QComboBox *cbbAsWeekday;
    QCheckBox *chkEnabled;
    QLabel *lblRule;
    QLabel *lblPreview;
    QLabel *lblMsg;
    QPushButton *btnOk;
    QPushButton *btnCancel;

signals:
    // A change was stored: the list is reloaded already.
    void Saved();

public slots:
    void btnOkClick();

private:
    // Shows the controls of the repeat chosen and the preview.
    void FollowRepeat();
    bool CheckFields();
    bool AddEntry();
    bool SaveEntry();

    TVirtualTreeAdapter *FList;
    EditorWidgets::TDateRange FDates;
    EditMode FMode = EditMode::Change;
    QString FEntryId;
    QString FProfileId;
    QString FDayName;
    bool FEnabled = true;
    QString FBeginDate;
    QString FEndDate;
    ProfileStore::TDayRule FRule;
};
