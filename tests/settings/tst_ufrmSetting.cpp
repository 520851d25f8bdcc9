/*
 * Exercises the settings dialog through its public widgets. It checks what the dialog shows after
 * loading Config.ini, what a save writes, that autorun is applied before the keys, and how reset,
 * closing and reopening treat unsaved edits. Shared helpers flatten the seven boxes and six time
 * fields into lists so a whole state compares in one line. Several tests cross-check the dialog
 * against TShutdownScheduler loading the same file, so both are known to read the same slots and
 * times. Tests that pass a real autorun layer point it at a temporary XDG config home.
 */
#include "GHelper/AppFilePath.h"
#include "GHelper/Sqlite/SqliteHelper.h"
#include "common/ConfigIni.h"
#include "common/FakeAutorun.h"
#include "common/FakeClock.h"
#include "common/FakeDialogs.h"
#include "common/FakePowerCommand.h"
#include "common/ScopedEnv.h"
#include "common/TestDatabase.h"
#include "settings/IniHelper.h"
#include "settings/SettingsSchema.h"
#include "settings/ShutdownScheduler.h"
#include "settings/ufrmSetting.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>

using namespace Qt::StringLiterals;

// The settings dialog on a real Config.ini in a temporary program folder, with a fake clock,
// recorded boxes and, unless a test says otherwise, a recording autorun layer.
class tst_ufrmSetting : public QObject
{
    Q_OBJECT

private:
    // Waits for exposure because showing is what loads the file (closingDiscardsAndShowingReloads
    // relies on this), and key clicks need a mapped window.
    static void Show(TfrmSetting &form)
    {
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
    }
    // Order is autorun, the three shutdown boxes, then the three restart boxes, giving seven
    // entries. The sleep box is left out.
    static QList<bool> Boxes(const TfrmSetting &form)
    {
        QList<bool> boxes{form.chkAutorun->isChecked()};
        for (QCheckBox *box : form.chkShutdown)
            boxes << box->isChecked();
        for (QCheckBox *box : form.chkRestart)
            boxes << box->isChecked();
        return boxes;
    }
    // Six times, shutdown fields first, in the same slot order as Boxes.
    static QList<QTime> Times(const TfrmSetting &form)
    {
        QList<QTime> times;
        for (QTimeEdit *field : form.tpShutdown)
            times << field->time();
        for (QTimeEdit *field : form.tpRestart)
            times << field->time();
        return times;
    }
    // Each time field is enabled exactly when its box is ticked.
    static void VerifyFieldsFollowBoxes(const TfrmSetting &form)
    {
        // Three slots per kind are assumed here and in Shown.
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(form.tpShutdown[i]->isEnabled(), form.chkShutdown[i]->isChecked());
            QCOMPARE(form.tpRestart[i]->isEnabled(), form.chkRestart[i]->isChecked());
        }
    }

    // What the shutdown check runs at each probe time, "shutdown 08:00:00" and the like.
    QStringList Firing() const;
    // The slots the dialog shows ticked, in the same form.
    static QStringList Shown(const TfrmSetting &form);

    std::unique_ptr<TestDatabase> FDb;
    // Held by pointer so that init can restart it at 08:30:15, the time every save message shows.
    std::unique_ptr<FakeClock> FClock;
    std::unique_ptr<FakeDialogs> FDialogs;
    // A plain member that lives across tests, so init clears its recorded calls and restores a
    // succeeding write.
    FakeAutorun FAutorun;

private slots:
    void init()
    {
        FDb = std::make_unique<TestDatabase>(false);
        FClock = std::make_unique<FakeClock>(QDateTime(QDate(2015, 3, 18), QTime(8, 30, 15)));
        FDialogs = std::make_unique<FakeDialogs>();
        FAutorun.Calls.clear();
        FAutorun.WriteResult = true;
    }
    void cleanup()
    {
        // Released in reverse order of creation.
        FDialogs.reset();
        FClock.reset();
        FDb.reset();
    }

    void controlsAndTexts();
    void withoutConfigEverythingIsOff();
    void saveWritesFourteenKeysAndReadsBack();
    void sleepHoldIsOnUnlessSwitchedOff_data();
    void sleepHoldIsOnUnlessSwitchedOff();
    void autorunComesBeforeTheKeys();
    void saveAfterFailedAutorunStoresItOff();
    void autorunEntryThroughXdgFolder();
    void unusableAutostartFolderUnticksTheBox();
    void failedWriteIsNotReportedAsSuccess();
    void resetUnticksAllAndSavesNothing();
    void timeFieldsFollowTheirBoxes();
    void closingDiscardsAndShowingReloads();
    void unreadableTimesShowTheirSlotsOff();
    void handEditedFileSurvivesLoadSaveLoad_data();
    void handEditedFileSurvivesLoadSaveLoad();
    void enterSaves();
};

