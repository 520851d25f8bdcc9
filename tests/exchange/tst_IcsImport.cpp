/*
 * Tests how holidays and make-up working days are imported from iCalendar files.
 * IcsImport::ReadHolidays turns calendar bytes, a file name, a today date and a local zone into
 * holidays, make-up days and cut counters, and the tests call it directly. TIcsImportCommand wraps
 * that read: it asks for the file, reads on a worker thread, puts questions, stores rows and
 * reports. Helpers build calendars from '|'-joined content lines that share a New York VTIMEZONE
 * and read stored rows back as sorted text. FakeDialogs supplies files and answers and records
 * what was shown, while FakeClock or TickingClock fixes time and TestDatabase holds the tables.
 */
#include "GHelper/Sqlite/PlanRecords.h"
#include "GHelper/Sqlite/ProfileStore.h"
#include "common/FakeClock.h"
#include "common/FakeDialogs.h"
#include "common/TestDatabase.h"
#include "exchange/ExchangeCommands.h"
#include "exchange/IcsImport.h"
#include "grid/TVirtualTreeAdapter.h"
#include "lists/ListLoaders.h"
#include "lists/MainLists.h"
#include "platform/Clock.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTest>

#include <algorithm>
#include <atomic>

namespace {

// Every generated calendar carries this zone, so events with TZID=America/New_York resolve through
// it: offset -0400 from the second Sunday of March at 02:00, and -0500 from the first Sunday of
// November.
const QByteArray kNewYork = "BEGIN:VTIMEZONE\r\n"
                            "TZID:America/New_York\r\n"
                            "BEGIN:DAYLIGHT\r\n"
                            "TZOFFSETFROM:-0500\r\n"
                            "TZOFFSETTO:-0400\r\n"
                            "TZNAME:EDT\r\n"
                            "DTSTART:19700308T020000\r\n"
                            "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU\r\n"
                            "END:DAYLIGHT\r\n"
                            "BEGIN:STANDARD\r\n"
                            "TZOFFSETFROM:-0400\r\n"
                            "TZOFFSETTO:-0500\r\n"
                            "TZNAME:EST\r\n"
                            "DTSTART:19701101T020000\r\n"
                            "RRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU\r\n"
                            "END:STANDARD\r\n"
                            "END:VTIMEZONE\r\n";

// One VEVENT from its content lines ("KEY:VALUE" joined by '|').
QByteArray vevent(const QByteArray &lines, int uid)
{
    // DTSTAMP is fixed, so the bytes depend only on the lines and the uid passed in.
    QByteArray out = "BEGIN:VEVENT\r\nDTSTAMP:20261201T000000Z\r\n";
    // A UID given as the first line replaces the numbered one; that is how two VEVENTs share
    // "UID:series" for a changed instance. A UID line placed anywhere else would be added beside
    // the generated one.
    if (!lines.startsWith("UID:"))
        out += "UID:" + QByteArray::number(uid) + "@school.example\r\n";
    // Each '|' piece becomes one CRLF-ended content line, so a value in these fixtures cannot
    // itself contain '|'.
    for (const QByteArray &line : lines.split('|'))
        out += line + "\r\n";
    return out + "END:VEVENT\r\n";
}

// A calendar as a school's calendar program exports it.
QByteArray calendar(const QList<QByteArray> &events)
{
    // The header is followed at once by the New York VTIMEZONE, before any VEVENT.
    QByteArray out = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//School//Calendar//ZH\r\n"
                     "CALSCALE:GREGORIAN\r\n"
                     + kNewYork;
    // UIDs are numbered from 1 in list order, so every event is its own series unless its lines
    // begin with a UID.
    int uid = 1;
    for (const QByteArray &e : events)
        out += vevent(e, uid++);
    return out + "END:VCALENDAR\r\n";
}

// Holidays are compared as "name|begin|end" with ISO dates, sorted so that the order in which the
// reader emits them does not matter.
QStringList texts(const QList<IcsImport::Holiday> &holidays)
{
    QStringList out;
    for (const auto &h : holidays)
        out << QStringLiteral("%1|%2|%3")
                   .arg(h.Name, h.Begin.toString(Qt::ISODate), h.End.toString(Qt::ISODate));
    out.sort();
    return out;
}

// The import command as the holiday menu runs it: it asks for the file, reads it on a thread
// of its own and finishes on this one. False when nothing was added or the operator cancelled.
bool ImportHolidaysIcs(TVirtualTreeAdapter &list, TVirtualTreeAdapter *calendar = nullptr)
{
    // When no calendar adapter is passed, this one, set up with profile-day columns, gives the
    // command somewhere to reload make-up days; its rows are never checked.
    TVirtualTreeAdapter unseen(true);
    TMainLists::SetupProfileDayColumns(unseen);
    TIcsImportCommand command(list, calendar ? *calendar : unseen);
    // The spy is connected before Start, so a Finished emitted during or right after Start is
    // still recorded.
    QSignalSpy finished(&command, &TIcsImportCommand::Finished);
    // When Start returns false, the helper returns false at once and never waits for Finished
    // (cancelDoesNothing relies on this).
    if (!command.Start())
        return false;
    // wait runs an event loop, so the worker's completion can be delivered to this thread; after
    // 120 s qFatal stops the whole run instead of letting it hang.
    if (!finished.wait(120000))
        qFatal("the import did not finish");
    // The result is the first argument of the first Finished emission.
    return finished.constFirst().constFirst().toBool();
}

// Today is Monday 2027-03-01 in every read. Occurrences of a rule before it are dropped, and the
// window reaches 2029-02-28.
const QDate kToday(2027, 3, 1);
// Local days are taken in UTC+08:00, which has no daylight time, so the UTC and New York cases
// below trace by adding a fixed offset.
const QTimeZone kShanghai("Asia/Shanghai");

// The fixture of the command tests: all-day events only, so the PC's own zone does not matter.
QByteArray schoolCalendar()
{
    // The yearly 元旦 rule from 2020, with 2028 taken out, leaves only 2029-01-01 in the window,
    // because 2027-01-01 is before today. The summary wrapped in spaces with \, and \; checks
    // unescaping and trimming.
    return calendar({
        "SUMMARY:劳动节|DTSTART;VALUE=DATE:20270501|DTEND;VALUE=DATE:20270502",
        "SUMMARY:国庆节|DTSTART;VALUE=DATE:20271001|DTEND;VALUE=DATE:20271008",
        "SUMMARY:元旦|DTSTART;VALUE=DATE:20200101|DTEND;VALUE=DATE:20200102|RRULE:FREQ=YEARLY"
        "|EXDATE;VALUE=DATE:20280101",
        "SUMMARY:  \\, 寒假 \\;第一周  |DTSTART;VALUE=DATE:20280117|DTEND;VALUE=DATE:20280124",
    });
}

// The expected result of schoolCalendar. End dates are one less than each DTEND, since an all-day
// DTEND is exclusive (20271008 gives 10-07).
const QStringList kSchoolHolidays = {
    QStringLiteral("元旦|2029-01-01|2029-01-01"),
    QStringLiteral("劳动节|2027-05-01|2027-05-01"),
    QStringLiteral("国庆节|2027-10-01|2027-10-07"),
    QStringLiteral(", 寒假 ;第一周|2028-01-17|2028-01-23"),
};

} // namespace

// Data-driven QTest case: each *_data slot fills the rows its slot of the same name fetches, and
// QTest runs the private slots in the order they are declared.
class tst_IcsImport : public QObject
{
    Q_OBJECT

