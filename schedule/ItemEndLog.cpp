#include "schedule/ItemEndLog.h"

#include "GHelper/Sqlite/SqliteHelper.h"
#include "GHelper/Sqlite/WriteJournal.h"
#include "lists/ListLoaders.h"
#include "lists/MainLists.h"
#include "platform/Clock.h"

TItemEndLog::TItemEndLog(TMainLists &lists, QObject *parent)
    : QObject(parent)
    , FLists(lists)
{}

void TItemEndLog::Write(const PlanFields &item, PlanStatus status, bool finalStatus)
{
    const bool once = item.PlanType == PlanKindText(PlanKind::Once);
    TWriteJournal &journal = TWriteJournal::Instance();
    const QString statusText = PlanStatusText(status);
    journal.AddLog(Clock::CurrentDateTime().toString(PlanText::StampFormat), item, statusText);
    if (finalStatus && once)
        journal.AddStatus(item.ID, statusText);
    const DbResult written = journal.Flush();
    if (!written) {
        emit Report(journal.KeptText(tr("运行日志"), written));
        return;
    }
    ReloadAfterWrites(once);
}

void TItemEndLog::RetryKept()
{
    if (TWriteJournal::Instance().RetryIfDue())
        ReloadAfterWrites(true);
}

void TItemEndLog::ReloadAfterWrites(bool onceList)
{
    const auto wait = SqliteHelper::ScopedBusyTimeout::AtMost(TWriteJournal::BusyTimeoutMs);
    DbResult loaded = LoadLogList(FLists.vstLog, true);
    if (loaded) {
        emit LogChanged();
        if (onceList)
            loaded = LoadPlanList(FLists.vstOnce, PlanKindText(PlanKind::Once));
    }
    if (!loaded)
        emit Report(tr("列表暂时无法重新读取：%1").arg(loaded.Error));
}
