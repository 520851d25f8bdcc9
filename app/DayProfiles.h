#pragma once

#include "GHelper/Sqlite/DbResult.h"
#include "app/ListMenu.h"

#include <QList>
#include <QObject>
#include <QString>

class QLabel;
class QMenu;
class QTabWidget;
class QWidget;
class TMainLists;
class TProfileBar;
class TVirtualTreeAdapter;
class TVirtualTreeView;
class TfrmEditMaster;
class TfrmEditProfileDay;

// The window side of day profiles (作息方案): the chooser above the plan tabs, the calendar's
// tab (作息日历) with its menu and editor, the daily, weekly and monthly lists narrowed to the
// chosen profile, and today's profile in the status bar. The main window creates one and hooks
// it in at a few places; the lists keep the plans of every profile, as the scan needs them.
class TDayProfiles : public QObject
{
    Q_OBJECT

public:
    TDayProfiles(TMainLists &lists, QWidget *window);
    ~TDayProfiles() override;

    // The chooser, to be laid out above the plan tabs (created with the given parent).
    TProfileBar *CreateBar(QWidget *parent);
    // The calendar's tab, after the holidays.
    void AddCalendarTab(QTabWidget *pages);
    QMenu *CalendarMenu() const { return pmProfileDay; }
    // "今天：考试作息", for the status bar beside the next plan.
    QLabel *TodayLabel() const { return lblTodayProfile; }

    // A repeating kind's list and editor: the list shows the chosen profile's plans only, the
    // editor adds new plans to it. Call after the editors exist.
    void Narrow(TVirtualTreeView *view, TfrmEditMaster *editor);
    // The calendar's editor, created hidden after the plan editors.
    void CreateEditor();

    // Reads the profiles (a failing query leaves them as they were).
    [[nodiscard]] DbResult Load();
    // Today's profile by the fake or real clock; cheap enough for every tick.
    void ShowToday();

    // 删除全部, 启用全部, 禁用全部 of a plan list: the plans of the chosen profile only (all of
    // a once-only list), as the list shows them.
    void DeleteAllShown(const QString &kind, TVirtualTreeAdapter &list);
    void SetAllShownStatus(const QString &kind, TVirtualTreeAdapter &list, const QString &status);

    TProfileBar *Bar() const { return FBar; }
    QString ChosenId() const;

    // Asked before 删除全部 of the calendar.
    static QString DeleteAllQuestion();

signals:
    void Status(const QString &text);

private:
    void BuildMenu();
    void ConnectCalendarCommands();
    void EditCalendarRow();
    void AddCalendarRow();
    // Hides the rows of other profiles; renumber: 序号 counts the rows shown (not after a sort).
    void FilterView(TVirtualTreeView *view, bool renumber = true);
    void ProfileChosen();
    void ProfilesChanged();
    bool DeletePlansOf(const QString &profileId);

    TMainLists &FLists;
    QWidget *FWindow;
    TProfileBar *FBar = nullptr;
    QWidget *tbshtProfileDay = nullptr;
    TVirtualTreeView *vstProfileDay = nullptr;
    QMenu *pmProfileDay = nullptr;
    QLabel *lblTodayProfile = nullptr;
    TfrmEditProfileDay *frmEditProfileDay = nullptr;
    struct Narrowed
    {
        TVirtualTreeView *View;
        TfrmEditMaster *Editor;
    };
    QList<Narrowed> FNarrowed;
    bool FFiltering = false;

public:
    // The calendar menu's items.
    TPlanMenu CalendarItems;
};