    QString writeFile(const TestDatabase &db, const QString &name, const QByteArray &bytes)
    {
        // Files are written into the test database's folder; the name may hold spaces and CJK
        // characters, as the importer must cope with them.
        const QString path = QDir(db.Folder()).filePath(name);
        QFile file(path);
        // A failed open or a short write aborts the run, so an import test never fails because its
        // input file is missing.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    // Each calendar row as "profile|name|status|begin|end|weekday it runs as", by ID.
    QStringList storedCalendar(const TestDatabase &db)
    {
        // The left joins keep day rows with no profile (shown as '?') or no rule (weekday 0), and
        // ordering by ID gives the order in which the rows were inserted.
        return db.Column(QStringLiteral(
            "select coalesce(f.ProfileName, '?')||'|'||d.DayName||'|'||d.Status||'|'||d.BeginDate"
            "||'|'||d.EndDate||'|'||coalesce(r.AsWeekday, 0) from quelm_ProfileDay d "
            "left join quelm_Profile f on f.ID = d.ProfileID "
            "left join quelm_ProfileDayRule r on r.DayID = d.ID order by d.ID"));
    }
    QStringList storedHolidays(const TestDatabase &db)
    {
        // The select has no ORDER BY, so the list is sorted before it is compared; the status
        // column shows whether a stored row kept or took its state.
        QStringList out = db.Column(QStringLiteral(
            "select HolidayName||'|'||BeginDate||'|'||EndDate||'|'||Status from tb_Holiday"));
        out.sort();
        return out;
    }

private slots:
    void eventsBecomeDays_data();
    void eventsBecomeDays();
    void denseRulesGiveEachDayOnce_data();
    void denseRulesGiveEachDayOnce();
    void fileBoundLeavesTheRestOut();
    void fileStepBoundDecides_data();
    void fileStepBoundDecides();
    void subDailyRulesEndAtTheTimeBound_data();
    void subDailyRulesEndAtTheTimeBound();
    void gbkCalendarReadsAsGb18030();
    void commandTellsBoundsAndLongHolidays_data();
    void commandTellsBoundsAndLongHolidays();
    void importStoresSkipsAndReloads();
    void unusableFileChangesNothing_data();
    void unusableFileChangesNothing();
    void failingInsertLeavesNothingHalfImported();
    void cancelDoesNothing();
    void makeUpDayRunsAs_data();
    void makeUpDayRunsAs();
    void makeUpEventsAreNoHolidays();
    void makeUpDaysAreOffered_data();
    void makeUpDaysAreOffered();
};

// Each row lists calendar events and the sorted "name|begin|end" holidays they must give with
// today 2027-03-01 in Shanghai.
void tst_IcsImport::eventsBecomeDays_data()
{
    QTest::addColumn<QList<QByteArray>>("events");
    QTest::addColumn<QStringList>("expected");

    // With DTEND 20270502 exclusive, a holiday starting 05-01 ends on 05-01.
    QTest::addRow("all-day, one day: DTEND is exclusive")
        << QList<QByteArray>{"SUMMARY:劳动节|DTSTART;VALUE=DATE:20270501|DTEND;VALUE=DATE:20270502"}
        << QStringList{QStringLiteral("劳动节|2027-05-01|2027-05-01")};
    QTest::addRow("all-day without DTEND is one day")
        << QList<QByteArray>{"SUMMARY:清明节|DTSTART;VALUE=DATE:20270405"}
        << QStringList{QStringLiteral("清明节|2027-04-05|2027-04-05")};
    // DTEND 20271008 is exclusive, so the seven days from 10-01 end on 10-07.
    QTest::addRow("all-day, several days")
        << QList<QByteArray>{"SUMMARY:国庆节|DTSTART;VALUE=DATE:20271001|DTEND;VALUE=DATE:20271008"}
        << QStringList{QStringLiteral("国庆节|2027-10-01|2027-10-07")};
    // P5D from 04-12 ends, exclusively, on 04-17, which makes 04-16 the last day.
    QTest::addRow("all-day, DURATION instead of DTEND")
        << QList<QByteArray>{"SUMMARY:春假|DTSTART;VALUE=DATE:20270412|DURATION:P5D"}
        << QStringList{QStringLiteral("春假|2027-04-12|2027-04-16")};
    // A single event before today is kept, whereas a recurring rule's past occurrences are
    // dropped, as the COUNT row below shows.
    QTest::addRow("past single event is still taken")
        << QList<QByteArray>{"SUMMARY:旧假期|DTSTART;VALUE=DATE:20200101|DTEND;VALUE=DATE:20200103"}
        << QStringList{QStringLiteral("旧假期|2020-01-01|2020-01-02")};
    // The 元旦 rule's 2027-01-01 is before today, 2028 is excluded and 2030 is past the window,
    // which leaves 2029. 教师节 gives 2027 and 2028, since 2029-09-10 is after 2029-02-28.
    QTest::addRow("yearly RRULE over two years, EXDATE taken out")
        << QList<QByteArray>{"SUMMARY:元旦|DTSTART;VALUE=DATE:20200101|DTEND;VALUE=DATE:20200102"
                             "|RRULE:FREQ=YEARLY|EXDATE;VALUE=DATE:20280101",
                             "SUMMARY:教师节|DTSTART;VALUE=DATE:20240910|RRULE:FREQ=YEARLY"}
        << QStringList{QStringLiteral("元旦|2029-01-01|2029-01-01"),
                       QStringLiteral("教师节|2027-09-10|2027-09-10"),
                       QStringLiteral("教师节|2028-09-10|2028-09-10")};
    // COUNT=3 from 2020-06-01 gives 2020, 2021 and 2022, all before today, so only the plain event
    // is left.
    QTest::addRow("yearly RRULE with COUNT ending before today gives nothing")
        << QList<QByteArray>{"SUMMARY:旧规则|DTSTART;VALUE=DATE:20200601|RRULE:FREQ=YEARLY;COUNT=3",
                             "SUMMARY:劳动节|DTSTART;VALUE=DATE:20270501"}
        << QStringList{QStringLiteral("劳动节|2027-05-01|2027-05-01")};
    // The 2026 occurrence is before today. The RECURRENCE-ID of 2027-04-20 moves that year to
    // 04-27..04-28, and 2028 keeps the rule's 04-20..04-21.
    QTest::addRow("changed instance replaces its occurrence")
        << QList<QByteArray>{"UID:series|SUMMARY:运动会|DTSTART;VALUE=DATE:20260420"
                             "|DTEND;VALUE=DATE:20260422|RRULE:FREQ=YEARLY",
                             "UID:series|RECURRENCE-ID;VALUE=DATE:20270420|SUMMARY:运动会"
                             "|DTSTART;VALUE=DATE:20270427|DTEND;VALUE=DATE:20270429"}
        << QStringList{QStringLiteral("运动会|2027-04-27|2027-04-28"),
                       QStringLiteral("运动会|2028-04-20|2028-04-21")};
    // 21:00-23:00 in New York (daylight time from 14 March) is 09:00-11:00 the next day here.
    QTest::addRow("time of day in another zone")
        << QList<QByteArray>{"SUMMARY:家长会|DTSTART;TZID=America/New_York:20270315T210000"
                             "|DTEND;TZID=America/New_York:20270315T230000"}
        << QStringList{QStringLiteral("家长会|2027-03-16|2027-03-16")};
    // 15:00Z-17:00Z is 23:00-01:00 at +08:00, so the event touches 04-01 and 04-02.
    QTest::addRow("UTC times across local midnight touch two days")
        << QList<QByteArray>{"SUMMARY:夜间维护|DTSTART:20270401T150000Z|DTEND:20270401T170000Z"}
        << QStringList{QStringLiteral("夜间维护|2027-04-01|2027-04-02")};
    // 10:00Z-16:00Z is 18:00-00:00 local. An end exactly at midnight is exclusive, so 04-03 is not
    // touched.
    QTest::addRow("ending at local midnight does not touch the next day")
        << QList<QByteArray>{"SUMMARY:晚会|DTSTART:20270402T100000Z|DTEND:20270402T160000Z"}
        << QStringList{QStringLiteral("晚会|2027-04-02|2027-04-02")};
    // With neither Z nor TZID the time is floating and is read in the zone passed in, so
    // 23:00-01:00 spans two days.
    QTest::addRow("floating time is local")
        << QList<QByteArray>{"SUMMARY:考试|DTSTART:20270610T230000|DTEND:20270611T010000"}
        << QStringList{QStringLiteral("考试|2027-06-10|2027-06-11")};
    // 20:00 EST (-0500) is 01:00Z and so 09:00 the next day in Shanghai. Occurrences 02-01, 02-08
    // (excluded) and 02-15 become 02-02 and 02-16.
    QTest::addRow("weekly timed RRULE in another zone, EXDATE by instant")
        << QList<QByteArray>{"SUMMARY:周会|DTSTART;TZID=America/New_York:20290201T200000"
                             "|DURATION:PT1H|RRULE:FREQ=WEEKLY;COUNT=3"
                             "|EXDATE;TZID=America/New_York:20290208T200000"}
        << QStringList{QStringLiteral("周会|2029-02-02|2029-02-02"),
                       QStringLiteral("周会|2029-02-16|2029-02-16")};
    // Rules that repeat within a day and match rarely: found day by day, quickly, and each
    // day's first time whatever the hour.
    QTest::addRow("every minute at three on 29 February")
        << QList<QByteArray>{"SUMMARY:闰日|DTSTART:20000101T090000"
                             "|RRULE:FREQ=MINUTELY;BYMONTH=2;BYMONTHDAY=29;BYHOUR=3"}
        << QStringList{QStringLiteral("闰日|2028-02-29|2028-02-29")};
    // Feb 2027 is before today, so only the four Mondays of Feb 2028 and of Feb 2029 remain, each
    // once despite 3600 seconds a day.
    QTest::addRow("every second at three on Mondays of February")
        << QList<QByteArray>{"SUMMARY:早读|DTSTART:20000101T090000"
                             "|RRULE:FREQ=SECONDLY;BYMONTH=2;BYDAY=MO;BYHOUR=3"}
        << QStringList{QStringLiteral("早读|2028-02-07|2028-02-07"),
                       QStringLiteral("早读|2028-02-14|2028-02-14"),
                       QStringLiteral("早读|2028-02-21|2028-02-21"),
                       QStringLiteral("早读|2028-02-28|2028-02-28"),
                       QStringLiteral("早读|2029-02-05|2029-02-05"),
                       QStringLiteral("早读|2029-02-12|2029-02-12"),
                       QStringLiteral("早读|2029-02-19|2029-02-19"),
                       QStringLiteral("早读|2029-02-26|2029-02-26")};
    // BYHOUR=23 gives 23:00 each day from 02-20. In the window that is 03-01 to 03-03; 03-04 23:00
    // is after UNTIL 12:00.
    QTest::addRow("hourly at 23:00 gives every day, not every other")
        << QList<QByteArray>{"SUMMARY:熄灯|DTSTART:20270220T230000"
                             "|RRULE:FREQ=HOURLY;BYHOUR=23;UNTIL=20270304T120000"}
        << QStringList{QStringLiteral("熄灯|2027-03-01|2027-03-01"),
                       QStringLiteral("熄灯|2027-03-02|2027-03-02"),
                       QStringLiteral("熄灯|2027-03-03|2027-03-03")};
    // The DTSTART is 2027-03-02 23:59:30, inside the window, and UNTIL ends with the last second
    // of 03-04, so three days each appear once.
    QTest::addRow("every second of the last minute of the day, from a day in the window")
        << QList<QByteArray>{"SUMMARY:末|DTSTART:20270302T235930"
                             "|RRULE:FREQ=SECONDLY;BYHOUR=23;BYMINUTE=59;UNTIL=20270304T235959"}
        << QStringList{QStringLiteral("末|2027-03-02|2027-03-02"),
                       QStringLiteral("末|2027-03-03|2027-03-03"),
                       QStringLiteral("末|2027-03-04|2027-03-04")};
    // A summary that is only whitespace, including a full-width space, and an event with no
    // SUMMARY both take the name passed to ReadHolidays.
    QTest::addRow("blank summary is named after the file")
        << QList<QByteArray>{"SUMMARY:  　 |DTSTART;VALUE=DATE:20270701",
                             "DTSTART;VALUE=DATE:20270702"}
        << QStringList{QStringLiteral("校历|2027-07-01|2027-07-01"),
                       QStringLiteral("校历|2027-07-02|2027-07-02")};
    // An event with no DTSTART is skipped without stopping the others.
    QTest::addRow("event without a start is passed over")
        << QList<QByteArray>{"SUMMARY:没有日期", "SUMMARY:端午节|DTSTART;VALUE=DATE:20270609"}
        << QStringList{QStringLiteral("端午节|2027-06-09|2027-06-09")};
    // Monthly from 01-01 to 08-01: January and February are before today, and the two EXDATE lines
    // remove April and June.
    QTest::addRow("two EXDATE lines both taken out")
        << QList<QByteArray>{"SUMMARY:月初|DTSTART;VALUE=DATE:20270101"
                             "|RRULE:FREQ=MONTHLY;UNTIL=20270801"
                             "|EXDATE;VALUE=DATE:20270401|EXDATE;VALUE=DATE:20270601"}
        << QStringList{QStringLiteral("月初|2027-03-01|2027-03-01"),
                       QStringLiteral("月初|2027-05-01|2027-05-01"),
                       QStringLiteral("月初|2027-07-01|2027-07-01"),
                       QStringLiteral("月初|2027-08-01|2027-08-01")};
    // A comma list on one EXDATE line counts like separate lines: July, April and May go, leaving
    // March, June and August.
    QTest::addRow("three EXDATEs, two of them on one line")
        << QList<QByteArray>{"SUMMARY:月初|DTSTART;VALUE=DATE:20270101"
                             "|RRULE:FREQ=MONTHLY;UNTIL=20270801"
                             "|EXDATE;VALUE=DATE:20270701|EXDATE;VALUE=DATE:20270401,20270501"}
        << QStringList{QStringLiteral("月初|2027-03-01|2027-03-01"),
                       QStringLiteral("月初|2027-06-01|2027-06-01"),
                       QStringLiteral("月初|2027-08-01|2027-08-01")};
    // COUNT=4 gives 02-01, 02-08, 02-15 and 02-22 at 20:00 New York time. The list takes out the
    // 8th and 22nd, and the rest fall on the next local day.
    QTest::addRow("timed EXDATE list in another zone")
        << QList<QByteArray>{"SUMMARY:周会|DTSTART;TZID=America/New_York:20290201T200000"
                             "|DURATION:PT1H|RRULE:FREQ=WEEKLY;COUNT=4"
                             "|EXDATE;TZID=America/New_York:20290208T200000,20290222T200000"}
        << QStringList{QStringLiteral("周会|2029-02-02|2029-02-02"),
                       QStringLiteral("周会|2029-02-16|2029-02-16")};
    // Thirty hourly starts from 08:00 run to 13:00 the next day (16 on 03-01, 14 on 03-02), and
    // each day is reported once.
    QTest::addRow("hourly rule gives each day once")
        << QList<QByteArray>{"SUMMARY:值班|DTSTART:20270301T080000|DURATION:PT30M"
                             "|RRULE:FREQ=HOURLY;COUNT=30"}
        << QStringList{QStringLiteral("值班|2027-03-01|2027-03-01"),
                       QStringLiteral("值班|2027-03-02|2027-03-02")};
    // 02-28 is before today, and the 09:00 and 15:00 occurrences of each later day collapse into
    // one holiday.
    QTest::addRow("daily rule with two hours gives each day once")
        << QList<QByteArray>{"SUMMARY:广播|DTSTART:20270228T090000"
                             "|RRULE:FREQ=DAILY;BYHOUR=9,15;UNTIL=20270302T235959"}
        << QStringList{QStringLiteral("广播|2027-03-01|2027-03-01"),
                       QStringLiteral("广播|2027-03-02|2027-03-02")};
    // UNTIL 03-03 12:00 leaves three days of the window, each once, however many seconds the rule
    // steps through.
    QTest::addRow("every second since 2000, until a few days from now")
        << QList<QByteArray>{"SUMMARY:秒|DTSTART:20000101T080000|DURATION:PT1H"
                             "|RRULE:FREQ=SECONDLY;UNTIL=20270303T120000"}
        << QStringList{QStringLiteral("秒|2027-03-01|2027-03-01"),
                       QStringLiteral("秒|2027-03-02|2027-03-02"),
                       QStringLiteral("秒|2027-03-03|2027-03-03")};
    // 25 hours: one day in 25 has none; the steps keep their phase from DTSTART.
    QTest::addRow("every 25 hours keeps its phase")
        << QList<QByteArray>{"SUMMARY:轮班|DTSTART:20270227T230000"
                             "|RRULE:FREQ=HOURLY;INTERVAL=25;COUNT=6"}
        << QStringList{QStringLiteral("轮班|2027-03-01|2027-03-01"),
                       QStringLiteral("轮班|2027-03-02|2027-03-02"),
                       QStringLiteral("轮班|2027-03-03|2027-03-03"),
                       QStringLiteral("轮班|2027-03-04|2027-03-04"),
                       QStringLiteral("轮班|2027-03-05|2027-03-05")};
}

// Each row gives one event, the number of distinct one-day holidays, the first and last of them,
// and how many rules are reported as cut.
void tst_IcsImport::denseRulesGiveEachDayOnce_data()
{
    QTest::addColumn<QByteArray>("event");
    QTest::addColumn<int>("count");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<int>("rulesCut");

    const QDate last(2029, 2, 28); // the two years from 2027-03-01
    // 2027-03-01..2028-02-29 is 366 days and 2028-03-01..2029-02-28 is 365, so a rule that covers
    // every day yields 731.
    QTest::addRow("every second since 2000")
        << QByteArray("SUMMARY:秒|DTSTART:20000101T080000|DURATION:PT1H|RRULE:FREQ=SECONDLY") << 731
        << kToday << last << 0;
    // A billion seconds from 2000 is about 31.7 years, so the COUNT ends after the window and the
    // result is still 731.
    QTest::addRow("every second since 2000, a billion times")
        << QByteArray("SUMMARY:秒|DTSTART:20000101T080000|DURATION:PT1H"
                      "|RRULE:FREQ=SECONDLY;COUNT=1000000000")
        << 731 << kToday << last << 0;
    // A seven-minute step hits every day of a 1440-minute day, so every day of the window appears.
    QTest::addRow("every 7 minutes of a whole-day event since 1990")
        << QByteArray("SUMMARY:分|DTSTART;VALUE=DATE:19900101|RRULE:FREQ=MINUTELY;INTERVAL=7")
        << 731 << kToday << last << 0;
    // Today falls on the three-day cycle, so hits lie at offsets 0, 3, ..., 729: 729/3 + 1 = 244
    // days, ending 2029-02-27.
    QTest::addRow("every third day at two hours since 2000")
        << QByteArray(
               "SUMMARY:三天|DTSTART:20000101T080000|RRULE:FREQ=DAILY;INTERVAL=3;BYHOUR=8,20")
        << 244 << kToday << QDate(2029, 2, 27) << 0;
    // COUNT with BY parts can only be stepped from DTSTART: a bound, told, not a freeze.
    QTest::addRow("every half minute, counted, since 2000")
        << QByteArray("SUMMARY:半分|DTSTART:20000101T090000|RRULE:FREQ=MINUTELY;BYSECOND=0,30;"
                      "COUNT=2000000000")
        << 0 << QDate() << QDate() << 1;
}

void tst_IcsImport::denseRulesGiveEachDayOnce()
{
    QFETCH(QByteArray, event);
    QFETCH(int, count);
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QFETCH(int, rulesCut);
    // The same fixed today and zone as eventsBecomeDays, so the window is the same 731 days.
    const IcsImport::ReadResult read =
        IcsImport::ReadHolidays(calendar({event}), QStringLiteral("校历"), kToday, kShanghai);
    QCOMPARE(read.Status, IcsImport::ReadStatus::Ok);
    QCOMPARE(read.RulesCut, rulesCut);
    QCOMPARE(read.Holidays.size(), count);
    QSet<QDate> days;
    for (const IcsImport::Holiday &h : read.Holidays) {
        // Sub-daily and multi-hour rules must still give one-day holidays.
        QCOMPARE(h.Begin, h.End);
        days.insert(h.Begin);
    }
    // Set size equal to list size means no day was reported twice.
    QCOMPARE(days.size(), count);
    // min_element and max_element on an empty set would return end(), so they are only used when
    // holidays are expected.
    if (count > 0) {
        QCOMPARE(*std::min_element(days.cbegin(), days.cend()), first);
        QCOMPARE(*std::max_element(days.cbegin(), days.cend()), last);
    }
}

// Fifteen daily rules from 2020 would each give 731 days in the window, 10965 in all, far more
// than the per-file bound.
void tst_IcsImport::fileBoundLeavesTheRestOut()
{
    QList<QByteArray> events;
    for (int i = 0; i < 15; ++i)
        events << "SUMMARY:每天 " + QByteArray::number(i)
                      + "|DTSTART;VALUE=DATE:20200101|RRULE:FREQ=DAILY";
    const IcsImport::ReadResult read =
        IcsImport::ReadHolidays(calendar(events), QStringLiteral("校历"), kToday, kShanghai);
    QCOMPARE(read.Status, IcsImport::ReadStatus::Ok);
    // The holiday bound is reported on its own flag. No rule counts as cut, because each one was
    // expanded; only the output was trimmed to MaxHolidaysPerFile.
    QVERIFY(read.HolidaysCut);
    QCOMPARE(read.Holidays.size(), IcsImport::MaxHolidaysPerFile);
    QCOMPARE(read.RulesCut, 0);
}

void tst_IcsImport::fileStepBoundDecides_data()
{
    QTest::addColumn<int>("rules");
    QTest::addColumn<int>("rulesCut");
    // 10 rules × 95,001 steps = 950,010, which stays under the file bound, so no rule is cut.
    QTest::addRow("ten rules under the file's step bound") << 10 << 0;
    // 11 × 95,001 = 1,045,011 passes 1,000,000, so the eleventh rule is the one cut.
    QTest::addRow("eleven rules that together pass it") << 11 << 1;
}

// Each rule is stepped from DTSTART (COUNT with BY parts) 95,001 times, under the rule's bound
// of 100,000: the file's bound of 1,000,000 decides. The clock stands still: time does not.
void tst_IcsImport::fileStepBoundDecides()
{
    QFETCH(int, rules);
    QFETCH(int, rulesCut);
    // The step counts in the data rows only hold while these bounds keep these values.
    QCOMPARE(IcsImport::MaxStepsPerRule, 100000);
    QCOMPARE(IcsImport::MaxStepsPerFile, 1000000);
    // A fixed clock makes the ten-second bound unreachable, so only the step bounds can cut a
    // rule.
    FakeClock clock(QDateTime(kToday, QTime(9, 0)));
    QList<QByteArray> events;
    // Twenty-four hours a day, 95,000 times, runs about 3,958 days from 2010, ending in 2020.
    // These rules add no holiday in the window; they only spend steps.
    for (int i = 0; i < rules; ++i)
        events << "SUMMARY:每小时 " + QByteArray::number(i)
                      + "|DTSTART:20100101T000000|RRULE:FREQ=DAILY;BYHOUR=0,1,2,3,4,5,6,7,8,9,10,"
                        "11,12,13,14,15,16,17,18,19,20,21,22,23;COUNT=95000";
    // Something the bound does not touch.
    events << "SUMMARY:劳动节|DTSTART;VALUE=DATE:20270501";
    const IcsImport::ReadResult read =
        IcsImport::ReadHolidays(calendar(events), QStringLiteral("校历"), kToday, kShanghai);
    QCOMPARE(read.Status, IcsImport::ReadStatus::Ok);
    QCOMPARE(read.RulesCut, rulesCut);
    // Whether or not a rule was cut, the only holiday found is the plain one.
    QCOMPARE(texts(read.Holidays), QStringList{QStringLiteral("劳动节|2027-05-01|2027-05-01")});
}

namespace {

// A steady clock that moves a second each time it is read: the expansion's time bound is
// reached after a fixed number of looks, however fast or loaded the machine.
class TickingClock final : public Clock
{
public:
    // The clock registers itself as the global instance on construction and clears it on
    // destruction, so it must outlive the whole import, worker thread included.
    TickingClock() { Clock::SetInstance(this); }
    ~TickingClock() override { Clock::SetInstance(nullptr); }
    // Wall-clock time stays fixed at today 09:00, so the window does not move while the steady
    // clock runs.
    QDateTime Now() const override { return QDateTime(kToday, QTime(9, 0)); }
    // Each read returns the next whole second (0, 1000, 2000 ms...). The counter is atomic because
    // the worker reads it while the test thread later calls Reads.
    qint64 SteadyMs() const override { return qint64(FReads.fetch_add(1)) * 1000; }
    int Reads() const { return FReads.load(); }

private:
    // mutable so that the const reads can count themselves.
    mutable std::atomic<int> FReads{0};
};

} // namespace

void tst_IcsImport::subDailyRulesEndAtTheTimeBound_data()
{
    // Each row is an RRULE body that repeats within a day yet rarely matches.
    QTest::addColumn<QByteArray>("rule");
    // One call of libical's iterator searched a year of seconds for these (minutes on end).
    QTest::addRow("the last second of each day")
        << QByteArray("FREQ=SECONDLY;BYHOUR=23;BYMINUTE=59;"
                      "BYSECOND=59");
    QTest::addRow("every second of three o'clock on Mondays of February")
        << QByteArray("FREQ=SECONDLY;BYMONTH=2;BYDAY=MO;BYHOUR=3");
    // Four year days at 22:00 give 60 minutes per matching day, minutes apart, on only four days
    // of each year.
    QTest::addRow("every minute of a day of the year")
        << QByteArray("FREQ=MINUTELY;BYYEARDAY=1,100,200,300;BYHOUR=22");
}

// A file of rules that repeat within a day and match rarely ends with the time bound it cites
// once the steady clock has passed that bound: the bound is looked at before every call into
// libical, not now and then.
void tst_IcsImport::subDailyRulesEndAtTheTimeBound()
{
    QFETCH(QByteArray, rule);
    TickingClock clock;
    FakeDialogs dialogs;
    TestDatabase db;
    TVirtualTreeAdapter list(true);
    TMainLists::SetupHolidayColumns(list);
    QList<QByteArray> events;
    // Four copies of the rule, with DTSTART 00:00, 01:00, 02:00 and 03:00 on 2000-01-01, built as
    // "T0" + i + "0000".
    for (int i = 0; i < 4; ++i)
        events << "SUMMARY:铃 " + QByteArray::number(i) + "|DTSTART:20000101T0"
                      + QByteArray::number(i) + "0000|RRULE:" + rule;
    // The file name holds CJK characters, so the path is read through the command exactly as an
    // operator's would be.
    const QString path = writeFile(db, QStringLiteral("密.ics"), calendar(events));
    dialogs.Files.push_back(path);
    // The result is not checked, because whether anything was stored depends on how far the rules
    // got before the bound.
    ImportHolidaysIcs(list);
    // What a rule gave before the bound is kept; either way the box names the bound.
    const QStringList shown = dialogs.Errors + dialogs.Infos;
    // Exactly one box is shown, either the error when nothing was kept or the info when something
    // was.
    QCOMPARE(shown.size(), 1);
    // The error box and the info box word the cut differently by one term, as the rows of
    // commandTellsBoundsAndLongHolidays also show; the count of 4 means every rule reached the
    // bound.
    QVERIFY2(shown.constFirst().contains(
                 QStringLiteral("4 条重复规则无法")
                 + (dialogs.Errors.isEmpty() ? QStringLiteral("完整展开") : QStringLiteral("展开"))
                 + QStringLiteral("（规则无法识别，或重复过密，超出每条规则 100000 次、每个文件 "
                                  "1000000 次或 10 秒的上限）")),
             qPrintable(shown.constFirst()));
    // Every steady read advances one second, so more reads than MaxExpandSeconds shows the clock
    // was consulted until the bound had passed.
    QVERIFY2(clock.Reads() > IcsImport::MaxExpandSeconds,
             qPrintable(QString::number(clock.Reads())));
    // Whatever was kept is both stored and shown in the reloaded list.
    QCOMPARE(storedHolidays(db).size(), list.GetRowCount());
}

void tst_IcsImport::gbkCalendarReadsAsGb18030()
{
    const QByteArray utf8 = calendar({"SUMMARY:国庆节|DTSTART;VALUE=DATE:20271001"
                                      "|DTEND;VALUE=DATE:20271008",
                                      "SUMMARY:元旦（新年）|DTSTART;VALUE=DATE:20280101"});
    // The named encoder must be available on this build for the GB18030 bytes to be made at all.
    QStringEncoder gb("GB18030");
    QVERIFY(gb.isValid());
    const QByteArray gbk = gb(QString::fromUtf8(utf8));
    // The fixture has non-ASCII summaries, so the GB18030 bytes must differ from the UTF-8 ones;
    // otherwise the fallback would go untested.
    QVERIFY(gbk != utf8);
    const QStringList expected{QStringLiteral("元旦（新年）|2028-01-01|2028-01-01"),
                               QStringLiteral("国庆节|2027-10-01|2027-10-07")};

    IcsImport::ReadResult read =
        IcsImport::ReadHolidays(gbk, QStringLiteral("校历"), kToday, kShanghai);
    QCOMPARE(read.Status, IcsImport::ReadStatus::Ok);
    // Bytes that are not valid UTF-8 are read as GB18030, and the result says so.
    QVERIFY(read.ReadAsGb18030);
    QCOMPARE(texts(read.Holidays), expected);

    // Valid UTF-8 is read without the fallback, yet gives the same holidays.
    read = IcsImport::ReadHolidays(utf8, QStringLiteral("校历"), kToday, kShanghai);
    QVERIFY(!read.ReadAsGb18030);
    QCOMPARE(texts(read.Holidays), expected);

    // Through the command: the summary says how the file was read.
    FakeClock clock(QDateTime(kToday, QTime(9, 0)));
    FakeDialogs dialogs;
    TestDatabase db;
    TVirtualTreeAdapter list(true);
    TMainLists::SetupHolidayColumns(list);
    dialogs.Files.push_back(writeFile(db, QStringLiteral("校历.ics"), gbk));
    QVERIFY(ImportHolidaysIcs(list));
    // The summary's second line, after "\r", reports that the file was read as GB18030.
    QCOMPARE(dialogs.Infos,
             QStringList{QStringLiteral("已导入 2 个节假日，跳过 0 个重复的节假日。\r"
                                        "文件不是 UTF-8 编码，已按 GB18030（GBK）编码读取。")});
    // Imported rows are stored with the enabled status string, and their dates are ISO.
    QCOMPARE(storedHolidays(db),
             (QStringList{QStringLiteral("元旦（新年）|2028-01-01|2028-01-01|已启用"),
                          QStringLiteral("国庆节|2027-10-01|2027-10-07|已启用")}));
}

void tst_IcsImport::commandTellsBoundsAndLongHolidays_data()
{
    QTest::addColumn<QList<QByteArray>>("events");
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<QStringList>("questions");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("info");
    QTest::addColumn<int>("stored");

    // COUNT with BY parts must be stepped from DTSTART, and two billion half-minutes exceed the
    // per-rule bound, so the rule is cut and gives nothing.
    const QByteArray dense = "SUMMARY:半分|DTSTART:20000101T090000"
                             "|RRULE:FREQ=MINUTELY;BYSECOND=0,30;COUNT=2000000000";
    // The DTEND of 99991231 is exclusive, so the holiday runs 0001-01-01 to 9999-12-30, as the
    // question quotes.
    const QByteArray endless = "SUMMARY:全部|DTSTART;VALUE=DATE:00010101|DTEND;VALUE=DATE:99991231";
    // DTEND 20280101 makes 2027-01-01..2027-12-31, exactly one year, which is not asked about.
    const QByteArray year = "SUMMARY:整年|DTSTART;VALUE=DATE:20270101|DTEND;VALUE=DATE:20280101";
    // One day longer, ending 2028-01-01, so it counts as longer than a year.
    const QByteArray yearAndDay =
        "SUMMARY:一年多|DTSTART;VALUE=DATE:20270101|DTEND;VALUE=DATE:20280102";
    const QByteArray plain = "SUMMARY:劳动节|DTSTART;VALUE=DATE:20270501";
    // Appended to each long-holiday question: whether to import these too, with No importing only
    // the rest.
    const QString dropped = QStringLiteral("\r是否也导入这些节假日？选“否”只导入其余的节假日。");

    // With nothing else in the file, the cut rule leads to an error carrying the path and nothing
    // is stored.
    QTest::addRow("only a rule too dense to expand: its own message")
        << QList<QByteArray>{dense} << QList<bool>{} << QStringList{}
        << QStringLiteral("日历文件“%1”中的 1 条重复规则无法展开（规则无法识别，或重复过密，"
                          "超出每条规则 100000 次、每个文件 1000000 次或 10 秒的上限）。\r"
                          "未导入任何节假日。")
        << QString() << 0;
    // Beside a usable holiday the same cut is an info note, and the holiday is stored.
    QTest::addRow("a dense rule beside a holiday: imported, and told")
        << QList<QByteArray>{dense, plain} << QList<bool>{} << QStringList{} << QString()
        << QStringLiteral("已导入 1 个节假日，跳过 0 个重复的节假日。\r1 条重复规则无法完整展开"
                          "（规则无法识别，或重复过密，超出每条规则 100000 次、每个文件 1000000 "
                          "次或 10 秒的上限），其日期可能不全。")
        << 1;
    // A single long holiday is named in the question. Answering No drops it, stores the plain one
    // and reports the one left out.
    QTest::addRow("0001 to 9999 left out on No")
        << QList<QByteArray>{endless, plain} << QList<bool>{false}
        << QStringList{QStringLiteral("日历文件中的节假日“全部”（0001-01-01 至 9999-12-30）长于"
                                      "一年，期间所有每天、每周、每月计划都不会播放。")
                       + dropped}
        << QString()
        << QStringLiteral("已导入 1 个节假日，跳过 0 个重复的节假日。\r1 个长于一年的节假日"
                          "没有导入。")
        << 1;
    // Two long holidays give one question with their count and the first as an example. Yes stores
    // all three.
    QTest::addRow("two long ones taken on Yes")
        << QList<QByteArray>{yearAndDay, endless, plain} << QList<bool>{true}
        << QStringList{QStringLiteral("日历文件中有 2 个节假日长于一年（如“一年多”（2027-01-01 "
                                      "至 2028-01-01）），期间所有每天、每周、每月计划都不会"
                                      "播放。")
                       + dropped}
        << QString() << QStringLiteral("已导入 3 个节假日，跳过 0 个重复的节假日。") << 3;
    QTest::addRow("a year exactly is not asked about")
        << QList<QByteArray>{year} << QList<bool>{} << QStringList{} << QString()
        << QStringLiteral("已导入 1 个节假日，跳过 0 个重复的节假日。") << 1;
}

void tst_IcsImport::commandTellsBoundsAndLongHolidays()
{
    QFETCH(QList<QByteArray>, events);
    QFETCH(QList<bool>, answers);
    QFETCH(QStringList, questions);
    QFETCH(QString, error);
    QFETCH(QString, info);
    QFETCH(int, stored);
    FakeClock clock(QDateTime(kToday, QTime(9, 0)));
    FakeDialogs dialogs;
    TestDatabase db;
    TVirtualTreeAdapter list(true);
    TMainLists::SetupHolidayColumns(list);
    const QString path = writeFile(db, QStringLiteral("校历.ics"), calendar(events));
    dialogs.Files.push_back(path);
    // Answers are queued in order, one for each question the command puts.
    for (bool a : answers)
        dialogs.Answers.push_back(a);
    // The command reports success exactly when at least one holiday is stored.
    QCOMPARE(ImportHolidaysIcs(list), stored > 0);
    QCOMPARE(dialogs.Questions, questions);
    // The expected error holds %1, which is filled with the chosen path here.
    QCOMPARE(dialogs.Errors, error.isEmpty() ? QStringList() : QStringList{error.arg(path)});
    QCOMPARE(dialogs.Infos, info.isEmpty() ? QStringList() : QStringList{info});
    QCOMPARE(storedHolidays(db).size(), stored);
    // The list is reloaded from the database, so its row count follows what was stored.
    QCOMPARE(list.GetRowCount(), stored);
}

void tst_IcsImport::eventsBecomeDays()
{
    QFETCH(QList<QByteArray>, events);
    QFETCH(QStringList, expected);
    // A missing zone database would fail here plainly, instead of as wrong days in every row.
    QVERIFY(kShanghai.isValid());
    const IcsImport::ReadResult read =
        IcsImport::ReadHolidays(calendar(events), QStringLiteral("校历"), kToday, kShanghai);
    QCOMPARE(read.Status, IcsImport::ReadStatus::Ok);
    QCOMPARE(texts(read.Holidays), expected);
}

void tst_IcsImport::importStoresSkipsAndReloads()
{
    FakeClock clock(QDateTime(kToday, QTime(9, 0)));
    FakeDialogs dialogs;
    TestDatabase db;
    // Stored before in another written form of the same dates: still the same holiday.
    db.AddHoliday(QStringLiteral("劳动节"), QStringLiteral("已禁用"), QStringLiteral("2027-5-1"),
                  QStringLiteral("2027-05-01"));
    // Same name, other dates: a holiday of its own.
    db.AddHoliday(QStringLiteral("国庆节"), QStringLiteral("已启用"), QStringLiteral("2026-10-01"),
                  QStringLiteral("2026-10-07"));
    // The list starts from the two stored rows, so the reload after the import can be counted.
    TVirtualTreeAdapter list(true);
    TMainLists::SetupHolidayColumns(list);
    Required(LoadHolidayList(list));
    QCOMPARE(list.GetRowCount(), 2);

    // The same calendar twice in one file counts its second copies as skipped.
    QByteArray twice = schoolCalendar();
    // A second copy of the 国庆节 event, with its own uid 99, is placed before END:VCALENDAR, so the
    // file repeats an event.
    twice.insert(
        twice.lastIndexOf("END:VCALENDAR"),
        vevent("SUMMARY:国庆节|DTSTART;VALUE=DATE:20271001|DTEND;VALUE=DATE:20271008", 99));
    dialogs.Files.push_back(writeFile(db, QStringLiteral("校历 2027.ics"), twice));
    QVERIFY(ImportHolidaysIcs(list));
    QVERIFY2(dialogs.Errors.isEmpty(), qPrintable(dialogs.Errors.join(u'\n')));
    // 3 added: 元旦 2029, 国庆节 2027 and the winter week. 2 skipped: the repeated 国庆节, and 劳动节, which
    // matches the stored "2027-5-1" row by date.
    QCOMPARE(dialogs.Infos,
             QStringList{QStringLiteral("已导入 3 个节假日，跳过 2 个重复的节假日。")});

    QStringList expected;
    for (const QString &h : kSchoolHolidays)
        if (!h.startsWith(QStringLiteral("劳动节")))
            expected << h + QStringLiteral("|已启用");
    // Skipped rows are not rewritten: the stored 劳动节 keeps its disabled status and its own date
    // text, and the 2026 国庆节 is untouched.
    expected << QStringLiteral("劳动节|2027-5-1|2027-05-01|已禁用")
             << QStringLiteral("国庆节|2026-10-01|2026-10-07|已启用");
    expected.sort();
    QCOMPARE(storedHolidays(db), expected);
    // The two earlier rows and three new ones: 2 + 3 = 5.
    QCOMPARE(list.GetRowCount(), 5);

    // The same file again adds nothing.
    dialogs.Clear();
    dialogs.Files.push_back(QDir(db.Folder()).filePath(QStringLiteral("校历 2027.ics")));
    // Nothing new is stored, so the command returns false even though it completed.
    QVERIFY(!ImportHolidaysIcs(list));
    // All five events of the file, the repeated one included, now match stored rows.
    QCOMPARE(dialogs.Infos,
             QStringList{QStringLiteral("已导入 0 个节假日，跳过 5 个重复的节假日。")});
    QCOMPARE(storedHolidays(db), expected);
}

void tst_IcsImport::unusableFileChangesNothing_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");

