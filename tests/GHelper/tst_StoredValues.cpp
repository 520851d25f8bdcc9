// One stored text, read by every part that reads it: the list loaders, the due-plan scan, the
// editors and the settings. They must agree, or a listed holiday rings its bells anyway.
#include "GHelper/StoredValues.h"
#include "common/ConfigIni.h"
#include "common/FakeAutorun.h"
#include "common/FakeClock.h"
#include "common/FakeDialogs.h"
#include "common/FakePowerCommand.h"
#include "common/PlanTexts.h"
#include "common/TestDatabase.h"
#include "editors/EditorDriver.h"
#include "editors/EditorOpeners.h"
#include "editors/ufrmEditDay.h"
#include "editors/ufrmEditHoliday.h"
#include "editors/ufrmEditMonth.h"
#include "editors/ufrmEditOnce.h"
#include "editors/ufrmEditWeek.h"
#include "grid/TGridData.h"
#include "lists/ListLoaders.h"
#include "lists/MainLists.h"
#include "schedule/DuePlanScan.h"
#include "settings/ShutdownScheduler.h"
#include "settings/ufrmSetting.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimeEdit>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The moment each scan probe uses when the stored text under test is not a time. Every plan these
// tests add begins at 08:00:00, so a readable plan rings at this time.
const QTime kBell(8, 0);

// The program's lists over a temporary plan.dll, a simulated clock and the scan.
struct Fixture
{
    // Members are built in declaration order, so the dialogs, database and clock exist before
    // lists is built and are destroyed after it.
    FakeDialogs dialogs;
    TestDatabase db;
    FakeClock clock;
    TMainLists lists;

    // Columns are set up once per fixture, before Load or any raw SetCell writes into the lists.
    Fixture() { lists.SetupColumns(); }

    // Fills the four plan lists from their kind constants, then the holiday list. Every loader's
    // result goes through Required.
    void Load()
    {
        for (const QString &kind : {kOnce, kDaily, kWeekly, kMonthly})
            Required(LoadPlanList(*lists.PlanList(kind), kind));
        Required(LoadHolidayList(lists.vstHoliday));
    }

    // The names a fresh scan queues in one pass at the given moment, and whether it reported.
    QStringList QueuedAt(const QDate &day, const QTime &time, bool *reported = nullptr)
    {
        // Clearing the playing list first means the names returned come only from this pass. The
        // date test calls this twice on one fixture, and the second call must not see the first
        // day's names.
        lists.vstPlaying.Clear();
        // A scan is built per call, so nothing from an earlier probe carries into this one.
        TDuePlanScan scan(lists);
        // The spy is attached before the tick, so a Report emitted during tmrCheckPlanTimer is
        // counted.
        QSignalSpy reports(&scan, &TDuePlanScan::Report);
        // The clock is set before the tick, so the scan sees the probe moment.
        clock.Set(day, time);
        scan.tmrCheckPlanTimer();
        // The reported pointer is optional; callers that pass null do not check reports.
        if (reported)
            *reported = !reports.isEmpty();
        QStringList names;
        // Names are read row by row from the playing list in the order the scan queued them.
        for (int i = 0; i < lists.vstPlaying.GetRowCount(); ++i)
            names << lists.vstPlaying.GetCell(PlanCol::PlanName, i);
        return names;
    }
};

// The two ways a stored text reaches the scan and the editors: through the list loader, and
// straight into a row (a list filled some other way must read the same).
enum class Path { Loaded, Raw };

// Writes only row 0. The raw path uses it on lists that hold a single row: holiday, once-only, and
// the one daily plan in the time test.
void SetRaw(TVirtualTreeAdapter &list, int col, const QString &text)
{
    list.SetCell(col, 0, text);
}

} // namespace

// Each data-driven test pairs a stored text with what it should read as. An invalid QDate or
// QTime, an empty list, or 0 marks a text that must not read.
class tst_StoredValues : public QObject
{
    Q_OBJECT

private slots:
    void dates_data();
    void dates();
    void times_data();
    void times();
    void weekdays_data();
    void weekdays();
    void monthDays_data();
    void monthDays();
    void nulCharactersStayOut();
};

