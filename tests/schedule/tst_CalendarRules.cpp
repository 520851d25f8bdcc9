// The school calendar's rules: rows that repeat in a cycle of weeks, make-up working days
// (调休上班) and monthly plans on the n-th or last weekday of the month, as DueRules decides
// a day, over a real plan.dll read as the program reads it.
#include "GHelper/Sqlite/ProfileStore.h"
#include "GHelper/StoredValues.h"
#include "common/ListsOnDatabase.h"
#include "schedule/DueRules.h"

#include <QTest>

namespace {

struct Fixture : ListsOnDatabase
{
    QHash<QString, QString> profiles{{ProfileStore::RegularName, ProfileStore::RegularId}};

    Fixture()
    {
        // IDs that are no row numbers: one profile added and deleted first.
        QVERIFY(ProfileStore::InsertProfile(QStringLiteral("草稿")));
        QVERIFY(
            ProfileStore::DeleteProfile(Required(ProfileStore::SelectProfiles()).constLast().ID));
        for (const QString &name : {QStringLiteral("A周"), QStringLiteral("B周"),
                                   QStringLiteral("C周"), QStringLiteral("考试")}) {
            QVERIFY(ProfileStore::InsertProfile(name));
            profiles.insert(name, Required(ProfileStore::SelectProfiles()).constLast().ID);
        }
    }
    // "profile|begin|end[|every|week|start]" or "补|begin|end|weekday".
    void AddDay(const QString &spec)
    {
        const QStringList f = spec.split(QLatin1Char('|'));
        ProfileStore::TDayRule rule;
        QString profile = ProfileStore::RegularId;
        if (f[0] == QStringLiteral("补")) {
            rule.AsWeekday = f[3].toInt();
        } else {
            profile = profiles.value(f[0]);
            QVERIFY2(!profile.isEmpty(), qPrintable(spec));
            if (f.size() > 3) {
                rule.EveryWeeks = f[3].toInt();
                rule.CycleWeek = f[4].toInt();
                rule.CycleStart = f[5];
            }
        }
        QVERIFY(
            ProfileStore::InsertProfileDay(profile, f[0] + QStringLiteral("日"), f[1], f[2], rule));
    }
    void LoadAll()
    {
        Load();
        Required(LoadProfileDayList(lists.vstProfileDay));
    }
    QString ProfileName(const QDate &day) const
    {
        return profiles.key(DueRules::DayOf(lists, day).Profile);
    }
    QStringList PlayingOn(const QDate &date) const
    {
        const DueRules::Day day = DueRules::DayOf(lists, date);
        QStringList names;
        for (const auto &[kind, list] : DueRules::PlanLists(lists))
            for (int i = 0; i < list->GetRowCount(); ++i) {
                const TGridData &row = *list->GetRow(i);
                if (DueRules::PlaysOn(kind, row, day) == DueRules::Verdict::Plays)
                    names << row.Cells[PlanCol::PlanName];
            }
        return names;
    }
};

QDate D(const char *text)
{
    return QDate::fromString(QString::fromLatin1(text), Qt::ISODate);
}

} // namespace

class tst_CalendarRules : public QObject
{
    Q_OBJECT

private slots:
    void cycleRowsCoverTheirWeek_data();
    void cycleRowsCoverTheirWeek();
    void makeUpDaysRunAsTheirWeekday_data();
    void makeUpDaysRunAsTheirWeekday();
    void monthlyByWeekday_data();
    void monthlyByWeekday();
    void aCalendarWithoutRulesReadsAsBefore();
};