    const QByteArray full = schoolCalendar();
    // A calendar with no VEVENT at all.
    QTest::addRow("empty calendar")
        << calendar({}) << QStringLiteral("日历文件“%1”中没有可导入的事件。\r未导入任何节假日。");
    QTest::addRow("only events without a start")
        << calendar({"SUMMARY:没有日期"})
        << QStringLiteral("日历文件“%1”中没有可导入的事件。\r未导入任何节假日。");
    // An event that yields nothing in the window has its own message, unlike a file with no usable
    // events.
    QTest::addRow("recurring events all before today")
        << calendar({"SUMMARY:旧规则|DTSTART;VALUE=DATE:20200601|RRULE:FREQ=YEARLY;COUNT=3"})
        << QStringLiteral("日历文件“%1”中没有今后两年内的事件。\r未导入任何节假日。");
    // One summary of 201 characters rejects the whole file, even though the other event is fine.
    // The message quotes its first 39 characters and an ellipsis, and .arg keeps %1 for the path.
    QTest::addRow("summary over the name bound")
        << calendar({"SUMMARY:" + QString(201, u'假').toUtf8() + "|DTSTART;VALUE=DATE:20270501",
                     "SUMMARY:劳动节|DTSTART;VALUE=DATE:20270501"})
        << QStringLiteral("日历文件“%1”中事件“%2…”的名称长 201 个字符，超过 200 个字符的上限。\r"
                          "未导入任何节假日。")
               .arg(QStringLiteral("%1"), QString(39, u'假'));
    // Comma-separated text is recognised as not being an iCalendar file.
    QTest::addRow("spreadsheet text")
        << QByteArray("名称,开始,结束\r\n国庆节,2027-10-01,2027-10-07\r\n")
        << QStringLiteral("“%1”不是 iCalendar 日历文件（.ics）。\r未导入任何节假日。");
    QTest::addRow("empty file") << QByteArray()
                                << QStringLiteral(
                                       "“%1”不是 iCalendar 日历文件（.ics）。\r未导入任何节假日。");
    // The length is given as 16 because the literal holds zero bytes, which would otherwise end it
    // early.
    QTest::addRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)
                            << QStringLiteral(
                                   "“%1”不是 iCalendar 日历文件（.ics）。\r未导入任何节假日。");
    // A well-formed BEGIN/END block of another kind is still not a calendar.
    QTest::addRow("vCard") << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:张老师\r\nEND:VCARD\r\n")
                           << QStringLiteral(
                                  "“%1”不是 iCalendar 日历文件（.ics）。\r未导入任何节假日。");
    // "SUMMARY:" is 8 bytes, so +10 cuts inside the first multi-byte character of 元旦; the file is
    // still reported as cut off.
    QTest::addRow("cut off inside an event")
        << full.left(full.indexOf("SUMMARY:元旦") + 10)
        << QStringLiteral("日历文件“%1”不完整（文件在中途截断）。\r未导入任何节假日。");
    // The cut falls right before the VEVENT after 国庆节: every event present is whole, but
    // END:VCALENDAR is missing.
    QTest::addRow("cut off after a whole event")
        << full.left(full.indexOf("BEGIN:VEVENT", full.indexOf("SUMMARY:国庆节")))
        << QStringLiteral("日历文件“%1”不完整（文件在中途截断）。\r未导入任何节假日。");
    // Dropping the last 5 bytes ("DAR\r\n") leaves "END:VCALEN", so even a partial closing line
    // counts as a cut.
    QTest::addRow("cut off in the closing line")
        << full.left(full.size() - 5)
        << QStringLiteral("日历文件“%1”不完整（文件在中途截断）。\r未导入任何节假日。");
}

