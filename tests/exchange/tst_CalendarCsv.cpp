// The day-profile calendar (作息日历) through a spreadsheet file: out, in, and the 规则 cell
// between them.
#include "GHelper/Sqlite/PlanRecords.h"
#include "GHelper/Sqlite/ProfileStore.h"
#include "common/FakeDialogs.h"
#include "common/TestDatabase.h"
#include "exchange/CalendarImport.h"
#include "exchange/CalendarImportCommand.h"
#include "exchange/CalendarRule.h"
#include "exchange/CsvExport.h"
#include "grid/TVirtualTreeAdapter.h"
#include "lists/ListLoaders.h"
#include "lists/MainLists.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTest>

namespace {

using ProfileStore::TDayRule;

// A hand-typed file's columns, not in the export's order.
const QString kHeader = QStringLiteral("名称,状态,作息方案,开始日期,结束日期,规则");

// The profiles by name; `gap` profiles added and deleted first keep IDs apart from places.
QHash<QString, QString> makeProfiles(const QStringList &names, int gap, const QString &regular = {})
{
    // The tables are made before any rename or insert. The regular profile is renamed only when a
    // name is given, so callers passing an empty string keep the name 常规作息 that the expected
    // stored rows show.
    Required(ProfileStore::EnsureTables());
    if (!regular.isEmpty())
        Required(ProfileStore::RenameProfile(ProfileStore::RegularId, regular));
    // Each pass adds a profile named 临时, lists every profile and deletes the one by that name, so
    // the named profiles below are added after `gap` such additions.
    for (int i = 0; i < gap; ++i) {
        Required(ProfileStore::InsertProfile(QStringLiteral("临时")));
        // The deletion goes by name, so a test profile of its own named 临时 would be removed here
        // as well.
        for (const ProfileStore::TProfile &f : Required(ProfileStore::SelectProfiles()))
            if (f.Name == QStringLiteral("临时"))
                Required(ProfileStore::DeleteProfile(f.ID));
    }
    // Names are inserted in the order given. The round-trip test gives the second database another
    // order and another gap, so a profile's ID differs between the two databases.
    for (const QString &name : names)
        Required(ProfileStore::InsertProfile(name));
    QHash<QString, QString> ids;
    // The map covers every profile, the regular one included under its current name. QHash::insert
    // keeps the later ID if two profiles share a name.
    for (const ProfileStore::TProfile &f : Required(ProfileStore::SelectProfiles()))
        ids.insert(f.Name, f.ID);
    return ids;
}

// Builds a rotation rule. cycle(2, 1, "2026-09-02") is exported as 每 2 周的第 1 周（自 2026-09-02 所在周起）,
// as the round-trip test checks.
TDayRule cycle(int every, int week, const QString &start)
{
    TDayRule r;
    r.EveryWeeks = every;
    r.CycleWeek = week;
    r.CycleStart = start;
    return r;
}

// Builds a make-up working-day rule with only AsWeekday set. The numbers run from 1 for 周一 to 7
// for 星期日, so makeUp(3) is exported as 调休上班（按周三）.
TDayRule makeUp(int weekday)
{
    TDayRule r;
    r.AsWeekday = weekday;
    return r;
}

// The calendar as the window loads it, as a CSV file; sortColumn >= 0 sorts the list first.
QByteArray exported(int sortColumn = -1)
{
    // Uses the window's own column setup and loader, so the bytes compared are those a user would
    // save from the list.
    TVirtualTreeAdapter list(true);
    TMainLists::SetupProfileDayColumns(list);
    Required(LoadProfileDayList(list));
    // A left click on a header sorts the list as the window would. The round-trip test sorts by
    // DayName to show that the file's row order does not follow the window's sorting.
    if (sortColumn >= 0)
        list.HeaderClick(sortColumn, Qt::LeftButton);
    // The output starts with a UTF-8 byte-order mark and a CRLF-ended header, as the round-trip
    // test checks byte by byte.
    return CsvExport::ListCsv(list, CsvExport::Columns::Calendar);
}

// Each stored row as "profile|name|status|begin|end|every|week|start|weekday", by ID.
QStringList storedRows(const TestDatabase &db)
{
    // The coalesce calls print a row without a rule as 1|1||0, the same as an explicit default
    // rule, and a row whose profile is gone shows '?'. Ordering by d.ID gives insertion order,
    // which is the precedence order among rows starting on the same day.
    return db.Column(QStringLiteral(
        "select coalesce(f.ProfileName, '?')||'|'||d.DayName||'|'||d.Status||'|'||d.BeginDate"
        "||'|'||d.EndDate||'|'||coalesce(r.EveryWeeks, 1)||'|'||coalesce(r.CycleWeek, 1)||'|'"
        "||coalesce(r.CycleStart, '')||'|'||coalesce(r.AsWeekday, 0) from quelm_ProfileDay d "
        "left join quelm_Profile f on f.ID = d.ProfileID "
        "left join quelm_ProfileDayRule r on r.DayID = d.ID order by d.ID"));
}

// Each refusal's text carries its line prefix, such as 第 3 行：, which refusedRows adds to the bare
// reason before comparing.
QStringList texts(const QList<CsvSheet::Refusal> &refused)
{
    QStringList out;
    for (const CsvSheet::Refusal &r : refused)
        out << r.Text();
    return out;
}

// Uses the same field order as the last four fields of storedRows. For example, a default rule
// gives 1|1||0 and makeUp(5) gives 1|1||5.
QString ruleText(const TDayRule &r)
{
    return QStringLiteral("%1|%2|%3|%4")
        .arg(r.EveryWeeks)
        .arg(r.CycleWeek)
        .arg(r.CycleStart)
        .arg(r.AsWeekday);
}

// QVERIFY2 and QCOMPARE return only from this helper. The caller goes on after a failed write, but
// the test is already marked failed.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // The path is the failure message, so a write that fails names its file.
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

// QtTest feeds each *_data slot's rows to the slot of the same name without _data.
class tst_CalendarCsv : public QObject
{
    Q_OBJECT

private slots:
    void ruleCells_data();
    void ruleCells();
    void exportImportExportIsByteIdentical();
    void rowsAreStoredAs_data();
    void rowsAreStoredAs();
    void refusedRows_data();
    void refusedRows();
    void duplicatesAreSkipped();
    void commandSaysHowItWent_data();
    void commandSaysHowItWent();
};

// What a school may type in 规则, and what is refused. The row begins on a Wednesday: a cycle
// without its start counts from that day's week.
void tst_CalendarCsv::ruleCells_data()
{
    // An empty rule means the cell is refused; an empty reason means it is accepted.
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("rule"); // every|week|start|weekday; empty when refused
    QTest::addColumn<QString>("reason");
    // An empty cell is accepted as the default rule: every week, no start, no weekday.
    QTest::addRow("empty") << ""
                           << "1|1||0"
                           << "";
    QTest::addRow("as exported") << "每 3 周的第 2 周（自 2026-08-30 所在周起）"
                                 << "3|2|2026-08-30|0"
                                 << "";
    // Slashes and unpadded month and day are accepted; the start is stored in ISO form,
    // 2026-08-30.
    QTest::addRow("no blanks, slashes, half-width brackets") << "每3周的第3周(自2026/8/30所在周起)"
                                                             << "3|3|2026-08-30|0"
                                                             << "";
    // With no start written, the start becomes the row's first day, 2026-09-09 as passed to Read,
    // not the Monday of its week.
    QTest::addRow("without its start") << "每 2 周的第 1 周"
                                       << "2|1|2026-09-09|0"
                                       << "";
    // The numerals 两 and 二 both read as 2.
    QTest::addRow("in Chinese numerals") << "每两周的第二周"
                                         << "2|2|2026-09-09|0"
                                         << "";
    // Eight is the longest cycle and week 8 its last week, so this is the upper edge that is still
    // accepted.
    QTest::addRow("in the editor's words") << "每 8 周一轮，第 8 周"
                                           << "8|8|2026-09-09|0"
                                           << "";
    // The 从…开始 phrasing is accepted with an unpadded date and is stored as 2027-01-04.
    QTest::addRow("start said otherwise") << "每 2 周的第 1 周（从 2027-1-4 开始）"
                                          << "2|1|2027-01-04|0"
                                          << "";
    // A make-up rule leaves the cycle fields at 1|1 with no start; 周一 gives weekday 1.
    QTest::addRow("make-up as exported") << "调休上班（按周一）"
                                         << "1|1||1"
                                         << "";
    // Half-width brackets with a space before them are accepted; 星期日 gives 7.
    QTest::addRow("make-up, 星期日") << "调休上班 (按星期日)"
                                     << "1|1||7"
                                     << "";
    // 按 may be left out, and 周天 also gives 7.
    QTest::addRow("make-up, 周天 without 按") << "调休上班（周天）"
                                              << "1|1||7"
                                              << "";
    QTest::addRow("make-up without a weekday")
        << "调休上班"
        << ""
        << "规则“调休上班”没有说按星期几上课（如“调休上班（按周一）”）";
    // The cycle length must be 2 to 8, so 9 and 1 get the same message.
    QTest::addRow("cycle of nine weeks") << "每 9 周的第 1 周"
                                         << ""
                                         << "规则“每 9 周的第 1 周”中的轮换周数须为 2 至 8";
    QTest::addRow("cycle of one week") << "每 1 周的第 1 周"
                                       << ""
                                       << "规则“每 1 周的第 1 周”中的轮换周数须为 2 至 8";
    // The week must run from 1 to the cycle length, so for a cycle of 2 both 3 and 0 are refused.
    QTest::addRow("week past the cycle") << "每 2 周的第 3 周"
                                         << ""
                                         << "规则“每 2 周的第 3 周”中的第几周须为 1 至 2";
    QTest::addRow("week 0") << "每 2 周的第 0 周"
                            << ""
                            << "规则“每 2 周的第 0 周”中的第几周须为 1 至 2";
    // 2026-02-30 has the shape of a date but is not a real one, so the refusal names the date.
    QTest::addRow("start no date")
        << "每 2 周的第 1 周（自 2026-02-30 所在周起）"
        << ""
        << "规则“每 2 周的第 1 周（自 2026-02-30 所在周起）”中的轮换起算日期“2026-02-30”"
           "不是有效日期";
    // A bracketed tail that is not a start phrase is refused, and the message shows the accepted
    // form.
    QTest::addRow("start unreadable")
        << "每 2 周的第 1 周（单周）"
        << ""
        << "规则“每 2 周的第 1 周（单周）”中的“（单周）”无法识别，轮换的起算应写成如“（自 "
           "2026-09-07 所在周起）”";
    // Text that matches no form is refused with all three accepted forms listed.
    QTest::addRow("something else")
        << "隔周"
        << ""
        << "规则“隔周”无法识别，应为空、“每 2 周的第 1 周（自 2026-09-07 所在周起）”或“调休上班"
           "（按周一）”";
}

void tst_CalendarCsv::ruleCells()
{
    QFETCH(QString, cell);
    QFETCH(QString, rule);
    QFETCH(QString, reason);
    QString why;
    // The row's first day, a Wednesday, is passed as the fallback start for a cycle written
    // without one.
    const std::optional<TDayRule> read = CalendarRule::Read(cell, QDate(2026, 9, 9), &why);
    QCOMPARE(read ? ruleText(*read) : QString(), rule);
    // `why` starts empty, so an accepted cell passes only if Read leaves the reason empty.
    QCOMPARE(why, reason);
    // What is read is written in the form that reads back as it.
    if (read) {
        QString again;
        // Reading the written text back with 1999-01-01 as the first day proves the text carries
        // its own start. If Text dropped the start, it would come back as 1999-01-01 and the
        // comparison below would fail.
        const std::optional<TDayRule> back =
            CalendarRule::Read(CalendarRule::Text(*read), QDate(1999, 1, 1), &again);
        QVERIFY2(back, qPrintable(again));
        QCOMPARE(ruleText(*back), rule);
    }
}

// The calendar goes out (sorted by name in the window), into a database with the same
// profiles under other IDs, and out again: the same bytes. Rows beginning on the same day keep
// their order of precedence (the higher ID wins), whatever the window's sorting was.
void tst_CalendarCsv::exportImportExportIsByteIdentical()
{
    // Two names need CSV quoting (a comma and quotes) and one begins with =. Whatever the export
    // writes for them must read back to the same names for the final bytes to match.
    const QStringList profiles = {QStringLiteral("考试作息"), QStringLiteral("A周,\"单周\""),
                                  QStringLiteral("=B周")};
    QByteArray first;
    {
        TestDatabase db;
        // Gap 1 here and gap 3 in the second database, with the names in another order, give each
        // profile other IDs there, so the import has to match profiles by name.
        const auto ids = makeProfiles(profiles, 1);
        const QString exam = ids.value(profiles[0]);
        const QString a = ids.value(profiles[1]);
        const QString b = ids.value(profiles[2]);
        // A deleted row keeps IDs apart from places; rows are added out of date order.
        Required(ProfileStore::InsertProfileDay(exam, QStringLiteral("删掉的"),
                                                QStringLiteral("2027-01-01"),
                                                QStringLiteral("2027-01-02")));
        // This clears the calendar before the seven rows below are added; seven is the Imported
        // count expected later.
        Required(ProfileStore::DeleteAllProfileDays());
        Required(ProfileStore::InsertProfileDay(exam, QStringLiteral("期末考试周"),
                                                QStringLiteral("2027-06-28"),
                                                QStringLiteral("2027-07-02")));
        // The B row, the A row and 开学日 all begin 2026-09-01 and are added in that order, which
        // sets their precedence.
        Required(ProfileStore::InsertProfileDay(
            b, QStringLiteral("B 周"), QStringLiteral("2026-09-01"), QStringLiteral("2027-01-20"),
            cycle(2, 2, QStringLiteral("2026-09-02"))));
        Required(ProfileStore::InsertProfileDay(ProfileStore::RegularId, QStringLiteral("春节补班"),
                                                QStringLiteral("2027-02-07"),
                                                QStringLiteral("2027-02-07"), makeUp(3)));
        Required(ProfileStore::InsertProfileDay(
            a, QStringLiteral("A 周"), QStringLiteral("2026-09-01"), QStringLiteral("2027-01-20"),
            cycle(2, 1, QStringLiteral("2026-09-02"))));
        // This row has no name; it is disabled below, so the file carries an empty name cell and a
        // 已禁用 status.
        Required(ProfileStore::InsertProfileDay(exam, QString(), QStringLiteral("2027-01-11"),
                                                QStringLiteral("2027-01-15")));
        Required(ProfileStore::InsertProfileDay(ProfileStore::RegularId, QStringLiteral("开学日"),
                                                QStringLiteral("2026-09-01"),
                                                QStringLiteral("2026-09-01")));
        // The cycle's start, 2026-12-31, lies before the row's own first day, so the export must
        // keep it instead of the row's begin date.
        Required(ProfileStore::InsertProfileDay(
            a, QStringLiteral("八周一轮"), QStringLiteral("2027-02-22"),
            QStringLiteral("2027-06-30"), cycle(8, 8, QStringLiteral("2026-12-31"))));
        // Only one row begins on 2027-01-11, so the first ID found is the unnamed exam row.
        const QStringList quiet = db.Column(
            QStringLiteral("select ID from quelm_ProfileDay where BeginDate = '2027-01-11'"));
        Required(ProfileStore::SetProfileDayStatus(quiet.constFirst(), false));
        // Sorting by name would put A 周 before B 周; the check below shows the file keeps ID order
        // for rows on the same day.
        first = exported(ProfileDayCol::DayName);
    }
    const QString text = QString::fromUtf8(first);
    // The file starts with the UTF-8 byte-order mark, then the export's column order, which
    // differs from kHeader's.
    QVERIFY(first.startsWith("\xEF\xBB\xBF"
                             "序号,状态,名称,作息方案,开始日期,结束日期,规则\r\n"));
    // Of the rows beginning 2026-09-01, the one added last comes last: it wins.
    QVERIFY2(text.indexOf(QStringLiteral("B 周")) < text.indexOf(QStringLiteral("A 周"))
                 && text.indexOf(QStringLiteral("A 周")) < text.indexOf(QStringLiteral("开学日")),
             qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral(",每 2 周的第 1 周（自 2026-09-02 所在周起）\r\n")),
             qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral(",调休上班（按周三）\r\n")), qPrintable(text));

    TestDatabase other;
    makeProfiles({profiles[2], profiles[0], profiles[1]}, 3);
    // 序号 is in the export's header yet is not reported in Ignored, while the GB18030 case reports
    // 备注.
    const CalendarImport::ReadResult read = CalendarImport::ReadCalendar(first);
    QCOMPARE(read.Status, CsvSheet::ReadStatus::Ok);
    QCOMPARE(texts(read.Refused), QStringList());
    QCOMPARE(read.Ignored, QStringList());
    const CalendarImport::StoreResult stored = Required(CalendarImport::StoreCalendar(read));
    QCOMPARE(texts(stored.Refused), QStringList());
    QVERIFY2(stored.Db, qPrintable(stored.Db.Error));
    QCOMPARE(stored.Imported, 7);
    // Comparing as text first shows a readable difference on failure; the byte comparison then
    // also covers the byte-order mark and the line ends.
    QCOMPARE(QString::fromUtf8(exported()), text);
    QCOMPARE(exported(), first);
    // Read again: every row is there already.
    const CalendarImport::StoreResult again = Required(CalendarImport::StoreCalendar(read));
    QCOMPARE(again.Imported, 0);
    QCOMPARE(again.Skipped, 7);
}

