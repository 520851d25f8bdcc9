/*
 * Tests the CSV export of the program's lists and the reader that takes such files back. Single
 * cells go through CsvExport::Field and raw bytes go through CsvRead::ReadCsv. Whole lists are
 * filled, either through a TestDatabase and the list loaders or directly with SetCell, then
 * exported by CsvExport::ListCsv or the ExportListCsv command and read back by ReadCsv and by
 * ReadCsvWithPython. shownCells turns a list's visible columns and current row order into the rows
 * a file must hold, so every file check compares against what the operator sees. FakeDialogs
 * supplies the save paths and collects the boxes the command shows, and FakeClock fixes the time
 * where plan or log rows are made.
 */
#include "CsvReader.h"
#include "GHelper/Sqlite/PlanRecords.h"
#include "GHelper/Sqlite/ProfileStore.h"
#include "common/FakeClock.h"
#include "common/FakeDialogs.h"
#include "common/TestDatabase.h"
#include "exchange/CsvExport.h"
#include "exchange/CsvRead.h"
#include "exchange/ExchangeCommands.h"
#include "grid/TVirtualTreeAdapter.h"
#include "lists/ListLoaders.h"
#include "lists/MainLists.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {
// kDaily is the kind text that daily plans and log rows are stored with and that the daily list is
// loaded by; kEnabled is the status text stored for plans and holidays.
const QString kDaily = QStringLiteral("每天定时播放");
const QString kEnabled = QStringLiteral("已启用");

// Names an operator may well type, and a few that break naive CSV writers and readers.
const QStringList kHostileNames = {
    QStringLiteral("早操,广播"),
    QStringLiteral("他说\"上课\"了"),
    QStringLiteral("\"整段引号\""),
    QStringLiteral("第一行\r\n第二行"),
    QStringLiteral("只有换行\n结尾\n"),
    QStringLiteral("只有回车\r"),
    QStringLiteral("\xEF\xBB\xBF"
                   "字节顺序标记开头"),
    QStringLiteral(",\",\r\n,\""),
    QStringLiteral("眼保健操（第二节）"),
    QStringLiteral("a;b\tc"),
};

// Gives the whole file, or an empty array when it cannot be opened, so a missing export shows up
// as failed startsWith and endsWith checks rather than a crash.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The cells a list shows: captions of its shown columns, then its rows in order.
QList<QStringList> shownCells(const TVirtualTreeAdapter &list)
{
    QList<QStringList> rows;
    QStringList line;
    QList<int> shown;
    // Hidden columns are left out of both the header and every row through the same `shown` index
    // list, so header and rows always have the same width.
    for (int col = 0; col < list.Columns().size(); ++col) {
        if (list.Columns()[col].Visible) {
            shown << col;
            line << list.Columns()[col].Caption.trimmed(); // a file's header has no trailing blank
        }
    }
    rows << line;
    // Rows are taken in the adapter's current order, so after a HeaderClick sort the expected
    // cells follow the sorted view and not the order of insertion.
    for (int row = 0; row < list.GetRowCount(); ++row) {
        line.clear();
        for (int col : shown)
            line << list.GetCell(col, row);
        rows << line;
    }
    return rows;
}
} // namespace

// Each private slot is a QTest test function; a slot ending in _data feeds its namesake one row at
// a time.
class tst_CsvExport : public QObject
{
    Q_OBJECT

private slots:
    void fieldQuoting_data();
    void fieldQuoting();
    void readCsv_data();
    void readCsv();
    void readCsvRefusesBrokenFiles_data();
    void readCsvRefusesBrokenFiles();
    void namesRoundTripExactly_data();
    void namesRoundTripExactly();
    void hostileNamesReadBackCellForCell_data();
    void hostileNamesReadBackCellForCell();
    void runLogNamesEachRowsKind_data();
    void runLogNamesEachRowsKind();
    void repeatingPlansNameTheirProfile();
    void cancelWritesNothing();
    void unwritableFileIsAnErrorAndKeepsOldFile();
};