void tst_IcsImport::unusableFileChangesNothing()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    FakeClock clock(QDateTime(kToday, QTime(9, 0)));
    FakeDialogs dialogs;
    TestDatabase db;
    db.AddHoliday(QStringLiteral("寒假"), QStringLiteral("已启用"), QStringLiteral("2027-01-20"),
                  QStringLiteral("2027-02-20"));
    const QStringList before = storedHolidays(db);
    TVirtualTreeAdapter list(true);
    TMainLists::SetupHolidayColumns(list);
    Required(LoadHolidayList(list));
    // The marked cell shows whether the list was reloaded; a failed import must leave the list as
    // it was.
    list.SetCell(HolidayCol::Status, 0, QStringLiteral("not reloaded"));

    const QString path = writeFile(db, QStringLiteral("假期.ics"), bytes);
    dialogs.Files.push_back(path);
    QVERIFY(!ImportHolidaysIcs(list));
    // Exactly one error, with the path filled in, and no info box.
    QCOMPARE(dialogs.Errors, QStringList{message.arg(path)});
    QVERIFY(dialogs.Infos.isEmpty());
    QCOMPARE(storedHolidays(db), before);
    QCOMPARE(list.GetCell(HolidayCol::Status, 0), QStringLiteral("not reloaded"));
}