void tst_StoredValues::dates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date"); // invalid: the text is no date

    const QDate may1(2015, 5, 1);
    QTest::addRow("yyyy-MM-dd") << "2015-05-01" << may1;
    QTest::addRow("without leading zeros") << "2015-5-1" << may1;
    QTest::addRow("followed by a time") << "2015-05-01 00:00:00" << may1;
    QTest::addRow("followed by an ISO time") << "2015-05-01T08:30" << may1;
    QTest::addRow("followed by a time with ms") << "2015-05-01 08:30:00.123" << may1;
    // U+3000, the ideographic space, counts as a blank to trim, just like the ASCII space before
    // it.
    QTest::addRow("blanks around") << " 2015-05-01\u3000" << may1;
    // A trailing word makes the whole text unreadable, although a trailing time of day does not.
    QTest::addRow("followed by a word") << "2015-05-01 明天" << QDate();
    QTest::addRow("slashes") << "2015/05/01" << QDate();
    // February 2015 has 28 days, so the pattern matches but the day does not exist.
    QTest::addRow("no such day") << "2015-02-30" << QDate();
    QTest::addRow("two-digit year") << "15-05-01" << QDate();
    QTest::addRow("empty") << "" << QDate();
    QTest::addRow("a word") << "国庆" << QDate();
}

void tst_StoredValues::dates()
{
    QFETCH(QString, text);
    QFETCH(QDate, date);
    // reads drives every expectation below: editors accept the row, nothing is reported, and the
    // plans dated by the text can ring.
    const bool reads = date.isValid();
    // ParseDate returns an optional; value_or(QDate()) turns "no value" into an invalid date so it
    // compares with the column.
    QCOMPARE(StoredValues::ParseDate(text).value_or(QDate()), date);

    // Scan days: the date itself when it reads; a weekday in 2015 otherwise.
    const QDate day = reads ? date : QDate(2015, 5, 1);
    // The holiday spans only the scan day, so nextDay lies outside it.
    const QDate nextDay = day.addDays(1);
    // For example, "2015-5-1" loads as "2015-05-01", while "国庆" is shown exactly as stored.
    const QString shown = reads ? date.toString(u"yyyy-MM-dd"_s) : text;

    // Each path builds its own Fixture, so raw writes on one path cannot affect the other.
    for (Path path : {Path::Loaded, Path::Raw}) {
        const char *pathName = path == Path::Loaded ? "loaded" : "raw";
        Fixture f;
        // Begin and end both hold the text, so a readable text makes a one-day holiday.
        f.db.AddHoliday(u"假日"_s, kEnabled, text, text);
        f.db.AddPlan(kDaily, kEnabled, u"每日"_s, PlanText::EveryDay, u"08:00:00"_s, u"08:01:00"_s);
        // Three plans all begin at 08:00, so one probe at kBell shows which of them the text lets
        // ring.
        f.db.AddPlan(kOnce, kEnabled, u"一次"_s, text, u"08:00:00"_s, u"08:01:00"_s);
        f.db.AddPlan(kDaily, kEnabled, u"限制"_s, PlanText::EveryDay, u"08:00:00"_s, u"08:01:00"_s,
                     u"/tmp/x.mp3"_s, text, text);
        f.Load();
        if (path == Path::Loaded) {
            // The lists show the form the editors write, or the stored text when it is no date.
            QCOMPARE(f.lists.vstHoliday.GetCell(HolidayCol::BeginDate, 0), shown);
            QCOMPARE(f.lists.vstOnce.GetCell(PlanCol::PlayDate, 0), shown);
        } else {
            // The raw path overwrites the loaded cells with the exact stored text, bypassing
            // whatever normalising the loader did.
            SetRaw(f.lists.vstHoliday, HolidayCol::BeginDate, text);
            SetRaw(f.lists.vstHoliday, HolidayCol::EndDate, text);
            SetRaw(f.lists.vstOnce, PlanCol::PlayDate, text);
            // vstDay holds two rows, 每日 and 限制, and their order is not assumed, so the limited row
            // is found by name.
            for (int row = 0; row < 2; ++row)
                for (int col : {PlanCol::LimitBeginDate, PlanCol::LimitEndDate})
                    if (f.lists.vstDay.GetCell(PlanCol::PlanName, row) == u"限制"_s)
                        f.lists.vstDay.SetCell(col, row, text);
        }

        // The editors, each given the row as the list holds it.
        TfrmEditHoliday holidayEditor(&f.lists.vstHoliday);
        QString error;
        // LoadRow reports whether the row reads. On failure the error message must quote the
        // offending text.
        QCOMPARE(holidayEditor.LoadRow(*f.lists.vstHoliday.GetRow(0), &error), reads);
        if (reads) {
            QCOMPARE(holidayEditor.deBeginDate->date(), date);
            QCOMPARE(holidayEditor.deEndDate->date(), date);
        } else {
            QVERIFY2(error.contains(text), qPrintable(error));
        }
        TfrmEditOnce onceEditor(&f.lists.vstOnce);
        QCOMPARE(onceEditor.LoadRow(*f.lists.vstOnce.GetRow(0)), reads);
        if (reads)
            QCOMPARE(onceEditor.deDate->date(), date);
        TfrmEditDay dayEditor(&f.lists.vstDay);
        // The same lookup by name as above, since the row order in vstDay is not fixed.
        const int limitedRow = f.lists.vstDay.GetCell(PlanCol::PlanName, 0) == u"限制"_s ? 0 : 1;
        QCOMPARE(dayEditor.LoadRow(*f.lists.vstDay.GetRow(limitedRow)), reads);
        if (reads) {
            QVERIFY(dayEditor.chkLimitDate->isChecked());
            QCOMPARE(dayEditor.deLimitBeginDate->date(), date);
            QCOMPARE(dayEditor.deLimitEndDate->date(), date);
        }

        // The scan: on a holiday it reads, only the once-only plan rings; a holiday or a
        // limit date that does not read is reported and skipped.
        bool reported = false;
        // Traced with "2015-05-01": the day is a listed holiday, so only 一次 rings and nothing is
        // reported. With "2015/05/01": the holiday and limit dates are reported, 一次 has no date,
        // and only 每日 rings.
        const QStringList queued = f.QueuedAt(day, kBell, &reported);
        QCOMPARE(reported, !reads);
        QStringList expected;
        if (reads)
            expected << u"一次"_s;
        else
            expected << u"每日"_s;
        QVERIFY2(queued == expected, qPrintable(QStringLiteral("%1: %2").arg(
                                         QLatin1String(pathName), queued.join(u","_s))));
        // The next day the limited plan plays when its range read.
        expected = reads ? QStringList{u"每日"_s, u"限制"_s} : QStringList{u"每日"_s};
        // A fresh pass on the same fixture; QueuedAt clears the playing list first.
        const QStringList after = f.QueuedAt(nextDay, kBell);
        QVERIFY2(after == expected, qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(pathName),
                                                                            after.join(u","_s))));
    }
}

