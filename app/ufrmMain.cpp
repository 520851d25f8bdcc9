#include "app/ufrmMain.h"

#include "GHelper/Dialogs.h"
#include "GHelper/HandlerEdge.h"
#include "GHelper/Sqlite/DatabaseError.h"
#include "GHelper/Sqlite/PlanStore.h"
#include "GHelper/Sqlite/SqliteHelper.h"
#include "GHelper/Sqlite/WriteJournal.h"
#include "GHelper/TextHelpers.h"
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
#include "schedule/DuePlanScan.h"
#include "schedule/MissedBellWatch.h"
#include "schedule/NextPlan.h"
#include "schedule/Player.h"
#include "settings/ShutdownScheduler.h"
#include "settings/ufrmSetting.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace {

// Every control carries its member's name: tests find it by that name.
template <typename T> T *named(T *object, const char *name)
{
    object->setObjectName(QLatin1String(name));
    return object;
}

QLabel *tipLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// A large, centred, bold figure for the three time displays.
QLabel *timeFigure(QWidget *parent)
{
    auto *label = new QLabel(QStringLiteral("00:00:00"), parent);
    QFont font(QStringLiteral("Times New Roman"));
    font.setPixelSize(33);
    font.setBold(true);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QGroupBox *figureGroup(const QString &caption, QLabel **label, const char *labelName,
                       QWidget *parent)
{
    auto *group = new QGroupBox(caption, parent);
    auto *layout = new QVBoxLayout(group);
    *label = named(timeFigure(group), labelName);
    // Announced as the figure with its caption.
    (*label)->setAccessibleDescription(caption);
    layout->addWidget(*label);
    return group;
}

} // namespace

TfrmMain::TfrmMain(TMainServices services, QWidget *parent)
    : QMainWindow(parent)
    , FServices(std::move(services))
{
    FormCreate();
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::FormCreate()
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(ProgramCaption());
    QFont windowFont(QStringLiteral("Tahoma"));
    windowFont.setPixelSize(13);
    setFont(windowFont);
    resize(DesignSize);

    LocaleFormats::EnsureLocaleFormats();
    BuildLayout();
    BuildMenus();
    Lists.SetupColumns();
    for (TVirtualTreeView *view : {vstOnce, vstDay, vstWeek, vstMonth, vstPlaying})
        view->SetFixedFormTexts(TMainLists::PlanFixedTexts());
    vstHoliday->SetFixedFormTexts(TMainLists::HolidayFixedTexts());
    vstLog->SetFixedFormTexts(TMainLists::LogFixedTexts());
    CreatePlayer();
    NextPlan = std::make_unique<TNextPlan>(Lists);
    CreateWatch();
    BuildTimers();
}

void TfrmMain::BuildLayout()
{
    auto *central = new QWidget(this);
    auto *layout = new QHBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(BuildLeft(), 1);
    layout->addWidget(BuildRight());
    setCentralWidget(central);
    statusBar()->setSizeGripEnabled(false);
    lblNextPlan = new QLabel(this);
    lblNextPlan->setObjectName(QStringLiteral("lblNextPlan"));
    statusBar()->addPermanentWidget(lblNextPlan);
    // A message cleared by its minute is gone: the next report starts afresh.
    connect(statusBar(), &QStatusBar::messageChanged, this, [this](const QString &text) {
        if (text.isEmpty())
            FStatusLine.Clear();
    });
}

