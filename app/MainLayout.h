#pragma once

class QGroupBox;
class QLabel;
class QMainWindow;
class QPushButton;
class QSlider;
class QSplitter;
class QTabWidget;
class QToolButton;
class QWidget;
class TMainLists;
class TSteadyLabel;
class TVirtualTreeView;

// The main window's controls: the lists on the left (five tabs, the queue, the run log), the
// clock, the play controls, the volume and the three time displays on the right. Every control
// carries its member's name as object name: tests find it by that name.
struct TMainWidgets
{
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
    TSteadyLabel *pnlTime = nullptr;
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
    TSteadyLabel *lblNextPlan = nullptr;
    // "系统时钟未与网络时间同步" beside it while the clock does not follow network time.
    QLabel *lblClockNote = nullptr;

    // Builds them into the window (central widget and status bar), the views bound to the lists.
    void Build(QMainWindow &window, TMainLists &lists);
    // The log tip for today's rows or all of them.
    void ShowLogTip(bool todayOnly);

private:
    QWidget *BuildLeft(QWidget *owner, TMainLists &lists);
    QWidget *BuildRight(QWidget *owner);
};