// Each row pairs a cell with the exact field Field must give: quoted when it holds a comma, quote,
// CR or LF, with inner quotes doubled, and led by an apostrophe when its first character is =, +,
// -, @, tab or CR.
void tst_CsvExport::fieldQuoting_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("field");
    QTest::addRow("plain") << QStringLiteral("上课铃") << QStringLiteral("上课铃");
    // An empty cell gives an empty field with no quotes round it.
    QTest::addRow("empty") << QString() << QString();
    QTest::addRow("comma") << QStringLiteral("a,b") << QStringLiteral("\"a,b\"");
    QTest::addRow("quote") << QStringLiteral("a\"b") << QStringLiteral("\"a\"\"b\"");
    QTest::addRow("lf") << QStringLiteral("a\nb") << QStringLiteral("\"a\nb\"");
    QTest::addRow("cr") << QStringLiteral("a\rb") << QStringLiteral("\"a\rb\"");
    // Leading and trailing blanks pass through unquoted, so Field does no trimming.
    QTest::addRow("blanks kept") << QStringLiteral(" a ") << QStringLiteral(" a ");
    // A spreadsheet would run these as formulas; behind an apostrophe they stay text.
    QTest::addRow("equals") << QStringLiteral("=1+1") << QStringLiteral("'=1+1");
    QTest::addRow("plus") << QStringLiteral("+86 电话") << QStringLiteral("'+86 电话");
    QTest::addRow("minus") << QStringLiteral("-5") << QStringLiteral("'-5");
    QTest::addRow("at") << QStringLiteral("@x") << QStringLiteral("'@x");
    QTest::addRow("tab first") << QStringLiteral("\tx") << QStringLiteral("'\tx");
    // The guard goes in first, and then the CR forces quotes round the guarded text: \rx becomes
    // '\rx, which is written as "'\rx".
    QTest::addRow("cr first") << QStringLiteral("\rx") << QStringLiteral("\"'\rx\"");
    // Guard and quoting combine here: the apostrophe is added, each of the four inner quotes is
    // doubled, and the commas make the whole field quoted.
    QTest::addRow("link, quoted too")
        << QStringLiteral("=HYPERLINK(\"http://a.example\",\"点我\")")
        << QStringLiteral("\"'=HYPERLINK(\"\"http://a.example\"\",\"\"点我\"\")\"");
    // Only the first character decides the guard, so - and = further in leave the cell as it is.
    QTest::addRow("minus inside is plain") << QStringLiteral("a-5=b") << QStringLiteral("a-5=b");
    // An apostrophe of the name's own stays as it is, unless a formula character follows it:
    // then one more goes in front, so that reading takes off exactly one.
    QTest::addRow("own apostrophe") << QStringLiteral("'quoted") << QStringLiteral("'quoted");
    // '=x is written as ''=x, and the reader case "guard taken off" turns that back into '=x.
    QTest::addRow("own apostrophe before equals")
        << QStringLiteral("'=x") << QStringLiteral("''=x");
}