// Hand-typed rows and what is stored of them, or what is refused (then nothing is).
void tst_CalendarCsv::rowsAreStoredAs_data()
{
    QTest::addColumn<QString>("regular"); // the regular profile renamed, unless empty
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QStringList>("refused");
    QTest::addColumn<QStringList>("result");
    // This row shows five things. An empty status becomes 已启用. Dates become padded ISO. The
    // ideographic spaces around 补课 are trimmed. An empty profile is allowed on a make-up row. A
    // cycle without a start takes the row's first day, 2026-09-01.
    QTest::addRow("typed by hand")
        << ""
        << "期中考试,,考试作息,2027/4/19,2027/4/23,\r\n"
           "单周,已禁用,常规作息,2026-9-1,2027-1-20,每两周的第一周\r\n"
           "\u3000补课\u3000,已启用,,2027-02-07,2027-02-07,调休上班(按星期五)\r\n"
        << QStringList{}
        << QStringList{"考试作息|期中考试|已启用|2027-04-19|2027-04-23|1|1||0",
                       "常规作息|单周|已禁用|2026-09-01|2027-01-20|2|1|2026-09-01|0",
                       "常规作息|补课|已启用|2027-02-07|2027-02-07|1|1||5"};
    // A make-up day runs on the profile of the weekday it runs as.
    QTest::addRow("a make-up row's profile is not read")
        << ""
        << "补课,,没有的方案,2027-02-07,2027-02-07,调休上班（按周五）\r\n"
           "补课,,考试作息,2027-02-20,2027-02-20,调休上班（按周一）\r\n"
        << QStringList{}
        << QStringList{"常规作息|补课|已启用|2027-02-07|2027-02-07|1|1||5",
                       "常规作息|补课|已启用|2027-02-20|2027-02-20|1|1||1"};
    // With the regular profile renamed to 平时作息, both its default name and its new one are
    // accepted, and the stored rows show the new name.
    QTest::addRow("the regular profile by both its names")
        << "平时作息"
        << "一,,常规作息,2027-03-01,2027-03-05,\r\n"
           "二,,平时作息,2027-03-08,2027-03-12,\r\n"
        << QStringList{}
        << QStringList{"平时作息|一|已启用|2027-03-01|2027-03-05|1|1||0",
                       "平时作息|二|已启用|2027-03-08|2027-03-12|1|1||0"};
    QTest::addRow("a profile not there keeps every row out")
        << ""
        << "一,,考试作息,2027-03-01,2027-03-05,\r\n"
           "二,,考试周,2027-03-08,2027-03-12,\r\n"
           "三,,考试作息,2027-03-15,2027-03-19,\r\n"
        << QStringList{"第 3 行：作息方案“考试周”不存在"} << QStringList{};
}

