#include "app/ufrmMain.h"

#include "GHelper/Dialogs.h"
#include "GHelper/Sqlite/PlanStore.h"
#include "GHelper/Sqlite/WriteJournal.h"
#include "GHelper/TextHelpers.h"
#include "app/DayProfiles.h"
#include "app/ExchangeMenus.h"
#include "app/ProfileBar.h"
#include "editors/ufrmEditDay.h"
#include "editors/ufrmEditHoliday.h"
#include "editors/ufrmEditMaster.h"
#include "editors/ufrmEditMonth.h"
#include "editors/ufrmEditOnce.h"
#include "editors/ufrmEditWeek.h"
#include "grid/TVirtualTreeView.h"
#include "lists/ListLoaders.h"
#include "lists/PlanListCommands.h"
#include "platform/Clock.h"
#include "platform/ClockStepWatch.h"
#include "platform/LocaleFormats.h"
#include "platform/OwnFile.h"
#include "schedule/Scheduler.h"
#include "settings/ShutdownScheduler.h"
#include "settings/ufrmSetting.h"
#include "widgets/SteadyLabel.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

TfrmMain::TfrmMain(TMainServices services, QWidget *parent)
    : QMainWindow(parent)
    , FServices(std::move(services))
{
    FormCreate();
}

TfrmMain::~TfrmMain()
{
    // Before the lists and the services it works on.
    delete Scheduler;
    Scheduler = nullptr;
    Player = nullptr;
}

void TfrmMain::FormCreate()
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(ProgramCaption());
    QFont windowFont(QStringLiteral("Tahoma"));
    windowFont.setPixelSize(13);
    setFont(windowFont);
    resize(DesignSize);

    LocaleFormats::EnsureLocaleFormats();
    ui.Build(*this, Lists);
    // A message cleared by its minute is gone: the next report starts afresh.
    connect(statusBar(), &QStatusBar::messageChanged, this, [this](const QString &text) {
        if (text.isEmpty())
            FStatusLine.Clear();
    });
    menus.Build(*this, ui);
    // Day profiles: the chooser above the plan tabs, the calendar's tab after the holidays,
    // today's profile left of the next plan.
    Profiles = new TDayProfiles(Lists, this);
    static_cast<QVBoxLayout *>(ui.pnlPlan->layout())
        ->insertWidget(1, Profiles->CreateBar(ui.pnlPlan));
    Profiles->AddCalendarTab(ui.pgcPlan);
    menus.pmProfileDay = Profiles->CalendarMenu();
    statusBar()->insertPermanentWidget(0, Profiles->TodayLabel());
    connect(menus.mniShowTodayLog, &QAction::triggered, this,
            [this] { ShownIfLoadFailed(LoadLogList(true)); });
    connect(menus.mniShowAllLog, &QAction::triggered, this,
            [this] { ShownIfLoadFailed(LoadLogList(false)); });
    connect(menus.mniDeleteAllLog, &QAction::triggered, this, &TfrmMain::ClearLogList);
    Lists.SetupColumns();
    for (TVirtualTreeView *view : {ui.vstOnce, ui.vstDay, ui.vstWeek, ui.vstMonth, ui.vstPlaying})
        view->SetFixedFormTexts(TMainLists::PlanFixedTexts());
    ui.vstHoliday->SetFixedFormTexts(TMainLists::HolidayFixedTexts());
    ui.vstLog->SetFixedFormTexts(TMainLists::LogFixedTexts());

    TSchedulerServices services;
    services.Player = FServices.Player.get();
    services.Preview = FServices.Preview.get();
    services.Standby = FServices.Standby.get();
    services.Volume = FServices.Volume.get();
    services.Power = FServices.Power.get();
    services.Inhibitor = FServices.Inhibitor.get();
    services.SleepWatcher = FServices.SleepWatcher.get();
    services.ClockSync = FServices.ClockSync.get();
    services.KeepAwake = FServices.KeepAwake.get();
    services.ClockSteps = FServices.ClockSteps.get();
    // A long pass lets the clock, the player and the operator have their turn.
    services.Yield = [] { QCoreApplication::processEvents(); };
    services.ReadInBackground = FServices.ReadListsInBackground;
    services.BeforeRead = FServices.BeforeListRead;
    Scheduler = new TScheduler(Lists, std::move(services), this);
    Scheduler->setObjectName(QStringLiteral("Scheduler"));
    Player = &Scheduler->Player();
    BindScheduler();

    tmrDateTime = new QTimer(this);
    tmrDateTime->setObjectName(QStringLiteral("tmrDateTime"));
    tmrDateTime->setInterval(1000);
    tmrDateTime->setTimerType(Qt::PreciseTimer);
    tmrDateTime->setSingleShot(true);
    connect(tmrDateTime, &QTimer::timeout, this, [this] {
        tmrDateTimeTimer();
        FollowClock();
    });
    installEventFilter(this);
    if (FServices.ClockSteps)
        connect(FServices.ClockSteps.get(), &TClockStepWatch::Stepped, this, [this] {
            if (tmrDateTime->isActive())
                tmrDateTime->start(0);
        });
    // Hidden, the clock does not tick: the tray's tooltip follows the passes.
    connect(Scheduler, &TScheduler::PassRan, this, [this] {
        if (FClockHeld)
            ShowNextPlan();
    });
    // The first ticks arrive inside the message loop, after FormShow.
    tmrDateTime->start();
    Scheduler->Start();
}

