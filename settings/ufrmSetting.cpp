/*
 * A non-modal settings dialog for autorun, sleep inhibition and three shutdown and three restart
 * slots, with buttons to back up and restore the database. FormCreate builds the widgets once;
 * every show that is not spontaneous reloads them from Config.ini through SettingsSchema, so what
 * is shown is what the scheduler would run. Save registers or removes autorun, writes all keys,
 * shows success or failure in lblMsg and always emits SettingsSaved. Backup and restore go to the
 * exchange commands, and ShowDatabaseJob follows the busy state of the shared TDatabaseJob to rest
 * both buttons and swap the message line.
 */
#include "settings/ufrmSetting.h"

#include "GHelper/Dialogs.h"
#include "exchange/DatabaseJob.h"
#include "exchange/ExchangeCommands.h"
#include "platform/Autorun.h"
#include "platform/Clock.h"
#include "settings/IniHelper.h"
#include "settings/SettingsSchema.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QTimeEdit>
#include <QVBoxLayout>

using namespace IniHelper;

// The value name given to TAutorun both when writing and when deleting the entry, so the two calls
// must use the same text.
const QString TfrmSetting::AutorunName = QStringLiteral("quelmChimedeck");
const QString TfrmSetting::AutorunFailedText =
    QStringLiteral("设置【开机自动启动】失败，可能被360、金山等软件阻止！");

namespace {

// Used for the time fields and for the second shown in the save message.
const QString TimeFormat = QStringLiteral("HH:mm:ss");

QFrame *HorizontalLine(const QString &name, QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setObjectName(name);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QTimeEdit *TimeField(const QString &name, QWidget *parent)
{
    // Starts at midnight, the time an absent key reads as.
    auto *field = new QTimeEdit(QTime(0, 0), parent);
    field->setObjectName(name);
    field->setDisplayFormat(TimeFormat);
    return field;
}

QCheckBox *CheckBox(const QString &name, const QString &text, QWidget *parent)
{
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(name);
    return box;
}

} // namespace

TfrmSetting::TfrmSetting(TAutorun &autorun, QWidget *parent)
    // A side window like the editors: a title and a close button, nothing to minimise or
    // maximise.
    : TToolDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                              | Qt::WindowCloseButtonHint)
    , FAutorun(autorun)
{
    FormCreate();
}

