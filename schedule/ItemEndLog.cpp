#include "schedule/ItemEndLog.h"

#include "GHelper/Sqlite/SqliteHelper.h"
#include "GHelper/Sqlite/StartedItems.h"
#include "GHelper/Sqlite/WriteJournal.h"
#include "lists/ListLoaders.h"
#include "lists/MainLists.h"
#include "platform/Clock.h"
#include "schedule/DueRules.h"
#include "schedule/ListReloads.h"
#include "schedule/PlayQueue.h"

TItemEndLog::TItemEndLog(TMainLists &lists, QObject *parent)
    : QObject(parent)
    , FLists(lists)
{}

void TItemEndLog::Started(const PlanFields &item)
{
    const QDateTime now = Clock::CurrentDateTime();
    // Its bell's second: today's, or yesterday's for one caught up just after midnight.
    QDateTime begin(now.date(), DueRules::ReadBeginTime(item.BeginTime));
    if (!begin.isValid())
        begin = now;
    else if (begin > now)
        begin = begin.addDays(-1);
    // Started again after Stop: the record of its first start stands.
    if (FStarted.contains(QueueKey(item)))
        return;
    const QString key = TWriteJournal::Instance().NoteStarted(item, begin, now);
    if (key.isEmpty())
        emit Report(tr("无法记录“%1”的开始，程序若中途退出将无法补记").arg(item.PlanName));
    FStarted.insert(QueueKey(item), key);
}

void TItemEndLog::Write(const PlanFields &item, PlanStatus status, bool finalStatus)
{
    const bool once = item.PlanType == PlanKindText(PlanKind::Once);
    TWriteJournal &journal = TWriteJournal::Instance();
    const QString statusText = PlanStatusText(status);
    // The end of a started item shares its keys with the row a kill would have left it.
    const QString startKey = FStarted.take(QueueKey(item));
    const bool started = !startKey.isEmpty();
    journal.AddLog(Clock::CurrentDateTime().toString(PlanText::StampFormat), item, statusText,
                   started ? StartedItems::EndKey(startKey) : QString());
    if (finalStatus && once)
        journal.AddStatus(item.ID, statusText,
                          started ? StartedItems::StatusKey(startKey) : QString());
    const DbResult written = journal.Flush();
    if (started && !journal.HeldInMemoryOnly())
        journal.RetireStarted(startKey);
    if (!written) {
        emit Report(journal.KeptText(tr("运行日志"), written));
        return;
    }
    // Behind a long batch: the row goes in with it, and the lists are read once it is all in.
    if (journal.Draining())
        return;
    ReloadChanged();
}

void TItemEndLog::RetryKept()
{
    TWriteJournal &journal = TWriteJournal::Instance();
    const bool wrote = journal.RetryIfDue();
    // Today's log may hold 100,000 rows: read once after a batch, not after each part of it.
    if (!journal.Changed().Any() || journal.Draining())
        return;
    const QDateTime now = Clock::CurrentDateTime();
    if (!wrote && FReloadFailedAt.isValid() && now >= FReloadFailedAt
        && FReloadFailedAt.secsTo(now) < TWriteJournal::RetrySeconds)
        return;
    ReloadChanged();
}

void TItemEndLog::ReloadChanged()
{
    const auto wait = SqliteHelper::ScopedBusyTimeout::AtMost(TWriteJournal::BusyTimeoutMs);
    const DbValue<bool> log = ListReloads::Log(FLists);
    DbResult loaded = log.Result();
    if (log.Ok()) {
        if (*log)
            emit LogChanged();
        loaded = ListReloads::OnceList(FLists).Result();
    }
    FReloadFailedAt = loaded ? QDateTime() : Clock::CurrentDateTime();
    if (!loaded)
        emit Report(tr("列表暂时无法重新读取：%1").arg(loaded.Error));
}