void TfrmMain::RunScanPass()
{
    Scheduler->RunScanPass();
}

void TfrmMain::RunQueueCheck()
{
    Scheduler->RunQueueCheck();
}

void TfrmMain::CreateOtherWindows()
{
    // Created hidden, in this order, and kept until the program ends; closing one only hides it.
    frmEditMaster = new TfrmEditMaster(nullptr, this);
    frmEditOnce = new TfrmEditOnce(&Lists.vstOnce, this);
    frmEditDay = new TfrmEditDay(&Lists.vstDay, this);
    frmEditWeek = new TfrmEditWeek(&Lists.vstWeek, this);
    frmEditMonth = new TfrmEditMonth(&Lists.vstMonth, this);
    frmEditHoliday = new TfrmEditHoliday(&Lists.vstHoliday, this);
    frmSetting = new TfrmSetting(*FServices.Autorun, this);
    connect(frmSetting, &TfrmSetting::SettingsSaved, Scheduler, &TScheduler::ReadSettings);

    ConnectPlanCommands(menus.OnceMenu, ui.vstOnce, Lists.vstOnce, frmEditOnce,
                        PlanKindText(PlanKind::Once));
    ConnectPlanCommands(menus.DayMenu, ui.vstDay, Lists.vstDay, frmEditDay,
                        PlanKindText(PlanKind::Daily));
    ConnectPlanCommands(menus.WeekMenu, ui.vstWeek, Lists.vstWeek, frmEditWeek,
                        PlanKindText(PlanKind::Weekly));
    ConnectPlanCommands(menus.MonthMenu, ui.vstMonth, Lists.vstMonth, frmEditMonth,
                        PlanKindText(PlanKind::Monthly));
    ConnectHolidayCommands();
    for (auto [view, editor] :
         {std::pair<TVirtualTreeView *, TfrmEditMaster *>{ui.vstDay, frmEditDay},
          {ui.vstWeek, frmEditWeek},
          {ui.vstMonth, frmEditMonth}})
        Profiles->Narrow(view, editor);
    Profiles->CreateEditor();
    connect(Profiles, &TDayProfiles::Status, this, &TfrmMain::ShowStatus);
    if (Scheduler->Loaded())
        ShownIfLoadFailed(Profiles->Load());
    AddExchangeCommands(menus, Lists, *frmSetting, *this);
    connect(frmSetting, &TfrmSetting::DatabaseRestored, this, &TfrmMain::ReloadAfterRestore);
    connect(ui.btnSetting, &QPushButton::clicked, this, &TfrmMain::ShowSettingWindow);
    CreateTrayIcon();
}

void TfrmMain::ShowAtStart()
{
    if (const QScreen *screen = this->screen()) {
        const QRect desk = screen->availableGeometry();
        resize(DesignSize);
        // A move places the frame; a title bar of about 30 px is kept on screen and counted
        // in the centring.
        constexpr int titleBar = 30;
        move(desk.x() + std::max(0, (desk.width() - DesignSize.width()) / 2),
             desk.y() + std::max(0, (desk.height() - DesignSize.height() - titleBar) / 2));
        // Where no window manager acts on "maximized" (kiosk sessions), fill the screen
        // after all.
        QTimer::singleShot(3000, this, [this, desk] {
            if (isMaximized() && size() == DesignSize && desk.size() != DesignSize)
                setGeometry(desk);
        });
    }
    showMaximized();
}

void TfrmMain::LoadShutdownSettings()
{
    Scheduler->LoadShutdownSettings();
}