void tst_StoredValues::times_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QTime>("time"); // invalid: the text is no time of day

    QTest::addRow("HH:mm:ss") << "08:00:00" << QTime(8, 0);
    QTest::addRow("H:mm:ss") << "8:00:00" << QTime(8, 0);
    QTest::addRow("HH:mm") << "22:30" << QTime(22, 30);
    QTest::addRow("H:mm") << "7:05" << QTime(7, 5);
    QTest::addRow("blanks around") << " 8:00:01 " << QTime(8, 0, 1);
    // A single-digit hour is accepted, but minutes and seconds need two digits.
    QTest::addRow("single-digit minutes") << "8:0:0" << QTime();
    QTest::addRow("hour 24") << "24:00:00" << QTime();
    QTest::addRow("minute 60") << "08:60" << QTime();
    // Unlike dates, which ignore a trailing time with milliseconds, a time text with milliseconds
    // does not read.
    QTest::addRow("milliseconds") << "08:00:00.000" << QTime();
    QTest::addRow("Chinese") << "8点" << QTime();
    QTest::addRow("empty") << "" << QTime();
}

void tst_StoredValues::times()
{
    QFETCH(QString, text);
    QFETCH(QTime, time);
    const bool reads = time.isValid();
    QCOMPARE(StoredValues::ParseTime(text).value_or(QTime()), time);
    // An unreadable time is probed at 08:00, which shows that nothing rings at the default bell
    // either.
    const QTime bell = reads ? time : kBell;
    const QDate day(2015, 3, 18);

    for (Path path : {Path::Loaded, Path::Raw}) {
        Fixture f;
        // The end time is the last second of the day, so it never cuts off a readable begin time.
        f.db.AddPlan(kDaily, kEnabled, u"铃"_s, PlanText::EveryDay, text, u"23:59:59"_s);
        f.Load();
        if (path == Path::Loaded)
            QCOMPARE(f.lists.vstDay.GetCell(PlanCol::BeginTime, 0),
                     reads ? time.toString(u"HH:mm:ss"_s) : text);
        else
            SetRaw(f.lists.vstDay, PlanCol::BeginTime, text);

        // The scan rings at the time the editor shows, and never for a time that does not read.
        QCOMPARE(f.QueuedAt(day, bell), reads ? QStringList{u"铃"_s} : QStringList{});
        // Ringing happens only at the exact begin second: "22:30" rings at 22:30:00 but not at
        // 22:30:01.
        if (reads)
            QCOMPARE(f.QueuedAt(day, bell.addSecs(1)), QStringList{});
        TfrmEditDay editor(&f.lists.vstDay);
        QCOMPARE(editor.LoadRow(*f.lists.vstDay.GetRow(0)), reads);
        if (reads) {
            // The three combos joined must give the normalised form, e.g. "7:05" shows as
            // 07:05:00.
            QCOMPARE(editor.cbbBeginHour->currentText() + u":"_s
                         + editor.cbbBeginMinute->currentText() + u":"_s
                         + editor.cbbBeginSecond->currentText(),
                     time.toString(u"HH:mm:ss"_s));
        }
    }

    // The settings: the dialog shows the slot armed at that time exactly when the shutdown
    // check fires at it.
    Fixture f;
    // The ini holds shutdown slot 1 with the tested text as its time; the scheduler and the
    // settings dialog both read it.
    QVERIFY(
        ConfigIni::Write(f.db.Folder(), "[Main]\nShutdown1=-1\nShutTime1=" + text.toUtf8() + "\n"));
    FakeAutorun autorun;
    TfrmSetting form(autorun);
    form.LoadSettings();
    // The dialog arms the slot only when its time reads.
    QCOMPARE(form.chkShutdown[0]->isChecked(), reads);
    if (reads)
        QCOMPARE(form.tpShutdown[0]->time(), time);
    // Two probes: the bell time and midnight. No readable time in the data is midnight, so the
    // midnight probe must never shut down.
    for (const QTime &probe : {bell, QTime(0, 0)}) {
        // A new power fake and scheduler per probe keep one probe's runs out of the other's check.
        FakePowerCommand power;
        TShutdownScheduler scheduler(power);
        scheduler.LoadShutdownSettings();
        f.clock.Set(day, probe);
        scheduler.Check();
        QCOMPARE(power.Runs.contains(u"shutdown"_s), reads && probe == time);
    }
}