void tst_ufrmSetting::controlsAndTexts()
{
    TfrmSetting form(FAutorun);
    QCOMPARE(form.windowTitle(), u"系统设置"_s);
    QCOMPARE(form.lbl1->text(), u"提示: \n若设置失败或无效，通常是启动项被360、金山等阻止引起，\n"
                                u"请选择“允许”以保证设置成功生效。\n"_s);
    QCOMPARE(form.chkAutorun->text(), u"开机自动启动"_s);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(form.chkShutdown[i]->text(), u"定时关机%1  (24小时制):"_s.arg(i + 1));
        QCOMPARE(form.chkRestart[i]->text(), u"定时重启%1  (24小时制):"_s.arg(i + 1));
        // Before the first Show every time field holds midnight.
        QCOMPARE(form.tpShutdown[i]->text(), u"00:00:00"_s);
        QCOMPARE(form.tpRestart[i]->text(), u"00:00:00"_s);
    }
    // The message line holds a dash placeholder until a save reports something.
    QCOMPARE(form.lblMsg->text(), u"提示: -"_s);
    QVERIFY(form.lblMsg->font().bold());
    QCOMPARE(form.btnSave->text(), u"保存"_s);
    // Being the default button is what lets Return save, as enterSaves checks.
    QVERIFY(form.btnSave->isDefault());
    QCOMPARE(form.btnReset->text(), u"全部取消"_s);
    QCOMPARE(form.btnClose->text(), u"取消"_s);
    QVERIFY(!form.isModal());
}

void tst_ufrmSetting::withoutConfigEverythingIsOff()
{
    // A file that ticks slot 1 proves that the first Show really loaded something.
    QVERIFY(ConfigIni::Write(FDb->Folder(), "[Main]\nShutdown1=-1\n"));
    TfrmSetting form(FAutorun);
    Show(form);
    QVERIFY(form.chkShutdown[0]->isChecked());
    form.hide();

    // Removing the file between hide and Show must reset every control rather than keep the last
    // state.
    QVERIFY(QFile::remove(ConfigIni::Path(FDb->Folder())));
    Show(form);
    QCOMPARE(Boxes(form), QList<bool>(7, false));
    QCOMPARE(Times(form), QList<QTime>(6, QTime(0, 0)));
    VerifyFieldsFollowBoxes(form);
}

