// A year of bells: the real scan, queue and player run second by second over 366 simulated
// days with about a thousand stored plans, and an oracle written from the plan rules says, for
// every plan and every day, whether it had to play. Every (plan, day) pair is compared.
//
// The oracle works on the plans as the generator meant them (a date, a set of weekdays, a day
// of the month, a limit range), never on the stored texts or on the scan's code. What it has to
// know about the run itself is only which seconds the passes looked at: a begin second that no
// pass saw is still played when a pass comes at most five seconds later on the same day.
//
// The year runs three times: as it is, with another program locking plan.dll now and then (an
// exclusive lock, a write lock or a read transaction, from a second up to two minutes, mostly
// around bells and the ends of items), and locked as well with the disk full now and then (the
// journal's file takes nothing) and the journal started again from its file now and then.
// Locked, no bell may be missed or played twice and no log row or once-only status may be lost
// or doubled: they wait and go in when the file frees.
//
// A fourth run gives the plans day profiles and the year a profile calendar (ProfileCalendar.h):
// on each day only the plans of that day's profile may play, once-only plans aside.
//
// QUELM_YEAR_SEED=<n> runs another year (and other locks).

#include "GHelper/Sqlite/PlanRecords.h"
#include "GHelper/Sqlite/SqliteHelper.h"
#include "GHelper/Sqlite/WriteJournal.h"
#include "ProfileCalendar.h"
#include "common/FakeClock.h"
#include "common/FakeDialogs.h"
#include "common/FakeMediaPlayer.h"
#include "common/FillableDisk.h"
#include "common/HeldLock.h"
#include "common/PlanTexts.h"
#include "common/RunLog.h"
#include "common/SchedulerServices.h"
#include "common/TestDatabase.h"
#include "lists/ListLoaders.h"
#include "lists/MainLists.h"
#include "platform/SoundVolume.h"
#include "schedule/DuePlanScan.h"
#include "schedule/Player.h"
#include "schedule/Scheduler.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace {

// 2027-07-01 .. 2028-06-30: a year end, 29 February 2028 and months of 28 to 31 days.
const QDate kFirstDay(2027, 7, 1);
constexpr int kYearDays = 366;
// QUELM_YEAR_DAYS=<n> runs only the first n days (while profiling).
const int kDays = qEnvironmentVariableIsSet("QUELM_YEAR_DAYS")
                      ? qBound(1, qEnvironmentVariableIntValue("QUELM_YEAR_DAYS"), kYearDays)
                      : kYearDays;
constexpr qint64 kDaySecs = 86400;
constexpr int kCatchUpSeconds = 5;

// The weekday characters by the rule's own table, Sunday first.
const QString kCharFromSunday[7] = {
    QStringLiteral("日"), QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"),
    QStringLiteral("四"), QStringLiteral("五"), QStringLiteral("六"),
};
// A day known to be a Sunday: the oracle counts weekdays from it.
const QDate kSomeSunday(2027, 7, 4);

QString WeekdayChar(const QDate &d)
{
    const qint64 n = kSomeSunday.daysTo(d);
    return kCharFromSunday[((n % 7) + 7) % 7];
}

QString TimeText(int secondOfDay)
{
    return QTime(0, 0).addSecs(secondOfDay).toString(QStringLiteral("HH:mm:ss"));
}

