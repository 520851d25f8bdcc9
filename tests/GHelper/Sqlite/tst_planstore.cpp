// PlanStore against a real plan.dll: values round-trip unchanged, and each statement touches
// exactly the rows it should.
#include "GHelper/Sqlite/PlanStore.h"
#include "common/FakeClock.h"
#include "common/FakeDialogs.h"
#include "common/PlanTexts.h"
#include "common/RunLog.h"
#include "common/TestDatabase.h"

#include <QTest>

namespace {

// Each row of a result as the listed columns joined by "|".
QStringList rows(ResultTable table, const QStringList &columns)
{
    // Walks from the current row until Eof and reads the asked columns with FieldAsText in the
    // given order, so whole rows can be compared as strings; a cell containing '|' would blur its
    // column edges.
    QStringList out;
    for (; !table.Eof(); table.Next()) {
        QStringList cells;
        for (const QString &c : columns)
            cells << table.FieldAsText(c);
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// The nine text columns that InsertPlan and AppendLog fill; ID and CreateTime are left out so rows
// compare without them.
const QStringList kPlanColumns{"PlanType", "Status",   "PlanName",       "PlayDate",    "BeginTime",
                               "EndTime",  "MusicUrl", "LimitBeginDate", "LimitEndDate"};

} // namespace

// Each test function gets a fresh TestDatabase, FakeDialogs and FakeClock from init and loses them
// in cleanup.
class tst_PlanStore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void valuesRoundTrip_data();
    void valuesRoundTrip();

    void plansOfKindOrderedAndFiltered();
    void onceQueue();
    void planNameExists_data();
    void planNameExists();
    void holidayNameExistsInAnyStatus();
    void setAllPlansStatusOfKindSkipsQueuedAndFinished();
    void deleteAllPlansOfKindTakesEveryStatus();
    void deleteAndStatusByIdTouchOneRow();
    void malformedIdTouchesNothing();
    void holidayStatuses();
    void appendLogStampsTheClock();
    void selectLogTodayOnly();
    void emptyTables();
    void changesCountTheRowsTouched_data();
    void changesCountTheRowsTouched();

private:
    // Owned by the test object from init to cleanup and made anew for every test function and data
    // row.
    TestDatabase *FDb = nullptr;
    FakeDialogs *FDialogs = nullptr;
    FakeClock *FClock = nullptr;
};

// QTest calls this before each test function and each data row, so no test sees another's rows or
// clock.
void tst_PlanStore::init()
{
    FDb = new TestDatabase;
    FDialogs = new FakeDialogs;
    FClock = new FakeClock;
}

// Any message FakeDialogs recorded means a statement reported a failure; all messages are printed
// joined by line breaks.
void tst_PlanStore::cleanup()
{
    // No statement of these tests may fail.
    QVERIFY2(FDialogs->Messages.isEmpty(), qPrintable(FDialogs->Messages.join("\n")));
    delete FClock;
    delete FDialogs;
    delete FDb;
}

// Values that plain string building would break: quotes, a statement end with a comment, LIKE
// wildcards, backslashes, line breaks, a character outside the BMP and format placeholders.
void tst_PlanStore::valuesRoundTrip_data()
{
    QTest::addColumn<QString>("value");
    QTest::addRow("quote") << QStringLiteral("今天's");
    QTest::addRow("quotes only") << QStringLiteral("''");
    QTest::addRow("statement end and comment") << QStringLiteral("x'); delete from tb_Plan; --");
    QTest::addRow("wildcards") << QStringLiteral("100%_done");
    QTest::addRow("double quote and backslash") << QStringLiteral("C:\\音乐\\\"铃\".mp3");
    QTest::addRow("line break") << QStringLiteral("一\r\n二");
    QTest::addRow("outside the BMP") << QStringLiteral("🔔 上课");
    QTest::addRow("printf-like") << QStringLiteral("%1 %s %d");
}

// The extra weekly row makes the select return two rows, so the inserted one must be found by its
// contents.
void tst_PlanStore::valuesRoundTrip()
{
    QFETCH(QString, value);
    FDb->AddPlan(kWeekly, kEnabled, QStringLiteral("other"), QStringLiteral("周一"),
                 QStringLiteral("06:00:00"), QStringLiteral("06:01:00"));

    // Every text field carries the value, so none of them can be mangled unnoticed.
    QVERIFY(PlanStore::InsertPlan(kWeekly, value, value, value, value, value, value, value));
    // Nine copies of the value, with the kind and the status put back: InsertPlan writes 已启用
    // itself.
    QStringList expected(9, value);
    expected[0] = kWeekly;
    expected[1] = kEnabled;
    const QStringList weekly = rows(Required(PlanStore::SelectPlansOfKind(kWeekly)), kPlanColumns);
    QCOMPARE(weekly.size(), 2);
    QVERIFY2(weekly.contains(expected.join('|')), qPrintable(weekly.join('\n')));
    QVERIFY(Required(PlanStore::PlanNameExists(kWeekly, value)));
    // The name must match exactly; appending one character finds nothing.
    QVERIFY(!Required(PlanStore::PlanNameExists(kWeekly, value + QStringLiteral("x"))));

    // max(ID) is the plan just inserted, since the other row was added first.
    const QString id = FDb->Column(QStringLiteral("select max(ID) from tb_Plan")).value(0);
    const QString changed = value + value;
    QVERIFY(
        PlanStore::UpdatePlan(id, changed, changed, changed, changed, changed, changed, changed));
    // PlanName || LimitEndDate joins the first and last updated columns: the other row keeps
    // "other" and its 不限制, showing only the given ID changed, and the updated row shows the
    // doubled value twice.
    QCOMPARE(
        FDb->Column(QStringLiteral("select PlanName || LimitEndDate from tb_Plan order by ID")),
        (QStringList{"other不限制", changed + changed}));

    // SetCell gives each column from PlanType to LimitEndDate the value; the ID stays unset.
    PlanFields plan;
    for (int col = PlanCol::PlanType; col <= PlanCol::LimitEndDate; ++col)
        plan.SetCell(col, value);
    QVERIFY(PlanStore::AppendLog(plan, kCompleted));
    // The log's Status column holds the result passed to AppendLog, kCompleted, not the plan's own
    // value.
    QStringList logExpected(9, value);
    logExpected[1] = kCompleted;
    QCOMPARE(rows(Required(PlanStore::SelectLog(false)), kPlanColumns),
             QStringList{logExpected.join('|')});

    QVERIFY(PlanStore::InsertHoliday(value, value, value));
    QVERIFY(Required(PlanStore::HolidayNameExists(value)));
    const QStringList holidayColumns{"HolidayName", "Status", "BeginDate", "EndDate"};
    const QString holiday = QStringList{value, kEnabled, value, value}.join('|');
    QCOMPARE(rows(Required(PlanStore::SelectHolidays()), holidayColumns), QStringList{holiday});
    // Still two plan rows: the log and holiday steps wrote only their own tables.
    QCOMPARE(FDb->Column(QStringLiteral("select count(*) from tb_Plan")), QStringList{"2"});
}

void tst_PlanStore::plansOfKindOrderedAndFiltered()
{
    // Inserted out of time order; the waiting row and the weekly row must be filtered out, and the
    // rest come sorted by BeginTime: a at 07, b at 12, c at 17.
    FDb->AddPlan(kDaily, kEnabled, "c", "每天", "17:00:00", "17:01:00");
    FDb->AddPlan(kDaily, kDisabled, "a", "每天", "07:00:00", "07:01:00");
    FDb->AddPlan(kDaily, kWaiting, "w", "每天", "06:00:00", "06:01:00");
    FDb->AddPlan(kWeekly, kEnabled, "x", "周一", "05:00:00", "05:01:00");
    FDb->AddPlan(kDaily, kEnabled, "b", "每天", "12:00:00", "12:01:00");
    QCOMPARE(rows(Required(PlanStore::SelectPlansOfKind(kDaily)), {"PlanName", "Status"}),
             (QStringList{"a|已禁用", "b|已启用", "c|已启用"}));
}

void tst_PlanStore::onceQueue()
{
    // Only waiting and playing rows of the once kind count; "early" at 08:00 comes before "late"
    // at 09:00 though it was inserted second.
    FDb->AddPlan(kOnce, kWaiting, "late", "2015-03-18", "09:00:00", "09:01:00");
    FDb->AddPlan(kOnce, kPlaying, "early", "2015-03-18", "08:00:00", "08:01:00");
    FDb->AddPlan(kOnce, kEnabled, "not due", "2015-03-18", "07:00:00", "07:01:00");
    FDb->AddPlan(kOnce, kCompleted, "done", "2015-03-18", "07:00:00", "07:01:00");
    FDb->AddPlan(kDaily, kWaiting, "other kind", "每天", "07:00:00", "07:01:00");
    QCOMPARE(rows(Required(PlanStore::SelectOnceQueue()), {"PlanName"}),
             (QStringList{"early", "late"}));
}

void tst_PlanStore::planNameExists_data()
{
    QTest::addColumn<QString>("storedKind");
    QTest::addColumn<QString>("storedStatus");
    QTest::addColumn<QString>("askedKind");
    QTest::addColumn<QString>("askedName");
    QTest::addColumn<bool>("exists");

    // Only enabled and disabled rows count; the % and _ rows show the name is compared for
    // equality, not with LIKE; the trailing-blank row shows no trimming.
    QTest::addRow("enabled") << kOnce << kEnabled << kOnce << "升旗" << true;
    QTest::addRow("disabled") << kOnce << kDisabled << kOnce << "升旗" << true;
    QTest::addRow("waiting") << kOnce << kWaiting << kOnce << "升旗" << false;
    QTest::addRow("completed") << kOnce << kCompleted << kOnce << "升旗" << false;
    QTest::addRow("stopped") << kOnce << kStopped << kOnce << "升旗" << false;
    QTest::addRow("other kind") << kDaily << kEnabled << kOnce << "升旗" << false;
    QTest::addRow("wildcard is literal") << kOnce << kEnabled << kOnce << "升%" << false;
    QTest::addRow("underscore is literal") << kOnce << kEnabled << kOnce << "升_" << false;
    QTest::addRow("trailing blank differs") << kOnce << kEnabled << kOnce << "升旗 " << false;
}

void tst_PlanStore::planNameExists()
{
    QFETCH(QString, storedKind);
    QFETCH(QString, storedStatus);
    QFETCH(QString, askedKind);
    QFETCH(QString, askedName);
    QFETCH(bool, exists);
    FDb->AddPlan(storedKind, storedStatus, "升旗", "2015-03-18", "08:00:00", "08:01:00");
    QCOMPARE(Required(PlanStore::PlanNameExists(askedKind, askedName)), exists);
}

void tst_PlanStore::holidayNameExistsInAnyStatus()
{
    // A disabled holiday is still found, and "国_" finds nothing because _ is no wildcard here.
    FDb->AddHoliday("国庆", kDisabled, "2015-10-01", "2015-10-07");
    QVERIFY(Required(PlanStore::HolidayNameExists("国庆")));
    QVERIFY(!Required(PlanStore::HolidayNameExists("国_")));
}

void tst_PlanStore::setAllPlansStatusOfKindSkipsQueuedAndFinished()
{
    // Each row is named after its status, so the Column output reads before>after for every row.
    for (const QString &status : {kEnabled, kDisabled, kWaiting, kCompleted, kStopped})
        FDb->AddPlan(kOnce, status, status, "2015-03-18", "08:00:00", "08:01:00");
    FDb->AddPlan(kDaily, kEnabled, "daily", "每天", "08:00:00", "08:01:00");

    QVERIFY(PlanStore::SetAllPlansStatusOfKind(kOnce, kDisabled));
    // Only the enabled and disabled once rows change; the waiting, completed and stopped ones and
    // the daily row keep their status.
    QCOMPARE(FDb->Column("select PlanName || '>' || Status from tb_Plan order by ID"),
             (QStringList{"已启用>已禁用", "已禁用>已禁用", "等待播放>等待播放",
                          "成功完成>成功完成", "用户终止播放>用户终止播放", "daily>已启用"}));
}

void tst_PlanStore::deleteAllPlansOfKindTakesEveryStatus()
{
    // The playing status is included here: the delete takes every status of the kind.
    for (const QString &status : {kEnabled, kDisabled, kWaiting, kPlaying, kCompleted, kStopped})
        FDb->AddPlan(kOnce, status, status, "2015-03-18", "08:00:00", "08:01:00");
    FDb->AddPlan(kDaily, kWaiting, "daily", "每天", "08:00:00", "08:01:00");

    QVERIFY(PlanStore::DeleteAllPlansOfKind(kOnce));
    QCOMPARE(FDb->Column("select PlanName from tb_Plan"), QStringList{"daily"});
}

void tst_PlanStore::deleteAndStatusByIdTouchOneRow()
{
    const qint64 a = FDb->AddPlan(kDaily, kEnabled, "a", "每天", "08:00:00", "08:01:00");
    const qint64 b = FDb->AddPlan(kDaily, kEnabled, "b", "每天", "09:00:00", "09:01:00");

    // b is disabled first, so the check below also shows the status change touched b alone.
    QVERIFY(PlanStore::SetPlanStatus(QString::number(b), kDisabled));
    // The kind guards the delete: an ID of another list deletes nothing.
    QVERIFY(PlanStore::DeletePlan(kWeekly, QString::number(a)));
    QCOMPARE(FDb->Column("select PlanName || Status from tb_Plan order by ID"),
             (QStringList{"a已启用", "b已禁用"}));
    // With the right kind the same ID now deletes a.
    QVERIFY(PlanStore::DeletePlan(kDaily, QString::number(a)));
    QCOMPARE(FDb->Column("select PlanName from tb_Plan"), QStringList{"b"});
}

void tst_PlanStore::malformedIdTouchesNothing()
{
    FDb->AddPlan(kDaily, kEnabled, "a", "每天", "08:00:00", "08:01:00");
    FDb->AddHoliday("国庆", kEnabled, "2015-10-01", "2015-10-07");
    FDb->Exec("insert into tb_Log (CreateTime) values ('2015-03-18 08:00:00')");

    // An expression, a second statement, an empty ID and a leading blank: each call still reports
    // success yet must change no row.
    for (const QString &bad : {QStringLiteral("1 or 1=1"), QStringLiteral("1; delete from tb_Log"),
                               QStringLiteral(""), QStringLiteral(" 1")}) {
        QVERIFY(PlanStore::SetPlanStatus(bad, kDisabled));
        QVERIFY(PlanStore::DeletePlan(kDaily, bad));
        QVERIFY(PlanStore::UpdatePlan(bad, "x", "x", "x", "x", "x", "x", "x"));
        QVERIFY(PlanStore::DeleteHoliday(bad));
        QVERIFY(PlanStore::SetHolidayStatus(bad, false));
    }
    QCOMPARE(FDb->Column("select PlanName || Status from tb_Plan"), QStringList{"a已启用"});
    QCOMPARE(FDb->Column("select HolidayName || Status from tb_Holiday"),
             QStringList{"国庆已启用"});
    // The log still has its one row: the delete inside the second ID never ran.
    QCOMPARE(RunLog::Count(FDb->DbPath()), 1);
}

void tst_PlanStore::holidayStatuses()
{
    const qint64 a = FDb->AddHoliday("a", kEnabled, "2015-10-01", "2015-10-07");
    FDb->AddHoliday("b", kDisabled, "2015-02-18", "2015-02-24");
    // A status outside the two: a single-row change leaves it alone, while SetAllHolidaysStatus
    // has no condition and overwrites it.
    FDb->AddHoliday("c", "旧状态", "2015-05-01", "2015-05-03");

    QVERIFY(PlanStore::SetHolidayStatus(QString::number(a), false));
    QCOMPARE(FDb->Column("select Status from tb_Holiday order by ID"),
             (QStringList{"已禁用", "已禁用", "旧状态"}));
    QVERIFY(PlanStore::SetAllHolidaysStatus(true));
    QCOMPARE(FDb->Column("select Status from tb_Holiday order by ID"),
             (QStringList{"已启用", "已启用", "已启用"}));
    // Ordered by BeginDate: b from 02-18, c from 05-01, a from 10-01.
    QCOMPARE(rows(Required(PlanStore::SelectHolidays()), {"HolidayName"}),
             (QStringList{"b", "c", "a"}));
}

void tst_PlanStore::appendLogStampsTheClock()
{
    // CreateTime comes from the fake clock, giving "2015-03-18 20:05:09", and SelectLog(true)
    // takes today from it too; the log row's ID is 1, not the plan's 3.
    FClock->Set(QDate(2015, 3, 18), QTime(20, 5, 9));
    PlanFields plan;
    plan.ID = "3";
    plan.PlanType = kDaily;
    plan.Status = kPlaying;
    plan.PlanName = "晚自习";
    QVERIFY(PlanStore::AppendLog(plan, kStopped));
    QCOMPARE(rows(Required(PlanStore::SelectLog(true)),
                  {"ID", "CreateTime", "PlanType", "Status", "PlanName"}),
             QStringList{"1|2015-03-18 20:05:09|每天定时播放|用户终止播放|晚自习"});
}

void tst_PlanStore::selectLogTodayOnly()
{
    // Stamps on the edges of the day: the prefix takes the three of 2015-03-18, text-sorted newest
    // first, and the 2014 row of the same month and day is left out.
    for (const char *stamp : {"2015-03-17 23:59:59", "2015-03-18 00:00:00", "2015-03-18 23:59:59",
                              "2015-03-18 09:30:00", "2015-03-19 00:00:00", "2014-03-18 10:00:00"})
        FDb->Exec(QStringLiteral("insert into tb_Log (CreateTime) values ('%1')").arg(stamp));
    // The last second of the day: today's date still comes from the clock, not the system time.
    FClock->Set(QDate(2015, 3, 18), QTime(23, 59, 59));

    QCOMPARE(rows(Required(PlanStore::SelectLog(true)), {"CreateTime"}),
             (QStringList{"2015-03-18 23:59:59", "2015-03-18 09:30:00", "2015-03-18 00:00:00"}));
    QCOMPARE(Required(PlanStore::SelectLog(false)).RowCount(), 6);
    // Unfiltered, the newest stamp overall comes first: the one from the next day.
    QCOMPARE(rows(Required(PlanStore::SelectLog(false)), {"CreateTime"}).first(),
             QStringLiteral("2015-03-19 00:00:00"));

    QVERIFY(PlanStore::DeleteAllLog());
    QCOMPARE(Required(PlanStore::SelectLog(false)).RowCount(), 0);
}

void tst_PlanStore::emptyTables()
{
    // On empty tables every select is at Eof at once and a name check is false; deleting all
    // holidays from an empty table still succeeds.
    ResultTable holidays = Required(PlanStore::SelectHolidays());
    QCOMPARE(holidays.RowCount(), 0);
    QVERIFY(holidays.Eof());
    QVERIFY(Required(PlanStore::SelectLog(true)).Eof());
    QVERIFY(Required(PlanStore::SelectOnceQueue()).Eof());
    QVERIFY(!Required(PlanStore::PlanNameExists(kOnce, "x")));
    QVERIFY(PlanStore::DeleteAllHolidays());
}

void tst_PlanStore::changesCountTheRowsTouched_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<bool>("deletedFirst");
    // How many rows the statement reports having touched.
    QTest::addColumn<int>("changes");
    for (const char *statement : {"UpdatePlan", "UpdateHoliday", "SetPlanStatus"}) {
        QTest::addRow("%s", statement) << statement << false << 1;
        QTest::addRow("%s, row deleted", statement) << statement << true << 0;
    }
    // Two: the enabled and the disabled daily rows; the waiting row c is left out.
    QTest::addRow("SetAllPlansStatusOfKind") << "SetAllPlansStatusOfKind" << false << 2;
    // Three: every daily row, whatever its status.
    QTest::addRow("DeleteAllPlansOfKind") << "DeleteAllPlansOfKind" << false << 3;
}

