#pragma once

#include "editors/EditorWidgets.h"
#include "lists/PlanRules.h"
#include "widgets/ToolDialog.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;
class TVirtualTreeAdapter;
struct TDraftStoreResult;
struct TGridData;

// The common part of the four plan editors: music file, begin and end time, date range,
// message line, OK and Cancel. Each kind editor puts its name and play-date controls into
// gbTime and supplies the kind's steps. Not modal; closing only hides it and keeps its contents.
class TfrmEditMaster : public TToolDialog
{
    Q_OBJECT

public:
    // list: the main window's list that this editor reloads after a change (none for the base).
    explicit TfrmEditMaster(TVirtualTreeAdapter *list = nullptr, QWidget *parent = nullptr);
    ~TfrmEditMaster() override;

    static const QString FileFilter;
    // Said when OK in change mode finds the plan deleted from its list meanwhile.
    static QString DeletedWhileOpenText();

    // The open-file dialog: returns the chosen path, or an empty text on cancel.
    // Tests replace it so that no dialog blocks; nullptr restores the real one.
    using FileChooser = std::function<QString(QWidget *parent, const QString &filter)>;
    static void SetFileChooser(FileChooser chooser);

    // The PlanKind text of the editor; empty for the base.
    virtual QString Kind() const { return {}; }
    TVirtualTreeAdapter *List() const { return FList; }
    // Set by the opener together with btnOK's caption. Until then OK changes the row last
    // loaded.
    void SetMode(EditMode mode);
    EditMode Mode() const { return FMode; }
    bool IsAddMode() const { return FMode == EditMode::Add; }

    // The day profile (作息方案) a new daily, weekly or monthly plan goes into, and its name,
    // shown in gbTime's title; empty for the regular one. A change keeps a plan's profile.
    void SetProfile(const QString &id, const QString &name);
    QString Profile() const { return FProfileId; }

    // Fills the editor from one stored row. A row whose dates do not convert leaves the editor
    // exactly as it was and returns false with the reason in *error.
    virtual bool LoadRow(const TGridData &row, QString *error = nullptr);
    // The plan as the controls show it, unchecked: OK hands it to StorePlanDraft.
    TPlanDraft Draft() const;

    // Drop-down helpers shared by the editors. Filling and selecting by code raise no change.
    static void FillHourItems(QComboBox *combo);
    static void FillMinuteItems(QComboBox *combo);
    static void FillSecondItems(QComboBox *combo);
    static void SelectComboItem(QComboBox *combo, const QString &text);

    QGroupBox *gbTime;
    // The name row that every kind editor places in gbTime (none in the base).
    QLabel *lbl3 = nullptr;
    QLineEdit *edtPlanName = nullptr;
    QLabel *lbl4 = nullptr;
    QGroupBox *gbMusicUrl;
    QLabel *lbl5;
    QLineEdit *edtMusicUrl;
    QToolButton *btnSelectFile;
    QGroupBox *gbPlayType;
    QLabel *lbl6;
    // The time row: "开始时间:" (lbl2) and "结束时间:", each with three drop-downs and their
    // units, laid out side by side.
    QWidget *pnlTimeRow;
    QLabel *lbl2;
    QLabel *lblEndTime;
    QComboBox *cbbBeginHour;
    QComboBox *cbbBeginMinute;
    QComboBox *cbbBeginSecond;
    QComboBox *cbbEndHour;
    QComboBox *cbbEndMinute;
    QComboBox *cbbEndSecond;
    QLabel *lblPlanLong;
    QGroupBox *gbLimitDate;
    QCheckBox *chkLimitDate;
    QDateEdit *deLimitBeginDate;
    QLabel *lbl1;
    QDateEdit *deLimitEndDate;
    // The range holds the plan back; read the other way round, a term entered there was silent.
    QLabel *lblLimitMeaning;
    QLabel *lblMsg;
    QPushButton *btnOK;
    QPushButton *btnCancel;
    QTimer *tmrAutoCleanMsg;

    // The countdown of the message line: idle at 5, counting down while the timer runs.
    int AutoCleanTag() const { return FAutoCleanTag; }

public slots:
    void UpdateDuration();
    void btnSelectFileClick();
    void cbbBeginHourChange();
    void chkLimitDateClick();
    void btnOKClick();
    void tmrAutoCleanMsgTimer();
    void btnCancelClick();
    // Dropped files in drop order (local paths; an empty entry is a drop that is not a file).
    void WMDropFiles(const QStringList &paths);

protected:
    // The kind's share of the draft: its play date.
    virtual void FillKindFields(TPlanDraft &) const {}
    // Empties the name for the next plan.
    virtual void ClearAfterAdd();
    // After a successful change; the window is closed afterwards.
    virtual void AfterChange() {}

    // The kind editor's name row in gbTime: name field of the given width, play-date caption
    // (its words pinned as TGapLabel does, where a control sits in its gap).
    void CreateNameControls(int nameWidth, const QString &playDateCaption,
                            const QVector<int> &captionWordPositions = {});
    // The name part of LoadRow.
    void LoadNameCells(const TGridData &row);

    // Checks the row's dates and fills the base's part (times, music, range); the kind editor
    // fills its own controls only after this succeeds.
    bool LoadCommonRow(const TGridData &row, bool withRange, QString *error);
    // Called at the end of each editor's construction: dropped files reach the window wherever
    // they land, and the window sees Esc before its controls.
    void PrepareChildren();

    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

    void SetMessage(const QString &text);

    TVirtualTreeAdapter *FList;
    QString FPlanId;
    int FAutoCleanTag = 5;
    QString FProfileId;

private:
    EditMode FMode = EditMode::Change;

    void FormCreate();
    // Says what became of OK: a refusal on the message line, the focus on the wrong field.
    void Tell(const TDraftStoreResult &result, const TPlanDraft &draft);
    void ShowFault(const PlanRules::Fault &fault, const TPlanDraft &draft);
    QString BeginTimeText() const;
    QString EndTimeText() const;
};
