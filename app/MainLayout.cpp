/*
 * Builds the main window's widget tree. A splitter on the left holds five plan tabs, the play
 * queue and the run log, each view bound to its adapter in TMainLists. The fixed-width column on
 * the right holds the clock, the play buttons, two volume sliders, three time figures and the
 * settings button. Two labels sit in the status bar. Build fills the pointer fields, so it must
 * run before ShowLogTip, which writes to lblLogTip.
 */
#include "app/MainLayout.h"

#include "app/ufrmMain.h"
#include "grid/TVirtualTreeView.h"
#include "lists/MainLists.h"
#include "platform/Clock.h"
#include "widgets/StandardIcons.h"
#include "widgets/SteadyLabel.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QSlider>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Every control carries its member's name: tests find it by that name.
template <typename T> T *named(T *object, const char *name)
{
    // Returns the same pointer, so construction can be wrapped directly in the call.
    object->setObjectName(QLatin1String(name));
    return object;
}

// Makes a bold copy of the label's default font for the tip line shown above each list.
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
    // The text is a placeholder until the figure is first set. The size is in pixels, so it does
    // not follow the point-size scaling.
    auto *label = new QLabel(QStringLiteral("00:00:00"), parent);
    QFont font(QStringLiteral("Times New Roman"));
    font.setPixelSize(33);
    font.setBold(true);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// Returns the group and writes the new label through label, so the caller's member field gets set.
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

// The two log tips differ only in 今天 versus 全部. BuildLeft starts with today's tip, and ShowLogTip
// switches between them.
const QString kTodayLogTip = QStringLiteral("↓ 今天运行日志 (筛选: 请在列表框中点击鼠标右键)");
const QString kAllLogTip = QStringLiteral("↓ 全部运行日志 (筛选: 请在列表框中点击鼠标右键)");

} // namespace

// The left side gets stretch 1 and the right side has a fixed width, so any extra window width
// goes to the lists.
void TMainWidgets::Build(QMainWindow &window, TMainLists &lists)
{
    auto *central = new QWidget(&window);
    auto *layout = new QHBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(BuildLeft(&window, lists), 1);
    layout->addWidget(BuildRight(&window));
    window.setCentralWidget(central);
    window.statusBar()->setSizeGripEnabled(false);
    // Permanent status-bar widgets line up at the right in the order they are added: the next plan
    // first, then the clock note.
    lblNextPlan = named(new TSteadyLabel(&window), "lblNextPlan");
    window.statusBar()->addPermanentWidget(lblNextPlan);
    lblClockNote = named(new QLabel(&window), "lblClockNote");
    window.statusBar()->addPermanentWidget(lblClockNote);
    // The clock note starts hidden; nothing in this file shows it.
    lblClockNote->hide();
}

// Requires that Build has run, since lblLogTip is set there.
void TMainWidgets::ShowLogTip(bool todayOnly)
{
    lblLogTip->setText(todayOnly ? kTodayLogTip : kAllLogTip);
}

