#pragma once

#include "GHelper/Sqlite/PlanRecords.h"

#include <QDateTime>
#include <QList>
#include <QString>

// The queue items that have started and not yet ended, kept in a small file beside plan.dll
// (plan.dll.started), one line each, forced to the disk before the call returns. An item the
// program never ended (killed, its power lost) is still there at the next start, so its bell
// gets a row of its own ("播放中断") instead of passing unseen or as "未播放".
//
// The write journal writes an item's end row with a key made from its start's key: the end row
// and the row for an interrupted item share that key, so at most one of them goes in.
namespace StartedItems {

struct TStarted
{
    QString Key;
    PlanFields Plan;
    QDateTime Begin;   // the second it was due
    QDateTime Started; // when it started
    bool operator==(const TStarted &) const = default;
};

// "plan.dll.started" beside the database at dbPath.
QString PathFor(const QString &dbPath);

// The journal keys of an item's end row and of its once-only plan's final status.
QString EndKey(const QString &startKey);
QString StatusKey(const QString &startKey);

// Appends one item; false with the reason when it is not on the disk.
bool Append(const QString &path, const TStarted &item, QString *error = nullptr);
// The items of the file in order; lines cut off or of another form are skipped.
QList<TStarted> Read(const QString &path);
// Takes out the items with these keys; the file goes once it holds none.
bool Remove(const QString &path, const QStringList &keys);

} // namespace StartedItems