void tst_ufrmSetting::saveWritesFourteenKeysAndReadsBack()
{
    TfrmSetting form(FAutorun);
    Show(form);
    // At the time of the signal every key is on disk.
    QString restTime3AtSignal;
    QSignalSpy saved(&form, &TfrmSetting::SettingsSaved);
    connect(&form, &TfrmSetting::SettingsSaved, this, [&] {
        restTime3AtSignal =
            IniHelper::IniReadString(u"Main"_s, u"RestTime3"_s, u"-"_s, u"Config.ini"_s);
    });

    form.chkAutorun->setChecked(true);
    form.chkShutdown[0]->setChecked(true);
    form.tpShutdown[0]->setTime(QTime(22, 30));
    form.tpShutdown[2]->setTime(QTime(5, 6, 7)); // box off: written all the same
    form.chkRestart[1]->setChecked(true);
    form.tpRestart[1]->setTime(QTime(6, 5, 4));
    QVERIFY(form.chkInhibitSleep->isChecked()); // on unless switched off
    form.chkInhibitSleep->setChecked(false);
    QTest::mouseClick(form.btnSave, Qt::LeftButton);

    // Ticking autorun makes exactly one write, carrying the running program's path.
    QCOMPARE(FAutorun.Calls,
             QStringList{u"write quelmChimedeck "_s + QCoreApplication::applicationFilePath()});
    // The file holds exactly fourteen keys in this order: flags as -1 or 0, every time as
    // HH:mm:ss, and InhibitSleep last.
    QCOMPARE(ConfigIni::Read(FDb->Folder()), QByteArray("[Main]\n"
                                                        "Autorun=-1\n"
                                                        "Shutdown1=-1\n"
                                                        "Shutdown2=0\n"
                                                        "Shutdown3=0\n"
                                                        "ShutTime1=22:30:00\n"
                                                        "ShutTime2=00:00:00\n"
                                                        "ShutTime3=05:06:07\n"
                                                        "Restart1=0\n"
                                                        "Restart2=-1\n"
                                                        "Restart3=0\n"
                                                        "RestTime1=00:00:00\n"
                                                        "RestTime2=06:05:04\n"
                                                        "RestTime3=00:00:00\n"
                                                        "InhibitSleep=0\n"));
    // The success message is stamped with the fake clock's time.
    QCOMPARE(form.lblMsg->text(), u"提示: 08:30:15 设置保存成功！"_s);
    QCOMPARE(saved.count(), 1);
    // RestTime3 is the last time key written, so reading it inside the handler shows the keys were
    // on disk before SettingsSaved was emitted.
    QCOMPARE(restTime3AtSignal, u"00:00:00"_s);
    QVERIFY(form.isVisible()); // stays open
    QCOMPARE(FDialogs->Errors, QStringList{});

    // What was saved shows again, and the shutdown check reads the same texts.
    const QList<bool> boxes = Boxes(form);
    const QList<QTime> times = Times(form);
    form.hide();
    TfrmSetting other(FAutorun);
    Show(other);
    QCOMPARE(Boxes(other), boxes);
    QCOMPARE(Times(other), times);
    QVERIFY(!other.chkInhibitSleep->isChecked());
    VerifyFieldsFollowBoxes(other);
    // A freshly shown dialog starts with the placeholder message again.
    QCOMPARE(other.lblMsg->text(), u"提示: -"_s);

    FakePowerCommand power;
    TShutdownScheduler scheduler(power);
    scheduler.LoadShutdownSettings();
    // Zero-based slots: Shutdown(2) is slot 3, whose time was written although its box was off.
    QVERIFY(scheduler.Shutdown(0));
    QCOMPARE(scheduler.ShutTime(0), u"22:30:00"_s);
    QVERIFY(!scheduler.Shutdown(2));
    QCOMPARE(scheduler.RestTime(1), u"06:05:04"_s);
}

void tst_ufrmSetting::sleepHoldIsOnUnlessSwitchedOff_data()
{
    QTest::addColumn<QByteArray>("config"); // "dir": Config.ini is a folder, it cannot be read
    QTest::addColumn<bool>("on");

    QTest::addRow("no file") << QByteArray() << true;
    // Only an explicit 0 turns the hold off; a missing file or key leaves it on.
    QTest::addRow("no key") << QByteArray("[Main]\nAutorun=-1\n") << true;
    QTest::addRow("switched off") << QByteArray("[Main]\nInhibitSleep=0\n") << false;
    // Section and key names match regardless of case, and $1 reads as hexadecimal 1.
    QTest::addRow("switched on, hexadecimal") << QByteArray("[main]\ninhibitsleep=$1\n") << true;
    // A value that is not a number keeps the hold on rather than switching it off.
    QTest::addRow("not a number") << QByteArray("[Main]\nInhibitSleep=否\n") << true;
    QTest::addRow("empty") << QByteArray("[Main]\nInhibitSleep=\n") << true;
    QTest::addRow("file that cannot be read") << QByteArray("dir") << true;
}

void tst_ufrmSetting::sleepHoldIsOnUnlessSwitchedOff()
{
    QFETCH(QByteArray, config);
    QFETCH(bool, on);
    // The "dir" row makes Config.ini a folder, so it exists but cannot be read.
    if (config == "dir")
        QVERIFY(QDir(FDb->Folder()).mkdir(u"Config.ini"_s));
    else if (!config.isEmpty())
        QVERIFY(ConfigIni::Write(FDb->Folder(), config));

    // The schema reader and the dialog must agree in every row.
    QCOMPARE(SettingsSchema::ReadInhibitSleep(IniHelper::ConfigFile), on);
    TfrmSetting form(FAutorun);
    Show(form);
    QCOMPARE(form.chkInhibitSleep->text(), u"有待播放的计划时阻止电脑休眠"_s);
    QCOMPARE(form.chkInhibitSleep->isChecked(), on);
}

