// The walk over a day's bells that the scan, the look-ahead, the next-plan line and the missed
// bells share: which rows it yields, in which order, and what it asks of each row.
#include "GHelper/Sqlite/PlanRecords.h"
#include "common/ScopedEnv.h"
#include "lists/MainLists.h"
#include "schedule/DayBells.h"

#include <QScopeGuard>
#include <QTest>

#include <ctime>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Appends one row and puts its 1-based number in column 0, so the first row gets "1". It then
// writes each (column, text) pair in order, and a later pair for the same column overwrites an
// earlier one.
void AddRow(TVirtualTreeAdapter &list, const QList<std::pair<int, QString>> &cells)
{
    list.AddRows(1);
    const int row = list.GetRowCount() - 1;
    list.SetCell(0, row, QString::number(row + 1));
    for (const auto &[col, text] : cells)
        list.SetCell(col, row, text);
}

// The lists in memory, each in the order its rows are added, with IDs unlike the row numbers.
struct Lists
{
    TMainLists lists;
    // The columns are set up before any row is added, so the SetCell calls below write into
    // columns the lists expect.
    Lists() { lists.SetupColumns(); }

    // "K|ID|name|playDate|begin[|limitBegin~limitEnd[|profileID]]", K one of O D W M.
    void AddPlan(const QString &spec)
    {
        // Fields 0 to 4 must be present. f.value(5) and f.value(6) give an empty string when the
        // spec is shorter.
        const QStringList f = spec.split(u'|');
        const QHash<QString, PlanKind> kinds{{u"O"_s, PlanKind::Once},
                                             {u"D"_s, PlanKind::Daily},
                                             {u"W"_s, PlanKind::Weekly},
                                             {u"M"_s, PlanKind::Monthly}};
        // An unknown letter yields a default-constructed PlanKind, since QHash::value returns one
        // for a missing key.
        const PlanKind kind = kinds.value(f[0]);
        // An empty or missing sixth field means no limit at either end. Otherwise it is split on
        // '~', so "2015-13-01~2015-12-31" gives a begin of "2015-13-01" and an end of
        // "2015-12-31".
        const QStringList limits = f.value(5).isEmpty()
                                       ? QStringList{PlanText::NoLimit, PlanText::NoLimit}
                                       : f[5].split(u'~');
        // Begin and end are both the spec's begin time. For "D|4|考试早|每天|07:40:00||6" the fifth
        // field is empty, so there are no limits, and the profile ID is "6".
        AddRow(*lists.PlanList(PlanKindText(kind)),
               {{PlanCol::ID, f[1]},
                {PlanCol::PlanType, PlanKindText(kind)},
                {PlanCol::Status, PlanStatusText(PlanStatus::Enabled)},
                {PlanCol::PlanName, f[2]},
                {PlanCol::PlayDate, f[3]},
                {PlanCol::BeginTime, f[4]},
                {PlanCol::EndTime, f[4]},
                {PlanCol::LimitBeginDate, limits[0]},
                {PlanCol::LimitEndDate, limits[1]},
                {PlanCol::ProfileID, f.value(6)}});
    }
    // "ID|begin|end"
    void AddHoliday(const QString &spec)
    {
        const QStringList f = spec.split(u'|');
        // Both dates are written exactly as given. The walk case below with 2015-03-16 to
        // 2015-03-18 treats the end date as part of the holiday.
        AddRow(lists.vstHoliday, {{HolidayCol::ID, f[0]},
                                  {HolidayCol::Status, PlanStatusText(PlanStatus::Enabled)},
                                  {HolidayCol::HolidayName, u"假"_s},
                                  {HolidayCol::BeginDate, f[1]},
                                  {HolidayCol::EndDate, f[2]}});
    }
    // "ID|profileID|begin|end"
    void AddProfileDay(const QString &spec)
    {
        const QStringList f = spec.split(u'|');
        // The second field becomes the profile ID that plans carry in their seventh field. The
        // third and fourth give the dates the profile covers.
        AddRow(lists.vstProfileDay, {{ProfileDayCol::ID, f[0]},
                                     {ProfileDayCol::Status, PlanStatusText(PlanStatus::Enabled)},
                                     {ProfileDayCol::DayName, u"考试日"_s},
                                     {ProfileDayCol::ProfileName, u"考试周"_s},
                                     {ProfileDayCol::BeginDate, f[2]},
                                     {ProfileDayCol::EndDate, f[3]},
                                     {ProfileDayCol::ProfileID, f[1]}});
    }
};

} // namespace

