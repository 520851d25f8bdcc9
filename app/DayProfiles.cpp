#include "app/DayProfiles.h"

#include "GHelper/Dialogs.h"
#include "GHelper/Sqlite/PlanRecords.h"
#include "GHelper/Sqlite/ProfileStore.h"
#include "GHelper/StoredValues.h"
#include "app/ProfileBar.h"
#include "editors/ufrmEditMaster.h"
#include "editors/ufrmEditProfileDay.h"
#include "grid/TVirtualTreeView.h"
#include "lists/ListLoaders.h"
#include "lists/MainLists.h"
#include "lists/PlanListCommands.h"
#include "platform/Clock.h"
#include "schedule/DueRules.h"

#include <QAbstractItemModel>
#include <QLabel>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kTodayTip = QStringLiteral("今天播放该作息方案的每天、每周、每月计划");
} // namespace

TDayProfiles::TDayProfiles(TMainLists &lists, QWidget *window)
    : QObject(window)
    , FLists(lists)
    , FWindow(window)
{
    lblTodayProfile = new QLabel(window);
    lblTodayProfile->setObjectName(QStringLiteral("lblTodayProfile"));
    // Apart from the next plan beside it.
    lblTodayProfile->setContentsMargins(0, 0, 12, 0);
    lblTodayProfile->setToolTip(kTodayTip);
}

TDayProfiles::~TDayProfiles() = default;

TProfileBar *TDayProfiles::CreateBar(QWidget *parent)
{
    FBar = new TProfileBar(parent);
    FBar->SetPlanDeleter([this](const QString &id) { return DeletePlansOf(id); });
    connect(FBar, &TProfileBar::ProfileChosen, this, &TDayProfiles::ProfileChosen);
    connect(FBar, &TProfileBar::ProfilesChanged, this, &TDayProfiles::ProfilesChanged);
    connect(FBar, &TProfileBar::Status, this, &TDayProfiles::Status);
    return FBar;
}

QString TDayProfiles::ChosenId() const
{
    return FBar ? FBar->ChosenId() : ProfileStore::RegularId;
}

void TDayProfiles::AddCalendarTab(QTabWidget *pages)
{
    tbshtProfileDay = new QWidget(pages);
    tbshtProfileDay->setObjectName(QStringLiteral("tbshtProfileDay"));
    auto *layout = new QVBoxLayout(tbshtProfileDay);
    layout->setContentsMargins(0, 0, 0, 0);
    vstProfileDay = new TVirtualTreeView(tbshtProfileDay);
    vstProfileDay->setObjectName(QStringLiteral("vstProfileDay"));
    vstProfileDay->Bind(&FLists.vstProfileDay);
    vstProfileDay->SetFixedFormTexts(TMainLists::ProfileDayFixedTexts());
    layout->addWidget(vstProfileDay);
    const QString caption = QStringLiteral("☆作息日历");
    pages->addTab(tbshtProfileDay, caption);
    // At the design size the six headings need the strip's scroll arrows. They are for the
    // mouse: Tab goes from the headings into the list, and the arrow keys and Ctrl+Tab bring
    // any heading into view.
    for (QToolButton *arrow : pages->tabBar()->findChildren<QToolButton *>())
        arrow->setFocusPolicy(Qt::NoFocus);
    vstProfileDay->setAccessibleName(caption);
    vstProfileDay->setToolTip(TfrmEditProfileDay::OverlapRuleText());
    BuildMenu();
}

void TDayProfiles::BuildMenu()
{
    pmProfileDay = new QMenu(FWindow);
    pmProfileDay->setObjectName(QStringLiteral("pmProfileDay"));
    CalendarItems = BuildPlanMenu(pmProfileDay, QStringLiteral("ProfileDay"), false);
    connect(vstProfileDay, &TVirtualTreeView::PopupRequested, pmProfileDay,
            [this](const QPoint &pos) { pmProfileDay->popup(pos); });
}

void TDayProfiles::CreateEditor()
{
    frmEditProfileDay = new TfrmEditProfileDay(&FLists.vstProfileDay, FWindow);
    if (FBar)
        frmEditProfileDay->SetProfiles(FBar->AllProfiles());
    ConnectCalendarCommands();
}

void TDayProfiles::Narrow(TVirtualTreeView *view, TfrmEditMaster *editor)
{
    FNarrowed.append({view, editor});
    const QAbstractItemModel *model = view->model();
    const auto again = [this, view] { FilterView(view); };
    connect(model, &QAbstractItemModel::modelReset, this, again);
    // A sort keeps the numbers, as in every list: sorted by 序号 they still read backwards.
    connect(model, &QAbstractItemModel::layoutChanged, this,
            [this, view] { FilterView(view, false); });
    // A reload adds its rows empty and fills them, the profile cells too (not declared as
    // columns), within a batch that ends with one change of the rows' shown cells.
    connect(model, &QAbstractItemModel::dataChanged, this, again);
    if (editor && FBar)
        editor->SetProfile(FBar->ChosenId(), FBar->ChosenName());
    FilterView(view);
}