QWidget *TfrmMain::BuildLeft()
{
    gbLeft = named(new QWidget(this), "gbLeft");
    auto *layout = new QVBoxLayout(gbLeft);
    layout->setContentsMargins(0, 0, 0, 0);

    spltr = named(new QSplitter(Qt::Vertical, gbLeft), "spltr");
    spltr->setHandleWidth(8);
    spltr->setChildrenCollapsible(false);
    layout->addWidget(spltr);

    auto makeView = [](QWidget *owner, TVirtualTreeAdapter &adapter, const char *name) {
        auto *view = named(new TVirtualTreeView(owner), name);
        view->Bind(&adapter);
        return view;
    };

    // Plans and holidays on five tabs.
    pnlPlan = named(new QWidget(spltr), "pnlPlan");
    auto *planLayout = new QVBoxLayout(pnlPlan);
    planLayout->setContentsMargins(0, 0, 0, 0);
    lblPlanTip = named(
        tipLabel(QStringLiteral("↓ 播放计划 (编辑: 请在列表框中点击鼠标右键或双击)"), pnlPlan),
        "lblPlanTip");
    pgcPlan = new QTabWidget(pnlPlan);
    pgcPlan->setObjectName(QStringLiteral("pgcPlan"));
    planLayout->addWidget(lblPlanTip);
    planLayout->addWidget(pgcPlan);

    auto addTab = [&](QWidget *&sheet, TVirtualTreeView *&view, TVirtualTreeAdapter &adapter,
                      const QString &caption, const char *sheetName, const char *viewName) {
        sheet = named(new QWidget(pgcPlan), sheetName);
        auto *sheetLayout = new QVBoxLayout(sheet);
        sheetLayout->setContentsMargins(0, 0, 0, 0);
        view = makeView(sheet, adapter, viewName);
        sheetLayout->addWidget(view);
        pgcPlan->addTab(sheet, caption);
        view->setAccessibleName(caption);
    };
    addTab(tbshtOnce, vstOnce, Lists.vstOnce, QStringLiteral("★一次性定时播放（不排除节假日）"),
           "tbshtOnce", "vstOnce");
    addTab(tbshtDay, vstDay, Lists.vstDay, QStringLiteral("★每天定时播放"), "tbshtDay", "vstDay");
    addTab(tbshtWeek, vstWeek, Lists.vstWeek, QStringLiteral("★每周定时播放"), "tbshtWeek",
           "vstWeek");
    addTab(tbshtMonth, vstMonth, Lists.vstMonth, QStringLiteral("★每月定时播放"), "tbshtMonth",
           "vstMonth");
    addTab(tbshtHoliday, vstHoliday, Lists.vstHoliday, QStringLiteral("☆排除节假日"),
           "tbshtHoliday", "vstHoliday");

    // The play queue.
    pnlPlay = named(new QWidget(spltr), "pnlPlay");
    auto *playLayout = new QVBoxLayout(pnlPlay);
    playLayout->setContentsMargins(0, 0, 0, 0);
    lblPlayTip = named(
        tipLabel(QStringLiteral("↓ 正在执行的计划 (停止: 请在列表框中点击鼠标右键)"), pnlPlay),
        "lblPlayTip");
    vstPlaying = makeView(pnlPlay, Lists.vstPlaying, "vstPlaying");
    vstPlaying->setAccessibleName(QStringLiteral("正在执行的计划"));
    playLayout->addWidget(lblPlayTip);
    playLayout->addWidget(vstPlaying);

    // The run log.
    pnlLog = named(new QWidget(spltr), "pnlLog");
    auto *logLayout = new QVBoxLayout(pnlLog);
    logLayout->setContentsMargins(0, 0, 0, 0);
    lblLogTip =
        named(tipLabel(QStringLiteral("↓ 今天运行日志 (筛选: 请在列表框中点击鼠标右键)"), pnlLog),
              "lblLogTip");
    vstLog = makeView(pnlLog, Lists.vstLog, "vstLog");
    vstLog->setAccessibleName(QStringLiteral("运行日志"));
    logLayout->addWidget(lblLogTip);
    logLayout->addWidget(vstLog);

    spltr->addWidget(pnlPlan);
    spltr->addWidget(pnlPlay);
    spltr->addWidget(pnlLog);
    spltr->setStretchFactor(0, 1);
    spltr->setStretchFactor(1, 0);
    spltr->setStretchFactor(2, 0);
    spltr->setSizes({300, 150, 150});
    return gbLeft;
}