class tst_DayBells : public QObject
{
    Q_OBJECT

private slots:
    void bellsOfADay_data();
    void bellsOfADay();
};

void tst_DayBells::bellsOfADay_data()
{
    QTest::addColumn<QDate>("day");
    // An empty zone leaves TZ as it is, and no check of a skipped hour is made.
    QTest::addColumn<QByteArray>("zone"); // empty: the machine's
    QTest::addColumn<QStringList>("plans");
    QTest::addColumn<QStringList>("holidays");
    QTest::addColumn<QStringList>("profileDays");
    // An empty value installs no Beginning filter at all.
    QTest::addColumn<QString>("wanted"); // "from~to", [from, to); empty: every second
    // "kind order.row begin name", in the order walked
    QTest::addColumn<QStringList>("bells");
    // Collected from OnBadDate, in the order the walk asks about the rows.
    QTest::addColumn<QStringList>("bad"); // "name text" as heard

    // 2015-03-18 is a Wednesday.
    const QDate wed(2015, 3, 18);
    // The plans are listed out of both kind order and time order. The daily plan with the
    // unreadable begin is row 1.2: it yields no bell, and it is not reported as a bad date.
    const QStringList mixed{u"M|31|月会|每月18号|08:00:00"_s,
                            u"D|7|晚|每天|17:00:00"_s,
                            u"W|12|周三|三|08:00:00"_s,
                            u"D|3|早|每天|08:00:00"_s,
                            u"O|40|一次|2015-03-18|09:00:00"_s,
                            u"O|41|明天|2015-03-19|08:00:00"_s,
                            u"D|9|坏时|每天|8点"_s};
    // Kind order is 0 for once-only, 1 for daily, 2 for weekly and 3 for monthly. Within the daily
    // list, row 0 at 17:00 comes before row 1 at 08:00, so rows are not sorted by time. The
    // once-only plan for 03-19 is skipped.
    QTest::addRow("kinds in the scan's order, each list in its rows' order, whatever the times")
        << wed << QByteArray() << mixed << QStringList() << QStringList() << QString()
        << QStringList{u"0.0 09:00:00 一次"_s, u"1.0 17:00:00 晚"_s, u"1.1 08:00:00 早"_s,
                       u"2.0 08:00:00 周三"_s, u"3.0 08:00:00 月会"_s}
        << QStringList();
    QTest::addRow("a holiday keeps only the once-only plans")
        << wed << QByteArray() << mixed << QStringList{u"5|2015-03-16|2015-03-18"_s}
        << QStringList() << QString() << QStringList{u"0.0 09:00:00 一次"_s} << QStringList();
    // Day 18 lies within profile 6's dates, 16 to 20. The daily plan with no profile, row 1.0, is
    // dropped, while the one with profile 6 stays at 1.1. The once-only plan plays whatever its
    // profile is.
    QTest::addRow("a profile's day: its repeating plans, and once-only plans of any profile")
        << wed << QByteArray()
        << QStringList{u"D|3|早|每天|08:00:00"_s, u"D|4|考试早|每天|07:40:00||6"_s,
                       u"W|12|考试周三|三|09:00:00||6"_s, u"O|40|一次|2015-03-18|09:00:00||6"_s}
        << QStringList() << QStringList{u"2|6|2015-03-16|2015-03-20"_s} << QString()
        << QStringList{u"0.0 09:00:00 一次"_s, u"1.1 07:40:00 考试早"_s, u"2.0 09:00:00 考试周三"_s}
        << QStringList();
    // The scan plays it at the first second after the jump; the walk keeps its own time.
    QTest::addRow("a local time the clock skips is still the day's, as it is written")
        << QDate(2027, 3, 28) << QByteArray("CET-1CEST,M3.5.0,M10.5.0/3")
        << QStringList{u"D|3|前|每天|01:59:59"_s, u"D|4|跳过的|每天|02:30:00"_s,
                       u"D|5|之后|每天|03:00:00"_s}
        << QStringList() << QStringList() << QString()
        << QStringList{u"1.0 01:59:59 前"_s, u"1.1 02:30:00 跳过的"_s, u"1.2 03:00:00 之后"_s}
        << QStringList();
    // Only begins in [08:00:00, 08:00:01) are checked, so the limit and day of each such row are
    // read. The bad limit "2015-13-01" and the weekday "周八" are both reported, daily before
    // weekly, and neither row yields a bell. The rows at 08:00:01 and 07:59:59 fall outside the
    // range, so their bad texts are never read.
    QTest::addRow("outside the wanted seconds nothing is asked, not even a bad date")
        << wed << QByteArray()
        << QStringList{u"D|3|早|每天|08:00:00"_s, u"D|4|坏限|每天|08:00:00|2015-13-01~2015-12-31"_s,
                       u"W|8|坏日|周八|08:00:00"_s, u"D|6|外坏限|每天|08:00:01|明天~2015-12-31"_s,
                       u"O|9|外坏日|三月|07:59:59"_s}
        << QStringList() << QStringList() << u"08:00:00~08:00:01"_s
        << QStringList{u"1.0 08:00:00 早"_s} << QStringList{u"坏限 2015-13-01"_s, u"坏日 周八"_s};
}