void tst_IcsImport::failingInsertLeavesNothingHalfImported()
{
    FakeClock clock(QDateTime(kToday, QTime(9, 0)));
    FakeDialogs dialogs;
    TestDatabase db;
    // The third row fails: the two before it must not stay.
    db.Exec(QStringLiteral("create trigger refuse before insert on tb_Holiday "
                           "when new.HolidayName = '国庆节' "
                           "begin select raise(abort, 'disk full (test)'); end"));
    TVirtualTreeAdapter list(true);
    TMainLists::SetupHolidayColumns(list);
    dialogs.Files.push_back(writeFile(db, QStringLiteral("校历.ics"), schoolCalendar()));
    QVERIFY(!ImportHolidaysIcs(list));
    QCOMPARE(dialogs.Errors.size(), 1);
    QVERIFY2(dialogs.Errors.constFirst().startsWith(QStringLiteral("导入节假日失败：")),
             qPrintable(dialogs.Errors.constFirst()));
    QVERIFY(dialogs.Errors.constFirst().contains(QStringLiteral("disk full (test)")));
    // The error begins with the failure prefix, carries the database's own message and ends by
    // saying that nothing was imported.
    QVERIFY(dialogs.Errors.constFirst().endsWith(QStringLiteral("未导入任何节假日。")));
    QVERIFY(dialogs.Infos.isEmpty());
    // No row of the file remains, not even those inserted before the failing one.
    QVERIFY(storedHolidays(db).isEmpty());
}

