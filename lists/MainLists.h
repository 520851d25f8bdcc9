#pragma once

#include "GHelper/Sqlite/PlanRecords.h"
#include "grid/TVirtualTreeAdapter.h"

#include <QHash>
#include <QObject>
#include <QStringList>

// The seven lists of the main window: the program's only in-memory copy of plans, holidays,
// queue and log. The window owns one; the scheduling and list logic work on it without a window.
class TMainLists : public QObject
{
    Q_OBJECT

public:
    explicit TMainLists(QObject *parent = nullptr);

    TVirtualTreeAdapter vstOnce{true};
    TVirtualTreeAdapter vstDay{true};
    TVirtualTreeAdapter vstWeek{true};
    TVirtualTreeAdapter vstMonth{true};
    TVirtualTreeAdapter vstHoliday{true};
    TVirtualTreeAdapter vstPlaying{true};
    TVirtualTreeAdapter vstLog{true};

    // The plan list of a kind text; nullptr for any other text.
    TVirtualTreeAdapter *PlanList(const QString &kind);

    // Column set-ups of the lists.
    static void SetupPlanColumns(TVirtualTreeAdapter &adapter);
    static void SetupHolidayColumns(TVirtualTreeAdapter &adapter);
    static void SetupLogColumns(TVirtualTreeAdapter &adapter);
    // All seven, in the order the window declares them.
    void SetupColumns();

    // The fixed-form texts each column must show whole, by column.
    static QHash<int, QStringList> PlanFixedTexts();
    static QHash<int, QStringList> HolidayFixedTexts();
    static QHash<int, QStringList> LogFixedTexts();
};
