#pragma once

#include "editors/EditorWidgets.h"
#include "widgets/ToolDialog.h"

#include <QString>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class TVirtualTreeAdapter;
struct TGridData;

// Adds and changes holiday periods. Not modal; closing only hides it and keeps its contents,
// the message line included.
class TfrmEditHoliday : public TToolDialog
{
    Q_OBJECT

public:
    // list: the main window's holiday list, reloaded after every change.
    explicit TfrmEditHoliday(TVirtualTreeAdapter *list, QWidget *parent = nullptr);

    TVirtualTreeAdapter *List() const { return FList; }
    // Set by the opener together with btnOk's caption. Until then OK changes the row last
    // loaded.
    void SetMode(EditMode mode);
    EditMode Mode() const { return FMode; }
    bool IsAddMode() const { return FMode == EditMode::Add; }

    // Fills the editor from one stored row. A row whose dates do not convert leaves the editor
    // exactly as it was and returns false with the reason in *error.
    bool LoadRow(const TGridData &row, QString *error = nullptr);
    // Said when OK in change mode finds the holiday deleted from the list meanwhile.
    static QString DeletedWhileOpenText();

    QLabel *lbl1;
    QLabel *lbl2;
    QLabel *lbl3;
    QLineEdit *edtHolidayName;
    QDateEdit *deBeginDate;
    QDateEdit *deEndDate;
    QLabel *lblMsg;
    QPushButton *btnOk;
    QPushButton *btnCancel;

public slots:
    void btnOkClick();
    void btnCancelClick();

protected:
    bool CheckFields();
    bool AddHoliday();
    bool SaveHoliday(const QString &id);
    void ClearAfterAdd();

private:
    void FormCreate();

    TVirtualTreeAdapter *FList;
    EditorWidgets::TDateRange FDates;
    EditMode FMode = EditMode::Change;
    QString FHolidayId;
    QString FHolidayName;
    QString FBeginDate;
    QString FEndDate;
};