QString DateText(const QDate &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

int DayOf(qint64 t)
{
    return int(t >= 0 ? t / kDaySecs : -((-t + kDaySecs - 1) / kDaySecs));
}

struct SimPlan
{
    PlanKind Kind = PlanKind::Daily;
    bool Enabled = true;
    QString Name;
    QDate Date;             // once-only
    QSet<QString> Weekdays; // weekly: the chosen characters
    int MonthDay = 0;       // monthly
    // Monthly by weekday instead: the MonthNth (1..4, or -1: the last) MonthWeekday (Sunday 0).
    int MonthNth = 0;
    int MonthWeekday = 0;
    bool LeadingZero = false; // monthly day written "05": still that day of month
    int Begin = 0;            // seconds of the day
    int End = 0;
    QDate LimitBegin, LimitEnd; // null: no limit range
    int Profile = SimProfileCalendar::Regular;
    qint64 LengthMs = 0;
    QString Music;
    QString Id;
    int ListPos = -1;

    QString PlayDateText() const
    {
        switch (Kind) {
        case PlanKind::Once:
            return DateText(Date);
        case PlanKind::Daily:
            return QStringLiteral("每天");
        case PlanKind::Weekly: {
            // Monday first, joined by "、", as the weekly editor writes them.
            QStringList days;
            for (int i = 1; i <= 7; ++i)
                if (Weekdays.contains(kCharFromSunday[i % 7]))
                    days << kCharFromSunday[i % 7];
            return QStringLiteral("周") + days.join(QStringLiteral("、"));
        }
        case PlanKind::Monthly:
            if (MonthNth != 0)
                return QStringLiteral("每月%1个周%2")
                    .arg(MonthNth < 0
                             ? QStringLiteral("最后一")
                             : QStringLiteral("第") + QStringLiteral("一二三四")[MonthNth - 1],
                         kCharFromSunday[MonthWeekday]);
            return QStringLiteral("每月 %1 号")
                .arg(LeadingZero ? QStringLiteral("%1").arg(MonthDay, 2, 10, QLatin1Char('0'))
                                 : QString::number(MonthDay));
        }
        return {};
    }
};

struct SimHoliday
{
    bool Enabled;
    QDate Begin, End;
};

// The rules, from the plan as meant. Is the day one of the plan's days? A make-up working day
// (makeUpAs: Monday 1 .. Sunday 7) is that weekday for weekly plans.
bool OnItsDay(const SimPlan &p, const QDate &d, int makeUpAs = 0)
{
    switch (p.Kind) {
    case PlanKind::Once:
        return d == p.Date;
    case PlanKind::Daily:
        return true;
    case PlanKind::Weekly:
        return p.Weekdays.contains(makeUpAs ? kCharFromSunday[makeUpAs % 7] : WeekdayChar(d));
    case PlanKind::Monthly:
        if (p.MonthNth != 0) {
            if (WeekdayChar(d) != kCharFromSunday[p.MonthWeekday])
                return false;
            // Counted in whole weeks from the month's start, or a week later in another month.
            return p.MonthNth < 0 ? d.addDays(7).month() != d.month()
                                  : (d.day() + 6) / 7 == p.MonthNth;
        }
        return d.day() == p.MonthDay;
    }
    return false;
}

// Do a holiday or the plan's limit range hold it back? Never a once-only plan; no holiday a
// make-up working day.
bool HeldBack(const SimPlan &p, const QDate &d, bool holiday, int makeUpAs = 0)
{
    if (p.Kind == PlanKind::Once)
        return false;
    return (holiday && !makeUpAs)
           || (p.LimitBegin.isValid() && p.LimitBegin <= d && d <= p.LimitEnd);
}

// Is the plan one of the day's profile? Once-only plans always are.
bool InForce(const SimPlan &p, int dayProfile)
{
    return p.Kind == PlanKind::Once || p.Profile == dayProfile;
}

// Must the plan play on this day, provided a pass sees its begin second?
bool RuleSaysPlays(const SimPlan &p, const QDate &d, bool holiday, int dayProfile, int makeUpAs = 0)
{
    return p.Enabled && OnItsDay(p, d, makeUpAs) && !HeldBack(p, d, holiday, makeUpAs)
           && InForce(p, dayProfile);
}

class FixedVolume final : public TSoundVolume
{
public:
    bool Available() override { return true; }
    QString Reason() const override { return {}; }
    quint32 GetVolume() override { return 0xFFFFFFFFu; }
    bool SetVolume(quint32) override { return true; }
};

// The plans and holidays of the year, made from one seed.
struct YearPlan
{
    std::vector<SimPlan> Plans;
    std::vector<SimHoliday> Holidays;
    std::vector<bool> HolidayOn; // per simulated day
    SimProfileCalendar Calendar;

    void Make(QRandomGenerator &rng, const QString &musicFolder);

private:
    int RandomBegin(QRandomGenerator &rng, const std::vector<int> &bells);
    void RandomLimit(QRandomGenerator &rng, SimPlan &p);
};

QDate DayInYear(QRandomGenerator &rng)
{
    return kFirstDay.addDays(rng.bounded(kYearDays));
}

int YearPlan::RandomBegin(QRandomGenerator &rng, const std::vector<int> &bells)
{
    const int r = rng.bounded(100);
    if (r < 60) // shared school-bell seconds
        return bells[rng.bounded(int(bells.size()))];
    if (r < 65)
        return 0;
    if (r < 70)
        return int(kDaySecs) - 10 + rng.bounded(9); // 23:59:50 .. 23:59:58
    return rng.bounded(int(kDaySecs) - 1);
}

void YearPlan::RandomLimit(QRandomGenerator &rng, SimPlan &p)
{
    const int r = rng.bounded(100);
    if (r >= 30)
        return;
    if (r < 3) { // around the whole year: never plays
        p.LimitBegin = kFirstDay.addDays(-10);
        p.LimitEnd = kFirstDay.addDays(kYearDays + 10);
    } else if (r < 6) { // before the year: no effect
        p.LimitBegin = QDate(2026, 1, 1);
        p.LimitEnd = kFirstDay.addDays(-1);
    } else if (r < 10) { // one day
        p.LimitBegin = p.LimitEnd = DayInYear(rng);
    } else if (r < 14) { // across the start of the year
        p.LimitBegin = kFirstDay.addDays(-rng.bounded(1, 30));
        p.LimitEnd = kFirstDay.addDays(rng.bounded(0, 30));
    } else if (r < 18) { // across the end of the year
        p.LimitBegin = kFirstDay.addDays(kYearDays - rng.bounded(1, 30));
        p.LimitEnd = kFirstDay.addDays(kYearDays + rng.bounded(0, 30));
    } else if (r < 20) { // over New Year and 29 February
        p.LimitBegin = QDate(2027, 12, 31);
        p.LimitEnd = QDate(2028, 2, 29);
    } else {
        p.LimitBegin = DayInYear(rng);
        p.LimitEnd = p.LimitBegin.addDays(rng.bounded(1, 90));
    }
}

void YearPlan::Make(QRandomGenerator &rng, const QString &musicFolder)
{
    Holidays = {
        {true, QDate(2027, 6, 28), QDate(2027, 7, 2)},    // begins before the year
        {true, QDate(2027, 10, 1), QDate(2027, 10, 7)},   // a week
        {false, QDate(2027, 10, 5), QDate(2027, 10, 12)}, // disabled, overlapping it
        {false, QDate(2028, 4, 1), QDate(2028, 4, 30)},   // disabled
        {true, QDate(2027, 12, 31), QDate(2028, 1, 1)},   // over New Year
        {true, QDate(2028, 1, 1), QDate(2028, 1, 3)},     // overlapping that
        {true, QDate(2028, 2, 28), QDate(2028, 3, 1)},    // around 29 February
        {true, QDate(2028, 6, 30), QDate(2028, 7, 2)},    // the last day
    };
    for (int i = 0; i < 3; ++i) {
        const QDate b = DayInYear(rng);
        Holidays.push_back({i != 0, b, b.addDays(rng.bounded(0, 10))});
    }
    HolidayOn.assign(kYearDays, false);
    for (int d = 0; d < kYearDays; ++d) {
        const QDate day = kFirstDay.addDays(d);
        for (const SimHoliday &h : Holidays)
            if (h.Enabled && h.Begin <= day && day <= h.End)
                HolidayOn[d] = true;
    }

    std::vector<int> bells;
    for (int i = 0; i < 60; ++i)
        bells.push_back(rng.bounded(int(kDaySecs) - 1));

    struct KindCount
    {
        PlanKind Kind;
        int Count;
    };
    const KindCount counts[] = {{PlanKind::Once, 475},
                                {PlanKind::Daily, 10},
                                {PlanKind::Weekly, 75},
                                {PlanKind::Monthly, 440}};
    const QDate specialOnceDates[] = {kFirstDay,          QDate(2027, 12, 31), QDate(2028, 1, 1),
                                      QDate(2028, 2, 29), QDate(2027, 10, 3),  QDate(2028, 6, 30)};
    for (const KindCount &kc : counts) {
        for (int i = 0; i < kc.Count; ++i) {
            SimPlan p;
            p.Kind = kc.Kind;
            p.Enabled = rng.bounded(100) >= 10;
            p.Begin = RandomBegin(rng, bells);
            const int end = p.Begin + (rng.bounded(2) ? rng.bounded(1, 6) : rng.bounded(6, 1800));
            p.End = std::min<int>(end, int(kDaySecs) - 1);
            switch (kc.Kind) {
            case PlanKind::Once: {
                const int r = rng.bounded(100);
                if (r < 10)
                    p.Date = QDate(2027, 1, 1).addDays(rng.bounded(181)); // already past
                else if (r < 15)
                    p.Date = kFirstDay.addDays(kYearDays + rng.bounded(60)); // after the year
                else if (r < 25)
                    p.Date = specialOnceDates[rng.bounded(int(std::size(specialOnceDates)))];
                else
                    p.Date = DayInYear(rng);
                break;
            }
            case PlanKind::Daily:
                break;
            case PlanKind::Weekly: {
                const int r = rng.bounded(100);
                const int n = r < 65 ? 1 : r < 85 ? 2 : rng.bounded(3, 8);
                while (p.Weekdays.size() < n)
                    p.Weekdays.insert(kCharFromSunday[rng.bounded(7)]);
                break;
            }
            case PlanKind::Monthly: {
                const int r = rng.bounded(100);
                p.MonthDay = r < 15 ? rng.bounded(28, 32) : rng.bounded(1, 32);
                p.LeadingZero = p.MonthDay < 10 && rng.bounded(100) < 5;
                break;
            }
            }
            if (kc.Kind != PlanKind::Once)
                RandomLimit(rng, p);
            const int len = rng.bounded(100);
            p.LengthMs = len < 70   ? rng.bounded(1000, 3001)
                         : len < 85 ? rng.bounded(0, 1000)
                         : len < 95 ? rng.bounded(4000, 8001)
                                    : rng.bounded(20000, 60001);
            p.Name = QStringLiteral("计划%1").arg(Plans.size());
            Plans.push_back(p);
        }
    }
    // Twins: another plan of the same kind, name and begin second (queued by ID, both play).
    for (int i = 0; i < 12; ++i) {
        SimPlan twin = Plans[rng.bounded(int(Plans.size()))];
        twin.Enabled = true;
        Plans.push_back(twin);
    }
    // One file per plan: the player's opens and the log rows name the plan by it.
    for (size_t i = 0; i < Plans.size(); ++i)
        Plans[i].Music = QDir(musicFolder).filePath(QStringLiteral("bell%1.mp3").arg(i));
}

// One row that a pass appended to the queue.
struct Append
{
    int Plan;
    qint64 PassSecond; // seconds since the first day's midnight
    int Pass;          // running number of the pass
};

// The clock jumped over a begin second: the thread was busy for that long.
struct Skip
{
    qint64 Begin;
    int Seconds;
};

struct Counters
{
    int Visits = 0, Passes = 0, Checks = 0, Ticks = 0, QuietSeconds = 0;
    int ShortSkips = 0, LongSkips = 0, MidnightSkips = 0;
    int MustPlay = 0, ByKind[4] = {0, 0, 0, 0};
    int CaughtLate = 0, Lost = 0, HeldBack = 0, SharedSeconds = 0, TwinPlays = 0, WaitedOut = 0;
    int ProfilePlays = 0, OutOfProfile = 0; // plays of non-regular plans; plans of another profile
    int MakeUpPlays = 0;                    // on make-up working days
    int ByWeekdayPlays = 0;                 // of monthly plans by weekday
    int Locks = 0, LocksByKind[3] = {0, 0, 0}, LockReports = 0, MostKept = 0;
    int DiskFulls = 0, HeldVisits = 0, Restarts = 0;
    qint64 LockedSeconds = 0;
    qint64 PassNs = 0, CheckNs = 0, TickNs = 0, HarvestNs = 0;
};

// The program's lists, scan and player over a temporary plan.dll, driven second by second
// through the year, and what they did.
class YearRun : public QObject
{
public:
    // withLocks: another program locks plan.dll at random moments of the year. withDisk: the
    // disk is full now and then, and the journal is started again from its file now and then.
    YearRun(quint32 seed, bool withLocks, bool withDisk = false);
    ~YearRun() override { ReleaseLock(); }

    // Gives the plans profiles and the year a profile calendar (before Store).
    void AddProfileCalendar();
    // Stores the plans and holidays in plan.dll and loads the lists from it.
    void Store();
    // Every day of the year; then the queue plays out with no more passes.
    void Walk();
    // Compares every (plan, day) pair with the oracle, the queue's order within a second, the
    // opens, the log rows and the once-only statuses.
    void Check();
    void Summary(qint64 elapsedMs) const;

    QStringList Problems; // the first things that went wrong
    Counters N;

private:
    void Problem(const QString &text);
    void PlanDay(int day);
    void Visit(qint64 t, bool withPasses, bool quiet);
    void Pass(qint64 t);
    void HarvestLog();
    bool Busy() const;
    // Takes the locks due by second t and gives up the one whose time is over.
    void UpdateLock(qint64 t);
    void ReleaseLock();
    bool Seen(qint64 second) const;
    int PlanOfQueueRow(int row) const;
    QString At(qint64 t) const { return FOrigin.addSecs(t).toString(Qt::ISODate); }

    quint32 FSeed;
    QRandomGenerator FRng;
    FakeDialogs FDialogs;
    TestDatabase FDb;
    // Times in UTC: no daylight-saving gaps in the simulated days.
    const QDateTime FOrigin{kFirstDay, QTime(0, 0), Qt::UTC};
    FakeClock FClock{FOrigin};
    TMainLists FLists;
    FakeMediaPlayer FMp;
    FakeMediaPlayer FPreview;
    FixedVolume FVolume;
    // The program's scheduler; the walk calls its timers' handlers. It starts before the year.
    TScheduler FScheduler{FLists, Services()};
    TPlayer &FPlayer = FScheduler.Player();
    TDuePlanScan &FScan = FScheduler.Scan();
    TSchedulerServices Services();

    YearPlan FYear;
    std::vector<SimPlan> &FPlans = FYear.Plans;
    QHash<QString, int> FPlanByMusic;
    QHash<QString, int> FPlanByKindId; // "kind|ID"

    // The walk.
    std::vector<int> FBeginSeconds; // every plan's begin second and midnight, ascending
    std::vector<int> FStops;        // the seconds of the current day the walk stops at
    std::map<qint64, int> FSkips;   // begin seconds still to skip, and by how much
    bool FTickerWasOn = false;
    int FPassNo = 0;
    // The rows appended to the queue in this pass: their row while still queued, else the plan
    // they held when they left (within a pass the head may leave: an item waited out).
    struct NewRow
    {
        int Row = -1;
        int Plan = -1;
    };
    std::vector<NewRow> FNewRows;

    // What the run did.
    std::vector<Append> FAppends;
    std::vector<qint64> FPassSeconds; // distinct seconds with a pass, ascending
    std::vector<Skip> FSkipped;
    std::vector<int> FOpens;
    std::vector<int> FLogged;
    std::vector<int> FNotPlayed; // items whose end time had passed before they could start

    // Another program's locks: begin second -> length in seconds and kind.
    struct LockPlan
    {
        int Seconds;
        int Kind; // 0 exclusive, 1 immediate, 2 a read transaction
    };
    bool FWithLocks;
    QRandomGenerator FLockRng;
    bool FWithDisk;
    QRandomGenerator FDiskRng;
    FillableDisk FDisk;
    // The disk fills and frees, and the journal starts again from its file, at random visits.
    void DiskAndRestarts();
    std::multimap<qint64, LockPlan> FLocks;
    HeldLock FLock{FDb.DbPath()}; // the other program's connection and its lock
    qint64 FLockUntil = 0;
    int FLockKind = 0;
};

YearRun::YearRun(quint32 seed, bool withLocks, bool withDisk)
    : FSeed(seed)
    , FRng(seed)
    , FWithLocks(withLocks)
    , FLockRng(seed ^ 0x5eedu)
    , FWithDisk(withDisk)
    , FDiskRng(seed ^ 0xd15cu)
{
    FLists.SetupColumns();
    FYear.Make(FRng, FDb.Folder());
    FOpens.assign(FPlans.size(), 0);
    FLogged.assign(FPlans.size(), 0);
    FNotPlayed.assign(FPlans.size(), 0);

    connect(FLists.vstPlaying.Model(), &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) {
                for (int r = first; r <= last; ++r)
                    FNewRows.push_back({r, -1});
            });
    connect(FLists.vstPlaying.Model(), &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex &, int first, int last) {
                for (NewRow &n : FNewRows) {
                    if (n.Row < first)
                        continue;
                    if (n.Row <= last) {
                        n.Plan = PlanOfQueueRow(n.Row);
                        n.Row = -1;
                    } else {
                        n.Row -= last - first + 1;
                    }
                }
            });
    // The fake player gives each plan's file its plan's length.
    FMp.LengthOf = [this](const QString &file) {
        const int i = FPlanByMusic.value(file, -1);
        return i >= 0 ? FPlans[size_t(i)].LengthMs : FMp.NextLength;
    };
    connect(&FMp, &TMediaPlayer::Loaded, this, [this] {
        const int i = FPlanByMusic.value(FMp.FileName(), -1);
        if (i < 0) {
            Problem(QStringLiteral("opened an unknown file %1").arg(FMp.FileName()));
            return;
        }
        ++FOpens[size_t(i)];
        if (FLists.vstPlaying.GetRowCount() == 0
            || FLists.vstPlaying.GetCell(PlanCol::MusicUrl, 0) != FMp.FileName())
            Problem(QStringLiteral("opened %1, not the queue head").arg(FPlans[size_t(i)].Name));
    });
    // While plan.dll is locked the status bar says so; else nothing is to be reported.
    connect(&FScan, &TDuePlanScan::Report, this, [this](const QString &m) {
        if (FLock.Held())
            ++N.LockReports;
        else
            Problem(QStringLiteral("scan report: ") + m);
    });
    // A full disk is said too: an item's start record cannot be kept then.
    connect(&FPlayer, &TPlayer::Report, this, [this](const QString &m) {
        if (FLock.Held())
            ++N.LockReports;
        else if (!(FDisk.Full && m.contains(QStringLiteral("的开始"))))
            Problem(QStringLiteral("player report: ") + m);
    });
}