void tst_CalendarCsv::rowsAreStoredAs()
{
    QFETCH(QString, regular);
    QFETCH(QString, rows);
    QFETCH(QStringList, refused);
    QFETCH(QStringList, result);
    TestDatabase db;
    makeProfiles({QStringLiteral("考试作息")}, 2, regular);
    const CalendarImport::ReadResult read =
        CalendarImport::ReadCalendar((kHeader + QStringLiteral("\r\n") + rows).toUtf8());
    // These rows are never refused while reading; profiles are looked up only when storing.
    QCOMPARE(texts(read.Refused), QStringList());
    const CalendarImport::StoreResult stored = Required(CalendarImport::StoreCalendar(read));
    QCOMPARE(texts(stored.Refused), refused);
    QVERIFY2(stored.Db, qPrintable(stored.Db.Error));
    QCOMPARE(stored.Imported, result.size());
    QCOMPARE(storedRows(db), result);
}

// One good row, then one that is refused for the reason given: nothing is stored.
void tst_CalendarCsv::refusedRows_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("reason");
    // The status must be exactly 已启用 or 已禁用; only an empty cell falls back to 已启用.
    QTest::addRow("status") << "周,启用,考试作息,2027-03-01,2027-03-05,"
                            << "状态“启用”不是“已启用”或“已禁用”";
    QTest::addRow("no profile") << "周,,,2027-03-01,2027-03-05,"
                                << "缺少作息方案";
    QTest::addRow("no first day") << "周,,考试作息,,2027-03-05,"
                                  << "缺少开始日期";
    QTest::addRow("no such day") << "周,,考试作息,2027-03-01,2027-02-30,"
                                 << "结束日期“2027-02-30”不是有效日期";
    // The message quotes both cells as typed, so 2027/3/2 is not rewritten in ISO form.
    QTest::addRow("reversed") << "周,,考试作息,2027-03-09,2027/3/2,"
                              << "开始日期“2027-03-09”晚于结束日期“2027/3/2”";
    QTest::addRow("rule") << "周,,考试作息,2027-03-01,2027-03-05,单双周"
                          << "规则“单双周”无法识别，应为空、“每 2 周的第 1 周（自 2026-09-07 "
                             "所在周起）”或“调休上班（按周一）”";
    // The name limit is 200 characters; 201 is the first length refused.
    QTest::addRow("name of 201 characters")
        << QString(201, QChar(u'名')) + ",,考试作息,2027-03-01,2027-03-05,"
        << "名称长 201 个字符，超过 200 个字符的上限";
    QTest::addRow("rule of 101 characters")
        << "周,,考试作息,2027-03-01,2027-03-05," + QString(101, QChar(u'周'))
        << "规则长 101 个字符，超过 100 个字符的上限";
    // A row may not have more cells than the header; here 7 against 6.
    QTest::addRow("a cell too many") << "周,,考试作息,2027-03-01,2027-03-05,,多余"
                                     << "有 7 个单元格，比标题行多 1 个";
}