void tst_CalendarRules::cycleRowsCoverTheirWeek_data()
{
    QTest::addColumn<QStringList>("days");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("profile");

    // 2027-02-22 is a Monday; the term's B row is week 2 of 2 counted from the term's start.
    const QStringList ab{QStringLiteral("B周|2027-02-22|2027-07-09|2|2|2027-02-22")};
    QTest::addRow("A week of A/B") << ab << D("2027-02-24") << QStringLiteral("常规作息");
    QTest::addRow("B week of A/B") << ab << D("2027-03-03") << QStringLiteral("B周");
    QTest::addRow("B week, its Sunday") << ab << D("2027-03-07") << QStringLiteral("B周");
    QTest::addRow("A week again") << ab << D("2027-03-08") << QStringLiteral("常规作息");
    QTest::addRow("B week, 10th of the term") << ab << D("2027-04-28") << QStringLiteral("B周");
    QTest::addRow("after the range") << ab << D("2027-07-12") << QStringLiteral("常规作息");

    // Counted from a start week that is not the range's first: a Thursday of a later week.
    const QStringList three{QStringLiteral("C周|2026-11-02|2027-01-31|3|1|2026-11-19")};
    QTest::addRow("3-cycle, the start's week") << three << D("2026-11-16") << QStringLiteral("C周");
    QTest::addRow("3-cycle, before the start week")
        << three << D("2026-11-05") << QStringLiteral("常规作息");
    QTest::addRow("3-cycle, three weeks on") << three << D("2026-12-09") << QStringLiteral("C周");
    QTest::addRow("3-cycle, across New Year") << three << D("2027-01-01") << QStringLiteral("C周");
    QTest::addRow("3-cycle, first week of January")
        << three << D("2027-01-07") << QStringLiteral("常规作息");
    QTest::addRow("3-cycle, week 1 in January")
        << three << D("2027-01-21") << QStringLiteral("C周");
    QTest::addRow("3-cycle, week 2 in January")
        << three << D("2027-01-28") << QStringLiteral("常规作息");
    QTest::addRow("3-cycle, week 1 across New Year")
        << three << D("2026-12-28") << QStringLiteral("C周");

    const QStringList five{QStringLiteral("考试|2027-01-04|2027-12-31|5|4|2027-01-06")};
    QTest::addRow("5-cycle, week 4") << five << D("2027-01-27") << QStringLiteral("考试");
    QTest::addRow("5-cycle, week 4 of the 3rd cycle")
        << five << D("2027-01-27").addDays(70) << QStringLiteral("考试");
    QTest::addRow("5-cycle, week 5") << five << D("2027-02-03") << QStringLiteral("常规作息");

    // A cycle over a plain row: its weeks win where it begins later or was added later; the
    // other weeks fall to the plain row, whichever was added first.
    const QStringList plainFirst{QStringLiteral("A周|2027-02-22|2027-07-09"),
                                 QStringLiteral("B周|2027-02-22|2027-07-09|2|2|2027-02-22")};
    const QStringList cycleFirst{QStringLiteral("B周|2027-02-22|2027-07-09|2|2|2027-02-22"),
                                 QStringLiteral("A周|2027-02-22|2027-07-09")};
    QTest::addRow("plain added first, B week") << plainFirst << D("2027-03-02") << "B周";
    QTest::addRow("plain added first, A week") << plainFirst << D("2027-03-09") << "A周";
    // Same begin: the row added later wins, in B weeks too.
    QTest::addRow("cycle added first, B week") << cycleFirst << D("2027-03-02") << "A周";
    QTest::addRow("cycle added first, A week") << cycleFirst << D("2027-03-09") << "A周";
    // A plain exam week beginning later wins over the cycle.
    const QStringList exam{QStringLiteral("B周|2027-02-22|2027-07-09|2|2|2027-02-22"),
                           QStringLiteral("考试|2027-03-01|2027-03-05")};
    QTest::addRow("later plain row in a B week") << exam << D("2027-03-03") << "考试";
}

void tst_CalendarRules::cycleRowsCoverTheirWeek()
{
    QFETCH(QStringList, days);
    QFETCH(QDate, date);
    QFETCH(QString, profile);
    Fixture f;
    for (const QString &day : days)
        f.AddDay(day);
    f.LoadAll();
    QCOMPARE(f.ProfileName(date), profile);
}