TSchedulerServices YearRun::Services()
{
    TSchedulerServices s = TestSchedulerServices(FMp, FPreview, FVolume, FDb.Folder());
    // No yield: a timer on real time must not fire in the middle of a simulated pass.
    return s;
}

void YearRun::UpdateLock(qint64 t)
{
    if (FLock.Held() && t >= FLockUntil)
        ReleaseLock();
    while (!FLocks.empty() && FLocks.begin()->first <= t) {
        const auto [begin, lock] = *FLocks.begin();
        FLocks.erase(FLocks.begin());
        if (FLock.Held() || begin + lock.Seconds <= t)
            continue; // one lock at a time; one that a skip jumped over has passed
        static const HeldLock::Kind kKinds[] = {HeldLock::Exclusive, HeldLock::Write,
                                                HeldLock::Read};
        if (!FLock.Take(kKinds[lock.Kind])) {
            Problem(QStringLiteral("cannot lock plan.dll at %1: %2").arg(At(t), FLock.Error()));
            continue;
        }
        FLockUntil = begin + lock.Seconds;
        FLockKind = lock.Kind;
        ++N.Locks;
        ++N.LocksByKind[lock.Kind];
        N.LockedSeconds += FLockUntil - t;
    }
}

void YearRun::DiskAndRestarts()
{
    if (!FWithDisk)
        return;
    TWriteJournal &journal = TWriteJournal::Instance();
    const int r = FDiskRng.bounded(1000);
    if (!FDisk.Full && FLock.Held() && r < 30) {
        FDisk.Full = true;
        ++N.DiskFulls;
    } else if (FDisk.Full && r < 60) {
        FDisk.Full = false;
    }
    N.HeldVisits += journal.HeldInMemoryOnly();
    // A restart keeps only what the file holds; one while rows are only in memory would lose
    // them, as a real one would. A restarted program plays again once it has read its lists,
    // which an exclusive lock forbids; reading them tells the journal which database it is.
    const bool readable = !FLock.Held() || FLockKind != 0;
    // A restart while an item plays would cut it off (its start record then gives it one
    // "播放中断" row, tested on its own); the year restarts between items.
    const bool between = FLists.vstPlaying.GetRowCount() == 0;
    if (FDiskRng.bounded(1000) < 5 && !journal.HeldInMemoryOnly() && readable && between) {
        journal.Reload();
        journal.NoteDatabaseRead();
        ++N.Restarts;
    }
}

