// A year of bells: the real scan, queue and player run second by second over 366 simulated
// days with about a thousand stored plans, and an oracle written from the plan rules says, for
// every plan and every day, whether it had to play. Every (plan, day) pair is compared.
//
// The oracle works on the plans as the generator meant them (a date, a set of weekdays, a day
// of the month, a limit range), never on the stored texts or on the scan's code. What it has to
// know about the run itself is only which seconds the passes looked at: a begin second that no
// pass saw is still played when a pass comes at most five seconds later on the same day.
//
// QUELM_YEAR_SEED=<n> runs another year.

#include "GHelper/Sqlite/PlanRecords.h"
#include "GHelper/Sqlite/SqliteHelper.h"
#include "app/ListLoaders.h"
#include "app/MainLists.h"
#include "common/FakeClock.h"
#include "common/FakeDialogs.h"
#include "common/FakeMediaPlayer.h"
#include "common/TestDatabase.h"
#include "platform/SoundVolume.h"
#include "schedule/DuePlanScan.h"
#include "schedule/Player.h"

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

const QString kEnabled = PlanStatusText(PlanStatus::Enabled);
const QString kDisabled = PlanStatusText(PlanStatus::Disabled);
const QString kCompleted = PlanStatusText(PlanStatus::Completed);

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
    QDate Date;               // once-only
    QSet<QString> Weekdays;   // weekly: the chosen characters
    int MonthDay = 0;         // monthly
    bool LeadingZero = false; // monthly day written "05": never the day of month
    int Begin = 0;            // seconds of the day
    int End = 0;
    QDate LimitBegin, LimitEnd; // null: no limit range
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

// The rules, from the plan as meant. Is the day one of the plan's days?
bool OnItsDay(const SimPlan &p, const QDate &d)
{
    switch (p.Kind) {
    case PlanKind::Once:
        return d == p.Date;
    case PlanKind::Daily:
        return true;
    case PlanKind::Weekly:
        return p.Weekdays.contains(WeekdayChar(d));
    case PlanKind::Monthly:
        return !p.LeadingZero && d.day() == p.MonthDay;
    }
    return false;
}

// Do a holiday or the plan's limit range hold it back? Never a once-only plan.
bool HeldBack(const SimPlan &p, const QDate &d, bool holiday)
{
    if (p.Kind == PlanKind::Once)
        return false;
    return holiday || (p.LimitBegin.isValid() && p.LimitBegin <= d && d <= p.LimitEnd);
}

// Must the plan play on this day, provided a pass sees its begin second?
bool RuleSaysPlays(const SimPlan &p, const QDate &d, bool holiday)
{
    return p.Enabled && OnItsDay(p, d) && !HeldBack(p, d, holiday);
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

struct Counters
{
    int Visits = 0, Passes = 0, Checks = 0, Ticks = 0;
    int ShortSkips = 0, LongSkips = 0, MidnightSkips = 0, QuietSeconds = 0;
    qint64 PassNs = 0, CheckNs = 0, TickNs = 0, HarvestNs = 0;
};

} // namespace

class tst_SimulatedYear : public QObject
{
    Q_OBJECT

private slots:
    void everyPlanPlaysOnItsDaysOnly();
};