void tst_CalendarRules::makeUpDaysRunAsTheirWeekday_data()
{
    QTest::addColumn<QString>("makeUp");  // "date|weekday"
    QTest::addColumn<QString>("holiday"); // "begin|end", or empty
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QStringList>("plays");

    // Sundays 02-07 (a B week) and 02-14 (an A week), Saturday 02-27 (an A week).
    const QStringList monday{"每天铃", "周一铃", "月铃"};
    QTest::addRow("Sunday as Monday") << "2027-02-14|1"
                                      << "" << D("2027-02-14") << monday;
    QTest::addRow("Sunday as Monday, inside a holiday")
        << "2027-02-14|1"
        << "2027-02-10|2027-02-17" << D("2027-02-14") << monday;
    QTest::addRow("Sunday as Monday, next to a holiday")
        << "2027-02-14|1"
        << "2027-02-15|2027-02-20" << D("2027-02-14") << monday;
    QTest::addRow("the holiday after it still holds back")
        << "2027-02-14|1"
        << "2027-02-15|2027-02-20" << D("2027-02-15") << QStringList{};
    QTest::addRow("the Sunday a week later is a Sunday")
        << "2027-02-14|1"
        << "" << D("2027-02-28") << QStringList{"每天铃", "周日铃"};
    QTest::addRow("in a B week: Monday's B profile")
        << "2027-02-07|1"
        << "" << D("2027-02-07") << QStringList{"B周每天铃"};
    QTest::addRow("Saturday as Friday") << "2027-02-27|5"
                                        << "" << D("2027-02-27") << QStringList{"每天铃", "周五铃"};
    QTest::addRow("Saturday as Wednesday")
        << "2027-02-27|3"
        << "" << D("2027-02-27") << QStringList{"每天铃", "周三铃"};
    QTest::addRow("Sunday as Sunday, a holiday")
        << "2027-02-14|7"
        << "2027-02-14|2027-02-14" << D("2027-02-14") << QStringList{"每天铃", "周日铃", "月铃"};
}

// Weekly plans play as on the weekday named; daily plans play; the profile is that weekday's
// in the same week (a B week here, by a cycle row); no holiday holds the day back.
void tst_CalendarRules::makeUpDaysRunAsTheirWeekday()
{
    QFETCH(QString, makeUp);
    QFETCH(QString, holiday);
    QFETCH(QDate, date);
    QFETCH(QStringList, plays);
    Fixture f;
    // B weeks: those of 2027-02-01 and 02-15; 02-08 and 02-22 are A weeks.
    f.AddDay(QStringLiteral("B周|2027-01-04|2027-07-09|2|1|2027-02-01"));
    const QStringList m = makeUp.split(QLatin1Char('|'));
    f.AddDay(QStringLiteral("补|%1|%1|%2").arg(m[0], m[1]));
    if (!holiday.isEmpty())
        f.AddHoliday(QStringLiteral("on|") + holiday);
    f.AddPlan(QStringLiteral("D|每天铃|每天|07:30:00"));
    for (int d = 1; d <= 7; ++d)
        f.AddPlan(QStringLiteral("W|周%1铃|%1|08:00:00").arg(StoredValues::WeekdayChar(d)));
    f.AddPlan(QStringLiteral("M|月铃|每月 14 号|09:00:00"));
    const qint64 b = f.AddPlan(QStringLiteral("D|B周每天铃|每天|07:40:00"));
    QVERIFY(ProfileStore::SetPlanProfile(QString::number(b), f.profiles.value("B周")));
    f.LoadAll();

    QCOMPARE(f.PlayingOn(date), plays);
    const DueRules::Day day = DueRules::DayOf(f.lists, date);
    if (date == QDate::fromString(m[0], Qt::ISODate)) {
        QCOMPARE(day.MakeUpAs, m[1].toInt());
        QVERIFY(!day.Holiday);
        QCOMPARE(DueRules::MakeUpText(day.MakeUpAs),
                 DueRules::RuleText(*f.lists.vstProfileDay.GetRow(1)));
    }
}