void tst_ufrmSetting::autorunComesBeforeTheKeys()
{
    QVERIFY(ConfigIni::Write(FDb->Folder(), "[Main]\nAutorun=-1\n"));
    // What Config.ini held when the autorun layer was called.
    struct TProbe final : TAutorun
    {
        explicit TProbe(tst_ufrmSetting &test)
            : Test(test)
        {}
        bool WriteCurrentUserString(const QString &, const QString &) override
        {
            Seen << ConfigIni::Read(Test.FDb->Folder());
            return true;
        }
        bool DeleteCurrentUserValue(const QString &) override
        {
            Seen << ConfigIni::Read(Test.FDb->Folder());
            return true;
        }
        tst_ufrmSetting &Test;
        QList<QByteArray> Seen;
    } probe(*this);

    TfrmSetting form(probe);
    Show(form);
    // Unticking takes the delete path of the autorun layer, which the probe records like a write.
    form.chkAutorun->setChecked(false);
    form.btnSaveClick();
    // The autorun layer is called once and sees the file as it was before saving, with Autorun=-1
    // still there; Autorun=0 is written only afterwards.
    QCOMPARE(probe.Seen, QList<QByteArray>{"[Main]\nAutorun=-1\n"});
    QVERIFY(ConfigIni::Read(FDb->Folder()).contains("\nAutorun=0\n"));
}

void tst_ufrmSetting::saveAfterFailedAutorunStoresItOff()
{
    FAutorun.WriteResult = false;
    TfrmSetting form(FAutorun);
    Show(form);
    QSignalSpy saved(&form, &TfrmSetting::SettingsSaved);
    form.chkAutorun->setChecked(true);
    form.btnSaveClick();
    QCOMPARE(FDialogs->Errors,
             QStringList{u"设置【开机自动启动】失败，可能被360、金山等软件阻止！"_s});
    // After the failed write the box is unticked and stored as 0. The save itself still reports
    // success and emits one signal.
    QVERIFY(!form.chkAutorun->isChecked());
    QCOMPARE(IniHelper::IniReadString(u"Main"_s, u"Autorun"_s, u"-"_s, u"Config.ini"_s), u"0"_s);
    QCOMPARE(form.lblMsg->text(), u"提示: 08:30:15 设置保存成功！"_s);
    QCOMPARE(saved.count(), 1);
}

void tst_ufrmSetting::autorunEntryThroughXdgFolder()
{
    QTemporaryDir config;
    // Points the system autorun layer at a temporary config home, so no real autostart folder is
    // touched.
    const ScopedEnv xdgConfig("XDG_CONFIG_HOME", config.path().toUtf8());

    const std::unique_ptr<TAutorun> autorun = CreateSystemAutorun();
    TfrmSetting form(*autorun);
    Show(form);
    const QString entry = config.path() + u"/autostart/quelmChimedeck.desktop"_s;
    form.chkAutorun->setChecked(true);
    form.btnSaveClick();
    QFile file(entry);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The desktop entry carries the quoted program path on an Exec line of its own.
    QVERIFY(file.readAll().contains("\nExec=\"" + QCoreApplication::applicationFilePath().toUtf8()
                                    + "\"\n"));
    file.close();
    QCOMPARE(FDialogs->Errors, QStringList{});

    form.chkAutorun->setChecked(false);
    form.btnSaveClick();
    // Unticking and saving removes the entry file.
    QVERIFY(!QFile::exists(entry));
}

void tst_ufrmSetting::unusableAutostartFolderUnticksTheBox()
{
    QTemporaryDir config;
    // A plain file used as the config home makes the autostart folder impossible to create, so the
    // real layer fails much as FAutorun does with WriteResult false.
    const QString blocker = config.path() + u"/file"_s;
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const ScopedEnv xdgConfig("XDG_CONFIG_HOME", blocker.toUtf8());

    const std::unique_ptr<TAutorun> autorun = CreateSystemAutorun();
    TfrmSetting form(*autorun);
    Show(form);
    form.chkAutorun->setChecked(true);
    form.btnSaveClick();
    QCOMPARE(FDialogs->Errors,
             QStringList{u"设置【开机自动启动】失败，可能被360、金山等软件阻止！"_s});
    QVERIFY(!form.chkAutorun->isChecked());
    QVERIFY(ConfigIni::Read(FDb->Folder()).contains("\nAutorun=0\n"));
}