void YearRun::ReleaseLock()
{
    FLock.Release();
}

void YearRun::Problem(const QString &text)
{
    if (Problems.size() < 40)
        Problems << text;
}

void YearRun::AddProfileCalendar()
{
    std::vector<PlanKind> kinds;
    for (const SimPlan &p : FPlans)
        kinds.push_back(p.Kind);
    FYear.Calendar.Make(FSeed ^ 0xca1eu, kinds, kFirstDay, kYearDays);
    int monthly = 0;
    for (size_t i = 0; i < FPlans.size(); ++i) {
        FPlans[i].Profile = FYear.Calendar.OfPlan(i);
        // Every ninth monthly plan falls on an n-th or the last weekday instead of a day.
        if (FPlans[i].Kind == PlanKind::Monthly && monthly++ % 9 == 0) {
            FPlans[i].MonthNth = monthly % 5 == 0 ? -1 : monthly % 5;
            FPlans[i].MonthWeekday = monthly % 7;
        }
    }
}

void YearRun::Store()
{
    for (size_t i = 0; i < FPlans.size(); ++i) {
        QFile f(FPlans[i].Music);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("ID3");
        FPlanByMusic.insert(FPlans[i].Music, int(i));
    }

    // One transaction: a thousand separate writes would wait for the disk a thousand times.
    QStringList sql{QStringLiteral("begin;")};
    const auto q = [](const QString &v) { return SqliteHelper::Quoted(v); };
    for (const SimPlan &p : FPlans) {
        const bool limited = p.LimitBegin.isValid();
        sql << QStringLiteral("insert into tb_Plan (PlanType, Status, PlanName, PlayDate, "
                              "BeginTime, EndTime, MusicUrl, LimitBeginDate, LimitEndDate) "
                              "values (%1,%2,%3,%4,%5,%6,%7,%8,%9);")
                   .arg(q(PlanKindText(p.Kind)), q(p.Enabled ? kEnabled : kDisabled), q(p.Name),
                        q(p.PlayDateText()), q(TimeText(p.Begin)), q(TimeText(p.End)), q(p.Music),
                        q(limited ? DateText(p.LimitBegin) : PlanText::NoLimit),
                        q(limited ? DateText(p.LimitEnd) : PlanText::NoLimit));
    }
    for (const SimHoliday &h : FYear.Holidays)
        sql << QStringLiteral("insert into tb_Holiday (HolidayName, Status, BeginDate, "
                              "EndDate) values ('假日',%1,%2,%3);")
                   .arg(q(h.Enabled ? kEnabled : kDisabled), q(DateText(h.Begin)),
                        q(DateText(h.End)));
    sql << QStringLiteral("commit;");
    FDb.Exec(sql.join(QLatin1Char('\n')));
    const QStringList ids = FDb.Column(QStringLiteral("select ID from tb_Plan order by ID"));
    QCOMPARE(ids.size(), qsizetype(FPlans.size()));
    for (size_t i = 0; i < FPlans.size(); ++i) {
        FPlans[i].Id = ids[qsizetype(i)];
        FPlanByKindId.insert(PlanKindText(FPlans[i].Kind) + QLatin1Char('|') + FPlans[i].Id,
                             int(i));
    }
    if (FYear.Calendar.Used) {
        FDb.Exec(FYear.Calendar.Sql(ids));
        Required(LoadProfileDayList(FLists.vstProfileDay));
        QCOMPARE(FLists.vstProfileDay.GetRowCount(), int(FYear.Calendar.Assignments.size()));
    }

    for (PlanKind k : {PlanKind::Once, PlanKind::Daily, PlanKind::Weekly, PlanKind::Monthly})
        Required(LoadPlanList(*FLists.PlanList(PlanKindText(k)), PlanKindText(k)));
    Required(LoadHolidayList(FLists.vstHoliday));
    QCOMPARE(FLists.vstHoliday.GetRowCount(), int(FYear.Holidays.size()));

    // Where each plan stands in its list: the order of one kind within a second.
    for (PlanKind k : {PlanKind::Once, PlanKind::Daily, PlanKind::Weekly, PlanKind::Monthly}) {
        const TVirtualTreeAdapter &list = *FLists.PlanList(PlanKindText(k));
        for (int r = 0; r < list.GetRowCount(); ++r) {
            const int i = FPlanByKindId.value(
                PlanKindText(k) + QLatin1Char('|') + list.GetCell(PlanCol::ID, r), -1);
            QVERIFY(i >= 0);
            FPlans[size_t(i)].ListPos = r;
        }
    }
    for (const SimPlan &p : FPlans)
        QVERIFY2(p.ListPos >= 0, qPrintable(p.Name));

    for (const SimPlan &p : FPlans)
        FBeginSeconds.push_back(p.Begin);
    FBeginSeconds.push_back(0);
    std::sort(FBeginSeconds.begin(), FBeginSeconds.end());
    FBeginSeconds.erase(std::unique(FBeginSeconds.begin(), FBeginSeconds.end()),
                        FBeginSeconds.end());
}

