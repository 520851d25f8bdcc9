#pragma once

#include "GHelper/StatusLine.h"
#include "app/MainServices.h"
#include "lists/MainLists.h"
#include "schedule/PassCadence.h"

#include <QMainWindow>
#include <QPointer>

class QAction;
class QContextMenuEvent;
class QGroupBox;
class QLabel;
class QMenu;
class QSlider;
class QSystemTrayIcon;
class QSplitter;
class QTabWidget;
class QTimer;
class QToolButton;
class QPushButton;
class TVirtualTreeView;
class TDuePlanScan;
class TMissedBellWatch;
class TNextPlan;
class TPlayer;
class TShutdownScheduler;
class TfrmEditMaster;
class TfrmEditOnce;
class TfrmEditDay;
class TfrmEditWeek;
class TfrmEditMonth;
class TfrmEditHoliday;
class TfrmSetting;

// The main window: the five plan and holiday lists on tabs, the play queue, the run log,
// the clock, the play controls, the volume and the three time displays.
// The controls are private: tests find them by their object names (the member names).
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

    // Reloads (each throws DatabaseError on a failing query, leaving the list as it was).
    void LoadPlanList(TVirtualTreeAdapter &adapter, const QString &kind);
    void LoadHolidayList();
    void LoadPlayQueue();
    void LoadLogList(bool ATodayOnly);
    void ClearLogList();

    // Reads the shutdown and restart times again (after the settings dialog saved).
    void LoadShutdownSettings();

    // A line in the status bar that needs no answer (skipped plans, failed music files, a busy
    // database). Reports of one second are shown together, a repeat once with its count.
    void ShowStatus(const QString &text);
    // The permanent part of the status bar and the tray's tooltip: the next plan of today.
    void ShowNextPlan();
    static constexpr int StatusShownMs = 60000;

    // The timed handlers, each run at its own edge: nothing they raise reaches the event loop
    // or opens a box.
    void RunScanPass();
    void RunQueueCheck();

    // The scheduling parts and the shutdown check.
    std::unique_ptr<TDuePlanScan> Scan;
    std::unique_ptr<TPlayer> Player;
    std::unique_ptr<TShutdownScheduler> Shutdown;
    std::unique_ptr<TNextPlan> NextPlan;
    // Missed bells, the watch mark, the sleep hold and the clock's sync (ufrmMainWatch.cpp).
    std::unique_ptr<TMissedBellWatch> MissedWatch;

    static QString ClockCaption(const QDateTime &now);
    static QString CloseQuestion();