void tst_StoredValues::weekdays_data()
{
    QTest::addColumn<QString>("text");
    // "1 Monday" also matches the d + 1 numbering in the test below.
    QTest::addColumn<QList<int>>("days"); // Qt's dayOfWeek: 1 Monday .. 7 Sunday

    QTest::addRow("as the editor writes") << "周一、三" << QList<int>{1, 3};
    QTest::addRow("Sunday") << "日" << QList<int>{7};
    QTest::addRow("every day") << "一二三四五六日" << QList<int>{1, 2, 3, 4, 5, 6, 7};
    // Characters that are not weekdays are ignored; 五 and 六 still mark Friday and Saturday.
    QTest::addRow("other words around") << "星期五和星期六" << QList<int>{5, 6};
    QTest::addRow("no weekday") << "每天" << QList<int>{};
    QTest::addRow("empty") << "" << QList<int>{};
}

void tst_StoredValues::weekdays()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, days);

    Fixture f;
    f.db.AddPlan(kWeekly, kEnabled, u"周"_s, text, u"08:00:00"_s, u"08:01:00"_s);
    f.Load();
    // The week of Monday 2015-03-16.
    QList<int> rings;
    bool reported = false;
    // 2015-03-16 is a Monday, so d + 1 equals Qt's dayOfWeek for each probe.
    for (int d = 0; d < 7; ++d) {
        bool r = false;
        if (!f.QueuedAt(QDate(2015, 3, 16).addDays(d), kBell, &r).isEmpty())
            rings << d + 1;
        reported = reported || r;
    }
    QCOMPARE(rings, days);
    // An empty weekday set is reported on at least one probe; any readable set is never reported.
    QCOMPARE(reported, days.isEmpty());

    TfrmEditWeek editor(&f.lists.vstWeek);
    QCOMPARE(editor.LoadRow(*f.lists.vstWeek.GetRow(0)), !days.isEmpty());
    if (!days.isEmpty()) {
        // The boxes are indexed Monday to Sunday, so boxes[d - 1] pairs with dayOfWeek d.
        const QCheckBox *boxes[] = {editor.chk1, editor.chk2, editor.chk3, editor.chk4,
                                    editor.chk5, editor.chk6, editor.chk7};
        for (int d = 1; d <= 7; ++d)
            QCOMPARE(boxes[d - 1]->isChecked(), days.contains(d));
    }
}

void tst_StoredValues::monthDays_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("day"); // 0: no day of the month

    QTest::addRow("as the editor writes") << "每月 8 号" << 8;
    QTest::addRow("without blanks") << "每月8号" << 8;
    QTest::addRow("leading zero") << "每月08号" << 8;
    QTest::addRow("day 31") << "每月 31 号" << 31;
    // Only the first marker counts: this plan rings on the 9th and never on the 10th.
    QTest::addRow("two markers") << "每月 9 号，每月 10 号" << 9;
    QTest::addRow("day 32") << "每月 32 号" << 0;
    QTest::addRow("day 0") << "每月 0 号" << 0;
    QTest::addRow("no 号") << "每月 8" << 0;
    QTest::addRow("no 每月") << "18号" << 0;
    // Only Arabic digits read as a day; 八 leaves the text without a day.
    QTest::addRow("Chinese numeral") << "每月 八 号" << 0;
}