QWidget *TfrmMain::BuildRight()
{
    gbRight = named(new QWidget(this), "gbRight");
    gbRight->setFixedWidth(185);
    auto *layout = new QVBoxLayout(gbRight);
    layout->setContentsMargins(0, 0, 0, 0);

    gbTime = named(new QGroupBox(QStringLiteral("北京时间"), gbRight), "gbTime");
    auto *timeLayout = new QVBoxLayout(gbTime);
    timeLayout->setContentsMargins(0, 2, 0, 2);
    pnlTime = named(new QLabel(gbTime), "pnlTime");
    pnlTime->setAccessibleDescription(QStringLiteral("北京时间"));
    QFont clockFont(QStringLiteral("Times New Roman"));
    clockFont.setPixelSize(21);
    clockFont.setBold(true);
    pnlTime->setFont(clockFont);
    pnlTime->setAlignment(Qt::AlignCenter);
    pnlTime->setText(ClockCaption(Clock::CurrentDateTime()));
    // The date must fit the narrow column whatever serif font stands in for Times New Roman.
    while (pnlTime->fontMetrics().horizontalAdvance(QStringLiteral("2000年00月00日")) > 175
           && clockFont.pixelSize() > 12) {
        clockFont.setPixelSize(clockFont.pixelSize() - 1);
        pnlTime->setFont(clockFont);
    }
    timeLayout->addWidget(pnlTime);
    layout->addWidget(gbTime);

    gbPlay = named(new QGroupBox(QStringLiteral("播放控制"), gbRight), "gbPlay");
    auto *playLayout = new QVBoxLayout(gbPlay);
    auto *buttons = new QHBoxLayout;
    // Image buttons say what they do to a screen reader and in a tooltip.
    auto imageButton = [&](QStyle::StandardPixmap icon, const QString &name,
                           const QString &caption) {
        auto *button = new QToolButton(gbPlay);
        button->setObjectName(name);
        button->setAccessibleName(caption);
        button->setToolTip(caption);
        button->setIcon(style()->standardIcon(icon));
        button->setIconSize(QSize(24, 24));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setEnabled(false);
        buttons->addWidget(button);
        return button;
    };
    btnPlay = imageButton(QStyle::SP_MediaPlay, QStringLiteral("btnPlay"), QStringLiteral("播放"));
    btnPause =
        imageButton(QStyle::SP_MediaPause, QStringLiteral("btnPause"), QStringLiteral("暂停"));
    btnStop = imageButton(QStyle::SP_MediaStop, QStringLiteral("btnStop"), QStringLiteral("停止"));
    playLayout->addLayout(buttons);

    auto volumeRow = [&](QLabel *&label, QSlider *&bar, const QString &caption, const QString &hint,
                         const QString &spoken, const char *labelName, const char *barName) {
        auto *row = new QHBoxLayout;
        label = named(new QLabel(caption, gbPlay), labelName);
        bar = named(new QSlider(Qt::Horizontal, gbPlay), barName);
        bar->setAccessibleName(spoken);
        label->setBuddy(bar);
        bar->setRange(0, 255);
        bar->setToolTip(hint);
        row->addWidget(label);
        row->addWidget(bar);
        playLayout->addLayout(row);
    };
    volumeRow(lblVolumeLeft, trckbrLeft, QStringLiteral("左"), QStringLiteral("调整左声道"),
              QStringLiteral("左声道音量"), "lblVolumeLeft", "trckbrLeft");
    volumeRow(lblVolumeRight, trckbrRight, QStringLiteral("右"), QStringLiteral("调整右声道"),
              QStringLiteral("右声道音量"), "lblVolumeRight", "trckbrRight");
    layout->addWidget(gbPlay);

    gbRemainingPlan = named(figureGroup(QStringLiteral("当前计划－结束时间"), &lblRemainingPlan,
                                        "lblRemainingPlan", gbRight),
                            "gbRemainingPlan");
    gbAllTime =
        named(figureGroup(QStringLiteral("当前音乐－持续时间"), &lblAllTime, "lblAllTime", gbRight),
              "gbAllTime");
    gbRemainingTime = named(figureGroup(QStringLiteral("当前音乐－剩余时间"), &lblRemainingTime,
                                        "lblRemainingTime", gbRight),
                            "gbRemainingTime");
    layout->addWidget(gbRemainingPlan);
    layout->addWidget(gbAllTime);
    layout->addWidget(gbRemainingTime);
    layout->addStretch(1);

    btnSetting = named(new QPushButton(QStringLiteral("系统设置"), gbRight), "btnSetting");
    layout->addWidget(btnSetting);
    return gbRight;
}