void tst_SimulatedYear::everyPlanPlaysOnItsDaysOnly()
{
    QElapsedTimer wall;
    wall.start();

    const quint32 seed = qEnvironmentVariableIsSet("QUELM_YEAR_SEED")
                             ? quint32(qEnvironmentVariableIntValue("QUELM_YEAR_SEED"))
                             : 20270701u;
    QRandomGenerator rng(seed);

    FakeDialogs dialogs;
    TestDatabase db;
    // Times in UTC: no daylight-saving gaps in the simulated days.
    const QDateTime origin(kFirstDay, QTime(0, 0), Qt::UTC);
    FakeClock clock(origin);
    TMainLists lists;
    lists.SetupColumns();
    FakeMediaPlayer mp;
    FakeMediaPlayer preview;
    FixedVolume volume;
    TPlayer player(lists, mp, preview, volume);
    TDuePlanScan scan(lists);

    YearPlan year;
    year.Make(rng, db.Folder());
    std::vector<SimPlan> &plans = year.Plans;
    QHash<QString, int> planByMusic;
    for (size_t i = 0; i < plans.size(); ++i) {
        QFile f(plans[i].Music);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("ID3");
        planByMusic.insert(plans[i].Music, int(i));
    }

    // Store everything in one transaction: plan.dll is the program's own file.
    {
        QStringList sql{QStringLiteral("begin;")};
        const auto q = [](const QString &v) { return SqliteHelper::Quoted(v); };
        for (const SimPlan &p : plans) {
            const bool limited = p.LimitBegin.isValid();
            sql << QStringLiteral("insert into tb_Plan (PlanType, Status, PlanName, PlayDate, "
                                  "BeginTime, EndTime, MusicUrl, LimitBeginDate, LimitEndDate) "
                                  "values (%1,%2,%3,%4,%5,%6,%7,%8,%9);")
                       .arg(q(PlanKindText(p.Kind)), q(p.Enabled ? kEnabled : kDisabled), q(p.Name),
                            q(p.PlayDateText()), q(TimeText(p.Begin)), q(TimeText(p.End)),
                            q(p.Music), q(limited ? DateText(p.LimitBegin) : PlanText::NoLimit),
                            q(limited ? DateText(p.LimitEnd) : PlanText::NoLimit));
        }
        for (const SimHoliday &h : year.Holidays)
            sql << QStringLiteral("insert into tb_Holiday (HolidayName, Status, BeginDate, "
                                  "EndDate) values ('假日',%1,%2,%3);")
                       .arg(q(h.Enabled ? kEnabled : kDisabled), q(DateText(h.Begin)),
                            q(DateText(h.End)));
        sql << QStringLiteral("commit;");
        db.Exec(sql.join(QLatin1Char('\n')));
        const QStringList ids = db.Column(QStringLiteral("select ID from tb_Plan order by ID"));
        QCOMPARE(ids.size(), qsizetype(plans.size()));
        for (size_t i = 0; i < plans.size(); ++i)
            plans[i].Id = ids[qsizetype(i)];
    }

    for (PlanKind k : {PlanKind::Once, PlanKind::Daily, PlanKind::Weekly, PlanKind::Monthly})
        LoadPlanList(*lists.PlanList(PlanKindText(k)), PlanKindText(k));
    LoadHolidayList(lists.vstHoliday);
    QCOMPARE(lists.vstHoliday.GetRowCount(), int(year.Holidays.size()));

    // Where each plan stands in its list: the order of one kind within a second.
    QHash<QString, int> planByKindId;
    for (size_t i = 0; i < plans.size(); ++i)
        planByKindId.insert(PlanKindText(plans[i].Kind) + QLatin1Char('|') + plans[i].Id, int(i));
    for (PlanKind k : {PlanKind::Once, PlanKind::Daily, PlanKind::Weekly, PlanKind::Monthly}) {
        const TVirtualTreeAdapter &list = *lists.PlanList(PlanKindText(k));
        for (int r = 0; r < list.GetRowCount(); ++r) {
            const int i = planByKindId.value(
                PlanKindText(k) + QLatin1Char('|') + list.GetCell(PlanCol::ID, r), -1);
            QVERIFY(i >= 0);
            plans[size_t(i)].ListPos = r;
        }
    }
    for (const SimPlan &p : plans)
        QVERIFY2(p.ListPos >= 0, qPrintable(p.Name));

    // What the run did.
    std::vector<Append> appends;
    std::vector<int> opens(plans.size(), 0);
    std::vector<int> logged(plans.size(), 0);
    QStringList problems; // anything that must not happen, first ones kept
    const auto problem = [&problems](const QString &text) {
        if (problems.size() < 40)
            problems << text;
    };
    std::vector<qint64> passSeconds; // distinct seconds in which passes ran, ascending

    int inserted = 0;
    connect(
        lists.vstPlaying.Model(), &QAbstractItemModel::rowsInserted, this,
        [&inserted](const QModelIndex &, int first, int last) { inserted += last - first + 1; });
    // The fake player is told the length of the head it is about to open.
    const auto primeHead = [&] {
        const TVirtualTreeAdapter &q = lists.vstPlaying;
        if (q.GetRowCount() == 0
            || q.GetCell(PlanCol::Status, 0) != PlanStatusText(PlanStatus::Waiting))
            return;
        const int i = planByMusic.value(q.GetCell(PlanCol::MusicUrl, 0), -1);
        if (i >= 0)
            mp.NextLength = plans[size_t(i)].LengthMs;
    };
    // As the window: a pass that queued lets the player start the head at once.
    connect(&scan, &TDuePlanScan::PlansQueued, this, primeHead);
    connect(&scan, &TDuePlanScan::PlansQueued, &player, &TPlayer::tmrCheckPlayingTimer);
    connect(&mp, &TMediaPlayer::Loaded, this, [&] {
        const int i = planByMusic.value(mp.FileName(), -1);
        if (i < 0) {
            problem(QStringLiteral("opened an unknown file %1").arg(mp.FileName()));
            return;
        }
        ++opens[size_t(i)];
        if (lists.vstPlaying.GetRowCount() == 0
            || lists.vstPlaying.GetCell(PlanCol::MusicUrl, 0) != mp.FileName())
            problem(QStringLiteral("opened %1, not the queue head").arg(plans[size_t(i)].Name));
    });
    connect(&scan, &TDuePlanScan::Report, this,
            [&](const QString &m) { problem(QStringLiteral("scan report: ") + m); });
    connect(&player, &TPlayer::Report, this,
            [&](const QString &m) { problem(QStringLiteral("player report: ") + m); });

    // The log is read and emptied at every midnight, so that it stays a day long.
    Counters n;
    const auto harvestLog = [&] {
        QElapsedTimer t;
        t.start();
        const QStringList rows = db.Column(QStringLiteral(
            "select PlanType || '|' || Status || '|' || MusicUrl from tb_Log order by ID"));
        if (!rows.isEmpty())
            db.Exec(QStringLiteral("delete from tb_Log"));
        for (const QString &row : rows) {
            const QStringList f = row.split(QLatin1Char('|'));
            const int i = planByMusic.value(f.value(2), -1);
            if (i < 0 || f.value(0) != PlanKindText(plans[size_t(i)].Kind)) {
                problem(QStringLiteral("log row for no plan: ") + row);
                continue;
            }
            ++logged[size_t(i)];
            if (f.value(1) != kCompleted)
                problem(QStringLiteral("%1 logged %2").arg(plans[size_t(i)].Name, f.value(1)));
        }
        n.HarvestNs += t.nsecsElapsed();
    };

    // The seconds the walk stops at on every day: each begin second, midnight.
    std::vector<int> beginSeconds;
    for (const SimPlan &p : plans)
        beginSeconds.push_back(p.Begin);
    beginSeconds.push_back(0);
    std::sort(beginSeconds.begin(), beginSeconds.end());
    beginSeconds.erase(std::unique(beginSeconds.begin(), beginSeconds.end()), beginSeconds.end());

    // One day's stops: begin seconds, the end seconds of the plans due that day, a few others.
    // Skips: the thread is busy from just before a begin second of a due plan for k seconds.
    std::vector<int> stops;
    std::map<qint64, int> skips; // absolute begin second -> k
    const auto planDay = [&](int day) {
        const QDate d = kFirstDay.addDays(day);
        stops = beginSeconds;
        std::vector<int> dueBegins;
        for (const SimPlan &p : plans) {
            if (RuleSaysPlays(p, d, year.HolidayOn[size_t(day)])) {
                stops.push_back(p.End);
                dueBegins.push_back(p.Begin);
            }
        }
        for (int i = 0; i < 8; ++i)
            stops.push_back(rng.bounded(int(kDaySecs)));
        std::sort(stops.begin(), stops.end());
        stops.erase(std::unique(stops.begin(), stops.end()), stops.end());
        if (dueBegins.empty())
            return;
        for (int i = 0; i < 2; ++i) {
            const int b = dueBegins[size_t(rng.bounded(int(dueBegins.size())))];
            const int k = rng.bounded(100) < 60 ? rng.bounded(1, 6) : rng.bounded(6, 31);
            skips.emplace(day * kDaySecs + b, k);
        }
        // Now and then the late evening: a skip over midnight.
        for (int b : dueBegins)
            if (b >= kDaySecs - 10 && rng.bounded(100) < 30)
                skips.emplace(day * kDaySecs + b, rng.bounded(1, 16));
    };

    const qint64 lastSecond = kDays * kDaySecs - 1;
    bool tickerWasOn = false;
    int passNo = 0;

    // One visited second: passes, queue checks and a countdown tick in random order.
    const auto visit = [&](qint64 t, bool withPasses, bool quiet) {
        struct Event
        {
            int Ms;
            int What; // 0 pass, 1 queue check, 2 countdown tick
        };
        std::vector<Event> events;
        if (withPasses && !quiet) {
            static const int kOffsets[] = {5, 338, 671};
            const int r = rng.bounded(100);
            const int count = r < 45 ? 1 : r < 80 ? 2 : 3;
            const int drop = rng.bounded(3);
            for (int i = 0, used = 0; i < 3 && used < count; ++i) {
                if (count == 2 && i == drop)
                    continue;
                if (count == 1 && i != drop)
                    continue;
                events.push_back({kOffsets[i] + rng.bounded(30), 0});
                ++used;
            }
        }
        const int phase = rng.bounded(333);
        for (int i = 0; i < 3; ++i)
            events.push_back({phase + 333 * i, 1});
        if (tickerWasOn)
            events.push_back({rng.bounded(1000), 2});
        std::stable_sort(events.begin(), events.end(),
                         [](const Event &a, const Event &b) { return a.Ms < b.Ms; });

        ++n.Visits;
        if (quiet)
            ++n.QuietSeconds;
        bool passed = false;
        QElapsedTimer et;
        for (const Event &e : events) {
            clock.Set(origin.addMSecs(t * 1000 + e.Ms));
            et.start();
            switch (e.What) {
            case 0: {
                const int before = inserted;
                ++passNo;
                scan.tmrCheckPlanTimer();
                const int added = inserted - before;
                const TVirtualTreeAdapter &q = lists.vstPlaying;
                for (int r = q.GetRowCount() - added; r < q.GetRowCount(); ++r) {
                    const int i =
                        planByKindId.value(q.GetCell(PlanCol::PlanType, r) + QLatin1Char('|')
                                               + q.GetCell(PlanCol::ID, r),
                                           -1);
                    if (i < 0)
                        problem(QStringLiteral("queued an unknown row ")
                                + q.GetCell(PlanCol::PlanName, r));
                    else
                        appends.push_back({i, t, passNo});
                }
                if (!passed)
                    passSeconds.push_back(t);
                passed = true;
                ++n.Passes;
                n.PassNs += et.nsecsElapsed();
                break;
            }
            case 1:
                primeHead();
                player.tmrCheckPlayingTimer();
                ++n.Checks;
                n.CheckNs += et.nsecsElapsed();
                break;
            case 2:
                if (player.tmrMusicPlayTime.isActive()) {
                    player.tmrMusicPlayTimeTimer();
                    ++n.Ticks;
                    n.TickNs += et.nsecsElapsed();
                }
                break;
            }
        }
        tickerWasOn = player.tmrMusicPlayTime.isActive();
    };

    const auto busy = [&] {
        return lists.vstPlaying.GetRowCount() > 0 || player.tmrMusicPlayTime.isActive();
    };

    struct Skip
    {
        qint64 Begin;
        int Seconds;
    };
    std::vector<Skip> skipped;
    bool landing = false; // the first second after a skip always has a pass
    int day = -1;
    qint64 t = 0;
    while (t <= lastSecond) {
        if (DayOf(t) != day) {
            harvestLog();
            for (int d = day + 1; d <= DayOf(t); ++d)
                planDay(d);
            day = DayOf(t);
        }
        const bool atStop = std::binary_search(stops.begin(), stops.end(), int(t % kDaySecs));
        visit(t, true, !atStop && !landing && rng.bounded(100) < 2);
        landing = false;

        qint64 next = t + 1;
        if (!busy()) {
            const auto it = std::upper_bound(stops.begin(), stops.end(), int(t % kDaySecs));
            next = it != stops.end() ? day * kDaySecs + *it : (day + 1) * kDaySecs;
        }
        // The thread was busy over a begin second: the clock jumps past it.
        const auto skip = skips.upper_bound(t);
        if (skip != skips.end() && skip->first <= next) {
            next = skip->first + skip->second;
            skipped.push_back({skip->first, skip->second});
            landing = true;
            skips.erase(skips.begin(), skips.upper_bound(next));
        }
        t = next;
    }
    // The year is over: the queue plays out with no more passes.
    const qint64 drainLimit = t + 3600;
    while (busy() && t < drainLimit)
        visit(t++, false, false);
    QVERIFY2(!busy(), "the queue did not play out");
    harvestLog();

    // The oracle: for each plan and day, must it have played?
    const auto seen = [&](qint64 second) {
        const auto it = std::lower_bound(passSeconds.begin(), passSeconds.end(), second);
        return it != passSeconds.end() && *it - second <= kCatchUpSeconds
               && DayOf(*it) == DayOf(second);
    };
    // The walk did what it claims: a begin second skipped by at most five seconds on the same
    // day is seen, one skipped by more is not.
    for (const Skip &s : skipped) {
        const bool overMidnight = DayOf(s.Begin + s.Seconds) != DayOf(s.Begin);
        ++(overMidnight                   ? n.MidnightSkips
           : s.Seconds <= kCatchUpSeconds ? n.ShortSkips
                                          : n.LongSkips);
        const bool expectSeen = s.Seconds <= kCatchUpSeconds && !overMidnight;
        if (seen(s.Begin) != expectSeen)
            problem(QStringLiteral("skip of %1 s from %2: seen %3")
                        .arg(s.Seconds)
                        .arg(origin.addSecs(s.Begin).toString(Qt::ISODate))
                        .arg(seen(s.Begin)));
    }

    std::vector<std::vector<int>> played(plans.size(), std::vector<int>(kDays, 0));
    for (const Append &a : appends) {
        const int d = DayOf(a.PassSecond);
        const SimPlan &p = plans[size_t(a.Plan)];
        const qint64 due = d * kDaySecs + p.Begin;
        if (d < 0 || d >= kDays || a.PassSecond < due || a.PassSecond - due > kCatchUpSeconds) {
            problem(QStringLiteral("%1 (%2) queued at %3")
                        .arg(p.Name, TimeText(p.Begin),
                             origin.addSecs(a.PassSecond).toString(Qt::ISODate)));
            continue;
        }
        ++played[size_t(a.Plan)][size_t(d)];
    }

    int mustPlay = 0, caughtLate = 0, lost = 0, heldBack = 0, mismatches = 0;
    int byKind[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < plans.size(); ++i) {
        const SimPlan &p = plans[i];
        for (int d = 0; d < kDays; ++d) {
            const QDate date = kFirstDay.addDays(d);
            const bool rule = RuleSaysPlays(p, date, year.HolidayOn[size_t(d)]);
            const qint64 due = d * kDaySecs + p.Begin;
            const bool must = rule && seen(due);
            if (rule && !must)
                ++lost;
            if (must) {
                ++mustPlay;
                ++byKind[int(p.Kind)];
                if (!std::binary_search(passSeconds.begin(), passSeconds.end(), due))
                    ++caughtLate;
            }
            if (p.Enabled && OnItsDay(p, date) && HeldBack(p, date, year.HolidayOn[size_t(d)]))
                ++heldBack;
            const int got = played[i][size_t(d)];
            if (got != (must ? 1 : 0)) {
                ++mismatches;
                problem(QStringLiteral("%1 %2 %3 %4 (%5) on %6 %7: played %8 times, expected %9")
                            .arg(PlanKindText(p.Kind), p.Name, p.PlayDateText(), TimeText(p.Begin),
                                 p.LimitBegin.isValid() ? DateText(p.LimitBegin) + QLatin1Char('~')
                                                              + DateText(p.LimitEnd)
                                                        : PlanText::NoLimit,
                                 DateText(date), WeekdayChar(date))
                            .arg(got)
                            .arg(must ? 1 : 0));
            }
        }
    }

    // Every queued item was opened once and logged once as completed.
    QHash<QString, int> nameCount;
    for (const SimPlan &p : plans)
        ++nameCount[p.Name];
    int twinPlays = 0;
    for (size_t i = 0; i < plans.size(); ++i) {
        int queued = 0;
        for (int d = 0; d < kDays; ++d)
            queued += played[i][size_t(d)];
        if (nameCount.value(plans[i].Name) > 1)
            twinPlays += queued;
        if (opens[i] != queued || logged[i] != queued)
            problem(QStringLiteral("%1: queued %2, opened %3, logged %4")
                        .arg(plans[i].Name)
                        .arg(queued)
                        .arg(opens[i])
                        .arg(logged[i]));
    }

    // Within one begin second of one day: one pass queued them, once-only, daily, weekly,
    // monthly, and within a kind in list order.
    std::map<qint64, std::vector<const Append *>> bySecond;
    for (const Append &a : appends)
        bySecond[DayOf(a.PassSecond) * kDaySecs + plans[size_t(a.Plan)].Begin].push_back(&a);
    int sharedSeconds = 0;
    for (const auto &[second, group] : bySecond) {
        if (group.size() > 1)
            ++sharedSeconds;
        for (size_t k = 1; k < group.size(); ++k) {
            const SimPlan &a = plans[size_t(group[k - 1]->Plan)];
            const SimPlan &b = plans[size_t(group[k]->Plan)];
            const bool inOrder =
                int(a.Kind) < int(b.Kind) || (a.Kind == b.Kind && a.ListPos < b.ListPos);
            if (!inOrder || group[k - 1]->Pass != group[k]->Pass)
                problem(QStringLiteral("at %1: %2 %3 then %4 %5 (passes %6, %7)")
                            .arg(origin.addSecs(second).toString(Qt::ISODate), PlanKindText(a.Kind),
                                 a.Name, PlanKindText(b.Kind), b.Name)
                            .arg(group[k - 1]->Pass)
                            .arg(group[k]->Pass));
        }
    }

    // Once-only plans end with their final status; only the unplayed ones are listed.
    const QStringList stored = db.Column(
        QStringLiteral("select PlanType || '|' || ID || '|' || Status from tb_Plan order by ID"));
    int onceListed = 0;
    for (const QString &row : stored) {
        const QStringList f = row.split(QLatin1Char('|'));
        const int i = planByKindId.value(f.value(0) + QLatin1Char('|') + f.value(1), -1);
        QVERIFY(i >= 0);
        const SimPlan &p = plans[size_t(i)];
        int queued = 0;
        for (int d = 0; d < kDays; ++d)
            queued += played[size_t(i)][size_t(d)];
        const QString expected = !p.Enabled                                 ? kDisabled
                                 : (p.Kind == PlanKind::Once && queued > 0) ? kCompleted
                                                                            : kEnabled;
        if (p.Kind == PlanKind::Once && queued == 0)
            ++onceListed;
        if (f.value(2) != expected)
            problem(
                QStringLiteral("%1 stored as %2, expected %3").arg(p.Name, f.value(2), expected));
    }
    if (lists.vstOnce.GetRowCount() != onceListed)
        problem(QStringLiteral("%1 once-only plans listed, expected %2")
                    .arg(lists.vstOnce.GetRowCount())
                    .arg(onceListed));

    const QStringList boxes = dialogs.Errors + dialogs.Messages + dialogs.Infos;
    for (const QString &b : boxes)
        problem(QStringLiteral("box: ") + b);

    qInfo("seed %u: %d plans, %d holidays; %d days, %d visited seconds (%d without a pass), "
          "%d passes, %d queue checks, %d countdown ticks",
          seed, int(plans.size()), int(year.Holidays.size()), kDays, n.Visits, n.QuietSeconds,
          n.Passes, n.Checks, n.Ticks);
    qInfo("plays %d (once %d, daily %d, weekly %d, monthly %d); %d seconds shared by several "
          "plays; %d held back by holidays or limit ranges",
          mustPlay, byKind[0], byKind[1], byKind[2], byKind[3], sharedSeconds, heldBack);
    qInfo("skips: %d of 1..5 s, %d longer, %d over midnight; %d plays caught late, %d bells "
          "lost to skips; %d plays of plans that share their name",
          n.ShortSkips, n.LongSkips, n.MidnightSkips, caughtLate, lost, twinPlays);
    qInfo("time: %lld ms in all; passes %lld ms, queue checks %lld ms, ticks %lld ms, log "
          "harvest %lld ms",
          wall.elapsed(), n.PassNs / 1000000, n.CheckNs / 1000000, n.TickNs / 1000000,
          n.HarvestNs / 1000000);

    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    QCOMPARE(mismatches, 0);
    // The year must have covered what it claims.
    QVERIFY(caughtLate > 0);
    QVERIFY(lost > 0);
    QVERIFY(sharedSeconds > 0);
    QVERIFY(heldBack > 0);
    QVERIFY(twinPlays > 0);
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