void TfrmSetting::FormCreate()
{
    setObjectName(QStringLiteral("frmSetting"));
    setWindowTitle(QStringLiteral("系统设置"));
    // Non-modal: the main window stays usable while the dialog is open.
    setModal(false);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(13);
    setFont(font);

    // The trailing "\n" leaves an empty line under the hint.
    lbl1 =
        new QLabel(QStringLiteral("提示: \n若设置失败或无效，通常是启动项被360、金山等阻止引起，\n"
                                  "请选择“允许”以保证设置成功生效。\n"),
                   this);
    lbl1->setObjectName(QStringLiteral("lbl1"));
    lbl1->setWordWrap(true);
    chkAutorun = CheckBox(QStringLiteral("chkAutorun"), QStringLiteral("开机自动启动"), this);
    chkInhibitSleep = CheckBox(QStringLiteral("chkInhibitSleep"),
                               QStringLiteral("有待播放的计划时阻止电脑休眠"), this);
    sbvl1 = HorizontalLine(QStringLiteral("sbvl1"), this);
    sbvl2 = HorizontalLine(QStringLiteral("sbvl2"), this);

    auto *shutdownGrid = new QGridLayout;
    auto *restartGrid = new QGridLayout;
    for (int i = 0; i < 3; ++i) {
        const QString n = QString::number(i + 1);
        chkShutdown[i] =
            CheckBox(QStringLiteral("chkShutdown") + n,
                     QStringLiteral("定时关机") + n + QStringLiteral("  (24小时制):"), this);
        tpShutdown[i] = TimeField(QStringLiteral("tpShutdown") + n, this);
        chkRestart[i] =
            CheckBox(QStringLiteral("chkRestart") + n,
                     QStringLiteral("定时重启") + n + QStringLiteral("  (24小时制):"), this);
        tpRestart[i] = TimeField(QStringLiteral("tpRestart") + n, this);
        tpShutdown[i]->setAccessibleName(QStringLiteral("定时关机") + n + QStringLiteral("时间"));
        tpRestart[i]->setAccessibleName(QStringLiteral("定时重启") + n + QStringLiteral("时间"));
        shutdownGrid->addWidget(chkShutdown[i], i, 0);
        shutdownGrid->addWidget(tpShutdown[i], i, 1);
        restartGrid->addWidget(chkRestart[i], i, 0);
        restartGrid->addWidget(tpRestart[i], i, 1);
        // Any change of a box's state, by click or by LoadSettings, switches its time field.
        connect(chkShutdown[i], &QCheckBox::toggled, tpShutdown[i], &QWidget::setEnabled);
        connect(chkRestart[i], &QCheckBox::toggled, tpRestart[i], &QWidget::setEnabled);
        // toggled is emitted only on a change of state, so a box that is never ticked never sends
        // it; the fields start disabled to match their unticked boxes.
        tpShutdown[i]->setEnabled(false);
        tpRestart[i]->setEnabled(false);
    }

    lblMsg = new QLabel(QStringLiteral("提示: -"), this);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    QFont bold = lblMsg->font();
    bold.setBold(true);
    lblMsg->setFont(bold);

    btnSave = new QPushButton(QStringLiteral("保存"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    // As the default button, Save is the one Enter presses.
    btnSave->setDefault(true);
    // Clears only autorun and the six slot boxes; InhibitSleep and the times stay, and nothing
    // reaches the file until Save.
    btnReset = new QPushButton(QStringLiteral("全部取消"), this);
    btnReset->setObjectName(QStringLiteral("btnReset"));
    btnClose = new QPushButton(QStringLiteral("取消"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    connect(btnSave, &QPushButton::clicked, this, &TfrmSetting::btnSaveClick);
    connect(btnReset, &QPushButton::clicked, this, &TfrmSetting::btnResetClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmSetting::btnCloseClick);

    btnBackup = new QPushButton(QStringLiteral("备份数据库"), this);
    btnBackup->setObjectName(QStringLiteral("btnBackup"));
    btnRestore = new QPushButton(QStringLiteral("恢复数据库"), this);
    btnRestore->setObjectName(QStringLiteral("btnRestore"));
    connect(btnBackup, &QPushButton::clicked, this, &TfrmSetting::btnBackupClick);
    connect(btnRestore, &QPushButton::clicked, this, &TfrmSetting::btnRestoreClick);
    // The job is shared, so a backup or restore started elsewhere also rests these buttons.
    connect(&TDatabaseJob::Instance(), &TDatabaseJob::BusyChanged, this,
            &TfrmSetting::ShowDatabaseJob);
    auto *database = new QHBoxLayout;
    database->addWidget(btnBackup);
    database->addWidget(btnRestore);
    database->addStretch();

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnReset);
    buttons->addWidget(btnClose);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbl1);
    layout->addWidget(chkAutorun);
    layout->addWidget(chkInhibitSleep);
    layout->addWidget(sbvl1);
    layout->addLayout(shutdownGrid);
    layout->addWidget(sbvl2);
    layout->addLayout(restartGrid);
    layout->addStretch();
    layout->addLayout(database);
    layout->addWidget(lblMsg);
    layout->addLayout(buttons);

    // Fixed at 404 by 403, or larger where the layout needs more room.
    setFixedSize(QSize(404, 403).expandedTo(minimumSizeHint()));
}

void TfrmSetting::LoadSettings()
{
    // Read through SettingsSchema, the same path the scheduler uses, so both show the same slots.
    const SettingsSchema::TSettings settings = SettingsSchema::Read(ConfigFile);
    chkAutorun->setChecked(settings.Autorun);
    chkInhibitSleep->setChecked(settings.InhibitSleep);
    QStringList unread;
    const auto show = [&unread](const SettingsSchema::TPowerSlot &slot, QCheckBox *box,
                                QTimeEdit *field) {
        // A slot whose time does not read is shown off: ticked, it would run at 00:00:00.
        box->setChecked(slot.Armed());
        // A time that does not read shows as 00:00:00 in an unticked field.
        field->setTime(slot.Time.value_or(QTime(0, 0)));
        // setChecked with the state the box already has emits no toggled, so the field is switched
        // here directly.
        field->setEnabled(box->isChecked());
        // Only a slot switched on with an unreadable time is listed: the label part before its
        // first space, then the stored text in quotes.
        if (slot.On && !slot.Time)
            unread << QStringLiteral("%1“%2”").arg(box->text().section(QLatin1Char(' '), 0, 0),
                                                   slot.StoredTime);
    };
    for (int i = 0; i < 3; ++i)
        show(settings.Shutdown[i], chkShutdown[i], tpShutdown[i]);
    for (int i = 0; i < 3; ++i)
        show(settings.Restart[i], chkRestart[i], tpRestart[i]);
    // With nothing unread, lblMsg keeps its earlier text.
    if (!unread.isEmpty())
        lblMsg->setText(QStringLiteral("提示: 时间无法识别，未勾选: ")
                        + unread.join(QStringLiteral("、")));
}

void TfrmSetting::btnSaveClick()
{
    // Autorun comes first: a failed registration unticks the box, so WriteSettings then stores
    // Autorun as off.
    if (!chkAutorun->isChecked()) {
        // Nothing to remove is fine.
        FAutorun.DeleteCurrentUserValue(AutorunName);
    } else if (!FAutorun.WriteCurrentUserString(AutorunName,
                                                QCoreApplication::applicationFilePath())) {
        ShowError(AutorunFailedText);
        chkAutorun->setChecked(false);
    }

    const bool written = WriteSettings();
    const QString now = Clock::CurrentDateTime().time().toString(TimeFormat);
    // A failed write must not read as success: the main window would keep running times the
    // operator believes changed.
    lblMsg->setText(written ? QStringLiteral("提示: ") + now + QStringLiteral(" 设置保存成功！")
                            : QStringLiteral("提示: ") + now
                                  + QStringLiteral(" 设置保存失败，无法写入 Config.ini！"));
    // Emitted after a failed write as well, so listeners reload whatever the file now holds.
    emit SettingsSaved();
}

bool TfrmSetting::WriteSettings()
{
    SettingsSchema::TSettings settings;
    settings.Autorun = chkAutorun->isChecked();
    settings.InhibitSleep = chkInhibitSleep->isChecked();
    for (int i = 0; i < 3; ++i) {
        settings.Shutdown[i].On = chkShutdown[i]->isChecked();
        // A time edit holds a time, so every slot written from here has one, and Armed() follows
        // its box alone.
        settings.Shutdown[i].Time = tpShutdown[i]->time();
        settings.Restart[i].On = chkRestart[i]->isChecked();
        settings.Restart[i].Time = tpRestart[i]->time();
    }
    return SettingsSchema::Write(settings, ConfigFile);
}

void TfrmSetting::btnResetClick()
{
    // Unticking sends toggled, which disables the matching time fields.
    chkAutorun->setChecked(false);
    for (int i = 0; i < 3; ++i) {
        chkShutdown[i]->setChecked(false);
        chkRestart[i]->setChecked(false);
    }
}

void TfrmSetting::btnCloseClick()
{
    close();
}

void TfrmSetting::showEvent(QShowEvent *event)
{
    // The base handler runs first, whichever kind of show this is.
    TToolDialog::showEvent(event);
    // Restoring from the task bar is a spontaneous show and keeps unsaved edits.
    if (event->spontaneous())
        return;
    // Any show the program asks for reloads from the file and drops unsaved edits.
    LoadSettings();
}

void TfrmSetting::btnBackupClick()
{
    BackupDatabaseCommand();
}

void TfrmSetting::btnRestoreClick()
{
    // The callback may run after the dialog is gone; QPointer becomes null then, and nothing is
    // emitted.
    RestoreDatabaseCommand(RestoreBlocker, [dialog = QPointer<TfrmSetting>(this)] {
        if (dialog)
            emit dialog->DatabaseRestored();
    });
}

void TfrmSetting::ShowDatabaseJob(bool busy)
{
    // One backup or restore at a time: both buttons rest while one runs.
    btnBackup->setEnabled(!busy);
    btnRestore->setEnabled(!busy);
    if (busy) {
        // The text before the job is kept, to come back when the job ends.
        FMsgBeforeJob = lblMsg->text();
        FJobMsg = QStringLiteral("提示: ") + TDatabaseJob::Instance().Activity();
        lblMsg->setText(FJobMsg);
    } else if (lblMsg->text() == FJobMsg) {
        lblMsg->setText(FMsgBeforeJob);
    }
}
