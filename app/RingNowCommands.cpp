// 立即播放: a plan rung by hand from its list's menu or keys, or from the tray. The window only
// asks about an item that sounds and passes the answer on; the queue does the rest.
#include "GHelper/Dialogs.h"
#include "app/RingNowMenu.h"
#include "app/ufrmMain.h"
#include "grid/TVirtualTreeView.h"
#include "lists/ListLoaders.h"
#include "platform/Clock.h"
#include "schedule/Player.h"
#include "schedule/RingChoices.h"
#include "schedule/Scheduler.h"

#include <QAction>
#include <QMenu>

void TfrmMain::ConnectRingNow()
{
    for (auto [item, view, list] :
         {std::tuple{menus.OnceMenu.mniRingNow, ui.vstOnce, &Lists.vstOnce},
          {menus.DayMenu.mniRingNow, ui.vstDay, &Lists.vstDay},
          {menus.WeekMenu.mniRingNow, ui.vstWeek, &Lists.vstWeek},
          {menus.MonthMenu.mniRingNow, ui.vstMonth, &Lists.vstMonth}}) {
        // The keys work on the list itself, not only in its menu.
        view->addAction(item);
        connect(item, &QAction::triggered, this, [this, list] {
            const int row = list->GetFocusedRow();
            if (row >= 0 && row < list->GetRowCount())
                RingPlanNow(ReadPlanRow(*list, row));
        });
    }
}

void TfrmMain::RingPlanNow(const PlanFields &plan)
{
    // The bells go on while the box is open: an answer holds only for the item it was about.
    // When that one is over the plan rings at once; when another sounds by then, it is asked
    // about in turn.
    TRingMode mode = TRingMode::Now;
    QString askedAbout;
    while (const std::optional<PlanFields> sounding = Player->SoundingItem()) {
        if (QueueKey(*sounding) == askedAbout)
            break;
        askedAbout = QueueKey(*sounding);
        switch (AskYesNoCancel(tr("正在播放“%1”。是否停止它，立即播放“%2”？")
                                   .arg(sounding->PlanName, plan.PlanName))) {
        case TAnswer::Yes:
            mode = TRingMode::Now;
            break;
        case TAnswer::No:
            mode = TRingMode::AfterCurrent;
            break;
        case TAnswer::Cancel:
            return;
        }
    }
    if (!Player->SoundingItem())
        mode = TRingMode::Now;
    Scheduler->RingNow(plan, mode);
}

void TfrmMain::FillTrayRingNow()
{
    FillRingNowMenu(*pmTrayRingNow, RingChoices::For(Lists, Clock::Today(), Player->RecentlyRung()),
                    [this](const PlanFields &plan) { RingPlanNow(plan); });
}