void tst_IcsImport::cancelDoesNothing()
{
    // No file is queued, so the single file request is answered with none.
    FakeDialogs dialogs;
    TestDatabase db;
    TVirtualTreeAdapter list(true);
    QVERIFY(!ImportHolidaysIcs(list));
    // The command asks for a file exactly once and then shows nothing.
    QCOMPARE(dialogs.FileRequests.size(), 1);
    QVERIFY(dialogs.Errors.isEmpty() && dialogs.Infos.isEmpty());
}

// Which weekday a make-up day runs as: the holidays are "begin..end" (one day: "begin"), the
// answer 1 (Monday) .. 7 (Sunday).
void tst_IcsImport::makeUpDayRunsAs_data()
{
    QTest::addColumn<QStringList>("holidays");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<int>("runsAs");
    // The Spring Festival of 2025: Tuesday 28 January to Tuesday 4 February.
    const QStringList spring2025{"2025-01-28..2025-02-04"};
    // 2025-01-26 is a Sunday two days before the break, so it runs as the break's first day,
    // Tuesday 01-28.
    QTest::addRow("Sunday before: the first day off, a Tuesday")
        << spring2025 << QDate(2025, 1, 26) << 2;
    // 2025-02-08 is the Saturday after the break, so it runs as its last weekday off, Tuesday
    // 02-04.
    QTest::addRow("Saturday after: the last weekday off, a Tuesday")
        << spring2025 << QDate(2025, 2, 8) << 2;
    // Labour Day of 2024: Wednesday 1 to Sunday 5 May.
    const QStringList labour2024{"2024-05-01..2024-05-05"};
    // Sunday 04-28 runs as the first day off, Wednesday 05-01.
    QTest::addRow("Sunday before Labour Day: Wednesday") << labour2024 << QDate(2024, 4, 28) << 3;
    // 05-04 and 05-05 are a weekend, so the last weekday off is Friday 05-03, eight days before
    // Saturday 05-11.
    QTest::addRow("Saturday a week after: the Friday off") << labour2024 << QDate(2024, 5, 11) << 5;
    // National Day of 2024: Tuesday 1 to Monday 7 October.
    const QStringList national2024{"2024-10-01..2024-10-07"};
    QTest::addRow("Sunday before National Day: Tuesday") << national2024 << QDate(2024, 9, 29) << 2;
    // Saturday 10-12 runs as the last day off, Monday 10-07.
    QTest::addRow("Saturday after: the Monday off") << national2024 << QDate(2024, 10, 12) << 1;
    // Wednesday 02-03 and Tuesday 02-09 are each three days from Saturday 02-06, and the tie goes
    // to the earlier one, Wednesday.
    QTest::addRow("as near before as after: the earlier")
        << QStringList{"2027-02-03", "2027-02-09"} << QDate(2027, 2, 6) << 3;
    // Tuesday 05-04, the end of the block, is four days before 05-08, nearer than Friday 05-21, so
    // the answer is Tuesday. List order does not matter.
    QTest::addRow("the nearest of several holidays, in any order")
        << QStringList{"2027-05-21", "2027-04-30..2027-05-04", "2027-01-01"} << QDate(2027, 5, 8)
        << 2;
    // 02-13..02-14 is a Saturday and Sunday and is ignored, so Thursday 02-25, five days after,
    // decides.
    QTest::addRow("weekend holidays do not count")
        << QStringList{"2027-02-13..2027-02-14", "2027-02-25"} << QDate(2027, 2, 20) << 4;
    // With no holiday to follow, a make-up day runs as Monday.
    QTest::addRow("no holiday: Monday") << QStringList{} << QDate(2027, 2, 20) << 1;
    // Friday 03-05 is thirteen days after 02-20 and still decides the weekday.
    QTest::addRow("thirteen days after is in reach")
        << QStringList{"2027-03-05"} << QDate(2027, 2, 20) << 5;
    // Friday 02-05 is fifteen days before 02-20, out of reach, so the default Monday applies.
    QTest::addRow("fifteen days before is not")
        << QStringList{"2027-02-05"} << QDate(2027, 2, 20) << 1;
    // 2025-02-06 is a Thursday, so it runs as Thursday despite the break two days earlier.
    QTest::addRow("a weekday runs as itself") << spring2025 << QDate(2025, 2, 6) << 4;
}