// An editor tells a change that found its row from one whose row was deleted meanwhile.
void tst_PlanStore::changesCountTheRowsTouched()
{
    QFETCH(QString, statement);
    QFETCH(bool, deletedFirst);
    QFETCH(int, changes);
    // IDs that are not row numbers: a few rows come and go first.
    for (int i = 0; i < 3; ++i)
        FDb->AddPlan(kWeekly, kEnabled, "gone", "每周一", "08:00:00", "08:01:00");
    FDb->Exec("delete from tb_Plan");
    FDb->AddHoliday("gone", kEnabled, "2015-01-01", "2015-01-01");
    FDb->Exec("delete from tb_Holiday");
    const qint64 plan = FDb->AddPlan(kDaily, kEnabled, "a", "每天", "08:00:00", "08:01:00");
    FDb->AddPlan(kDaily, kDisabled, "b", "每天", "09:00:00", "09:01:00");
    FDb->AddPlan(kDaily, kWaiting, "c", "每天", "10:00:00", "10:01:00");
    const qint64 holiday = FDb->AddHoliday("国庆", kEnabled, "2015-10-01", "2015-10-07");
    // With the rows gone first, the change by ID finds nothing and must report zero changes.
    if (deletedFirst) {
        QVERIFY(PlanStore::DeletePlan(kDaily, QString::number(plan)));
        QVERIFY(PlanStore::DeleteHoliday(QString::number(holiday)));
    }

    DbResult r;
    if (statement == "UpdatePlan")
        r = PlanStore::UpdatePlan(QString::number(plan), "a2", "每天", "08:00:00", "08:02:00",
                                  "/m.mp3", "不限制", "不限制");
    else if (statement == "UpdateHoliday")
        r = PlanStore::UpdateHoliday(QString::number(holiday), "国庆2", "2015-10-01", "2015-10-08");
    else if (statement == "SetPlanStatus")
        r = PlanStore::SetPlanStatus(QString::number(plan), kDisabled);
    else if (statement == "SetAllPlansStatusOfKind")
        r = PlanStore::SetAllPlansStatusOfKind(kDaily, kDisabled);
    else
        r = PlanStore::DeleteAllPlansOfKind(kDaily);
    // Ok holds even when no row matched; only Changes tells a found row from a deleted one.
    QVERIFY(r.Ok);
    QCOMPARE(r.Changes, changes);
}

QTEST_GUILESS_MAIN(tst_PlanStore)
#include "tst_planstore.moc"
