#pragma once

// The simulated year's day profiles: which profile each plan belongs to and which dates the
// calendar gives to which profile, made from one seed, with the oracle's own answer to "the
// profile of day d" worked out here from the calendar as meant (never from the program's rules
// or stored texts). A year without a calendar has every plan and every day in the regular
// profile.

#include "GHelper/Sqlite/PlanRecords.h"
#include "GHelper/Sqlite/SqliteHelper.h"
#include "PlanSchema.h"

#include <QDate>
#include <QRandomGenerator>
#include <QStringList>

#include <algorithm>
#include <numeric>
#include <vector>

struct SimProfileCalendar
{
    static constexpr int Regular = 1;

    struct Profile
    {
        int Id;
        QString Name;
    };
    struct Assignment
    {
        int Id;
        int Profile;
        bool Enabled;
        QDate Begin, End;
        // A cycle: only week Week of every Every weeks, counted from the Monday-to-Sunday week
        // holding CycleStart. Every 1: every week.
        int Every = 1;
        int Week = 1;
        QDate CycleStart;
        // 1 (Monday) .. 7: make-up working days run as that weekday (the profile is not used).
        int AsWeekday = 0;
    };

    bool Used = false;
    std::vector<Profile> Profiles; // besides the regular one
    std::vector<Assignment> Assignments;
    std::vector<int> PlanProfile; // by plan index
    std::vector<int> DayProfile;  // by day of the year
    std::vector<int> DayMakeUp;   // by day of the year: the weekday it runs as, or 0

    int OfDay(int day) const { return Used ? DayProfile[size_t(day)] : Regular; }
    int MakeUpOn(int day) const { return Used ? DayMakeUp[size_t(day)] : 0; }
    int OfPlan(size_t plan) const { return Used ? PlanProfile[plan] : Regular; }

    // Whether an assignment covers a day, by its own arithmetic: days since a Monday known to
    // be one, in whole weeks.
    static bool Covers(const Assignment &a, const QDate &day)
    {
        if (!a.Enabled || day < a.Begin || day > a.End)
            return false;
        if (a.Every <= 1)
            return true;
        const QDate knownMonday(2000, 1, 3);
        const auto weekOf = [&](const QDate &d) {
            const qint64 n = knownMonday.daysTo(d);
            return n >= 0 ? n / 7 : -((-n + 6) / 7);
        };
        const qint64 k = weekOf(day) - weekOf(a.CycleStart);
        return ((k % a.Every) + a.Every) % a.Every == a.Week - 1;
    }