QWidget *TMainWidgets::BuildLeft(QWidget *owner, TMainLists &lists)
{
    gbLeft = named(new QWidget(owner), "gbLeft");
    auto *layout = new QVBoxLayout(gbLeft);
    layout->setContentsMargins(0, 0, 0, 0);

    // Panels cannot collapse, so no list can be dragged down to zero height. The 8 px handle is
    // easier to grab.
    spltr = named(new QSplitter(Qt::Vertical, gbLeft), "spltr");
    spltr->setHandleWidth(8);
    spltr->setChildrenCollapsible(false);
    layout->addWidget(spltr);

    // The view keeps a pointer to an adapter owned by lists, so lists must outlive the window's
    // views.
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

    // sheet and view are references to member fields, so each call fills the matching members. The
    // view's accessible name is its tab caption.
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
    // Tab indexes follow the order of these calls: Once 0, Day 1, Week 2, Month 3, Holiday 4.
    // TTabHeadingMenu maps those indexes to menus in the same order.
    addTab(tbshtOnce, vstOnce, lists.vstOnce, QStringLiteral("★一次性定时播放（不排除节假日）"),
           "tbshtOnce", "vstOnce");
    addTab(tbshtDay, vstDay, lists.vstDay, QStringLiteral("★每天定时播放"), "tbshtDay", "vstDay");
    addTab(tbshtWeek, vstWeek, lists.vstWeek, QStringLiteral("★每周定时播放"), "tbshtWeek",
           "vstWeek");
    addTab(tbshtMonth, vstMonth, lists.vstMonth, QStringLiteral("★每月定时播放"), "tbshtMonth",
           "vstMonth");
    addTab(tbshtHoliday, vstHoliday, lists.vstHoliday, QStringLiteral("☆排除节假日"),
           "tbshtHoliday", "vstHoliday");

    // The play queue.
    pnlPlay = named(new QWidget(spltr), "pnlPlay");
    auto *playLayout = new QVBoxLayout(pnlPlay);
    playLayout->setContentsMargins(0, 0, 0, 0);
    lblPlayTip = named(
        tipLabel(QStringLiteral("↓ 正在执行的计划 (停止: 请在列表框中点击鼠标右键)"), pnlPlay),
        "lblPlayTip");
    vstPlaying = makeView(pnlPlay, lists.vstPlaying, "vstPlaying");
    vstPlaying->setAccessibleName(QStringLiteral("正在执行的计划"));
    playLayout->addWidget(lblPlayTip);
    playLayout->addWidget(vstPlaying);

    // The run log.
    pnlLog = named(new QWidget(spltr), "pnlLog");
    auto *logLayout = new QVBoxLayout(pnlLog);
    logLayout->setContentsMargins(0, 0, 0, 0);
    lblLogTip = named(tipLabel(kTodayLogTip, pnlLog), "lblLogTip");
    vstLog = makeView(pnlLog, lists.vstLog, "vstLog");
    vstLog->setAccessibleName(QStringLiteral("运行日志"));
    logLayout->addWidget(lblLogTip);
    logLayout->addWidget(vstLog);

    // Splitter indexes 0, 1 and 2 are the plan, queue and log panels.
    spltr->addWidget(pnlPlan);
    spltr->addWidget(pnlPlay);
    spltr->addWidget(pnlLog);
    // Only the plan panel stretches. If the splitter grows by 100 px, all 100 px go to the plans,
    // while the queue and log keep their sizes, which start at 150 each next to 300.
    spltr->setStretchFactor(0, 1);
    spltr->setStretchFactor(1, 0);
    spltr->setStretchFactor(2, 0);
    spltr->setSizes({300, 150, 150});
    return gbLeft;
}

QWidget *TMainWidgets::BuildRight(QWidget *owner)
{
    gbRight = named(new QWidget(owner), "gbRight");
    // The 185 px column leaves 10 px beyond the 175 px allowed for the date text.
    gbRight->setFixedWidth(185);
    auto *layout = new QVBoxLayout(gbRight);
    layout->setContentsMargins(0, 0, 0, 0);

    gbTime = named(new QGroupBox(QStringLiteral("北京时间"), gbRight), "gbTime");
    auto *timeLayout = new QVBoxLayout(gbTime);
    timeLayout->setContentsMargins(0, 2, 0, 2);
    pnlTime = named(new TSteadyLabel(gbTime), "pnlTime");
    pnlTime->setAccessibleDescription(QStringLiteral("北京时间"));
    QFont clockFont(QStringLiteral("Times New Roman"));
    clockFont.setPixelSize(21);
    clockFont.setBold(true);
    pnlTime->setFont(clockFont);
    pnlTime->setAlignment(Qt::AlignCenter);
    // The date must fit the narrow column whatever serif font stands in for Times New Roman.
    while (pnlTime->fontMetrics().horizontalAdvance(QStringLiteral("2000年00月00日")) > 175
           && clockFont.pixelSize() > 12) {
        clockFont.setPixelSize(clockFont.pixelSize() - 1);
        pnlTime->setFont(clockFont);
    }
    // Shows the current date and time at once, rather than an empty label.
    pnlTime->SetSteadyText(TfrmMain::ClockCaption(Clock::CurrentDateTime()));
    timeLayout->addWidget(pnlTime, 0, Qt::AlignHCenter);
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
        button->setIcon(StandardIcon(icon));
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

    // The buddy lets the label's mnemonic move focus to the slider. The range is 0 to 255.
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

    // figureGroup names the label, and named then names the group.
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
    // The stretch pushes the settings button to the bottom of the column.
    layout->addStretch(1);

    btnSetting = named(new QPushButton(QStringLiteral("系统设置"), gbRight), "btnSetting");
    layout->addWidget(btnSetting);
    return gbRight;
}