void tst_IcsImport::makeUpDayRunsAs()
{
    QFETCH(QStringList, holidays);
    QFETCH(QDate, day);
    QFETCH(int, runsAs);
    QList<IcsImport::Holiday> list;
    for (const QString &h : holidays) {
        // A single date has no "..", so split gives one part and the holiday begins and ends on
        // it.
        const QStringList ends = h.split(QStringLiteral(".."));
        // The name is fixed, since MakeUpRunsAs is checked only on dates.
        list << IcsImport::Holiday{QStringLiteral("假"),
                                   QDate::fromString(ends.first(), Qt::ISODate),
                                   QDate::fromString(ends.last(), Qt::ISODate)};
    }
    QCOMPARE(IcsImport::MakeUpRunsAs(day, list), runsAs);
}

// Events of 补班 or 上班 are make-up working days, each day once, by date; the holidays keep
// the rest.
void tst_IcsImport::makeUpEventsAreNoHolidays()
{
    const QList<QByteArray> events = {
        "SUMMARY:春节|DTSTART;VALUE=DATE:20280125|DTEND;VALUE=DATE:20280201",
        "SUMMARY:春节补班|DTSTART;VALUE=DATE:20280205",
        "SUMMARY:春节补班|DTSTART;VALUE=DATE:20280122",
        "SUMMARY:国庆节 上班|DTSTART;VALUE=DATE:20280923|DTEND;VALUE=DATE:20280925",
        "SUMMARY:上班日|DTSTART;VALUE=DATE:20280205",
        "SUMMARY:加班费发放|DTSTART;VALUE=DATE:20280210",
    };
    const IcsImport::ReadResult read =
        IcsImport::ReadHolidays(calendar(events), QStringLiteral("校历"), kToday, kShanghai);
    QCOMPARE(read.Status, IcsImport::ReadStatus::Ok);
    // 加班费发放 holds neither marker and stays a holiday. Every 补班 or 上班 event leaves the holiday
    // list.
    QCOMPARE(texts(read.Holidays),
             (QStringList{"加班费发放|2028-02-10|2028-02-10", "春节|2028-01-25|2028-01-31"}));
    // Make-up days are sorted by date (01-22 before 02-05, though listed after). 上班日 on 02-05
    // repeats a date and is dropped, keeping the first name. The exclusive DTEND 09-25 gives two
    // days.
    QCOMPARE(read.MakeUpDays, (QList<IcsImport::MakeUpDay>{
                                  {QStringLiteral("春节补班"), QDate(2028, 1, 22)},
                                  {QStringLiteral("春节补班"), QDate(2028, 2, 5)},
                                  {QStringLiteral("国庆节 上班"), QDate(2028, 9, 23)},
                                  {QStringLiteral("国庆节 上班"), QDate(2028, 9, 24)},
                              }));
}