TfrmMain::TPlanMenu TfrmMain::BuildPlanMenu(QMenu *menu, const QString &suffix, bool withTest)
{
    TPlanMenu items;
    auto add = [&](const QString &caption, const QString &name, QStyle::StandardPixmap icon) {
        QAction *action = menu->addAction(style()->standardIcon(icon), caption);
        action->setObjectName(name + suffix);
        return action;
    };
    if (withTest) {
        items.mniTest =
            add(QStringLiteral("试听"), QStringLiteral("mniTest"), QStyle::SP_MediaVolume);
        menu->addSeparator();
    }
    items.mniAdd =
        add(QStringLiteral("添加"),
            suffix == QLatin1String("Once") ? QStringLiteral("mniNAdd") : QStringLiteral("mniAdd"),
            QStyle::SP_FileDialogNewFolder);
    items.mniEdit =
        add(QStringLiteral("修改"), QStringLiteral("mniEdit"), QStyle::SP_FileDialogDetailedView);
    items.mniDelete =
        add(QStringLiteral("删除"), QStringLiteral("mniDelete"), QStyle::SP_TrashIcon);
    menu->addSeparator();
    items.mniEnable =
        add(QStringLiteral("启用"), QStringLiteral("mniEnable"), QStyle::SP_DialogApplyButton);
    items.mniDisable =
        add(QStringLiteral("禁用"), QStringLiteral("mniDisable"), QStyle::SP_DialogCancelButton);
    menu->addSeparator();
    items.mniEnableAll =
        add(QStringLiteral("启用全部"), QStringLiteral("mniEnableAll"), QStyle::SP_DialogYesButton);
    items.mniDisableAll =
        add(QStringLiteral("禁用全部"), QStringLiteral("mniDisableAll"), QStyle::SP_DialogNoButton);
    items.mniDeleteAll =
        add(QStringLiteral("删除全部"), QStringLiteral("mniDeleteAll"), QStyle::SP_TrashIcon);
    return items;
}