    // kinds: the year's plans in order. Once-only plans get a profile now and then too, as a
    // tool might write it: they play whatever it is.
    void Make(quint32 seed, const std::vector<PlanKind> &kinds, const QDate &firstDay, int days)
    {
        QRandomGenerator rng(seed);
        Used = true;
        Profiles = {{4, QStringLiteral("考试周")},
                    {6, QStringLiteral("半天")},
                    {9, QStringLiteral("运动会")},
                    {11, QStringLiteral("B周")}};
        const int exam = 4, half = 6, sports = 9, bWeek = 11;
        struct Range
        {
            int Profile;
            QDate Begin, End;
            bool Enabled = true;
        };
        std::vector<Range> ranges = {
            {exam, QDate(2027, 6, 25), QDate(2027, 7, 3)},            // begins before the year
            {sports, QDate(2027, 8, 1), QDate(2027, 8, 31)},          // a month
            {exam, QDate(2027, 8, 10), QDate(2027, 8, 12), false},    // disabled inside it
            {exam, QDate(2027, 9, 28), QDate(2027, 10, 8)},           // over a holiday week
            {sports, QDate(2027, 11, 1), QDate(2027, 11, 30), false}, // disabled
            {half, QDate(2027, 12, 20), QDate(2027, 12, 24)},         // same begin as the next:
            {sports, QDate(2027, 12, 20), QDate(2027, 12, 22)},       // the higher ID wins
            {exam, QDate(2028, 1, 10), QDate(2028, 1, 21)},           // two weeks, and inside:
            {sports, QDate(2028, 1, 14), QDate(2028, 1, 14)},         // a later begin
            {Regular, QDate(2028, 1, 18), QDate(2028, 1, 18)},        // the regular profile
            {half, QDate(2028, 2, 28), QDate(2028, 3, 1)},            // around 29 February
            {exam, QDate(2028, 6, 30), QDate(2028, 7, 5)},            // the last day
        };
        const int profileIds[] = {Regular, exam, half, sports};
        for (int i = 0; i < 8; ++i) {
            const QDate b = firstDay.addDays(rng.bounded(days));
            ranges.push_back({profileIds[rng.bounded(4)], b, b.addDays(rng.bounded(0, 21)),
                              rng.bounded(100) >= 20});
        }
        // IDs that are neither row numbers nor in the order of the rows.
        const size_t rows = ranges.size() + 6;
        std::vector<int> ids(rows * 3);
        std::iota(ids.begin(), ids.end(), 2);
        std::shuffle(ids.begin(), ids.end(), rng);
        ids.resize(rows);
        // The tied pair keeps the tie decided one way: half's row gets the lower ID.
        if (ids[5] > ids[6])
            std::swap(ids[5], ids[6]);
        for (size_t i = 0; i < ranges.size(); ++i)
            Assignments.push_back({ids[i],
                                   ranges[i].Profile,
                                   ranges[i].Enabled,
                                   ranges[i].Begin,
                                   ranges[i].End,
                                   1,
                                   1,
                                   {},
                                   0});
        // A/B weeks over a term, counted from a Wednesday that is not the term's first week,
        // and a three-week cycle in spring; the plain rows above still win where they begin
        // later.
        size_t next = ranges.size();
        Assignments.push_back({ids[next++], bWeek, true, QDate(2027, 9, 1), QDate(2028, 1, 21), 2,
                               2, QDate(2027, 9, 15), 0});
        Assignments.push_back({ids[next++], half, true, QDate(2028, 2, 21), QDate(2028, 6, 30), 3,
                               1, QDate(2028, 3, 2), 0});
        // Make-up working days: a Sunday before the National Day week (inside a holiday or
        // not, as the seed falls), a Saturday after it, one in winter, and a disabled one.
        const std::pair<QDate, int> makeUps[] = {{QDate(2027, 9, 26), 5},
                                                 {QDate(2027, 10, 9), 1},
                                                 {QDate(2028, 1, 29), 3},
                                                 {QDate(2028, 4, 23), 2}};
        for (const auto &[date, weekday] : makeUps) {
            Assignments.push_back(
                {ids[next++], Regular, date != QDate(2028, 4, 23), date, date, 1, 1, {}, weekday});
        }

        for (PlanKind kind : kinds) {
            const int r = rng.bounded(100);
            const bool once = kind == PlanKind::Once;
            PlanProfile.push_back(once     ? (r < 15 ? exam : Regular)
                                  : r < 50 ? Regular
                                  : r < 62 ? exam
                                  : r < 74 ? half
                                  : r < 86 ? sports
                                           : bWeek);
        }

        // The oracle: of the enabled rows covering the day, the one beginning last, and of
        // those the one with the highest ID. A make-up day takes the profile of the weekday it
        // runs as, in its own week.
        const auto wins = [](const Assignment &a, const Assignment *best) {
            return !best || a.Begin > best->Begin || (a.Begin == best->Begin && a.Id > best->Id);
        };
        for (int d = 0; d < days; ++d) {
            const QDate day = firstDay.addDays(d);
            const Assignment *makeUp = nullptr;
            for (const Assignment &a : Assignments)
                if (a.AsWeekday && Covers(a, day) && wins(a, makeUp))
                    makeUp = &a;
            DayMakeUp.push_back(makeUp ? makeUp->AsWeekday : 0);
            const QDate asDay = makeUp ? day.addDays(makeUp->AsWeekday - day.dayOfWeek()) : day;
            const Assignment *best = nullptr;
            for (const Assignment &a : Assignments)
                if (!a.AsWeekday && Covers(a, asDay) && wins(a, best))
                    best = &a;
            DayProfile.push_back(best ? best->Profile : Regular);
        }
    }

    // The tables, profiles, memberships (by the stored plan IDs) and calendar rows.
    QString Sql(const QStringList &planIds) const
    {
        const auto q = [](const QString &v) { return SqliteHelper::Quoted(v); };
        QStringList sql{QStringLiteral("begin;"), QString::fromUtf8(kProfileSchemaSql)};
        for (const Profile &p : Profiles)
            sql << QStringLiteral("insert into quelm_Profile (ID, ProfileName) values (%1, %2);")
                       .arg(p.Id)
                       .arg(q(p.Name));
        for (qsizetype i = 0; i < planIds.size(); ++i)
            if (PlanProfile[size_t(i)] != Regular || i % 7 == 0) // some regular rows are stored
                sql << QStringLiteral("insert into quelm_PlanProfile values (%1, %2);")
                           .arg(planIds[i])
                           .arg(PlanProfile[size_t(i)]);
        for (const Assignment &a : Assignments) {
            sql << QStringLiteral("insert into quelm_ProfileDay (ID, ProfileID, DayName, Status, "
                                  "BeginDate, EndDate) values (%1, %2, '作息', %3, %4, %5);")
                       .arg(a.Id)
                       .arg(a.Profile)
                       .arg(q(PlanStatusText(a.Enabled ? PlanStatus::Enabled
                                                       : PlanStatus::Disabled)),
                            q(a.Begin.toString(QStringLiteral("yyyy-MM-dd"))),
                            q(a.End.toString(QStringLiteral("yyyy-MM-dd"))));
            if (a.Every > 1 || a.AsWeekday)
                sql << QStringLiteral("insert into quelm_ProfileDayRule (DayID, EveryWeeks, "
                                      "CycleWeek, CycleStart, AsWeekday) values (%1, %2, %3, %4, "
                                      "%5);")
                           .arg(a.Id)
                           .arg(a.Every)
                           .arg(a.Week)
                           .arg(q(a.CycleStart.toString(QStringLiteral("yyyy-MM-dd"))))
                           .arg(a.AsWeekday);
        }
        sql << QStringLiteral("commit;");
        return sql.join(QLatin1Char('\n'));
    }
};