bool TfrmMain::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this && tmrDateTime
        && (event->type() == QEvent::Show || event->type() == QEvent::Hide
            || event->type() == QEvent::WindowStateChange)) {
        const bool seen = isVisible() && !isMinimized();
        if (seen && FClockHeld) {
            tmrDateTimeTimer();
            FollowClock();
        } else if (!seen && tmrDateTime->isActive()) {
            FollowClock();
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfrmMain::FollowClock()
{
    if (isVisible() && !isMinimized()) {
        tmrDateTime->start(1005 - Clock::CurrentDateTime().time().msec());
        FClockHeld = false;
    } else {
        tmrDateTime->stop();
        FClockHeld = true;
    }
}

void TfrmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (FShown)
        return;
    FShown = true;
    Scheduler->LoadAtStart();
    ui.pgcPlan->setCurrentIndex(0);
}

QString TfrmMain::ReadingText()
{
    return QStringLiteral("正在读取计划…");
}

void TfrmMain::ShowReading(bool reading)
{
    // The list commands wait for whole lists: a command on a list still being read would act
    // on rows that are not there yet.
    if (reading) {
        FFocusBeforeReading = focusWidget();
        ui.gbLeft->setEnabled(false);
        ShowStatus(ReadingText());
        FReadingNote = statusBar()->currentMessage();
        ShowNextPlan();
        return;
    }
    ui.gbLeft->setEnabled(true);
    ShowNextPlan();
    // Disabled lists sent the focus to the controls on the right (at start, before the window
    // had any, the window gave it to the first of them); it goes back to where it was, or at
    // start to the tab headings, where a window shown with its lists gives it.
    QWidget *back = FFocusBeforeReading ? FFocusBeforeReading.data() : ui.pgcPlan->tabBar();
    if (ui.gbLeft->isAncestorOf(back)
        && (!focusWidget() || !ui.gbLeft->isAncestorOf(focusWidget())))
        back->setFocus(Qt::OtherFocusReason);
    FFocusBeforeReading = nullptr;
    if (!FReadingNote.isEmpty() && statusBar()->currentMessage() == FReadingNote)
        statusBar()->clearMessage();
    FReadingNote.clear();
}

void TfrmMain::ReloadAfterRestore()
{
    // An editor changing a row of the old database would write into another row of the new one.
    for (QWidget *editor : std::initializer_list<QWidget *>{frmEditOnce, frmEditDay, frmEditWeek,
                                                            frmEditMonth, frmEditHoliday})
        editor->hide();
    // The very loads of the start (the queue through LoadPlayQueue and its rule for plans left
    // queued): a restored file is read as one found at start-up.
    Scheduler->LoadAll();
}

DbResult TfrmMain::LoadPlanList(TVirtualTreeAdapter &adapter, const QString &kind)
{
    return ::LoadPlanList(adapter, kind);
}

DbResult TfrmMain::LoadHolidayList()
{
    return ::LoadHolidayList(Lists.vstHoliday);
}

DbResult TfrmMain::LoadPlayQueue()
{
    return Scheduler->LoadPlayQueue();
}

DbResult TfrmMain::LoadLogList(bool ATodayOnly)
{
    return Scheduler->LoadLogList(ATodayOnly);
}

void TfrmMain::ClearLogList()
{
    if (!AskYesNo(DeleteAllLogQuestion()))
        return;
    ShownIfFailed(PlanStore::DeleteAllLog());
    // Emptied whatever the statement gave: rows still stored come back at the next load.
    Lists.vstLog.Clear();
}

void TfrmMain::ShowStatus(const QString &text)
{
    // Shown for a minute, or until the next report.
    statusBar()->showMessage(FStatusLine.Add(Clock::CurrentDateTime(), text), StatusShownMs);
}

QString TfrmMain::ClockCaption(const QDateTime &now)
{
    return now.toString(QStringLiteral("yyyy年MM月dd日")) + QLatin1Char('\n')
           + now.toString(QStringLiteral("HH:mm:ss"));
}

QString TfrmMain::CloseQuestion()
{
    return QStringLiteral("是否要关闭软件？\r\r选择【是】关闭软件，选择【否】取消操作");
}

void TfrmMain::tmrDateTimeTimer()
{
    ui.pnlTime->SetSteadyText(ClockCaption(Clock::CurrentDateTime()));
    ShowNextPlan();
    // What the write journal found (a file set aside, an unreadable file, the disk full).
    for (const QString &note : TWriteJournal::Instance().TakeNotices())
        ShowStatus(note);
    // Its own files beside plan.dll that were something else (a pipe, a folder, a link).
    for (const QString &note : OwnFile::TakeNotices())
        ShowStatus(note);
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    if (AskYesNo(CloseQuestion()))
        event->accept();
    else
        event->ignore();
}