void tst_CalendarCsv::refusedRows()
{
    QFETCH(QString, row);
    QFETCH(QString, reason);
    TestDatabase db;
    makeProfiles({QStringLiteral("考试作息")}, 0);
    const QString text = kHeader + QStringLiteral("\r\n好,,考试作息,2027-01-04,2027-01-08,\r\n")
                         + row + QStringLiteral("\r\n");
    const CalendarImport::ReadResult read = CalendarImport::ReadCalendar(text.toUtf8());
    QCOMPARE(read.Status, CsvSheet::ReadStatus::Ok);
    QCOMPARE(texts(read.Refused), QStringList{QStringLiteral("第 3 行：") + reason});
    // The good row is still read as an entry; the refusal only keeps it from being stored.
    QCOMPARE(read.Entries.size(), 1);
    const CalendarImport::StoreResult stored = Required(CalendarImport::StoreCalendar(read));
    // StoreCalendar passes on the read refusals and stores nothing, the good row included.
    QCOMPARE(texts(stored.Refused), texts(read.Refused));
    QCOMPARE(stored.Imported, 0);
    QCOMPARE(storedRows(db), QStringList());
}

// A row stored already is skipped in other written forms and with another status, and so is a
// row the file repeats; the same dates with another rule or profile are rows of their own.
void tst_CalendarCsv::duplicatesAreSkipped()
{
    TestDatabase db;
    const auto ids = makeProfiles({QStringLiteral("考试作息")}, 1);
    Required(ProfileStore::InsertProfileDay(
        ids.value(QStringLiteral("考试作息")), QStringLiteral("单周"), QStringLiteral("2027-03-01"),
        QStringLiteral("2027-06-30"), cycle(2, 1, QStringLiteral("2027-03-01"))));
    Required(ProfileStore::InsertProfileDay(ProfileStore::RegularId, QStringLiteral("补班"),
                                            QStringLiteral("2027-02-07"),
                                            QStringLiteral("2027-02-07"), makeUp(3)));
    // Traced through: row 1 matches the stored 单周 despite the other status and written form, and
    // is skipped. Row 2 is a make-up day, so its profile cell is not read; it matches the stored
    // 补班 and is skipped. Rows 3 (week 2), 4 (another profile) and 5 (周四) are new. Row 6 repeats
    // row 5 and is skipped. That gives 3 imported and 3 skipped.
    const QString text =
        kHeader
        + QStringLiteral("\r\n单周,已禁用,考试作息,2027/3/1,2027/6/30,每两周的第一周"
                         "\r\n补班,,考试作息,2027-02-07,2027-02-07,调休上班（按周三）"
                         "\r\n单周,,考试作息,2027-03-01,2027-06-30,每 2 周的第 2 周"
                         "\r\n单周,,常规作息,2027-03-01,2027-06-30,每 2 周的第 1 周"
                         "\r\n补班,,,2027-02-07,2027-02-07,调休上班（按周四）"
                         "\r\n补班,,,2027-02-07,2027-02-07,调休上班（按周四）\r\n");
    const CalendarImport::ReadResult read = CalendarImport::ReadCalendar(text.toUtf8());
    QCOMPARE(texts(read.Refused), QStringList());
    const CalendarImport::StoreResult stored = Required(CalendarImport::StoreCalendar(read));
    QVERIFY(stored.Db);
    QCOMPARE(stored.Imported, 3);
    QCOMPARE(stored.Skipped, 3);
    // The first stored row stays 已启用 although the file says 已禁用; a skipped row does not change
    // what is stored.
    QCOMPARE(storedRows(db),
             (QStringList{"考试作息|单周|已启用|2027-03-01|2027-06-30|2|1|2027-03-01|0",
                          "常规作息|补班|已启用|2027-02-07|2027-02-07|1|1||3",
                          "考试作息|单周|已启用|2027-03-01|2027-06-30|2|2|2027-03-01|0",
                          "常规作息|单周|已启用|2027-03-01|2027-06-30|2|1|2027-03-01|0",
                          "常规作息|补班|已启用|2027-02-07|2027-02-07|1|1||4"}));
}