void TDayProfiles::FilterView(TVirtualTreeView *view, bool renumber)
{
    if (FFiltering)
        return;
    FFiltering = true;
    TVirtualTreeAdapter *list = view->Adapter();
    const QString chosen = ChosenId();
    const QModelIndex root;
    for (int row = 0, n = list ? list->GetRowCount() : 0; row < n; ++row) {
        const TGridData *data = list->GetRow(row);
        const bool hide = data && DueRules::PlanProfile(*data) != chosen;
        if (view->isRowHidden(row, root) != hide)
            view->setRowHidden(row, root, hide);
    }
    // No command may act on a row the operator cannot see.
    if (list && list->GetFocusedRow() >= 0 && view->isRowHidden(list->GetFocusedRow(), root))
        list->SetFocusedRow(-1);
    // 序号 counts the rows shown: 1, 2, 3 ... within the profile, not the whole list's places.
    if (list && renumber) {
        list->BeginUpdate();
        for (int row = 0, shown = 0, n = list->GetRowCount(); row < n; ++row) {
            if (view->isRowHidden(row, root))
                continue;
            const QString number = QString::number(++shown);
            if (list->GetCell(PlanCol::No, row) != number)
                list->SetCell(PlanCol::No, row, number);
        }
        list->EndUpdate();
    }
    FFiltering = false;
}

void TDayProfiles::ProfileChosen()
{
    for (const Narrowed &n : std::as_const(FNarrowed)) {
        FilterView(n.View);
        if (n.Editor)
            n.Editor->SetProfile(FBar->ChosenId(), FBar->ChosenName());
    }
    if (frmEditProfileDay && !frmEditProfileDay->isVisible())
        frmEditProfileDay->ChooseProfile(FBar->ChosenId());
}

void TDayProfiles::ProfilesChanged()
{
    // Names in the calendar, its editor and the plans' profile cells; rows of a deleted
    // profile are gone with it.
    if (frmEditProfileDay)
        frmEditProfileDay->SetProfiles(FBar->AllProfiles());
    ShownIfLoadFailed(LoadProfileDayList(FLists.vstProfileDay));
    for (const Narrowed &n : std::as_const(FNarrowed))
        if (n.View->Adapter() && n.Editor)
            ShownIfLoadFailed(LoadPlanList(*n.View->Adapter(), n.Editor->Kind()));
    ProfileChosen();
    ShowToday();
}

DbResult TDayProfiles::Load()
{
    // The calendar loads with the lists (it is the scan's too).
    if (FBar)
        if (const DbResult loaded = FBar->Load(); !loaded)
            return loaded;
    if (frmEditProfileDay && FBar)
        frmEditProfileDay->SetProfiles(FBar->AllProfiles());
    ProfileChosen();
    ShowToday();
    return DbResult::Success();
}

void TDayProfiles::ShowToday()
{
    const DueRules::CalendarDay today = DueRules::CalendarOf(FLists, Clock::Today());
    QString name = FBar ? FBar->NameOf(today.Profile) : QString();
    if (name.isEmpty())
        name = today.Profile == ProfileStore::RegularId ? ProfileStore::RegularName : today.Profile;
    // A make-up working day says so; the profile it takes from its weekday goes to the tip.
    const QString text =
        QStringLiteral("今天：") + (today.MakeUpAs ? DueRules::MakeUpText(today.MakeUpAs) : name);
    const QString tip = today.MakeUpAs
                            ? QStringLiteral("今天是调休上班日，按周%1的作息方案“%2”播放计划")
                                  .arg(StoredValues::WeekdayChar(today.MakeUpAs))
                                  .arg(name)
                            : kTodayTip;
    if (lblTodayProfile->text() != text)
        lblTodayProfile->setText(text);
    if (lblTodayProfile->toolTip() != tip)
        lblTodayProfile->setToolTip(tip);
}

bool TDayProfiles::DeletePlansOf(const QString &profileId)
{
    bool all = true;
    for (const Narrowed &n : std::as_const(FNarrowed)) {
        TVirtualTreeAdapter *list = n.View->Adapter();
        const QString kind = n.Editor ? n.Editor->Kind() : QString();
        if (!list || kind.isEmpty())
            continue;
        all = ShownIfFailed(ProfileStore::DeleteAllPlansOfKindInProfile(kind, profileId)) && all;
        ShownIfLoadFailed(LoadPlanList(*list, kind));
    }
    return all;
}

void TDayProfiles::DeleteAllShown(const QString &kind, TVirtualTreeAdapter &list)
{
    if (kind == PlanKindText(PlanKind::Once)) {
        DeletePlanRows(kind, list, false);
        return;
    }
    // Where there are profiles, the question names the one whose plans go.
    const bool several = FBar && FBar->AllProfiles().size() > 1;
    const QString what =
        several ? kind + QStringLiteral("（") + FBar->ChosenName() + QStringLiteral("）") : kind;
    if (!AskYesNo(DeleteAllPlansQuestion(what)))
        return;
    // One statement: the profile's plans go together or not at all.
    ShownIfFailed(ProfileStore::DeleteAllPlansOfKindInProfile(kind, ChosenId()));
    ShownIfLoadFailed(LoadPlanList(list, kind));
}

void TDayProfiles::SetAllShownStatus(const QString &kind, TVirtualTreeAdapter &list,
                                     const QString &status)
{
    if (kind == PlanKindText(PlanKind::Once)) {
        SetKindStatus(kind, list, status);
        return;
    }
    if (ShownIfFailed(ProfileStore::SetAllPlansStatusOfKindInProfile(kind, ChosenId(), status)))
        ShownIfLoadFailed(LoadPlanList(list, kind));
}