void tst_ufrmSetting::failedWriteIsNotReportedAsSuccess()
{
    // The program folder lies beneath a plain file, so Config.ini cannot be written.
    QVERIFY(ConfigIni::Write(FDb->Folder(), "x"));
    // Config.ini is resolved inside the program folder, which now lies beneath the file written
    // above.
    SetAppFolder(ConfigIni::Path(FDb->Folder()) + u"/sub"_s);
    TfrmSetting form(FAutorun);
    Show(form);
    QSignalSpy saved(&form, &TfrmSetting::SettingsSaved);
    form.chkShutdown[0]->setChecked(true);
    form.btnSaveClick();
    QCOMPARE(form.lblMsg->text(), u"提示: 08:30:15 设置保存失败，无法写入 Config.ini！"_s);
    QCOMPARE(saved.count(), 1); // the slots still mirror what the file holds
}

void tst_ufrmSetting::resetUnticksAllAndSavesNothing()
{
    QVERIFY(ConfigIni::Write(
        FDb->Folder(), "[Main]\nAutorun=-1\nShutdown1=-1\nShutdown2=-1\nShutdown3=-1\nRestart1=-1\n"
                       "Restart2=-1\nRestart3=-1\nShutTime2=10:00:00\n"));
    const QByteArray before = ConfigIni::Read(FDb->Folder());
    TfrmSetting form(FAutorun);
    Show(form);
    QSignalSpy saved(&form, &TfrmSetting::SettingsSaved);
    // Every flag in the file is -1, so all seven boxes show ticked.
    QCOMPARE(Boxes(form), QList<bool>(7, true));
    QTest::mouseClick(form.btnReset, Qt::LeftButton);
    QCOMPARE(Boxes(form), QList<bool>(7, false));
    VerifyFieldsFollowBoxes(form);
    // Reset clears only the six timed boxes and autorun.
    QVERIFY(form.chkInhibitSleep->isChecked());         // not a timed action: left as it is
    QCOMPARE(form.tpShutdown[1]->time(), QTime(10, 0)); // times are kept
    // Reset touches only the controls: the file is byte-for-byte unchanged, with no signal and no
    // autorun call until a save.
    QCOMPARE(ConfigIni::Read(FDb->Folder()), before);
    QCOMPARE(saved.count(), 0);
    QCOMPARE(FAutorun.Calls, QStringList{});
}

void tst_ufrmSetting::timeFieldsFollowTheirBoxes()
{
    TfrmSetting form(FAutorun);
    Show(form);
    VerifyFieldsFollowBoxes(form);
    for (QCheckBox *box : form.chkShutdown) {
        // Clicks near the left edge, where the indicator sits, as a user would; the later loops
        // toggle with click().
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
        QVERIFY(box->isChecked());
        VerifyFieldsFollowBoxes(form);
    }
    for (QCheckBox *box : form.chkRestart) {
        box->click();
        VerifyFieldsFollowBoxes(form);
    }
    for (QCheckBox *box : form.chkShutdown) {
        box->click();
        VerifyFieldsFollowBoxes(form);
    }
    // After the loops each restart box has been toggled once and is on, and each shutdown box
    // twice and is off.
    QVERIFY(form.tpRestart[2]->isEnabled());
    QVERIFY(!form.tpShutdown[2]->isEnabled());
}

void tst_ufrmSetting::closingDiscardsAndShowingReloads()
{
    QVERIFY(ConfigIni::Write(FDb->Folder(), "[Main]\nShutdown1=-1\nShutTime1=22:30:00\n"));
    TfrmSetting form(FAutorun);
    Show(form);

    // Esc, even with a time field focused, closes without saving.
    form.chkShutdown[0]->setChecked(false);
    form.tpShutdown[1]->setTime(QTime(1, 1, 1));
    // Enabling a field by hand breaks the rule that fields follow their boxes on purpose; the next
    // reload must restore it.
    form.tpRestart[0]->setEnabled(true);
    form.tpShutdown[0]->setFocus();
    QTest::keyClick(form.tpShutdown[0], Qt::Key_Escape);
    QVERIFY(!form.isVisible());
    QVERIFY(!ConfigIni::Read(FDb->Folder()).contains("Shutdown1=0"));

    // Showing again reloads, also what was edited by hand in between.
    QVERIFY(ConfigIni::Write(
        FDb->Folder(),
        "[Main]\nShutdown1=-1\nShutTime1=22:30:00\nRestart3=-1\nRestTime3=06:00:00\n"));
    Show(form);
    QVERIFY(form.chkShutdown[0]->isChecked());
    // The unsaved 01:01:01 in slot 2 is gone after reloading.
    QCOMPARE(form.tpShutdown[1]->time(), QTime(0, 0));
    QVERIFY(form.chkRestart[2]->isChecked());
    QCOMPARE(form.tpRestart[2]->time(), QTime(6, 0));
    VerifyFieldsFollowBoxes(form);

    // Showing it while it is open only raises it: unsaved edits stay.
    form.chkRestart[2]->setChecked(false);
    // A second Show while the dialog is already visible does not reload.
    Show(form);
    QVERIFY(!form.chkRestart[2]->isChecked());

    // "取消" closes without saving.
    QTest::mouseClick(form.btnClose, Qt::LeftButton);
    QVERIFY(!form.isVisible());
    Show(form);
    QVERIFY(form.chkRestart[2]->isChecked());
}