void tst_StoredValues::monthDays()
{
    QFETCH(QString, text);
    QFETCH(int, day);

    Fixture f;
    f.db.AddPlan(kMonthly, kEnabled, u"月"_s, text, u"08:00:00"_s, u"08:01:00"_s);
    f.Load();
    int rings = 0;
    bool reported = false;
    // March 2015 has 31 days, so every possible day number from 1 to 31 is probed.
    for (int d = 1; d <= 31; ++d) {
        bool r = false;
        if (!f.QueuedAt(QDate(2015, 3, d), kBell, &r).isEmpty()) {
            // A second ringing day fails the test at once, before the day comparison below.
            QVERIFY2(rings == 0, "rings on two days");
            rings = d;
        }
        reported = reported || r;
    }
    QCOMPARE(rings, day);
    QCOMPARE(reported, day == 0);

    TfrmEditMonth editor(&f.lists.vstMonth);
    // The editor accepts the row exactly when the scan found a day, and then shows that day in its
    // combo.
    QCOMPARE(editor.LoadRow(*f.lists.vstMonth.GetRow(0)), day != 0);
    if (day != 0)
        QCOMPARE(editor.cbbDay->currentText(), QString::number(day));
}

void tst_StoredValues::nulCharactersStayOut()
{
    Fixture f;
    // Written by another tool: dropped when read.
    f.db.Exec(u"insert into tb_Plan (PlanType, Status, PlanName, PlayDate, BeginTime, EndTime, "
              u"MusicUrl, LimitBeginDate, LimitEndDate) values ('%1', '%2', 'a' || char(0) || "
              u"'b', '每天', '08:00:00', '08:01:00', '/m/x' || char(0) || '.mp3', '不限制', "
              u"'不限制')"_s.arg(kDaily, kEnabled));
    f.db.Exec(u"insert into tb_Holiday (HolidayName, Status, BeginDate, EndDate) values "
              u"('国' || char(0) || '庆', '%1', '2015-10-01', '2015-10-07')"_s.arg(kEnabled));
    f.Load();
    // The NUL is removed rather than cutting the text short: "a", NUL, "b" reads as "ab".
    QCOMPARE(f.lists.vstDay.GetCell(PlanCol::PlanName, 0), u"ab"_s);
    QCOMPARE(f.lists.vstDay.GetCell(PlanCol::MusicUrl, 0), u"/m/x.mp3"_s);
    QCOMPARE(f.lists.vstHoliday.GetCell(HolidayCol::HolidayName, 0), u"国庆"_s);

    // Typed or pasted: refused, nothing stored.
    const QString withNul = u"铃"_s + QChar(u'\0') + u"声"_s;
    auto plan = NewPlanEditor(PlanKind::Daily, &f.lists.vstDay);
    ShowEditorForAdd(*plan);
    TypeText(plan->edtPlanName, withNul);
    TypeText(plan->edtMusicUrl, u"/m/a.mp3"_s);
    // The name holds the NUL and the path is valid, so the message names the plan name.
    ClickOK(plan->btnOK);
    QCOMPARE(plan->lblMsg->text(), u"提示: 计划名称含有无效的空字符！"_s);
    // With the name corrected, the NUL now sits only in the path, and the message switches to it.
    TypeText(plan->edtPlanName, u"铃声"_s);
    TypeText(plan->edtMusicUrl, u"/m/"_s + withNul + u".mp3"_s);
    ClickOK(plan->btnOK);
    QCOMPARE(plan->lblMsg->text(), u"提示: 音乐文件路径含有无效的空字符！"_s);
    TfrmEditHoliday holiday(&f.lists.vstHoliday);
    ShowEditorForAdd(holiday);
    TypeText(holiday.edtHolidayName, withNul);
    ClickOK(holiday.btnOk);
    QCOMPARE(holiday.lblMsg->text(), u"提示: 节假日名称含有无效的空字符！"_s);
    // Both tables still hold only the rows inserted by SQL above, so none of the refused OKs
    // stored anything.
    QCOMPARE(f.db.Column(u"select count(*) from tb_Plan"_s), QStringList{u"1"_s});
    QCOMPARE(f.db.Column(u"select count(*) from tb_Holiday"_s), QStringList{u"1"_s});
}

QTEST_MAIN(tst_StoredValues)
#include "tst_StoredValues.moc"
