// The start records of queue items (StartedItems) as the write journal settles them: an item
// that started and never ended gets one row "播放中断", under the keys its end row would have had.

#include "GHelper/Sqlite/RandomHex.h"
#include "GHelper/Sqlite/StartedItems.h"
#include "GHelper/Sqlite/WriteJournal.h"

#include <QFile>

QString TWriteJournal::StartedPath() const
{
    return StartedItems::PathFor(FDbPath);
}

QString TWriteJournal::NoteStarted(const PlanFields &plan, const QDateTime &begin,
                                   const QDateTime &now)
{
    const StartedItems::TStarted item{RandomHex(1), plan, begin, now};
    if (!StartedItems::Append(StartedPath(), item))
        return {};
    // The keys plan.dll took stay while a start record may still ask for them.
    FDoneForgettable = false;
    return item.Key;
}

void TWriteJournal::RetireStarted(const QString &key)
{
    if (!key.isEmpty())
        StartedItems::Remove(StartedPath(), {key});
}

void TWriteJournal::SettleStarted()
{
    const QList<StartedItems::TStarted> items = StartedItems::Read(StartedPath());
    if (items.isEmpty()) {
        QFile::remove(StartedPath());
        return;
    }
    // An end row that went in before the kill took this key with it: it must not be forgotten
    // before the row for the interrupted item is written (and skipped).
    FDoneForgettable = false;
    const QString interrupted = PlanStatusText(PlanStatus::Interrupted);
    QStringList keys;
    for (const StartedItems::TStarted &item : items) {
        // Stamped when it started: within its bell's day, never before its second.
        const QDateTime stamp = qMax(item.Started, item.Begin);
        AddLog(stamp.toString(PlanText::StampFormat), item.Plan, interrupted,
               StartedItems::EndKey(item.Key));
        if (item.Plan.PlanType == PlanKindText(PlanKind::Once))
            AddStatus(item.Plan.ID, interrupted, StartedItems::StatusKey(item.Key));
        keys << item.Key;
    }
    // The records go only once the rows are on the disk; a kill before leaves both, and the
    // keys keep it to one row.
    if (Persist())
        StartedItems::Remove(StartedPath(), keys);
}