void tst_ufrmSetting::unreadableTimesShowTheirSlotsOff()
{
    QVERIFY(ConfigIni::Write(
        FDb->Folder(), "[Main]\nShutdown1=True\nShutTime1=25:00:00\nShutdown2=0x1\nShutTime2=abc\n"
                       "Restart1=$1\nRestTime1=\nRestart2=1\nRestTime2=8:00:00\n"));
    TfrmSetting form(FAutorun);
    Show(form);
    // Shutdown2 and Restart1 are switched on, but their times do not read: shown off.
    QCOMPARE(Boxes(form), (QList<bool>{false, false, false, false, false, true, false}));
    // Unreadable times show as midnight in their fields, while 8:00:00 reads as 08:00.
    QCOMPARE(Times(form), (QList<QTime>{QTime(0, 0), QTime(0, 0), QTime(0, 0), QTime(0, 0),
                                        QTime(8, 0), QTime(0, 0)}));
    VerifyFieldsFollowBoxes(form);
    // The message line names the offending time text.
    QVERIFY2(form.lblMsg->text().contains(u"abc"_s), qPrintable(form.lblMsg->text()));
}

// Times the round trip probes: every time the files below name, and midnight.
static const QList<QTime> kProbeTimes{QTime(0, 0), QTime(6, 30), QTime(7, 5), QTime(8, 0),
                                      QTime(22, 30)};

QStringList tst_ufrmSetting::Firing() const
{
    // One scheduler per probe, each on a day of its own, as the main window loads it.
    QStringList fired;
    for (int i = 0; i < kProbeTimes.size(); ++i) {
        // The clock is set before the scheduler exists, so its load and Check both happen at the
        // probe time.
        FClock->Set(QDate(2015, 3, 18).addDays(i), kProbeTimes[i]);
        FakePowerCommand power;
        TShutdownScheduler scheduler(power);
        scheduler.LoadShutdownSettings();
        scheduler.Check();
        // Aborts are dropped, so the result names only what fired, in probe order and, within one
        // probe, shutdown before restart.
        for (const QString &run : power.Runs)
            if (run != u"abort"_s)
                fired << run + u" "_s + kProbeTimes[i].toString(u"HH:mm:ss"_s);
    }
    return fired;
}

// Lists the ticked slots with the time each field shows, shutdowns before restarts. Callers sort
// before comparing, because Firing orders by probe time instead.
QStringList tst_ufrmSetting::Shown(const TfrmSetting &form)
{
    QStringList armed;
    for (int i = 0; i < 3; ++i)
        if (form.chkShutdown[i]->isChecked())
            armed << u"shutdown "_s + form.tpShutdown[i]->time().toString(u"HH:mm:ss"_s);
    for (int i = 0; i < 3; ++i)
        if (form.chkRestart[i]->isChecked())
            armed << u"restart "_s + form.tpRestart[i]->time().toString(u"HH:mm:ss"_s);
    return armed;
}