// One day's stops: every begin second, midnight, the end seconds of the plans due that day and
// a few others. Two begin seconds of due plans are skipped, by up to five seconds or by more,
// and now and then a late-evening one over midnight.
void YearRun::PlanDay(int day)
{
    const QDate d = kFirstDay.addDays(day);
    FStops = FBeginSeconds;
    std::vector<int> dueBegins;
    for (const SimPlan &p : FPlans) {
        if (RuleSaysPlays(p, d, FYear.HolidayOn[size_t(day)], FYear.Calendar.OfDay(day),
                          FYear.Calendar.MakeUpOn(day))) {
            FStops.push_back(p.End);
            dueBegins.push_back(p.Begin);
        }
    }
    for (int i = 0; i < 8; ++i)
        FStops.push_back(FRng.bounded(int(kDaySecs)));
    std::sort(FStops.begin(), FStops.end());
    FStops.erase(std::unique(FStops.begin(), FStops.end()), FStops.end());
    if (FWithLocks) {
        // Mostly over a bell or the end of an item, else anywhere in the day.
        std::vector<int> dueEnds;
        for (const SimPlan &p : FPlans)
            if (RuleSaysPlays(p, d, FYear.HolidayOn[size_t(day)], FYear.Calendar.OfDay(day),
                              FYear.Calendar.MakeUpOn(day)))
                dueEnds.push_back(p.End);
        for (int i = 0; i < 3; ++i) {
            const int r = FLockRng.bounded(100);
            int at = FLockRng.bounded(int(kDaySecs));
            if (r < 40 && !dueBegins.empty())
                at = dueBegins[size_t(FLockRng.bounded(int(dueBegins.size())))]
                     + FLockRng.bounded(-2, 2);
            else if (r < 70 && !dueEnds.empty())
                at = dueEnds[size_t(FLockRng.bounded(int(dueEnds.size())))]
                     + FLockRng.bounded(-2, 2);
            at = qBound(0, at, int(kDaySecs) - 2);
            const int seconds =
                FLockRng.bounded(100) < 60 ? FLockRng.bounded(1, 6) : FLockRng.bounded(6, 121);
            FLocks.emplace(day * kDaySecs + at, LockPlan{seconds, FLockRng.bounded(3)});
        }
    }
    if (dueBegins.empty())
        return;
    for (int i = 0; i < 2; ++i) {
        const int b = dueBegins[size_t(FRng.bounded(int(dueBegins.size())))];
        const int k = FRng.bounded(100) < 60 ? FRng.bounded(1, 6) : FRng.bounded(6, 31);
        FSkips.emplace(day * kDaySecs + b, k);
    }
    for (int b : dueBegins)
        if (b >= kDaySecs - 10 && FRng.bounded(100) < 30)
            FSkips.emplace(day * kDaySecs + b, FRng.bounded(1, 16));
}

bool YearRun::Busy() const
{
    // Writes that wait for the database are retried every few seconds, so those come too.
    return FLists.vstPlaying.GetRowCount() > 0 || FPlayer.tmrMusicPlayTime.isActive()
           || TWriteJournal::Instance().Pending() > 0;
}

