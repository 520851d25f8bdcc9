#pragma once

#include "GHelper/Sqlite/DbResult.h"
#include "GHelper/StatusLine.h"
#include "app/MainLayout.h"
#include "app/MainMenus.h"
#include "app/MainServices.h"
#include "lists/MainLists.h"

#include <QMainWindow>
#include <QPointer>

class QAction;
class QMenu;
class QSystemTrayIcon;
class QTimer;
class TDayProfiles;
class TPlayer;
class TScheduler;
class TfrmEditMaster;
class TfrmEditOnce;
class TfrmEditDay;
class TfrmEditWeek;
class TfrmEditMonth;
class TfrmEditHoliday;
class TfrmSetting;

// The main window: the five plan and holiday lists on tabs, the play queue, the run log,
// the clock, the play controls, the volume and the three time displays. What plays when is
// the scheduler's (TScheduler); the window shows what it reports and passes the operator's
// commands on. The controls are private: tests find them by their object names.
class TfrmMain : public QMainWindow
{
    Q_OBJECT

public:
    explicit TfrmMain(TMainServices services, QWidget *parent = nullptr);
    ~TfrmMain() override;

    // The editors and the settings dialog, created hidden after the main window, in order.
    void CreateOtherWindows();
    // Shows the window maximized; restored, it has the design size, centred on the desktop.
    void ShowAtStart();
    static constexpr QSize DesignSize{914, 602};

    // The lists and their adapters.
    TMainLists Lists;

    // Reloads (a failing query leaves the list as it was; the result says why, nothing is shown).
    [[nodiscard]] DbResult LoadPlanList(TVirtualTreeAdapter &adapter, const QString &kind);
    [[nodiscard]] DbResult LoadHolidayList();
    [[nodiscard]] DbResult LoadPlayQueue();
    [[nodiscard]] DbResult LoadLogList(bool ATodayOnly);
    void ClearLogList();

    // Reads the shutdown and restart times again (after the settings dialog saved).
    void LoadShutdownSettings();

    // A line in the status bar that needs no answer (skipped plans, failed music files, a busy
    // database). Reports of one second are shown together, a repeat once with its count.
    void ShowStatus(const QString &text);
    // The permanent part of the status bar and the tray's tooltip: the next plan of today.
    void ShowNextPlan();
    static constexpr int StatusShownMs = 60000;

    // The scheduler's handlers, as its timers call them.
    void RunScanPass();
    void RunQueueCheck();

    // Scan, player, look-ahead, missed-bell watch, retries and the shutdown check.
    TScheduler *Scheduler = nullptr;
    // Its player, for the tray and for tests.
    TPlayer *Player = nullptr;

    static QString ClockCaption(const QDateTime &now);
    static QString CloseQuestion();
    // The status bar while the lists are read after the window showed.
    static QString ReadingText();

public slots:
    void tmrDateTimeTimer();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    TMainWidgets ui;
    TMainMenus menus;
    // The clock's caption, the next plan and the journal's notes, once a second while the
    // window can be seen (single shot, re-armed by FollowClock).
    QTimer *tmrDateTime = nullptr;
    // Only where the desktop has a tray.
    QSystemTrayIcon *trayIcon = nullptr;
    QMenu *pmTray = nullptr;
    QAction *mniTrayShow = nullptr;
    QAction *mniTraySetting = nullptr;
    QAction *mniTrayQuit = nullptr;
    QMenu *pmTrayRingNow = nullptr; // 立即播放: filled each time it opens

    // The other windows, created hidden by CreateOtherWindows.
    TfrmEditMaster *frmEditMaster = nullptr;
    TfrmEditOnce *frmEditOnce = nullptr;
    TfrmEditDay *frmEditDay = nullptr;
    TfrmEditWeek *frmEditWeek = nullptr;
    TfrmEditMonth *frmEditMonth = nullptr;
    TfrmEditHoliday *frmEditHoliday = nullptr;
    TfrmSetting *frmSetting = nullptr;
    // Day profiles: the chooser, the calendar's tab and today's profile (DayProfiles.cpp).
    TDayProfiles *Profiles = nullptr;

    void FormCreate();
    // The scheduler's reports and the play controls (ufrmMainPlayer.cpp).
    void BindScheduler();
    void ShowPlayerState();
    void ShowVolume(int left, int right);
    void ShowClockNote(const QString &text);
    // A notice for the operator: the tray's message, or the desktop's notice service where
    // there is no tray (ufrmMainTray.cpp).
    void ShowNotice(const QString &text);
    // While the lists are read in the background: their commands wait, the status bar says so.
    void ShowReading(bool reading);
    // The list commands of the popup menus and double clicks (ufrmMainCommands.cpp).
    void ConnectPlanCommands(const TPlanMenu &menu, TVirtualTreeView *view,
                             TVirtualTreeAdapter &list, TfrmEditMaster *editor,
                             const QString &kind);
    void ConnectHolidayCommands();
    void EditPlan(TfrmEditMaster *editor);
    void ReloadAfterRestore();
    // 立即播放 from the plan lists' menus and keys and from the tray (RingNowCommands.cpp): asks
    // about an item that sounds, then hands the plan to the scheduler.
    void ConnectRingNow();
    void RingPlanNow(const PlanFields &plan);
    void FillTrayRingNow();
    // The tray icon and its menu (ufrmMainTray.cpp).
    void CreateTrayIcon();
    void ShowFromTray();
    void ShowSettingWindow();
    QString TrayToolTip() const;

    TMainServices FServices;
    TStatusLine FStatusLine;

    bool FShown = false;
    QPointer<QWidget> FFocusBeforeReading;
    QString FReadingNote;

    // The clock ticks early in each second, and only while the window can be seen.
    bool FClockHeld = false;
    void FollowClock();
};