// The command asks about the make-up days after reading, each with the weekday it would run
// as, and adds them to the calendar with the holidays, or leaves them out; days the calendar
// has as make-up days already are neither asked about nor added again.
void tst_IcsImport::makeUpDaysAreOffered_data()
{
    QTest::addColumn<QList<QByteArray>>("events");
    // The marked day is written as a disabled row with AsWeekday 6, to show that any existing row
    // of the day counts.
    QTest::addColumn<QString>("marked"); // a disabled make-up row of that day, unless empty
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QStringList>("rows"); // the calendar afterwards
    QTest::addColumn<QString>("info");
    QTest::addColumn<int>("holidays");
    // National Day of 2027: Friday 1 to Thursday 7 October.
    const QList<QByteArray> national = {
        "SUMMARY:国庆节|DTSTART;VALUE=DATE:20271001|DTEND;VALUE=DATE:20271008",
        "SUMMARY:国庆节 上班|DTSTART;VALUE=DATE:20271009",
        "SUMMARY:国庆节补班|DTSTART;VALUE=DATE:20270926",
    };
    const QString ask = QStringLiteral(
        "是否添加到作息日历？这些天照常上课，每周计划按所列星期播放；星期可在作息日历中修改。"
        "选“否”只导入节假日。");
    // Sunday 09-26 runs as Friday 10-01, the first day off five days after. Saturday 10-09 runs as
    // Thursday 10-07, the last day off.
    const QString both = QStringLiteral("发现 2 个调休上班日（不是节假日）：\r"
                                        "2027-09-26（周日）国庆节补班，按周五上课\r"
                                        "2027-10-09（周六）国庆节 上班，按周四上课\r")
                         + ask;
    // Yes adds both days to the regular profile, enabled, each with its weekday rule, in date
    // order.
    QTest::addRow("added")
        << national << "" << true << both
        << QStringList{"常规作息|国庆节补班|已启用|2027-09-26|2027-09-26|5",
                       "常规作息|国庆节 上班|已启用|2027-10-09|2027-10-09|4"}
        << "已导入 1 个节假日，跳过 0 个重复的节假日。\r已将 2 个调休上班日添加到作息日历。" << 1;
    // No adds no calendar row, but the holiday is still stored and the summary counts the days
    // left out.
    QTest::addRow("declined")
        << national << "" << false << both << QStringList{}
        << "已导入 1 个节假日，跳过 0 个重复的节假日。\r2 个调休上班日没有添加"
           "到作息日历。"
        << 1;
    // The disabled 10-09 row keeps its name, status and weekday 6. Only 09-26 is asked about and
    // added, and the summary counts the one already present.
    QTest::addRow("one of them marked already")
        << national << "2027-10-09" << true
        << QStringLiteral("发现 1 个调休上班日（不是节假日）：\r"
                          "2027-09-26（周日）国庆节补班，按周五上课\r")
               + ask
        << QStringList{"常规作息|调课|已禁用|2027-10-09|2027-10-09|6",
                       "常规作息|国庆节补班|已启用|2027-09-26|2027-09-26|5"}
        << "已导入 1 个节假日，跳过 0 个重复的节假日。\r已将 1 个调休上班日添加到作息日历。\r"
           "1 个调休上班日已在作息日历中，没有再添加。"
        << 1;
    // With no holiday in the file, both days run as Monday; the command still succeeds because
    // calendar rows were added.
    QTest::addRow("make-up days alone, run as Mondays")
        << national.mid(1) << "" << true
        << QStringLiteral("发现 2 个调休上班日（不是节假日）：\r"
                          "2027-09-26（周日）国庆节补班，按周一上课\r"
                          "2027-10-09（周六）国庆节 上班，按周一上课\r")
               + ask
        << QStringList{"常规作息|国庆节补班|已启用|2027-09-26|2027-09-26|1",
                       "常规作息|国庆节 上班|已启用|2027-10-09|2027-10-09|1"}
        << "已导入 0 个节假日，跳过 0 个重复的节假日。\r已将 2 个调休上班日添加到作息日历。" << 0;
}

void tst_IcsImport::makeUpDaysAreOffered()
{
    QFETCH(QList<QByteArray>, events);
    QFETCH(QString, marked);
    QFETCH(bool, answer);
    QFETCH(QString, question);
    QFETCH(QStringList, rows);
    QFETCH(QString, info);
    QFETCH(int, holidays);
    FakeClock clock(QDateTime(kToday, QTime(9, 0)));
    FakeDialogs dialogs;
    TestDatabase db;
    // The profile tables exist before the import, so storedCalendar can query them even when
    // nothing is written.
    Required(ProfileStore::EnsureTables()); // to look into, whatever the import writes
    if (!marked.isEmpty()) {
        ProfileStore::TDayRule rule;
        rule.AsWeekday = 6;
        Required(ProfileStore::InsertProfileDay(ProfileStore::RegularId, QStringLiteral("调课"),
                                                marked, marked, rule));
        // Every profile-day row is disabled, and at this point only the marked row exists.
        db.Exec(QStringLiteral("update quelm_ProfileDay set Status = '已禁用'"));
    }
    TVirtualTreeAdapter list(true);
    TMainLists::SetupHolidayColumns(list);
    TVirtualTreeAdapter days(true);
    TMainLists::SetupProfileDayColumns(days);
    const QString path = writeFile(db, QStringLiteral("法定节假日.ics"), calendar(events));
    dialogs.Files.push_back(path);
    dialogs.Answers.push_back(answer);
    // The command reports success when a holiday is stored, or when make-up days are accepted and
    // calendar rows exist afterwards.
    const bool added = holidays > 0 || (answer && !rows.isEmpty());
    QCOMPARE(ImportHolidaysIcs(list, &days), added);
    QCOMPARE(dialogs.Questions, QStringList{question});
    QCOMPARE(dialogs.Errors, QStringList());
    QCOMPARE(dialogs.Infos, QStringList{info});
    QCOMPARE(storedHolidays(db).size(), holidays);
    QCOMPARE(storedCalendar(db), rows);
    // The calendar list is reloaded only on Yes, and then shows every row, including one that
    // existed before.
    QCOMPARE(days.GetRowCount(), answer ? rows.size() : 0);

    // The same file again asks nothing: its days are in the calendar, or were declined.
    dialogs.Clear();
    dialogs.Files.push_back(path);
    // The result of the second run is not compared; only its question and the calendar are.
    ImportHolidaysIcs(list, &days);
    // A second run asks again only when the days were declined before; days already in the
    // calendar are not offered.
    QCOMPARE(dialogs.Questions, answer ? QStringList() : QStringList{question});
    // The second run leaves the calendar rows exactly as the first run left them.
    QCOMPARE(storedCalendar(db), rows);
}

// Builds a QCoreApplication main without GUI; its event loop is what lets QSignalSpy::wait receive
// the worker's Finished.
QTEST_GUILESS_MAIN(tst_IcsImport)
#include "tst_IcsImport.moc"