void YearRun::Walk()
{
    const qint64 lastSecond = kDays * kDaySecs - 1;
    bool landing = false; // the first second after a skip always has a pass
    int day = -1;
    qint64 t = 0;
    while (t <= lastSecond) {
        if (DayOf(t) != day) {
            ReleaseLock(); // the harvest reads and empties tb_Log
            HarvestLog();
            for (int d = day + 1; d <= DayOf(t); ++d)
                PlanDay(d);
            day = DayOf(t);
        }
        const bool atStop = std::binary_search(FStops.begin(), FStops.end(), int(t % kDaySecs));
        Visit(t, true, !atStop && !landing && FRng.bounded(100) < 2);
        landing = false;

        // While anything plays every second comes; else the next stop.
        qint64 next = t + 1;
        if (!Busy()) {
            const auto it = std::upper_bound(FStops.begin(), FStops.end(), int(t % kDaySecs));
            next = it != FStops.end() ? day * kDaySecs + *it : (day + 1) * kDaySecs;
        }
        const auto skip = FSkips.upper_bound(t);
        if (skip != FSkips.end() && skip->first <= next) {
            next = skip->first + skip->second;
            FSkipped.push_back({skip->first, skip->second});
            landing = true;
            FSkips.erase(FSkips.begin(), FSkips.upper_bound(next));
        }
        t = next;
    }
    const qint64 drainLimit = t + 3600;
    FLocks.clear();
    while (Busy() && t < drainLimit)
        Visit(t++, false, false);
    QVERIFY2(!Busy(), "the queue did not play out");
    ReleaseLock();
    HarvestLog();
}

// One visited second: passes, queue checks and a countdown tick in no fixed order, as the
// window's timers deliver them. A quiet second has no pass (the thread was busy).
void YearRun::Visit(qint64 t, bool withPasses, bool quiet)
{
    enum What { PassEvent, CheckEvent, TickEvent };
    struct Event
    {
        int Ms;
        What Kind;
    };
    std::vector<Event> events;
    if (withPasses && !quiet) {
        // Passes fall early in each third of the second, one to three of them.
        static const int kOffsets[] = {5, 338, 671};
        const int r = FRng.bounded(100);
        const int count = r < 45 ? 1 : r < 80 ? 2 : 3;
        const int odd = FRng.bounded(3);
        for (int i = 0; i < 3; ++i)
            if (count == 3 || (count == 2) == (i != odd))
                events.push_back({kOffsets[i] + FRng.bounded(30), PassEvent});
    }
    const int phase = FRng.bounded(333);
    for (int i = 0; i < 3; ++i)
        events.push_back({phase + 333 * i, CheckEvent});
    // The 1 s countdown ticks once in a second it was already running at the start of.
    if (FTickerWasOn)
        events.push_back({FRng.bounded(1000), TickEvent});
    std::stable_sort(events.begin(), events.end(),
                     [](const Event &a, const Event &b) { return a.Ms < b.Ms; });

    UpdateLock(t);
    ++N.Visits;
    N.QuietSeconds += quiet;
    bool passed = false;
    QElapsedTimer timer;
    for (const Event &e : events) {
        FClock.Set(FOrigin.addMSecs(t * 1000 + e.Ms));
        timer.start();
        switch (e.Kind) {
        case PassEvent:
            Pass(t);
            if (!passed)
                FPassSeconds.push_back(t);
            passed = true;
            ++N.Passes;
            N.PassNs += timer.nsecsElapsed();
            break;
        case CheckEvent:
            FScheduler.RunQueueCheck();
            ++N.Checks;
            N.CheckNs += timer.nsecsElapsed();
            break;
        case TickEvent:
            if (FPlayer.tmrMusicPlayTime.isActive()) {
                FPlayer.tmrMusicPlayTimeTimer();
                ++N.Ticks;
                N.TickNs += timer.nsecsElapsed();
            }
            break;
        }
    }
    FTickerWasOn = FPlayer.tmrMusicPlayTime.isActive();
    N.MostKept = qMax(N.MostKept, TWriteJournal::Instance().Pending());
    DiskAndRestarts();
}

void YearRun::Pass(qint64 t)
{
    FNewRows.clear();
    ++FPassNo;
    FScheduler.RunScanPass();
    for (const NewRow &n : FNewRows) {
        const int i = n.Row >= 0 ? PlanOfQueueRow(n.Row) : n.Plan;
        if (i < 0)
            Problem(QStringLiteral("queued an unknown row"));
        else
            FAppends.push_back({i, t, FPassNo});
    }
}

int YearRun::PlanOfQueueRow(int row) const
{
    const TVirtualTreeAdapter &q = FLists.vstPlaying;
    return FPlanByKindId.value(
        q.GetCell(PlanCol::PlanType, row) + QLatin1Char('|') + q.GetCell(PlanCol::ID, row), -1);
}

// The log is read and emptied at every midnight: each item's end reloads today's rows, and a
// year of them would make the run slow, not different.
void YearRun::HarvestLog()
{
    QElapsedTimer timer;
    timer.start();
    const QStringList rows = RunLog::Rows(
        FDb.DbPath(),
        QStringLiteral("PlanType || '|' || Status || '|' || MusicUrl || '|' || CreateTime"));
    if (!rows.isEmpty())
        FDb.Exec(QStringLiteral("delete from tb_Log"));
    for (const QString &row : rows) {
        const QStringList f = row.split(QLatin1Char('|'));
        const int i = FPlanByMusic.value(f.value(2), -1);
        if (i < 0 || f.value(0) != PlanKindText(FPlans[size_t(i)].Kind)) {
            Problem(QStringLiteral("log row for no plan: ") + row);
            continue;
        }
        ++FLogged[size_t(i)];
        // Not played only when its end time had come before it could start: at or after the end
        // second, or on a later day (before its begin second).
        const SimPlan &p = FPlans[size_t(i)];
        const QTime ended = QDateTime::fromString(f.value(3), PlanText::StampFormat).time();
        const int endedAt = ended.isValid() ? ended.msecsSinceStartOfDay() / 1000 : -1;
        const bool waitedOut = endedAt >= p.End || (endedAt >= 0 && endedAt < p.Begin);
        if (f.value(1) == PlanStatusText(PlanStatus::NotPlayed) && waitedOut)
            ++FNotPlayed[size_t(i)];
        else if (f.value(1) != kCompleted)
            Problem(QStringLiteral("%1 logged %2 at %3").arg(p.Name, f.value(1), f.value(3)));
    }
    N.HarvestNs += timer.nsecsElapsed();
}

