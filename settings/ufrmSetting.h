#pragma once

#include "widgets/ToolDialog.h"

#include <array>
#include <functional>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QTimeEdit;
class TAutorun;

// "系统设置": autorun, the sleep hold and the daily shutdown and restart times of Config.ini.
// Not modal; closing only hides it, and every showing reloads it from the file.
class TfrmSetting : public TToolDialog
{
    Q_OBJECT

public:
    static const QString AutorunName;
    static const QString AutorunFailedText;

    // The autorun layer must outlive the dialog.
    explicit TfrmSetting(TAutorun &autorun, QWidget *parent = nullptr);

    // Fills the controls from Config.ini.
    void LoadSettings();

    QLabel *lbl1;
    QCheckBox *chkAutorun;
    QCheckBox *chkInhibitSleep;
    QFrame *sbvl1;
    std::array<QCheckBox *, 3> chkShutdown;
    std::array<QTimeEdit *, 3> tpShutdown;
    QFrame *sbvl2;
    std::array<QCheckBox *, 3> chkRestart;
    std::array<QTimeEdit *, 3> tpRestart;
    QLabel *lblMsg;
    QPushButton *btnSave;
    QPushButton *btnReset;
    QPushButton *btnClose;
    QPushButton *btnBackup;
    QPushButton *btnRestore;

    // Why a restore cannot be done now (an item plays), or an empty text; set by the main window.
    std::function<QString()> RestoreBlocker;

signals:
    // After every save: the shutdown and restart slots are to be reloaded from Config.ini.
    void SettingsSaved();
    // plan.dll was replaced by a restore: every list and the queue are to be read again.
    void DatabaseRestored();

public slots:
    void btnSaveClick();
    void btnResetClick();
    void btnCloseClick();
    void btnBackupClick();
    void btnRestoreClick();
    // While a backup or restore runs: its buttons disabled, the message line says what runs.
    void ShowDatabaseJob(bool busy);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate();
    // Writes the fourteen keys in their order; false when any write failed.
    bool WriteSettings();

    TAutorun &FAutorun;
    QString FMsgBeforeJob, FJobMsg;
};
