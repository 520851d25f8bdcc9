// Names that could upset the statements (quotes, SQL fragments, very long text, emoji, control
// characters) are stored and read back unchanged and shown in the lists as typed.
#include "GHelper/Dialogs.h"
#include "GHelper/Sqlite/PlanRecords.h"
#include "GHelper/Sqlite/PlanStore.h"
#include "common/FakeDialogs.h"
#include "common/TestDatabase.h"
#include "lists/ListLoaders.h"
#include "lists/MainLists.h"

#include <QTest>

namespace {

const QString kDaily = QStringLiteral("每天定时播放");

bool insertDaily(const QString &name)
{
    // As the editor adds it: a failure shows the database's message.
    return ShownIfFailed(PlanStore::InsertPlan(
        kDaily, name, PlanText::EveryDay, QStringLiteral("08:00:00"), QStringLiteral("08:05:00"),
        QStringLiteral("/music/bell.mp3"), PlanText::NoLimit, PlanText::NoLimit));
}

// The text the list's view shows in a cell.
QString shown(const TVirtualTreeAdapter &adapter, int col, int row)
{
    const QAbstractItemModel *model = adapter.Model();
    return model->data(model->index(row, col), Qt::DisplayRole).toString();
}

QStringList tables(const TestDatabase &db)
{
    return db.Column(
        QStringLiteral("select name from sqlite_master where type = 'table' and name like 'tb_%' "
                       "order by name"));
}

} // namespace

class TestNames : public QObject
{
    Q_OBJECT

private slots:
    void storedAndShownUnchanged_data();
    void storedAndShownUnchanged();
    void nulCharacterIsRefusedWithAMessage();
};

void TestNames::storedAndShownUnchanged_data()
{
    QTest::addColumn<QString>("name");
    QString controls;
    for (char16_t c = 1; c < 0x20; ++c)
        controls += QChar(c);
    controls += QChar(0x7f);

    QTest::addRow("single quotes") << QStringLiteral("O'Brien's ''bell''");
    QTest::addRow("double quotes and backslash") << QStringLiteral("\"早操\" \\ \\' end\\");
    QTest::addRow("closing the literal")
        << QStringLiteral("x'); delete from tb_Plan; drop table tb_Log; --");
    QTest::addRow("always true") << QStringLiteral("' or '1'='1");
    QTest::addRow("comment and percent") << QStringLiteral("/* %1 %% _ */ -- ;");
    QTest::addRow("10,000 characters") << QString(10000, QChar(0x94c3)); // 铃
    QTest::addRow("emoji") << QStringLiteral("🔔 上课 🎵👨‍👩‍👧");
    QTest::addRow("control characters") << controls;
    QTest::addRow("line breaks") << QStringLiteral("first\r\nsecond\nthird\r");
    QTest::addRow("blanks around") << QStringLiteral("  \t name \t  ");
}

void TestNames::storedAndShownUnchanged()
{
    QFETCH(QString, name);
    TestDatabase db;
    FakeDialogs boxes;
    TMainLists lists;
    lists.SetupColumns();

    // A plan of that name, next to one it must not disturb.
    QVERIFY(insertDaily(QStringLiteral("other")));
    QVERIFY(insertDaily(name));
    QVERIFY(Required(PlanStore::PlanNameExists(kDaily, name)));
    QVERIFY(!Required(PlanStore::PlanNameExists(kDaily, name + QLatin1Char('x'))));
    Required(LoadPlanList(lists.vstDay, kDaily));
    QCOMPARE(lists.vstDay.GetRowCount(), 2);
    const int row = lists.vstDay.GetCell(PlanCol::PlanName, 0) == name ? 0 : 1;
    QCOMPARE(lists.vstDay.GetCell(PlanCol::PlanName, row), name);
    QCOMPARE(shown(lists.vstDay, PlanCol::PlanName, row), name);
    QCOMPARE(lists.vstDay.GetCell(PlanCol::PlanName, 1 - row), QStringLiteral("other"));

    // Changed back and forth through the statements that carry the name.
    const QString id = lists.vstDay.GetCell(PlanCol::ID, row);
    QVERIFY(PlanStore::UpdatePlan(id, QStringLiteral("renamed"), PlanText::EveryDay,
                                  QStringLiteral("08:00:00"), QStringLiteral("08:05:00"),
                                  QStringLiteral("/music/bell.mp3"), PlanText::NoLimit,
                                  PlanText::NoLimit));
    QVERIFY(PlanStore::UpdatePlan(id, name, PlanText::EveryDay, QStringLiteral("08:00:00"),
                                  QStringLiteral("08:05:00"), QStringLiteral("/music/bell.mp3"),
                                  PlanText::NoLimit, PlanText::NoLimit));
    Required(LoadPlanList(lists.vstDay, kDaily));
    QCOMPARE(lists.vstDay.GetCell(PlanCol::PlanName, row), name);

    // A holiday of that name.
    QVERIFY(
        PlanStore::InsertHoliday(name, QStringLiteral("2015-10-01"), QStringLiteral("2015-10-07")));
    QVERIFY(Required(PlanStore::HolidayNameExists(name)));
    Required(LoadHolidayList(lists.vstHoliday));
    QCOMPARE(lists.vstHoliday.GetRowCount(), 1);
    QCOMPARE(shown(lists.vstHoliday, HolidayCol::HolidayName, 0), name);

    // A run-log row of the plan.
    PlanFields plan;
    for (int col = PlanCol::ID; col < PlanCol::Count; ++col)
        plan.SetCell(col, lists.vstDay.GetCell(col, row));
    QVERIFY(PlanStore::AppendLog(plan, QStringLiteral("成功完成")));
    Required(LoadLogList(lists.vstLog, false));
    QCOMPARE(lists.vstLog.GetRowCount(), 1);
    QCOMPARE(shown(lists.vstLog, LogCol::PlanName, 0), name);

    QVERIFY(boxes.Messages.isEmpty());
    QCOMPARE(tables(db), (QStringList{"tb_Holiday", "tb_Log", "tb_Plan"}));
    QCOMPARE(db.Column(QStringLiteral("select count(*) from tb_Plan")), QStringList{"2"});
}

void TestNames::nulCharacterIsRefusedWithAMessage()
{
    // SQLite reads statement text only up to a NUL. Inside a quoted value that leaves the value
    // open, so the statement cannot be compiled: refused with a message, nothing stored.
    TestDatabase db;
    FakeDialogs boxes;
    const QString name =
        QStringLiteral("ab'") + QChar(0) + QStringLiteral("'); delete from tb_Plan; --");
    QVERIFY(insertDaily(QStringLiteral("kept")));

    QVERIFY(!insertDaily(name));
    QCOMPARE(boxes.Messages.size(), 1);
    QVERIFY2(boxes.Messages[0].contains(QStringLiteral("unrecognized token")),
             qPrintable(boxes.Messages[0]));
    const DbValue<bool> exists = PlanStore::PlanNameExists(kDaily, name);
    QVERIFY(!exists.Ok());
    QVERIFY2(exists.Error().contains(QStringLiteral("unrecognized token")),
             qPrintable(exists.Error()));
    QCOMPARE(db.Column(QStringLiteral("select PlanName from tb_Plan")), QStringList{"kept"});
}

QTEST_GUILESS_MAIN(TestNames)
#include "tst_names.moc"
