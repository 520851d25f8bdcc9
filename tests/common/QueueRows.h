#pragma once

#include "GHelper/Sqlite/PlanRecords.h"
#include "lists/MainLists.h"

#include <QStringList>

// The play queue as a test reads it: "status name" per row, head first.
inline QStringList QueueRows(const TMainLists &lists)
{
    QStringList rows;
    for (int i = 0; i < lists.vstPlaying.GetRowCount(); ++i)
        rows << lists.vstPlaying.GetCell(PlanCol::Status, i) + u' '
                    + lists.vstPlaying.GetCell(PlanCol::PlanName, i);
    return rows;
}
