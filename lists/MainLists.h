#pragma once

#include "GHelper/Sqlite/PlanRecords.h"
#include "grid/TVirtualTreeAdapter.h"
#include "schedule/DueRules.h"
#include "schedule/PlayQueue.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>

#include <utility>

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
    // The play queue over vstPlaying: the only reader of its cells.
    TPlayQueue Queue{vstPlaying};
    TVirtualTreeAdapter vstLog{true};
    // The day-profile calendar (作息日历): ProfileDayCol rows, loaded by LoadProfileDayList.
    TVirtualTreeAdapter vstProfileDay{true};

    // Bumped whenever the holiday list changes in any way (loaded, edited, deleted, imported,
    // restored, cleared, sorted): what was worked out from the holidays holds until then.
    quint64 HolidayRevision() const { return FHolidayRevision; }

    // Whether a day is a holiday, as DueRules last worked it out from the holiday list: kept
    // for that day and revision, so a large list is not walked on every pass of the scan.
    struct HolidayAnswer
    {
        QDate Day;
        quint64 Revision = 0; // 0: nothing worked out yet
        bool Holiday = false;
        // Rows looked at whose dates do not read, and the text that does not.
        QList<std::pair<TGridData, QString>> BadDates;
        int Walks = 0; // how many times the list was walked
    };
    HolidayAnswer &HolidayMemo() const { return FHolidayMemo; }

    // Bumped whenever the profile calendar changes in any way, like HolidayRevision.
    quint64 ProfileDayRevision() const { return FProfileDayRevision; }

    // The profile of a day, as DueRules last worked it out from the calendar: kept for that day
    // and revision.
    struct ProfileAnswer
    {
        QDate Day;
        quint64 Revision = 0; // 0: nothing worked out yet
        DueRules::CalendarDay Calendar;
        QList<std::pair<TGridData, QString>> BadDates;
        int Walks = 0;
    };
    ProfileAnswer &ProfileMemo() const { return FProfileMemo; }

    // The plan list of a kind text; nullptr for any other text.
    TVirtualTreeAdapter *PlanList(const QString &kind);

    // Column set-ups of the lists.
    static void SetupPlanColumns(TVirtualTreeAdapter &adapter);
    static void SetupHolidayColumns(TVirtualTreeAdapter &adapter);
    static void SetupLogColumns(TVirtualTreeAdapter &adapter);
    static void SetupProfileDayColumns(TVirtualTreeAdapter &adapter);
    // All seven, and the profile calendar, in the order the window declares them.
    void SetupColumns();

    // The fixed-form texts each column must show whole, by column.
    static QHash<int, QStringList> PlanFixedTexts();
    static QHash<int, QStringList> HolidayFixedTexts();
    static QHash<int, QStringList> LogFixedTexts();
    static QHash<int, QStringList> ProfileDayFixedTexts();

private:
    quint64 FHolidayRevision = 1;
    mutable HolidayAnswer FHolidayMemo;
    quint64 FProfileDayRevision = 1;
    mutable ProfileAnswer FProfileMemo;
};