// Byte inputs paired with the rows ReadCsv must give: a leading byte-order mark is dropped, CR LF
// and a bare LF both end a record, and the last record needs no line break.
void tst_CsvExport::readCsv_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<QStringList>>("rows");
    using Rows = QList<QStringList>;
    QTest::addRow("CR LF with byte-order mark") << QByteArray("\xEF\xBB\xBF"
                                                              "a,b\r\nc,d\r\n")
                                                << Rows{{"a", "b"}, {"c", "d"}};
    QTest::addRow("LF without mark, no break at the end")
        << QByteArray("a,b\nc,d") << Rows{{"a", "b"}, {"c", "d"}};
    // Inside quotes a doubled quote reads as one, and CR LF and LF are kept as data, so the third
    // cell keeps both breaks.
    QTest::addRow("quoted comma, quote, CR LF and LF")
        << QByteArray("\"x,y\",\"say \"\"hi\"\"\",\"1\r\n2\n3\"\r\n")
        << Rows{{"x,y", "say \"hi\"", "1\r\n2\n3"}};
    // This gives three records: two commas make three empty cells, a blank line makes one empty
    // cell, and a quoted empty cell makes that same single empty cell.
    QTest::addRow("empty cells and an empty line")
        << QByteArray(",,\r\n\r\n\"\"\r\n") << Rows{{"", "", ""}, {""}, {""}};
    QTest::addRow("Chinese") << QByteArray("名称,开始\r\n国庆节,2027-10-01\r\n")
                             << Rows{{"名称", "开始"}, {"国庆节", "2027-10-01"}};
    // One leading apostrophe is taken off only where the export would have put a guard, that is in
    // front of a formula character or in front of a further apostrophe before one; a lone leading
    // apostrophe is data, and quotes round the field do not hide the guard.
    QTest::addRow("guard taken off, own apostrophes kept")
        << QByteArray("'=1+1,'quoted,''=x,\"'-a,b\"\r\n")
        << Rows{{"=1+1", "'quoted", "'=x", "-a,b"}};
    // Empty input is a success with no rows, not an error.
    QTest::addRow("empty file") << QByteArray() << Rows{};
}

void tst_CsvExport::readCsv()
{
    // QVERIFY2 ends the row before *read is used when ReadCsv gives nothing, and it prints the
    // message ReadCsv wrote into error.
    QFETCH(QByteArray, bytes);
    QFETCH(QList<QStringList>, rows);
    QString error;
    const auto read = CsvRead::ReadCsv(bytes, &error);
    QVERIFY2(read, qPrintable(error));
    QCOMPARE(*read, rows);
}

// Every input here must make ReadCsv fail and leave a message; no partial rows are looked at.
void tst_CsvExport::readCsvRefusesBrokenFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addRow("quote never closed") << QByteArray("a,\"b\r\nc\r\n");
    // A quote may only open a cell, and a closed quote must be followed by a separator or a line
    // end; text after it or a quote inside a plain cell fails.
    QTest::addRow("text after a closing quote") << QByteArray("\"a\"b,c\r\n");
    QTest::addRow("quote inside a plain cell") << QByteArray("a\"b,c\r\n");
    // These bytes are not valid UTF-8, and ReadCsv must refuse them.
    QTest::addRow("not UTF-8") << QByteArray("\xB9\xFA\xC7\xEC,a\r\n");
}

void tst_CsvExport::readCsvRefusesBrokenFiles()
{
    QFETCH(QByteArray, bytes);
    QString error;
    QVERIFY(!CsvRead::ReadCsv(bytes, &error));
    QVERIFY(!error.isEmpty());
}

// Names that start with a formula character or with apostrophes, or that carry quotes, commas and
// line breaks; the row title escapes CR, LF and tab so that QTest can print it on one line.
void tst_CsvExport::namesRoundTripExactly_data()
{
    QTest::addColumn<QString>("name");
    for (const QString &name :
         {QStringLiteral("=1+1"), QStringLiteral("'quoted"), QStringLiteral("-5"),
          QStringLiteral("@x"), QStringLiteral("plain"), QStringLiteral("+a,b"),
          QStringLiteral("=\"引号\"\r\n第二行"), QStringLiteral("'=已有撇号"),
          QStringLiteral("''@两个撇号"), QStringLiteral("'"), QStringLiteral("\t制表符"),
          QStringLiteral("\r回车"), QStringLiteral("=HYPERLINK(\"http://a.example\",\"点我\")")})
        QTest::addRow("%s", qPrintable(QString(name)
                                           .replace(QLatin1Char('\r'), QStringLiteral("\\r"))
                                           .replace(QLatin1Char('\n'), QStringLiteral("\\n"))
                                           .replace(QLatin1Char('\t'), QStringLiteral("\\t"))))
            << name;
}