// Whichever way the day's holiday and profile are had (the lists' memory or their rows), the
// walk yields the same bells.
void tst_DayBells::bellsOfADay()
{
    QFETCH(QDate, day);
    QFETCH(QByteArray, zone);
    QFETCH(QStringList, plans);
    QFETCH(QStringList, holidays);
    QFETCH(QStringList, profileDays);
    QFETCH(QString, wanted);
    QFETCH(QStringList, bells);
    QFETCH(QStringList, bad);

    // Locals are destroyed in reverse order, so this tzset runs after tz is gone and re-reads the
    // environment as it is then.
    const auto zoneBack = qScopeGuard([] { tzset(); });
    std::optional<ScopedEnv> tz;
    if (!zone.isEmpty()) {
        // tzset makes the C library take the new TZ. The POSIX rule switches to summer time on the
        // last Sunday of March, which 2027-03-28 is, so an invalid 02:30 confirms the zone took
        // effect.
        tz.emplace("TZ", zone);
        tzset();
        QVERIFY2(!QDateTime(day, QTime(2, 30)).isValid(), "the day has no 02:30 in the zone");
    }
    Lists f;
    for (const QString &p : plans)
        f.AddPlan(p);
    for (const QString &h : holidays)
        f.AddHoliday(h);
    for (const QString &d : profileDays)
        f.AddProfileDay(d);

    // Both ways of building the walk must give the same bells and the same reports from the same
    // lists.
    for (const bool remembered : {true, false}) {
        TDayBells walk =
            remembered ? TDayBells::Remembered(f.lists, day) : TDayBells::Afresh(f.lists, day);
        if (!wanted.isEmpty()) {
            const QTime from = QTime::fromString(wanted.section(u'~', 0, 0), u"HH:mm:ss");
            const QTime to = QTime::fromString(wanted.section(u'~', 1, 1), u"HH:mm:ss");
            // The range is half-open: from is included and to is not.
            walk.Beginning([=](const QTime &begin) { return from <= begin && begin < to; });
        }
        QStringList heard;
        // The verdict is ignored; only the plan's name and the text that could not be read are
        // recorded.
        walk.OnBadDate([&](const TGridData &row, DueRules::Verdict, const QString &text) {
            heard << row.Cells[PlanCol::PlanName] + u' ' + text;
        });
        QStringList seen;
        walk.ForEach([&](const TDayBell &bell) {
            // Every bell belongs to the day asked for, including the 02:30 bell that the clock
            // skips.
            QCOMPARE(bell.Day, day);
            seen << u"%1.%2 %3 %4"_s.arg(bell.KindOrder)
                        .arg(bell.Row)
                        .arg(bell.Begin.toString(u"HH:mm:ss"), bell.Data.Cells[PlanCol::PlanName]);
        });
        // On failure, prints the bells that were actually walked.
        QVERIFY2(seen == bells, qPrintable(seen.join(u", ")));
        QCOMPARE(heard, bad);
    }
}

QTEST_GUILESS_MAIN(tst_DayBells)
#include "tst_DayBells.moc"
