#pragma once

#include "GHelper/Sqlite/PlanRecords.h"
#include "schedule/DayBells.h"
#include "schedule/DueRules.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTime>

#include <functional>

class TMainLists;
class TVirtualTreeAdapter;
struct TGridData;

// Decides which plans fall due and appends them to the play queue (TPlayQueue).
// The scheduler (TScheduler) calls tmrCheckPlanTimer about three times a second; everything else
// works on the lists and the injected clock, so a test can run any second of any day.
//
// A pass looks at the current second and at every second since the previous pass, at most
// MaxCatchUpSeconds back and never before midnight, so a second that no pass saw (the thread
// busy, the clock stepped forward) is still played. Each plan is queued at most once for one
// begin second of one day, also when the clock steps back over midnight.
//
// The rows due in one pass are queued in the order of their begin seconds, and within one
// second once-only, daily, weekly, monthly, each kind in list order. The queue gets them
// before anything is written: a database that cannot be written never delays a bell.
class TDuePlanScan : public QObject
{
    Q_OBJECT

public:
    static constexpr int MaxCatchUpSeconds = DueRules::MaxCatchUpSeconds;

    explicit TDuePlanScan(TMainLists &lists, QObject *parent = nullptr);

    // Lets pending events run during the daily step, at most once per budgetMs of pass time.
    // The scheduler passes its services' Yield (QCoreApplication::processEvents in the program).
    void SetYield(std::function<void()> yield, int budgetMs = 20);

    // How long the scheduler's timer should wait before the next pass: passes fall three times a
    // second, the first a few milliseconds after the second begins, so a plan is seen as soon
    // as it is due (a free-running 333 ms timer sees it up to a third of a second late).
    int MsUntilNextPass() const;

    // The program started in this second: the first pass looks at it too, however late after
    // the start it comes.
    void SetStartSecond(const QDateTime &start);

    // One pass. It raises nothing: a once-only plan's status that cannot be written now is
    // kept for later (TWriteJournal) and the bell plays all the same.
    void tmrCheckPlanTimer();

    // The steps of a pass, for the seconds of the current pass (the current second when called
    // on their own).
    void CheckOncePlans();
    bool IsHolidayToday();
    void CheckDailyPlans();
    void CheckWeeklyPlans();
    void CheckMonthlyPlans();

    // Whether a pass has queued the plan (kind, ID, begin second) on that day.
    bool QueuedOn(const PlanFields &plan, const QDate &day) const;

    // The look-ahead's file has sounded at begin, however late the pass after it comes (the
    // whole process stood still): the plan is queued as the catch-up would, if the scan's
    // rules still play it then, unchanged. Only that plan: the others of its second did not
    // sound. True when it was queued.
    bool QueueSounded(const PlanFields &plan, const QDateTime &begin);

signals:
    // Something the operator should know but need not confirm (status bar).
    void Report(const QString &message);
    // Rows were added to the queue: the scheduler lets the player start the head at once.
    void PlansQueued();

private:
    // The seconds one pass examines, all on Today.
    struct Window
    {
        QDate Today;
        QList<QTime> Seconds;
        // Local times a daylight-saving jump skipped just before the pass: their plans are
        // due now, [SkippedFrom, SkippedTo).
        QTime SkippedFrom, SkippedTo;
        bool Contains(const QTime &time) const;
    };

    Window NextWindow();
    Window CurrentWindow() const;
    // One step alone, at the current second.
    void CheckNow(PlanKind kind);
    // A step collects the plans of its kind due in the window; QueueDue queues them in order.
    void CheckPlans(PlanKind kind, const Window &w, QList<PlanFields> &due);
    // The window's bells of one kind, with their unreadable dates reported.
    TDayBells Bells(const Window &w, PlanKind kind);
    bool IsHolidayToday(const Window &w);
    // The day's profile (DueRules::DayProfile); calendar rows whose dates do not read are
    // reported once.
    QString DayProfile(const Window &w);
    void QueueDue(QList<PlanFields> due, const Window &w);
    void MarkOnceWaiting(const QList<PlanFields> &plans);
    bool AlreadyQueuedToday(const PlanFields &plan, const Window &w) const;
    void RememberQueued(const PlanFields &plan, const QDate &day);
    // A plan skipped for a date that does not read.
    void ReportBadDate(const TGridData &row, DueRules::Verdict verdict, const QString &bad);
    void ReportOnce(const QString &key, const QString &message);

    TMainLists &FLists;
    std::function<void()> FYield;
    int FYieldBudgetMs = 20;
    int FYielding = 0;

    QDateTime FLastSecond; // the latest second a pass has looked at
    // Kind, ID and begin second of the plans queued, by day. The days before stay remembered
    // for a while: the clock may step back into them.
    QHash<QDate, QSet<QString>> FQueued;
    QSet<QString> FReported; // bad dates already reported
};