public slots:
    void tmrDateTimeTimer();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // Layout.
    QWidget *gbLeft = nullptr;
    QWidget *gbRight = nullptr;
    QSplitter *spltr = nullptr;
    QWidget *pnlPlan = nullptr;
    QWidget *pnlPlay = nullptr;
    QWidget *pnlLog = nullptr;
    QLabel *lblPlanTip = nullptr;
    QLabel *lblPlayTip = nullptr;
    QLabel *lblLogTip = nullptr;
    QTabWidget *pgcPlan = nullptr;
    QWidget *tbshtOnce = nullptr;
    QWidget *tbshtDay = nullptr;
    QWidget *tbshtWeek = nullptr;
    QWidget *tbshtMonth = nullptr;
    QWidget *tbshtHoliday = nullptr;
    TVirtualTreeView *vstOnce = nullptr;
    TVirtualTreeView *vstDay = nullptr;
    TVirtualTreeView *vstWeek = nullptr;
    TVirtualTreeView *vstMonth = nullptr;
    TVirtualTreeView *vstHoliday = nullptr;
    TVirtualTreeView *vstPlaying = nullptr;
    TVirtualTreeView *vstLog = nullptr;

    QGroupBox *gbTime = nullptr;
    QLabel *pnlTime = nullptr;
    QGroupBox *gbPlay = nullptr;
    QToolButton *btnPlay = nullptr;
    QToolButton *btnPause = nullptr;
    QToolButton *btnStop = nullptr;
    QLabel *lblVolumeLeft = nullptr;
    QSlider *trckbrLeft = nullptr;
    QLabel *lblVolumeRight = nullptr;
    QSlider *trckbrRight = nullptr;
    QGroupBox *gbRemainingPlan = nullptr;
    QLabel *lblRemainingPlan = nullptr;
    QGroupBox *gbAllTime = nullptr;
    QLabel *lblAllTime = nullptr;
    QGroupBox *gbRemainingTime = nullptr;
    QLabel *lblRemainingTime = nullptr;
    QPushButton *btnSetting = nullptr;
    // The next plan today, at the status bar's right.
    QLabel *lblNextPlan = nullptr;
    // "系统时钟未与网络时间同步" beside it while the clock does not follow network time.
    QLabel *lblClockNote = nullptr;
    // Only where the desktop has a tray.
    QSystemTrayIcon *trayIcon = nullptr;
    QMenu *pmTray = nullptr;
    QAction *mniTrayShow = nullptr;
    QAction *mniTraySetting = nullptr;
    QAction *mniTrayQuit = nullptr;

    // Popup menus and their items.
    QMenu *pmOnce = nullptr;
    QMenu *pmDay = nullptr;
    QMenu *pmWeek = nullptr;
    QMenu *pmMonth = nullptr;
    QMenu *pmHoliday = nullptr;
    QMenu *pmPlaying = nullptr;
    QMenu *pmLog = nullptr;
    QAction *mniStopThisPlan = nullptr;
    QAction *mniShowTodayLog = nullptr;
    QAction *mniShowAllLog = nullptr;
    QAction *mniDeleteAllLog = nullptr;

    // Timers.
    QTimer *tmrDateTime = nullptr;
    QTimer *tmrCheckPlan = nullptr;
    QTimer *tmrCheckPlaying = nullptr;
    QTimer *tmrShutdown = nullptr;
    // Looks for a sound server again while the volume cannot be set.
    QTimer *tmrVolumeRetry = nullptr;
    // Loads again what could not be loaded at the start.
    QTimer *tmrLoadRetry = nullptr;

    // The items of one plan list's popup menu, by caption.
    struct TPlanMenu
    {
        QAction *mniTest = nullptr;
        QAction *mniAdd = nullptr;
        QAction *mniEdit = nullptr;
        QAction *mniDelete = nullptr;
        QAction *mniEnable = nullptr;
        QAction *mniDisable = nullptr;
        QAction *mniEnableAll = nullptr;
        QAction *mniDisableAll = nullptr;
        QAction *mniDeleteAll = nullptr;
    };
    TPlanMenu OnceMenu, DayMenu, WeekMenu, MonthMenu, HolidayMenu;

    // The other windows, created hidden by CreateOtherWindows.
    TfrmEditMaster *frmEditMaster = nullptr;
    TfrmEditOnce *frmEditOnce = nullptr;
    TfrmEditDay *frmEditDay = nullptr;
    TfrmEditWeek *frmEditWeek = nullptr;
    TfrmEditMonth *frmEditMonth = nullptr;
    TfrmEditHoliday *frmEditHoliday = nullptr;
    TfrmSetting *frmSetting = nullptr;

    void FormCreate();
    void FormShow();
    void BuildLayout();
    QWidget *BuildLeft();
    QWidget *BuildRight();
    void BuildMenus();
    void BuildTimers();
    TPlanMenu BuildPlanMenu(QMenu *menu, const QString &suffix, bool withTest);
    // A right click on a tab heading: that tab to the front, its list's menu at the pointer.
    void TabHeadingMenu(const QContextMenuEvent *event);
    // Scan, player, volume and the play controls (ufrmMainPlayer.cpp).
    void CreatePlayer();
    void ShowPlayerState();
    void ShowVolume();
    // The list commands of the popup menus and double clicks (ufrmMainCommands.cpp).
    void ConnectPlanCommands(const TPlanMenu &menu, TVirtualTreeView *view,
                             TVirtualTreeAdapter &list, TfrmEditMaster *editor,
                             const QString &kind);
    void ConnectHolidayCommands();
    void EditPlan(TfrmEditMaster *editor);
    void EditHoliday();
    // Export, import, backup and restore (ufrmMainExchange.cpp).
    void ConnectExchangeCommands();
    void ReloadAfterRestore();
    // Connects MissedWatch (ufrmMainWatch.cpp).
    void CreateWatch();
    void ReadInhibitSleep();
    // The second the scan started at.
    QDateTime FStartSecond;
    // The tray icon and its menu (ufrmMainTray.cpp).
    void CreateTrayIcon();
    void ShowFromTray();
    void ShowSettingWindow();
    QString TrayToolTip() const;

    // Loads the lists still marked in FPendingLoads; true when all are loaded.
    bool LoadPendingLists();
    enum : int {
        OnceLoad = 1,
        DayLoad = 2,
        WeekLoad = 4,
        MonthLoad = 8,
        HolidayLoad = 16,
        QueueLoad = 32,
        LogLoad = 64,
        AllLoads = 127
    };
    int FPendingLoads = 0;

    TMainServices FServices;
    TStatusLine FStatusLine;

    bool FShown = false;

    // Quiet waiting: the scan armed by the cadence, the clock only while it can be seen, the
    // queue check only while it has work.
    TPassCadence FCadence;
    bool FClockHeld = false;
    bool FShutdownHeld = false;
    bool FQueueCheckHeld = false;
    void ArmScan();
    void FollowClock();
    void FollowQueueCheck();
};
