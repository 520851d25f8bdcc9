#pragma once

#include "GHelper/Sqlite/PlanRecords.h"

#include <QString>
#include <QStringList>

#include <optional>

class TVirtualTreeAdapter;

// One queued bell: its plan's kind and ID, and its begin second. Names play no part, as two
// plans of one kind may share one.
QString QueueKey(const PlanFields &item);

// The play queue: the plans due to play, in the order they play. Its head is the first row of
// the queue list (vstPlaying), which the window shows and the operator may sort. Nothing else
// reads the list's cells: the scan enqueues, the player starts and ends the head, the window
// asks what plays.
class TPlayQueue
{
public:
    explicit TPlayQueue(TVirtualTreeAdapter &list);

    int Count() const;
    bool IsEmpty() const { return Count() == 0; }
    // The item in a row (0 is the head); nullopt for a row that is not there.
    std::optional<PlanFields> At(int row) const;
    std::optional<PlanFields> Head() const { return At(0); }
    // The first item marked "正在播放", wherever the operator sorted it.
    std::optional<PlanFields> FirstPlaying() const;

    // Duplicates are told by kind and ID: two plans of one kind may share a name.
    bool Contains(const QString &kind, const QString &id) const;
    // Appends the plan as "等待播放" unless Contains says it is queued; true when appended.
    bool Enqueue(const PlanFields &plan);
    // Puts the item in at a row (0: the head; clamped to the end) as "等待播放", unless Contains
    // says it is queued; the rows are numbered again in queue order. True when put in.
    bool Insert(int row, const PlanFields &item);
    // A bell of the timetable waits behind the head (items rung by hand aside).
    bool BellBehindHead() const;
    void SetStatus(int row, PlanStatus status);
    // Removes the head or another row and hands back its item.
    std::optional<PlanFields> TakeHead() { return Remove(0); }
    std::optional<PlanFields> Remove(int row);

    // The row the operator focused in the window; -1 with none.
    int FocusedRow() const;
    // The ID of the focused row's plan; null with none.
    QString FocusedId() const;
    // Gives the focus to the queued plan with that ID; nothing changes when it is not queued.
    void Focus(const QString &id);
    // The IDs of the queued plans, in queue order.
    QStringList Ids() const;

private:
    TVirtualTreeAdapter &FList;
};