// A name goes out through the list's CSV and comes back through ReadCsv as it was; other
// readers see it behind the apostrophe when it would run as a formula.
void tst_CsvExport::namesRoundTripExactly()
{
    QFETCH(QString, name);
    TVirtualTreeAdapter list(true);
    TMainLists::SetupHolidayColumns(list);
    // Two rows, so the tested name is not alone in the file: row 0 carries it and row 1 a plain
    // name, with IDs 7 and 8 and end dates 2027-05-03 and 2027-05-04.
    list.AddRows(2);
    for (int row = 0; row < 2; ++row) {
        list.SetCell(HolidayCol::ID, row, QString::number(7 + row));
        list.SetCell(HolidayCol::HolidayName, row, row == 0 ? name : QStringLiteral("普通"));
        list.SetCell(HolidayCol::Status, row, kEnabled);
        list.SetCell(HolidayCol::BeginDate, row, QStringLiteral("2027-05-01"));
        list.SetCell(HolidayCol::EndDate, row, QStringLiteral("2027-05-0%1").arg(row + 3));
    }
    // Export and reader must undo each other exactly: after ReadCsv takes the guards off, the
    // cells equal the shown cells.
    const QByteArray bytes = CsvExport::ListCsv(list);
    QString error;
    const auto read = CsvRead::ReadCsv(bytes, &error);
    QVERIFY2(read, qPrintable(error));
    QCOMPARE(*read, shownCells(list));

    // The same bytes are written to a temporary file so that ReadCsvWithPython, which stands for
    // the other readers, can read them.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("节假日.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    const QList<QStringList> python = ReadCsvWithPython(path, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The name column is found by its caption; row 1 of that output is list row 0, since this list
    // is never sorted.
    const int at = python.constFirst().indexOf(QStringLiteral("节假日名称"));
    QVERIFY(at >= 0);
    const QString seen = python.at(1).at(at);
    // That reader must not see a cell starting with a character a spreadsheet would run, so for
    // =1+1 it sees '=1+1; the isEmpty test keeps front() off an empty cell.
    static const QString starters = QStringLiteral("=+-@\t\r");
    QVERIFY2(seen.isEmpty() || !starters.contains(seen.front()), qPrintable(seen));
}

void tst_CsvExport::fieldQuoting()
{
    QFETCH(QString, cell);
    QFETCH(QString, field);
    QCOMPARE(CsvExport::Field(cell), field);
}

// The same hostile names go through three lists, daily plans, holidays and the run log, chosen by
// the which string inside the test.
void tst_CsvExport::hostileNamesReadBackCellForCell_data()
{
    QTest::addColumn<QString>("which");
    QTest::addRow("daily plans") << QStringLiteral("plans");
    QTest::addRow("holidays") << QStringLiteral("holidays");
    QTest::addRow("run log") << QStringLiteral("log");
}