void tst_ufrmSetting::handEditedFileSurvivesLoadSaveLoad_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QStringList>("armed"); // what runs, sorted by probe time

    QTest::addRow("H:mm:ss") << QByteArray("[Main]\nShutdown1=-1\nShutTime1=8:00:00\n")
                             << QStringList{"shutdown 08:00:00"};
    // HH:mm is accepted, and seconds default to zero.
    QTest::addRow("HH:mm") << QByteArray("[Main]\nShutdown2=1\nShutTime2=22:30\n")
                           << QStringList{"shutdown 22:30:00"};
    QTest::addRow("H:mm, restart")
        << QByteArray("[Main]\nRestart3=-1\nRestTime3=7:05\n") << QStringList{"restart 07:05:00"};
    // A comment line, a lower-case section, padded keys, quoted padded values and CRLF endings all
    // still read. The quoted flag 6:30 does not switch shutdown 3 on, so only the restart arms.
    QTest::addRow("quoted, blanks, CRLF")
        << QByteArray("; edited by hand\r\n[main]\r\n shutdown3 = \"6:30\" \r\n"
                      "ShutTime3=\" 6:30 \"\r\nRestart1=-1\r\nRestTime1=22:30:00\r\n")
        << QStringList{"restart 22:30:00"};
    QTest::addRow("unreadable time, switched on")
        << QByteArray("[Main]\nShutdown1=-1\nShutTime1=25:00:00\nRestart2=-1\nRestTime2=8点\n")
        << QStringList{};
    QTest::addRow("empty time, switched on")
        << QByteArray("[Main]\nShutdown1=-1\nShutTime1=\n") << QStringList{};
    // Readable times with their flags off arm nothing, which also shows that True does not count
    // as on.
    QTest::addRow("readable time, switched off")
        << QByteArray("[Main]\nShutdown1=0\nShutTime1=8:00\nRestart1=True\nRestTime1=6:30\n")
        << QStringList{};
    // An absent time key arms midnight in both the scheduler and the dialog.
    QTest::addRow("absent time key, switched on")
        << QByteArray("[Main]\nShutdown2=-1\n") << QStringList{"shutdown 00:00:00"};
    // Listed in probe order, so the 06:30 restart precedes the 08:00 shutdown; the unreadable x
    // leaves shutdown 2 off.
    QTest::addRow("one of each") << QByteArray("[Main]\nShutdown1=-1\nShutTime1=8:00\n"
                                               "Shutdown2=-1\nShutTime2=x\n"
                                               "Restart1=-1\nRestTime1=6:30:00\n")
                                 << QStringList{"restart 06:30:00", "shutdown 08:00:00"};
}

void tst_ufrmSetting::handEditedFileSurvivesLoadSaveLoad()
{
    QFETCH(QByteArray, config);
    QFETCH(QStringList, armed);
    QVERIFY(ConfigIni::Write(FDb->Folder(), config));

    // The shutdown check and the dialog agree on what the file arms.
    QCOMPARE(Firing(), armed);
    TfrmSetting form(FAutorun);
    Show(form);
    QStringList shown = Shown(form);
    QStringList expected = armed;
    std::sort(shown.begin(), shown.end());
    std::sort(expected.begin(), expected.end());
    QCOMPARE(shown, expected);

    // Saving without a change arms nothing new and moves no armed time.
    QTest::mouseClick(form.btnSave, Qt::LeftButton);
    QVERIFY2(form.lblMsg->text().contains(u"设置保存成功"_s), qPrintable(form.lblMsg->text()));
    QCOMPARE(Firing(), armed);
    TfrmSetting again(FAutorun);
    Show(again);
    shown = Shown(again);
    std::sort(shown.begin(), shown.end());
    QCOMPARE(shown, expected);

    // Every time is now stored as HH:mm:ss.
    const QList<QByteArray> lines = ConfigIni::Read(FDb->Folder()).split('\n');
    for (const QByteArray &line : lines)
        if (line.contains("Time"))
            QVERIFY2(QTime::fromString(QString::fromUtf8(line.mid(line.indexOf('=') + 1)).trimmed(),
                                       u"HH:mm:ss"_s)
                         .isValid(),
                     line.constData());
}

void tst_ufrmSetting::enterSaves()
{
    TfrmSetting form(FAutorun);
    Show(form);
    QSignalSpy saved(&form, &TfrmSetting::SettingsSaved);
    form.chkAutorun->setFocus();
    // Return on a focused checkbox reaches the default Save button and saves once.
    QTest::keyClick(form.chkAutorun, Qt::Key_Return);
    QCOMPARE(saved.count(), 1);
    // The save creates Config.ini where none existed.
    QVERIFY(QFile::exists(ConfigIni::Path(FDb->Folder())));
}

// The dialog needs a widget application, unlike the scheduler test.
QTEST_MAIN(tst_ufrmSetting)
#include "tst_ufrmSetting.moc"