void tst_CalendarRules::monthlyByWeekday_data()
{
    QTest::addColumn<QString>("playDate");
    QTest::addColumn<QString>("month"); // "yyyy-MM"
    QTest::addColumn<QList<int>>("days");

    QTest::addRow("first Monday, 31 days") << "每月第一个周一"
                                           << "2027-03" << QList<int>{1};
    QTest::addRow("first Monday, month starting Tuesday") << "每月第一个周一"
                                                          << "2027-06" << QList<int>{7};
    QTest::addRow("second Wednesday, 28 days") << "每月第二个周三"
                                               << "2027-02" << QList<int>{10};
    QTest::addRow("fourth Sunday, 29 days") << "每月第四个周日"
                                            << "2028-02" << QList<int>{27};
    QTest::addRow("last Friday, five of them (30 days)") << "每月最后一个周五"
                                                         << "2027-04" << QList<int>{30};
    QTest::addRow("last Friday, four of them (28 days)") << "每月最后一个周五"
                                                         << "2027-02" << QList<int>{26};
    QTest::addRow("last Tuesday, 29 days, the 29th") << "每月最后一个周二"
                                                     << "2028-02" << QList<int>{29};
    QTest::addRow("fourth Friday where a fifth exists") << "每月第四个周五"
                                                        << "2027-04" << QList<int>{23};
    QTest::addRow("blanks as a spreadsheet leaves them") << " 每月 第一个 周一 "
                                                         << "2027-03" << QList<int>{1};
    QTest::addRow("day numbers as before") << "每月 08 号"
                                           << "2027-02" << QList<int>{8};
    QTest::addRow("no fifth") << "每月第五个周一"
                              << "2027-03" << QList<int>{};
    QTest::addRow("no weekday") << "每月第一个周"
                                << "2027-03" << QList<int>{};
}

// The days a monthly plan plays in a month; a form that names no day plays on none, and a
// reader of day numbers alone (the rule every earlier program has) finds no day in the new form.
void tst_CalendarRules::monthlyByWeekday()
{
    QFETCH(QString, playDate);
    QFETCH(QString, month);
    QFETCH(QList<int>, days);
    const QDate first = QDate::fromString(month + QStringLiteral("-01"), Qt::ISODate);
    QList<int> found;
    bool readable = true;
    for (QDate d = first; d.month() == first.month(); d = d.addDays(1)) {
        bool ok = true;
        if (DueRules::DateRuleHolds(PlanKind::Monthly, playDate, d, &ok))
            found << d.day();
        readable = ok;
    }
    QCOMPARE(found, days);
    QCOMPARE(readable, !days.isEmpty());
    if (const auto rule = StoredValues::ParseMonthWeekday(playDate)) {
        QCOMPARE(StoredValues::ParseMonthDay(playDate), 0);
        QCOMPARE(StoredValues::ParseMonthWeekday(StoredValues::MonthWeekdayText(*rule)), rule);
    }
}

// A plan.dll written before rows had rules (no rule table) reads as plain rows, and the first
// write adds the table without changing them.
void tst_CalendarRules::aCalendarWithoutRulesReadsAsBefore()
{
    Fixture f;
    f.AddDay(QStringLiteral("B周|2027-03-01|2027-03-31"));
    f.db.Exec(QStringLiteral("drop table quelm_ProfileDayRule"));
    f.LoadAll();
    QCOMPARE(f.ProfileName(D("2027-03-08")), QStringLiteral("B周"));
    QCOMPARE(f.lists.vstProfileDay.GetCell(ProfileDayCol::Rule, 0), QString());

    f.AddDay(QStringLiteral("A周|2027-03-01|2027-03-31|2|1|2027-03-01"));
    f.LoadAll();
    QCOMPARE(f.ProfileName(D("2027-03-03")), QStringLiteral("A周"));
    QCOMPARE(f.ProfileName(D("2027-03-08")), QStringLiteral("B周"));
    QCOMPARE(f.lists.vstProfileDay.GetCell(ProfileDayCol::Rule, 1),
             QStringLiteral("每 2 周的第 1 周"));
}

QTEST_GUILESS_MAIN(tst_CalendarRules)
#include "tst_CalendarRules.moc"