// Stored names with commas, quotes, line breaks, Chinese text and a byte-order mark go out
// through the list and the export command, and a CSV reader gives back every cell as shown.
void tst_CsvExport::hostileNamesReadBackCellForCell()
{
    QFETCH(QString, which);
    FakeClock clock(QDateTime(QDate(2027, 3, 1), QTime(8, 0)));
    FakeDialogs dialogs;
    TestDatabase db;
    TVirtualTreeAdapter list(true);
    QString suggested;
    for (int i = 0; i < kHostileNames.size(); ++i) {
        const QString &name = kHostileNames[i];
        // The music paths carry a comma and quotes as well, so the path column gets the same test,
        // and the index i keeps them apart.
        const QString music = QStringLiteral("/音乐/%1,\"铃\".mp3").arg(i);
        if (which == QLatin1String("plans")) {
            // The ten daily plans begin at 07:10:00 to 07:19:00, and the holidays begin on
            // 2027-05-10 to 2027-05-19.
            db.AddPlan(kDaily, kEnabled, name, QStringLiteral("每天"),
                       QStringLiteral("07:%1:00").arg(10 + i), QStringLiteral("08:00:00"), music);
        } else if (which == QLatin1String("holidays")) {
            db.AddHoliday(name, kEnabled, QStringLiteral("2027-05-%1").arg(10 + i),
                          QStringLiteral("2027-05-20"));
        } else {
            // The log is filled by SQL, so each apostrophe in the name and the path is doubled for
            // the SQL literal; CreateTime minutes run from 10 to 19.
            db.Exec(QStringLiteral("insert into tb_Log(CreateTime,PlanType,Status,PlanName,"
                                   "PlayDate,BeginTime,EndTime,MusicUrl,LimitBeginDate,"
                                   "LimitEndDate) values('2027-03-01 07:%1:00','%2','成功完成',"
                                   "'%3','每天','07:00:00','07:01:00','%4','不限制','不限制')")
                        .arg(10 + i)
                        .arg(kDaily, QString(name).replace(QLatin1Char('\''), QStringLiteral("''")),
                             QString(music).replace(QLatin1Char('\''), QStringLiteral("''"))));
        }
    }
    // Each list gets its own columns and is loaded by its loader, and suggested holds the file
    // name the export must offer for that list.
    if (which == QLatin1String("plans")) {
        TMainLists::SetupPlanColumns(list);
        Required(LoadPlanList(list, kDaily));
        suggested = QStringLiteral("每天定时播放.csv");
    } else if (which == QLatin1String("holidays")) {
        TMainLists::SetupHolidayColumns(list);
        Required(LoadHolidayList(list));
        suggested = QStringLiteral("节假日.csv");
    } else {
        TMainLists::SetupLogColumns(list);
        Required(LoadLogList(list, true));
        suggested = QStringLiteral("运行日志.csv");
    }
    // Every stored name must show as its own row, or the checks below would cover fewer than all
    // ten.
    QCOMPARE(list.GetRowCount(), kHostileNames.size());
    // The operator sorted the list by name: the file follows what is shown.
    const int nameCol = which == QLatin1String("holidays") ? int(HolidayCol::HolidayName)
                        : which == QLatin1String("log")    ? int(LogCol::PlanName)
                                                           : int(PlanCol::PlanName);
    // Sorting by name gives an order other than insertion, so the file must follow the view and
    // not the database.
    list.HeaderClick(nameCol, Qt::LeftButton);

    // The target name has a blank in it; it is queued on the fake dialogs as the answer to the
    // file request ExportListCsv makes.
    const QString path = QDir(db.Folder()).filePath(QStringLiteral("列表 导出.csv"));
    dialogs.Files.push_back(path);
    ExportListCsv(list, suggested);
    QVERIFY2(dialogs.Errors.isEmpty(), qPrintable(dialogs.Errors.join(u'\n')));
    // A good export shows exactly one info box, and the request it made ends with the list's own
    // file name.
    QCOMPARE(dialogs.Infos.size(), 1);
    QVERIFY(dialogs.FileRequests.constFirst().endsWith(suggested));

    const QByteArray bytes = readAll(path);
    // The file starts with the UTF-8 byte-order mark and ends with CR LF.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    QVERIFY(bytes.endsWith("\r\n"));
    // Every line end outside quoted cells is CR LF: the header line ends so.
    const QByteArray header = bytes.mid(3, bytes.indexOf('\n') - 3 + 1);
    QVERIFY2(header.endsWith("\r\n"), header.constData());

    QString error;
    // Row counts are compared first, so a split or merged record shows before any single row does.
    const QList<QStringList> read = ReadCsvWithPython(path, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QList<QStringList> expected = shownCells(list);
    QCOMPARE(read.size(), expected.size());
    for (int row = 0; row < expected.size(); ++row)
        QCOMPARE(read[row], expected[row]);
    // The names really went through (not emptied on the way).
    QStringList readNames;
    // The name column is found by caption: holidays have their own, while plans and the log share
    // 计划名称.
    const int nameAt = expected.constFirst().indexOf(which == QLatin1String("holidays")
                                                         ? QStringLiteral("节假日名称")
                                                         : QStringLiteral("计划名称"));
    QVERIFY(nameAt >= 0);
    for (int row = 1; row < read.size(); ++row)
        readNames << read[row][nameAt];
    // Comparing sorted copies checks that each of the ten names came through exactly once,
    // whatever order the view put them in.
    QStringList sortedNames = kHostileNames;
    sortedNames.sort();
    readNames.sort();
    QCOMPARE(readNames, sortedNames);
}

// A daily, weekly or monthly list's file ends with each plan's profile by name, so that a file
// read back can put the plans into their profiles again; the once-only list's file has none.
void tst_CsvExport::repeatingPlansNameTheirProfile()
{
    FakeDialogs dialogs;
    TestDatabase db;
    // The profile name holds a comma and quotes, so the extra column must be quoted too.
    const QString exam = QStringLiteral("考试周,\"期中\"");
    QVERIFY(ProfileStore::InsertProfile(exam));
    // The new profile is taken as the last one SelectProfiles gives back.
    const QString examId = Required(ProfileStore::SelectProfiles()).constLast().ID;
    // Only the 08:20 plan is put into the new profile; the 07:30 one gets no membership and shows
    // under the regular profile's name.
    const qint64 first =
        db.AddPlan(kDaily, kEnabled, QStringLiteral("考前预备"), QStringLiteral("每天"),
                   QStringLiteral("08:20:00"), QStringLiteral("08:21:00"));
    db.AddPlan(kDaily, kEnabled, QStringLiteral("早读"), QStringLiteral("每天"),
               QStringLiteral("07:30:00"), QStringLiteral("07:31:00"));
    QVERIFY(ProfileStore::SetPlanProfile(QString::number(first), examId));
    // SetupColumns prepares every list, and vstDay is the daily one loaded here.
    TMainLists lists;
    lists.SetupColumns();
    Required(LoadPlanList(lists.vstDay, kDaily));

    // With Columns::RepeatingPlans one column is added after the shown ones, so the expected
    // header gets that caption and each row gets its plan's profile name.
    const auto read =
        CsvRead::ReadCsv(CsvExport::ListCsv(lists.vstDay, CsvExport::Columns::RepeatingPlans));
    QVERIFY(read);
    QList<QStringList> expected = shownCells(lists.vstDay);
    expected[0] << QStringLiteral("作息方案");
    expected[1] << ProfileStore::RegularName; // 07:30 早读 first
    expected[2] << exam;
    QCOMPARE(*read, expected);
    // The shown columns alone for any other list.
    QCOMPARE(*CsvRead::ReadCsv(CsvExport::ListCsv(lists.vstDay)), shownCells(lists.vstDay));
}

// No path is queued on the fake dialogs, which this test treats as the operator cancelling: there
// is exactly one request, and no info, error or message box follows it.
void tst_CsvExport::cancelWritesNothing()
{
    FakeDialogs dialogs;
    TestDatabase db;
    TVirtualTreeAdapter list(true);
    TMainLists::SetupHolidayColumns(list);
    ExportListCsv(list, QStringLiteral("节假日.csv"));
    QCOMPARE(dialogs.FileRequests.size(), 1);
    QVERIFY(dialogs.Infos.isEmpty());
    QVERIFY(dialogs.Errors.isEmpty());
    QVERIFY(dialogs.Messages.isEmpty());
}

void tst_CsvExport::unwritableFileIsAnErrorAndKeepsOldFile()
{
    FakeDialogs dialogs;
    TestDatabase db;
    TVirtualTreeAdapter list(true);
    TMainLists::SetupHolidayColumns(list);

    // The path lies in a folder that does not exist, so the write fails: one error box starting
    // with the cannot-write text and the path, no info box, and no file made.
    const QString missingFolder = QDir(db.Folder()).filePath(QStringLiteral("无此文件夹/假日.csv"));
    dialogs.Files.push_back(missingFolder);
    ExportListCsv(list, QStringLiteral("节假日.csv"));
    QCOMPARE(dialogs.Errors.size(), 1);
    QVERIFY(
        dialogs.Errors.constFirst().startsWith(QStringLiteral("无法写入文件“") + missingFolder));
    QVERIFY(dialogs.Infos.isEmpty());
    QVERIFY(!QFile::exists(missingFolder));

    // A folder in place of the file: the error is told, the folder stays.
    const QString folder = QDir(db.Folder()).filePath(QStringLiteral("是文件夹.csv"));
    // mkpath makes a folder under the .csv name, and Clear drops the first run's boxes so that the
    // count of one belongs to this run alone.
    QVERIFY(QDir().mkpath(folder));
    dialogs.Clear();
    dialogs.Files.push_back(folder);
    ExportListCsv(list, QStringLiteral("节假日.csv"));
    QCOMPARE(dialogs.Errors.size(), 1);
    // The failed export must leave the folder in place as a folder.
    QVERIFY(QFileInfo(folder).isDir());
}

void tst_CsvExport::runLogNamesEachRowsKind_data()
{
    QTest::addColumn<QString>("kind");
    // One row per kind text; each becomes the first of the two log rows.
    for (const char *kind : {"一次性定时播放", "每天定时播放", "每周定时播放", "每月定时播放"})
        QTest::addRow("%s", kind) << QString::fromUtf8(kind);
}

// Two log rows of one name and different kinds are told apart in the file; the header is the
// shown captions with the kind after the time stamp, none ending in a blank.
void tst_CsvExport::runLogNamesEachRowsKind()
{
    QFETCH(QString, kind);
    FakeClock clock(QDateTime(QDate(2027, 3, 1), QTime(8, 0)));
    TestDatabase db;
    // The second row's kind is the daily text, or the weekly one when the first is daily already,
    // so the two rows always differ in kind while sharing the name 上课铃 and every other cell.
    for (const QString &k : {kind, kDaily == kind ? QStringLiteral("每周定时播放") : kDaily})
        db.Exec(QStringLiteral("insert into tb_Log(CreateTime,PlanType,Status,PlanName,PlayDate,"
                               "BeginTime,EndTime,MusicUrl,LimitBeginDate,LimitEndDate) values("
                               "'2027-03-01 07:00:00','%1','成功完成','上课铃','每天','07:00:00',"
                               "'07:01:00','/a.mp3','不限制','不限制')")
                    .arg(k));
    TVirtualTreeAdapter list(true);
    TMainLists::SetupLogColumns(list);
    Required(LoadLogList(list, true));
    QCOMPARE(list.GetRowCount(), 2);

    // mid(3) skips the three mark bytes before splitting on CR LF; no cell here holds a line
    // break, so each piece is one record.
    const QStringList lines =
        QString::fromUtf8(CsvExport::ListCsv(list, CsvExport::Columns::RunLog).mid(3))
            .split(QStringLiteral("\r\n"));
    // Eleven captions in this order, with 计划类型 third, right after the time stamp.
    QCOMPARE(lines.constFirst(), QStringLiteral("序号,消息生成时间,计划类型,计划状态,计划名称,"
                                                "播放日期,开始时间,结束时间,播放内容,"
                                                "开始限制日期,结束限制日期"));
    QStringList kinds;
    for (int row = 1; row <= 2; ++row) {
        // Splitting on commas is enough because no cell here holds a comma or a quote; index 4 is
        // the name and index 2 the kind.
        const QStringList cells = lines[row].split(QLatin1Char(','));
        QCOMPARE(cells.size(), 11);
        QCOMPARE(cells[4], QStringLiteral("上课铃"));
        kinds << cells[2];
    }
    QVERIFY2(kinds.contains(kind), qPrintable(kinds.join(u' ')));
    // A set of size two shows that the rows kept two different kind texts.
    QCOMPARE(QSet<QString>(kinds.cbegin(), kinds.cend()).size(), 2);
    // The other lists keep their shown columns.
    QVERIFY(!CsvExport::ListCsv(list).contains("计划类型"));
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, with an event loop but no widgets.
QTEST_GUILESS_MAIN(tst_CsvExport)
#include "tst_CsvExport.moc"
