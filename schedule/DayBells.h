#pragma once

#include "GHelper/Sqlite/PlanRecords.h"
#include "schedule/DueRules.h"

#include <QDate>
#include <QString>
#include <QTime>

#include <functional>
#include <optional>

class TMainLists;
struct TGridData;

// A plan row that plays on a day by the scan's rules.
struct TDayBell
{
    PlanKind Kind;
    // The kind's place in the scan's order: once-only 0, daily 1, weekly 2, monthly 3.
    int KindOrder;
    int Row; // in its kind's list
    const TGridData &Data;
    QDate Day;
    // The local second it begins, as DueRules reads the cell. A time that a daylight-saving
    // jump skips stays what it is; DueRules::Moment gives the second the clock shows for it.
    QTime Begin;

    PlanFields Plan() const;
};

// The bells of one day: each plan row that plays on it by the scan's rules (DueRules), with its
// begin second, kind by kind in the scan's order (once-only, daily, weekly, monthly), each list
// in its row order. They are not sorted by time: a caller that wants that sorts them stably, so
// that within one second this order stands. The scan, the look-ahead, the next-plan line and the
// missed bells all walk the plans through it, so they cannot come to differ on what plays when.
class TDayBells
{
public:
    using Profile = std::function<QString()>;
    // holiday: a holiday holds back the repeating kinds. profile: the day's profile
    // (DueRules::DayProfile), asked for each repeating plan whose begin second is wanted.
    // makeUpAs: 1..7 on a make-up working day, the weekday weekly plans play as; 0 otherwise.
    TDayBells(const TMainLists &lists, const QDate &day, bool holiday, Profile profile,
              int makeUpAs = 0);

    // With the day's holiday, profile and make-up weekday as the lists remember them (the
    // scan's day).
    static TDayBells Remembered(const TMainLists &lists, const QDate &day);
    // The same worked out from the lists' rows: for another day than the scan's, which the
    // lists' memory is kept for.
    static TDayBells Afresh(const TMainLists &lists, const QDate &day);

    // Only the bells whose begin second is wanted. Asked before a plan's other rules: the
    // begin time rules out nearly every row without a date conversion.
    TDayBells &Beginning(std::function<bool(const QTime &begin)> wanted);
    // Only the plans of one kind.
    TDayBells &Only(PlanKind kind);
    // Hears of each plan with a wanted begin second that is skipped because a date does not
    // read (Verdict::BadDate or BadPlayDate), with that date's text.
    using BadDate = std::function<void(const TGridData &row, DueRules::Verdict verdict,
                                       const QString &badText)>;
    TDayBells &OnBadDate(BadDate heard);
    // Called before each row is looked at. The lists may change while it runs: their length
    // is read afresh for every row.
    TDayBells &BeforeRow(std::function<void(int row)> call);

    void ForEach(const std::function<void(const TDayBell &bell)> &visit) const;
    // One row of the kind's list as ForEach sees it (whatever Only says); nullopt when it is no
    // bell of the day.
    std::optional<TDayBell> Bell(PlanKind kind, int row) const;

private:
    std::optional<TDayBell> Judge(PlanKind kind, int order, int row, const TGridData *data) const;

    const TMainLists &FLists;
    QDate FDay;
    bool FHoliday;
    Profile FProfile;
    int FDayOfWeek;
    std::function<bool(const QTime &)> FWanted;
    std::optional<PlanKind> FOnly;
    BadDate FOnBadDate;
    std::function<void(int)> FBeforeRow;
};