// Did a pass see this second? Its own second, or one at most five seconds later on the same
// day with no pass in between.
bool YearRun::Seen(qint64 second) const
{
    const auto it = std::lower_bound(FPassSeconds.begin(), FPassSeconds.end(), second);
    return it != FPassSeconds.end() && *it - second <= kCatchUpSeconds
           && DayOf(*it) == DayOf(second);
}

void YearRun::Check()
{
    // The walk did what it claims: a begin second skipped by at most five seconds on the same
    // day is seen, one skipped by more is not.
    for (const Skip &s : FSkipped) {
        const bool overMidnight = DayOf(s.Begin + s.Seconds) != DayOf(s.Begin);
        ++(overMidnight                   ? N.MidnightSkips
           : s.Seconds <= kCatchUpSeconds ? N.ShortSkips
                                          : N.LongSkips);
        const bool expectSeen = s.Seconds <= kCatchUpSeconds && !overMidnight;
        if (Seen(s.Begin) != expectSeen)
            Problem(QStringLiteral("skip of %1 s from %2: seen %3")
                        .arg(s.Seconds)
                        .arg(At(s.Begin))
                        .arg(Seen(s.Begin)));
    }

    // Each queued row within five seconds after its plan's begin second, on a day of the year.
    std::vector<std::vector<int>> played(FPlans.size(), std::vector<int>(kDays, 0));
    for (const Append &a : FAppends) {
        const int d = DayOf(a.PassSecond);
        const SimPlan &p = FPlans[size_t(a.Plan)];
        const qint64 due = d * kDaySecs + p.Begin;
        if (d < 0 || d >= kDays || a.PassSecond < due || a.PassSecond - due > kCatchUpSeconds) {
            Problem(QStringLiteral("%1 (%2) queued at %3")
                        .arg(p.Name, TimeText(p.Begin), At(a.PassSecond)));
            continue;
        }
        ++played[size_t(a.Plan)][size_t(d)];
    }

    // Every (plan, day) pair: played once when it must, else never.
    for (size_t i = 0; i < FPlans.size(); ++i) {
        const SimPlan &p = FPlans[i];
        for (int d = 0; d < kDays; ++d) {
            const QDate date = kFirstDay.addDays(d);
            const bool holiday = FYear.HolidayOn[size_t(d)];
            const int makeUp = FYear.Calendar.MakeUpOn(d);
            const bool rule = RuleSaysPlays(p, date, holiday, FYear.Calendar.OfDay(d), makeUp);
            const qint64 due = d * kDaySecs + p.Begin;
            const bool must = rule && Seen(due);
            if (rule && !must)
                ++N.Lost;
            if (must) {
                ++N.MustPlay;
                ++N.ByKind[int(p.Kind)];
                if (!std::binary_search(FPassSeconds.begin(), FPassSeconds.end(), due))
                    ++N.CaughtLate;
            }
            if (p.Enabled && OnItsDay(p, date, makeUp) && HeldBack(p, date, holiday, makeUp))
                ++N.HeldBack;
            if (p.Enabled && OnItsDay(p, date, makeUp) && !InForce(p, FYear.Calendar.OfDay(d)))
                ++N.OutOfProfile;
            if (must && p.Kind != PlanKind::Once && p.Profile != SimProfileCalendar::Regular)
                ++N.ProfilePlays;
            N.MakeUpPlays += must && makeUp;
            N.ByWeekdayPlays += must && p.MonthNth != 0;
            const int got = played[i][size_t(d)];
            if (got != (must ? 1 : 0))
                Problem(QStringLiteral("%1 %2 %3 %4 (%5) on %6 %7: played %8 times, expected %9")
                            .arg(PlanKindText(p.Kind), p.Name, p.PlayDateText(), TimeText(p.Begin),
                                 p.LimitBegin.isValid() ? DateText(p.LimitBegin) + QLatin1Char('~')
                                                              + DateText(p.LimitEnd)
                                                        : PlanText::NoLimit,
                                 DateText(date), WeekdayChar(date))
                            .arg(got)
                            .arg(must ? 1 : 0));
        }
    }

    // Every queued item was logged once: opened once and completed, or, waited out past its
    // end time, never opened and not played.
    QHash<QString, int> nameCount;
    for (const SimPlan &p : FPlans)
        ++nameCount[p.Name];
    std::vector<int> queued(FPlans.size(), 0);
    for (size_t i = 0; i < FPlans.size(); ++i) {
        for (int d = 0; d < kDays; ++d)
            queued[i] += played[i][size_t(d)];
        if (nameCount.value(FPlans[i].Name) > 1)
            N.TwinPlays += queued[i];
        N.WaitedOut += FNotPlayed[i];
        if (FOpens[i] != queued[i] - FNotPlayed[i] || FLogged[i] != queued[i])
            Problem(QStringLiteral("%1: queued %2, opened %3, logged %4, waited out %5")
                        .arg(FPlans[i].Name)
                        .arg(queued[i])
                        .arg(FOpens[i])
                        .arg(FLogged[i])
                        .arg(FNotPlayed[i]));
    }

    // Within one begin second of one day: one pass queued them, once-only, daily, weekly,
    // monthly, and within a kind in list order.
    std::map<qint64, std::vector<const Append *>> bySecond;
    for (const Append &a : FAppends)
        bySecond[DayOf(a.PassSecond) * kDaySecs + FPlans[size_t(a.Plan)].Begin].push_back(&a);
    for (const auto &[second, group] : bySecond) {
        N.SharedSeconds += group.size() > 1;
        for (size_t k = 1; k < group.size(); ++k) {
            const SimPlan &a = FPlans[size_t(group[k - 1]->Plan)];
            const SimPlan &b = FPlans[size_t(group[k]->Plan)];
            const bool inOrder =
                int(a.Kind) < int(b.Kind) || (a.Kind == b.Kind && a.ListPos < b.ListPos);
            if (!inOrder || group[k - 1]->Pass != group[k]->Pass)
                Problem(
                    QStringLiteral("at %1: %2 %3 then %4 %5 (passes %6, %7)")
                        .arg(At(second), PlanKindText(a.Kind), a.Name, PlanKindText(b.Kind), b.Name)
                        .arg(group[k - 1]->Pass)
                        .arg(group[k]->Pass));
        }
    }

    // Once-only plans end with their final status; only the unplayed ones are still listed.
    const QStringList stored = FDb.Column(
        QStringLiteral("select PlanType || '|' || ID || '|' || Status from tb_Plan order by ID"));
    int onceListed = 0;
    for (const QString &row : stored) {
        const QStringList f = row.split(QLatin1Char('|'));
        const int i = FPlanByKindId.value(f.value(0) + QLatin1Char('|') + f.value(1), -1);
        if (i < 0) {
            Problem(QStringLiteral("stored plan unknown: ") + row);
            continue;
        }
        const SimPlan &p = FPlans[size_t(i)];
        const bool once = p.Kind == PlanKind::Once && queued[size_t(i)] > 0;
        const QString expected =
            !p.Enabled ? kDisabled
            : once
                ? (FNotPlayed[size_t(i)] > 0 ? PlanStatusText(PlanStatus::NotPlayed) : kCompleted)
                : kEnabled;
        if (p.Kind == PlanKind::Once && queued[size_t(i)] == 0)
            ++onceListed;
        if (f.value(2) != expected)
            Problem(
                QStringLiteral("%1 stored as %2, expected %3").arg(p.Name, f.value(2), expected));
    }
    if (FLists.vstOnce.GetRowCount() != onceListed)
        Problem(QStringLiteral("%1 once-only plans listed, expected %2")
                    .arg(FLists.vstOnce.GetRowCount())
                    .arg(onceListed));

    for (const QString &box : FDialogs.Errors + FDialogs.Messages + FDialogs.Infos)
        Problem(QStringLiteral("box: ") + box);
}