// The command of the calendar's menu: the file read off this thread, then one box; the list
// reloaded only when rows were added.
void tst_CalendarCsv::commandSaysHowItWent_data()
{
    QTest::addColumn<QByteArray>("bytes"); // empty: the folder itself is chosen
    QTest::addColumn<QString>("info");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("listed");
    // The file is encoded as GB18030 with no byte-order mark, so the import must fall back from
    // UTF-8 and say so in the message.
    QStringEncoder gb("GB18030");
    const QString saved =
        QStringLiteral("序号,名称,作息方案,开始日期,结束日期,规则,备注\r\n"
                       "1,期末考试周,考试作息,2027/6/28,2027/7/2,,第二学期\r\n"
                       "2,补课,常规作息,2027/2/7,2027/2/7,调休上班（按周三）,\r\n");
    // The message parts are joined with \r. The 备注 column is reported as not read, and the lack of
    // a 状态 column is not refused.
    QTest::addRow("a spreadsheet's GB18030, a column not read")
        << QByteArray(gb(saved))
        << "已导入 2 条作息安排，跳过 0 条重复的作息安排。\r文件不是 UTF-8 编码，已按 "
           "GB18030（GBK）"
           "编码读取。\r以下列没有读取：备注。"
        << "" << 2;
    // One good row, then twelve reversed ones.
    QString rows = kHeader + QStringLiteral("\r\n好,,考试作息,2027-01-04,2027-01-08,\r\n");
    QString listed =
        QStringLiteral("“%F”中有 12 行不能导入。所有行都无误时才导入，未导入任何作息安排。");
    for (int i = 0; i < 12; ++i) {
        // Every begin date, 2027-03-10 to 2027-03-21, is after the end date 2027-03-01, so each
        // bad row is refused.
        rows += QStringLiteral("坏%1,,考试作息,2027-03-%2,2027-03-01,\r\n").arg(i).arg(10 + i);
        if (i < 10)
            listed += QStringLiteral("\r第 %1 行：开始日期“2027-03-%2”晚于结束日期“2027-03-01”")
                          .arg(i + 3)
                          .arg(10 + i);
    }
    listed += QStringLiteral("\r……另有 2 行不能导入。");
    QTest::addRow("first ten refusals listed") << rows.toUtf8() << "" << listed << 0;
    // A file without a 作息方案 column is refused as a whole and shown as an error.
    QTest::addRow("a holiday list's file")
        << QByteArray("序号,状态,节假日名称,开始日期,结束日期\r\n1,已启用,国庆节,2027-10-01,"
                      "2027-10-07\r\n")
        << ""
        << "无法导入“%F”：第 1 行（标题行）中没有“作息方案”列，它不是作息日历导出的文件。\r"
           "未导入任何作息安排。"
        << 0;
    // Empty bytes leave the path as the database folder, which is not a regular file.
    QTest::addRow("a folder chosen")
        << QByteArray() << ""
        << "无法读取文件“%F”：它不是普通文件。\r未导入任何作息安排。" << 0;
}