void TfrmMain::BuildMenus()
{
    auto menu = [this](const QString &name) {
        auto *m = new QMenu(this);
        m->setObjectName(name);
        return m;
    };
    pmOnce = menu(QStringLiteral("pmOnce"));
    pmDay = menu(QStringLiteral("pmDay"));
    pmWeek = menu(QStringLiteral("pmWeek"));
    pmMonth = menu(QStringLiteral("pmMonth"));
    pmHoliday = menu(QStringLiteral("pmHoliday"));
    pmPlaying = menu(QStringLiteral("pmPlaying"));
    pmLog = menu(QStringLiteral("pmLog"));

    OnceMenu = BuildPlanMenu(pmOnce, QStringLiteral("Once"), true);
    DayMenu = BuildPlanMenu(pmDay, QStringLiteral("Day"), true);
    WeekMenu = BuildPlanMenu(pmWeek, QStringLiteral("Week"), true);
    MonthMenu = BuildPlanMenu(pmMonth, QStringLiteral("Month"), true);
    HolidayMenu = BuildPlanMenu(pmHoliday, QStringLiteral("Holiday"), false);

    mniStopThisPlan = pmPlaying->addAction(style()->standardIcon(QStyle::SP_MediaStop),
                                           QStringLiteral("停止所选计划"));
    mniShowTodayLog = pmLog->addAction(style()->standardIcon(QStyle::SP_DialogApplyButton),
                                       QStringLiteral("显示今天运行日志"));
    mniShowAllLog = pmLog->addAction(style()->standardIcon(QStyle::SP_DialogApplyButton),
                                     QStringLiteral("显示全部运行日志"));
    mniDeleteAllLog = pmLog->addAction(style()->standardIcon(QStyle::SP_TrashIcon),
                                       QStringLiteral("删除全部运行日志"));
    for (auto [action, name] : {std::pair{mniStopThisPlan, "mniStopThisPlan"},
                                {mniShowTodayLog, "mniShowTodayLog"},
                                {mniShowAllLog, "mniShowAllLog"},
                                {mniDeleteAllLog, "mniDeleteAllLog"}})
        named(action, name);

    // Each list opens its own menu at the pointer or, from the keyboard, at its focused row;
    // a list's header opens none. A tab heading opens the menu of its own list (eventFilter).
    for (auto [view, m] : {std::pair{vstOnce, pmOnce},
                           {vstDay, pmDay},
                           {vstWeek, pmWeek},
                           {vstMonth, pmMonth},
                           {vstHoliday, pmHoliday},
                           {vstPlaying, pmPlaying},
                           {vstLog, pmLog}})
        connect(view, &TVirtualTreeView::PopupRequested, m,
                [m](const QPoint &pos) { m->popup(pos); });
    pgcPlan->tabBar()->installEventFilter(this);

    connect(mniShowTodayLog, &QAction::triggered, this, [this] { LoadLogList(true); });
    connect(mniShowAllLog, &QAction::triggered, this, [this] { LoadLogList(false); });
    connect(mniDeleteAllLog, &QAction::triggered, this, &TfrmMain::ClearLogList);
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
    if (event->type() == QEvent::ContextMenu && pgcPlan && watched == pgcPlan->tabBar()) {
        TabHeadingMenu(static_cast<QContextMenuEvent *>(event));
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfrmMain::TabHeadingMenu(const QContextMenuEvent *event)
{
    // The menu's commands act on the list they belong to, so that list is brought to the
    // front first: nothing is ever done to a list the operator cannot see. From the keyboard
    // (the menu key on the tab strip) the current tab's list.
    QTabBar *bar = pgcPlan->tabBar();
    const bool mouse = event->reason() == QContextMenuEvent::Mouse;
    const int tab = mouse ? bar->tabAt(event->pos()) : bar->currentIndex();
    const QList<QMenu *> menus{pmOnce, pmDay, pmWeek, pmMonth, pmHoliday};
    if (tab < 0 || tab >= menus.size())
        return;
    pgcPlan->setCurrentIndex(tab);
    menus[tab]->popup(mouse ? event->globalPos()
                            : bar->mapToGlobal(bar->tabRect(tab).bottomLeft()));
}

void TfrmMain::BuildTimers()
{
    auto timer = [this](int interval, const QString &name) {
        auto *t = new QTimer(this);
        t->setObjectName(name);
        t->setInterval(interval);
        t->setTimerType(Qt::PreciseTimer);
        return t;
    };
    tmrDateTime = timer(1000, QStringLiteral("tmrDateTime"));
    tmrCheckPlan = timer(333, QStringLiteral("tmrCheckPlan"));
    tmrCheckPlaying = timer(333, QStringLiteral("tmrCheckPlaying"));
    tmrShutdown = timer(1000, QStringLiteral("tmrShutdown"));
    // Retries a start-up load that failed; each try waits only briefly for a lock.
    tmrLoadRetry = timer(2000, QStringLiteral("tmrLoadRetry"));
    connect(tmrLoadRetry, &QTimer::timeout, this, [this] {
        const auto wait = SqliteHelper::ScopedBusyTimeout::AtMost(TWriteJournal::BusyTimeoutMs);
        TWriteJournal::Instance().Flush();
        LoadPendingLists();
    });
    // The clock ticks early in each second, and only while the window can be seen.
    tmrDateTime->setSingleShot(true);
    connect(tmrDateTime, &QTimer::timeout, this, [this] {
        tmrDateTimeTimer();
        FollowClock();
    });
    installEventFilter(this);
    // The scan re-arms itself after each pass (ArmScan): early in each second while a plan is
    // due soon, otherwise once shortly before it. A list change or a step of the clock wakes it.
    tmrCheckPlan->setSingleShot(true);
    connect(tmrCheckPlan, &QTimer::timeout, this, [this] {
        // After a quiet wait the pass stands for one in every second of it.
        const QDateTime now = Clock::CurrentDateTime();
        if (FCadence.Quiet(now, Clock::Instance().SteadyMs())) {
            Scan->SetStartSecond(now);
            MissedWatch->Watched(now);
        }
        RunScanPass();
        ArmScan();
    });
    // Only a running scan is woken (tests stop it to run passes themselves).
    const auto wakeScan = [this] {
        if (tmrCheckPlan->isActive())
            tmrCheckPlan->start(0);
    };
    for (TVirtualTreeAdapter *list :
         {&Lists.vstOnce, &Lists.vstDay, &Lists.vstWeek, &Lists.vstMonth, &Lists.vstHoliday}) {
        const QAbstractItemModel *model = list->Model();
        connect(model, &QAbstractItemModel::modelReset, this, wakeScan);
        connect(model, &QAbstractItemModel::rowsInserted, this, wakeScan);
        connect(model, &QAbstractItemModel::rowsRemoved, this, wakeScan);
        connect(model, &QAbstractItemModel::dataChanged, this, wakeScan);
        connect(model, &QAbstractItemModel::layoutChanged, this, wakeScan);
    }
    if (FServices.ClockSteps)
        connect(FServices.ClockSteps.get(), &TClockStepWatch::Stepped, this, [this, wakeScan] {
            wakeScan();
            if (tmrDateTime->isActive())
                tmrDateTime->start(0);
        });
    // A plan just queued starts at once rather than at the next queue check, which runs only
    // while the queue or the write journal has work.
    connect(Scan.get(), &TDuePlanScan::PlansQueued, this, &TfrmMain::RunQueueCheck);
    connect(tmrCheckPlaying, &QTimer::timeout, this, &TfrmMain::RunQueueCheck);
    // Started again only if it was this window that stopped it (tests stop it themselves).
    const auto queueWork = [this] {
        if (FQueueCheckHeld) {
            tmrCheckPlaying->start();
            FQueueCheckHeld = false;
        }
    };
    connect(Lists.vstPlaying.Model(), &QAbstractItemModel::rowsInserted, this, queueWork);
    connect(Lists.vstPlaying.Model(), &QAbstractItemModel::modelReset, this, queueWork);
    connect(tmrShutdown, &QTimer::timeout, this, [this] { Shutdown->Check(); });
    // They start now; their first ticks arrive inside the message loop, after FormShow.
    for (QTimer *t : {tmrDateTime, tmrCheckPlan, tmrCheckPlaying, tmrShutdown})
        t->start();
}

void TfrmMain::ArmScan()
{
    if (!tmrCheckPlan)
        return;
    const QDateTime now = Clock::CurrentDateTime();
    const QDateTime due = NextPlan->NextDue();
    const int delay = TPassCadence::DelayMs(now, due);
    FCadence.Armed(now, Clock::Instance().SteadyMs(), delay, due);
    tmrCheckPlan->start(delay);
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

void TfrmMain::FollowQueueCheck()
{
    // The check starts the head and writes kept writes; with neither there is nothing to do.
    const bool work = Lists.vstPlaying.GetRowCount() > 0 || !TWriteJournal::Instance().Idle();
    if (!work && tmrCheckPlaying->isActive()) {
        tmrCheckPlaying->stop();
        FQueueCheckHeld = true;
    } else if (work && FQueueCheckHeld) {
        tmrCheckPlaying->start();
        FQueueCheckHeld = false;
    }
}

void TfrmMain::RunScanPass()
{
    // The timed path waits for nobody: whatever goes wrong is reported in the status bar.
    RunAtHandlerEdge(
        [this] {
            Scan->tmrCheckPlanTimer();
            MissedWatch->PassRan(Clock::CurrentDateTime());
            // The plan due next is opened a few seconds ahead, to sound on its second; the
            // output is kept awake for it from as early as the passes fall dense, since an idle
            // output may take a second or two to come into step.
            Player->LookAhead(PlanLookAhead::FirstDue(Lists, Clock::CurrentDateTime(),
                                                      TPassCadence::SoonMs / 1000));
        },
        [this](const QString &m) { ShowStatus(m); });
    // Hidden, the clock does not tick: the tray's tooltip follows the passes.
    if (FClockHeld)
        ShowNextPlan();
}

void TfrmMain::RunQueueCheck()
{
    RunAtHandlerEdge([this] { Player->tmrCheckPlayingTimer(); },
                     [this](const QString &m) { ShowStatus(m); });
    if (tmrCheckPlaying)
        FollowQueueCheck();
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
    connect(frmSetting, &TfrmSetting::SettingsSaved, this, &TfrmMain::LoadShutdownSettings);
    connect(frmSetting, &TfrmSetting::SettingsSaved, this, &TfrmMain::ReadInhibitSleep);

    ConnectPlanCommands(OnceMenu, vstOnce, Lists.vstOnce, frmEditOnce,
                        PlanKindText(PlanKind::Once));
    ConnectPlanCommands(DayMenu, vstDay, Lists.vstDay, frmEditDay, PlanKindText(PlanKind::Daily));
    ConnectPlanCommands(WeekMenu, vstWeek, Lists.vstWeek, frmEditWeek,
                        PlanKindText(PlanKind::Weekly));
    ConnectPlanCommands(MonthMenu, vstMonth, Lists.vstMonth, frmEditMonth,
                        PlanKindText(PlanKind::Monthly));
    ConnectHolidayCommands();
    ConnectExchangeCommands();
    connect(btnSetting, &QPushButton::clicked, this, &TfrmMain::ShowSettingWindow);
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
    Shutdown->LoadShutdownSettings();
    if (!tmrShutdown)
        return;
    // The shutdown check ticks only while a slot is armed.
    bool armed = false;
    for (int slot = 0; slot < 3; ++slot)
        armed = armed || Shutdown->Shutdown(slot) || Shutdown->Restart(slot);
    if (!armed && tmrShutdown->isActive()) {
        tmrShutdown->stop();
        FShutdownHeld = true;
    } else if (armed && FShutdownHeld) {
        tmrShutdown->start();
        FShutdownHeld = false;
    }
}

void TfrmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

void TfrmMain::FormShow()
{
    // Writes kept from the last run go in first, so the lists show them.
    TWriteJournal::Instance().Flush();
    FPendingLoads = AllLoads;
    LoadPendingLists();
    pgcPlan->setCurrentIndex(0);
    LoadShutdownSettings();
}

bool TfrmMain::LoadPendingLists()
{
    // Each list loads on its own: a failing table must not leave the others, the queue or the
    // shutdown times unloaded. What failed is tried again in the background until it loads:
    // a backup tool or viewer holding plan.dll at logon must not cost a day of bells.
    const QList<std::pair<int, std::function<void()>>> steps = {
        {OnceLoad, [&] { LoadPlanList(Lists.vstOnce, PlanKindText(PlanKind::Once)); }},
        {DayLoad, [&] { LoadPlanList(Lists.vstDay, PlanKindText(PlanKind::Daily)); }},
        {WeekLoad, [&] { LoadPlanList(Lists.vstWeek, PlanKindText(PlanKind::Weekly)); }},
        {MonthLoad, [&] { LoadPlanList(Lists.vstMonth, PlanKindText(PlanKind::Monthly)); }},
        {HolidayLoad, [&] { LoadHolidayList(); }},
        {QueueLoad, [&] { LoadPlayQueue(); }},
        {LogLoad, [&] { LoadLogList(true); }},
    };
    QString firstError;
    for (const auto &[flag, load] : steps) {
        if (!(FPendingLoads & flag))
            continue;
        try {
            load();
            FPendingLoads &= ~flag;
        } catch (const DatabaseError &e) {
            if (firstError.isEmpty())
                firstError = e.Message();
        }
    }
    if (FPendingLoads != 0) {
        if (!tmrLoadRetry->isActive()) {
            ShowStatus(QStringLiteral("数据库暂时无法读取，计划列表将在数据库可用时自动载入：")
                       + firstError);
            tmrLoadRetry->start();
        }
        return false;
    }
    if (tmrLoadRetry->isActive()) {
        tmrLoadRetry->stop();
        ShowStatus(QStringLiteral("数据库已可用，计划列表已载入"));
    }
    ShowNextPlan();
    // Bells of the time nothing watched are recorded before the first pass plays.
    MissedWatch->Started(FStartSecond);
    // A plan due in the second the lists became ready is not left to the next tick.
    RunScanPass();
    return true;
}

void TfrmMain::LoadPlanList(TVirtualTreeAdapter &adapter, const QString &kind)
{
    ::LoadPlanList(adapter, kind);
}

void TfrmMain::LoadHolidayList()
{
    ::LoadHolidayList(Lists.vstHoliday);
}

void TfrmMain::LoadPlayQueue()
{
    const QueueLoadResult settled = ::LoadPlayQueue(Lists.vstPlaying);
    if (settled.NotPlayed > 0)
        ShowStatus(QStringLiteral("%1 个一次性计划在程序未运行时已过播放时间，已记为“未播放”")
                       .arg(settled.NotPlayed));
    if (!settled.WriteError.isEmpty())
        ShowStatus(QStringLiteral("运行日志暂时无法写入数据库，已保留，稍后自动写入：")
                   + settled.WriteError);
    // The lists that show what changed: read now, or with the next retry of the loads.
    const std::pair<int, std::function<void()>> stale[] = {
        {settled.BackToList > 0 ? OnceLoad : 0,
         [this] { ::LoadPlanList(Lists.vstOnce, PlanKindText(PlanKind::Once)); }},
        {settled.NotPlayed > 0 ? LogLoad : 0, [this] { LoadLogList(true); }},
    };
    for (const auto &[flag, load] : stale) {
        if (flag == 0)
            continue;
        try {
            load();
        } catch (const DatabaseError &) {
            FPendingLoads |= flag;
            if (!tmrLoadRetry->isActive())
                tmrLoadRetry->start();
        }
    }
}

void TfrmMain::LoadLogList(bool ATodayOnly)
{
    lblLogTip->setText(ATodayOnly
                           ? QStringLiteral("↓ 今天运行日志 (筛选: 请在列表框中点击鼠标右键)")
                           : QStringLiteral("↓ 全部运行日志 (筛选: 请在列表框中点击鼠标右键)"));
    ::LoadLogList(Lists.vstLog, ATodayOnly);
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
    pnlTime->setText(ClockCaption(Clock::CurrentDateTime()));
    ShowNextPlan();
    // What the write journal found (a file set aside, an unreadable file, the disk full).
    for (const QString &note : TWriteJournal::Instance().TakeNotices())
        ShowStatus(note);
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    if (AskYesNo(CloseQuestion()))
        event->accept();
    else
        event->ignore();
}