void YearRun::Summary(qint64 elapsedMs) const
{
    qInfo("seed %u: %d plans, %d holidays; %d days, %d visited seconds (%d without a pass), "
          "%d passes, %d queue checks, %d countdown ticks",
          FSeed, int(FPlans.size()), int(FYear.Holidays.size()), kDays, N.Visits, N.QuietSeconds,
          N.Passes, N.Checks, N.Ticks);
    qInfo("plays %d (once %d, daily %d, weekly %d, monthly %d); %d seconds shared by several "
          "plays; %d plays held back by holidays or limit ranges",
          N.MustPlay, N.ByKind[0], N.ByKind[1], N.ByKind[2], N.ByKind[3], N.SharedSeconds,
          N.HeldBack);
    qInfo("skips: %d of 1..5 s, %d longer, %d over midnight; %d plays caught late, %d bells "
          "lost to skips; %d plays of plans that share their name; %d items waited out past "
          "their end time",
          N.ShortSkips, N.LongSkips, N.MidnightSkips, N.CaughtLate, N.Lost, N.TwinPlays,
          N.WaitedOut);
    if (FWithLocks)
        qInfo("locks: %d (exclusive %d, immediate %d, read %d), %lld locked seconds; %d status-bar "
              "reports while locked; at most %d writes waiting at once",
              N.Locks, N.LocksByKind[0], N.LocksByKind[1], N.LocksByKind[2], N.LockedSeconds,
              N.LockReports, N.MostKept);
    if (FYear.Calendar.Used)
        qInfo("profiles: %d calendar rows; %d plays of plans outside the regular profile, %d "
              "plan days held back for another profile; %d plays on make-up days, %d of monthly "
              "plans by weekday",
              int(FYear.Calendar.Assignments.size()), N.ProfilePlays, N.OutOfProfile, N.MakeUpPlays,
              N.ByWeekdayPlays);
    if (FWithDisk)
        qInfo("disk full %d times, rows held in memory only at %d visits; the journal started "
              "again %d times",
              N.DiskFulls, N.HeldVisits, N.Restarts);
    qInfo("time: %lld ms in all; passes %lld ms, queue checks %lld ms, ticks %lld ms, log "
          "harvest %lld ms",
          elapsedMs, N.PassNs / 1000000, N.CheckNs / 1000000, N.TickNs / 1000000,
          N.HarvestNs / 1000000);
}

} // namespace

class tst_SimulatedYear : public QObject
{
    Q_OBJECT

private slots:
    void everyPlanPlaysOnItsDaysOnly_data();
    void everyPlanPlaysOnItsDaysOnly();
};

void tst_SimulatedYear::everyPlanPlaysOnItsDaysOnly_data()
{
    QTest::addColumn<bool>("withLocks");
    QTest::addColumn<bool>("withDisk");
    QTest::addColumn<bool>("withProfiles");
    QTest::addRow("plan.dll free") << false << false << false;
    QTest::addRow("plan.dll locked now and then") << true << false << false;
    QTest::addRow("locked, the disk full and the journal restarted now and then")
        << true << true << false;
    QTest::addRow("day profiles and their calendar") << false << false << true;
}

void tst_SimulatedYear::everyPlanPlaysOnItsDaysOnly()
{
    QFETCH(bool, withLocks);
    QFETCH(bool, withDisk);
    QFETCH(bool, withProfiles);
    QElapsedTimer wall;
    wall.start();
    const quint32 seed = qEnvironmentVariableIsSet("QUELM_YEAR_SEED")
                             ? quint32(qEnvironmentVariableIntValue("QUELM_YEAR_SEED"))
                             : 20270701u;
    // A write that finds plan.dll locked gives up at once: the lock lasts in simulated time.
    const SqliteHelper::ScopedBusyTimeout noWait(withLocks ? 0 : SqliteHelper::BusyTimeoutMs());
    YearRun run(seed, withLocks, withDisk);
    if (withProfiles)
        run.AddProfileCalendar();
    run.Store();
    if (QTest::currentTestFailed())
        return;
    run.Walk();
    if (QTest::currentTestFailed())
        return;
    run.Check();
    run.Summary(wall.elapsed());

    QVERIFY2(run.Problems.isEmpty(), qPrintable(run.Problems.join(QLatin1Char('\n'))));
    // The year covered what it claims.
    QVERIFY(run.N.CaughtLate > 0);
    QVERIFY(run.N.Lost > 0);
    QVERIFY(run.N.ShortSkips > 0 && run.N.LongSkips > 0 && run.N.MidnightSkips > 0);
    QVERIFY(run.N.SharedSeconds > 0);
    QVERIFY(run.N.HeldBack > 0);
    QVERIFY(run.N.TwinPlays > 0);
    QVERIFY(run.N.WaitedOut > 0);
    if (withLocks) {
        QVERIFY(run.N.Locks > 0 && run.N.LockReports > 0 && run.N.MostKept > 0);
        QCOMPARE(TWriteJournal::Instance().Pending(), 0);
    }
    if (withDisk)
        QVERIFY(run.N.DiskFulls > 0 && run.N.HeldVisits > 0 && run.N.Restarts > 0);
    if (withProfiles)
        QVERIFY(run.N.ProfilePlays > 0 && run.N.OutOfProfile > 0);
}

int main(int argc, char *argv[])
{
    // A year of log writes need not wait for the disk where memory-backed storage exists, and
    // the simulated days have no daylight-saving gaps whatever zone the machine is in.
    if (QFileInfo(QStringLiteral("/dev/shm")).isWritable())
        qputenv("TMPDIR", "/dev/shm");
    qputenv("TZ", "UTC");
    QCoreApplication app(argc, argv);
    tst_SimulatedYear test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_SimulatedYear.moc"