void tst_CalendarCsv::commandSaysHowItWent()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, info);
    QFETCH(QString, error);
    QFETCH(int, listed);
    TestDatabase db;
    FakeDialogs boxes;
    makeProfiles({QStringLiteral("考试作息")}, 1);
    TVirtualTreeAdapter list(true);
    TMainLists::SetupProfileDayColumns(list);
    QString path = db.Folder();
    if (!bytes.isEmpty()) {
        // A % in the name is text, not a place for the next number of the message.
        path = QDir(db.Folder()).filePath(QStringLiteral("校历%1.csv"));
        writeFile(path, bytes);
    }
    // %F in the expected messages stands for the chosen path and is filled in here.
    info.replace(QStringLiteral("%F"), path);
    error.replace(QStringLiteral("%F"), path);
    TCalendarImportCommand command(list);
    QSignalSpy finished(&command, &TCalendarImportCommand::Finished);
    // The fake dialogs answer the next file request with this path.
    boxes.Files.push_back(path);
    QVERIFY(command.Start());
    QCOMPARE(boxes.FileRequests,
             QStringList{QStringLiteral("导入作息日历 CSV|CSV 文件 (*.csv);;所有文件 (*)")});
    // The file is read off this thread, so QTRY_COMPARE waits for Finished.
    QTRY_COMPARE(finished.size(), 1);
    // Finished's first argument is true only when rows were added.
    QCOMPARE(finished.at(0).at(0).toBool(), listed > 0);
    QCOMPARE(boxes.Infos, info.isEmpty() ? QStringList() : QStringList{info});
    QCOMPARE(boxes.Errors, error.isEmpty() ? QStringList() : QStringList{error});
    // The list is not loaded beforehand, so it has rows only if the command reloaded it after
    // adding rows.
    QCOMPARE(list.GetRowCount(), listed);
    QCOMPARE(storedRows(db).size(), listed);
}

// This runs under a core application without widgets; every box goes through FakeDialogs.
QTEST_GUILESS_MAIN(tst_CalendarCsv)
#include "tst_CalendarCsv.moc"
