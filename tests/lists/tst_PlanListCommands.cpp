/*
 * Tests the plan and holiday list commands against a test database through EditorFixture, which
 * provides db, list and dialogs. Each test seeds tb_Plan or tb_Holiday through db, loads the list,
 * focuses a row by name and runs one command. It then checks the table's rows, the questions
 * asked, the messages shown and whether the list was reloaded. The dialogs object answers
 * questions from Answers and records Questions and Messages. Triggers that abort statements make
 * the database writes fail, to test the failure paths.
 */
#include "GHelper/Sqlite/PlanRecords.h"
#include "common/TestDatabase.h"
#include "editors/EditorFixture.h"
#include "grid/TVirtualTreeAdapter.h"
#include "lists/ListLoaders.h"
#include "lists/MainLists.h"
#include "lists/PlanListCommands.h"

#include <QTest>

#include <memory>

namespace {
const QString kOnce = QStringLiteral("一次性定时播放");
const QString kDaily = QStringLiteral("每天定时播放");
const QString kEnabled = QStringLiteral("已启用");
const QString kDisabled = QStringLiteral("已禁用");
// Written into row 0's status cell, so that a reload from the database overwrites it.
const QString kMarker = QStringLiteral("not reloaded");
} // namespace

class tst_PlanListCommands : public QObject, EditorFixture
{
    Q_OBJECT

    qint64 addPlan(const QString &kind, const QString &status, const QString &name) const
    {
        // A once plan gets a calendar date, and any other kind gets the daily repeat value. The
        // returned ID is not used by the tests.
        return db->AddPlan(kind, status, name,
                           kind == kOnce ? QStringLiteral("2015-03-18") : QStringLiteral("每天"),
                           QStringLiteral("07:00:00"), QStringLiteral("07:01:00"));
    }
    // The where text is pasted into the SQL as it stands. Ordering by ID gives insertion order.
    QStringList names(const QString &where) const
    {
        return db->Column(
            QStringLiteral("select PlanName from tb_Plan where %1 order by ID").arg(where));
    }
    QStringList statuses(const QString &kind) const
    {
        return db->Column(
            QStringLiteral("select Status from tb_Plan where PlanType='%1' order by ID").arg(kind));
    }
    // Focuses the last row whose cell matches. With no match, the focus stays as it was.
    void focusName(const QString &name, int nameCol = PlanCol::PlanName)
    {
        for (int row = 0; row < list->GetRowCount(); ++row)
            if (list->GetCell(nameCol, row) == name)
                list->SetFocusedRow(row);
    }
    // Marks the shown list so that a test can tell whether it was reloaded.
    void markList() { list->SetCell(PlanCol::Status, 0, kMarker); }
    bool listReloaded() const { return list->GetCell(PlanCol::Status, 0) != kMarker; }
    void failStatements(const QString &table, const QString &event)
    {
        // The trigger aborts every statement of the given event on the table before it runs. For
        // example, ("tb_Plan", "delete") makes every plan delete fail, so the command has to
        // report the error.
        db->Exec(QStringLiteral("create trigger fail_%1 before %1 on %2 begin "
                                "select raise(abort, 'refused by test'); end")
                     .arg(event, table));
    }

private slots:
    // Every test starts from plan columns. holidayCommands switches the list to holiday columns
    // itself.
    void init() { StartFixture(TMainLists::SetupPlanColumns); }
    void cleanup() { StopFixture(); }

    void deleteAllAsksFirst_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("No") << false;
        QTest::newRow("Yes") << true;
    }
    void deleteAllAsksFirst()
    {
        QFETCH(bool, answer);
        addPlan(kOnce, kEnabled, QStringLiteral("shown"));
        addPlan(kOnce, QStringLiteral("等待播放"), QStringLiteral("queued"));
        addPlan(kOnce, QStringLiteral("成功完成"), QStringLiteral("done"));
        addPlan(kDaily, kEnabled, QStringLiteral("daily"));
        Required(LoadPlanList(*list, kOnce));
        markList();
        dialogs->Answers = {answer};

        // false asks for the whole kind, and true asks for the focused row only.
        DeletePlanRows(kOnce, *list, false);

        // Exactly one question is asked, with this wording.
        QCOMPARE(dialogs->Questions,
                 QStringList{QStringLiteral("即将删除【一次性定时播放】的全部计划，删除后不能恢复！"
                                            "\r\r选择【是】继续删除，选择【否】取消操作。")});
        if (answer) {
            // Once plans the list does not show go too; other kinds stay.
            QCOMPARE(names(QStringLiteral("1=1")), QStringList{QStringLiteral("daily")});
            // On Yes, the list is reloaded with no rows.
            QCOMPARE(list->GetRowCount(), 0);
        } else {
            QCOMPARE(names(QStringLiteral("1=1")).size(), 4);
            // On No, nothing is deleted and the list is not reloaded.
            QVERIFY(!listReloaded());
        }
    }

    void deleteSelectedAsksNothing()
    {
        addPlan(kDaily, kEnabled, QStringLiteral("a"));
        addPlan(kDaily, kEnabled, QStringLiteral("b"));
        Required(LoadPlanList(*list, kDaily));
        focusName(QStringLiteral("b"));
        // Deleting only the focused row asks no question.
        DeletePlanRows(kDaily, *list, true);
        QVERIFY(dialogs->Questions.isEmpty());
        QCOMPARE(names(QStringLiteral("1=1")), QStringList{QStringLiteral("a")});
        QCOMPARE(list->GetRowCount(), 1);

        // No focused row: nothing happens, nothing is said.
        list->SetFocusedRow(-1);
        DeletePlanRows(kDaily, *list, true);
        SetSelectedPlanStatus(kDaily, *list, kDisabled);
        QCOMPARE(names(QStringLiteral("1=1")).size(), 1);
        QCOMPARE(statuses(kDaily), QStringList{kEnabled});
        QVERIFY(dialogs->Questions.isEmpty() && dialogs->Messages.isEmpty());
    }

    void failedDeleteStillReloads()
    {
        addPlan(kDaily, kEnabled, QStringLiteral("a"));
        Required(LoadPlanList(*list, kDaily));
        list->SetFocusedRow(0);
        markList();
        failStatements(QStringLiteral("tb_Plan"), QStringLiteral("delete"));
        // The delete fails: one message is shown, yet the list is still reloaded and keeps its one
        // row.
        DeletePlanRows(kDaily, *list, true);
        QCOMPARE(dialogs->Messages.size(), 1);
        QVERIFY(listReloaded());
        QCOMPARE(list->GetRowCount(), 1);
    }

    void statusOfSelected()
    {
        addPlan(kDaily, kEnabled, QStringLiteral("a"));
        addPlan(kDaily, kEnabled, QStringLiteral("b"));
        Required(LoadPlanList(*list, kDaily));
        focusName(QStringLiteral("b"));
        SetSelectedPlanStatus(kDaily, *list, kDisabled);
        QCOMPARE(statuses(kDaily), (QStringList{kEnabled, kDisabled}));
        // The row is found again by name, so the check does not depend on where the focus ended up
        // after the command.
        focusName(QStringLiteral("b"));
        QCOMPARE(list->GetCell(PlanCol::Status, list->GetFocusedRow()), kDisabled);
    }

    void failedStatusChangeDoesNotReload_data()
    {
        QTest::addColumn<bool>("wholeKind");
        QTest::newRow("selected") << false;
        QTest::newRow("whole kind") << true;
    }
    void failedStatusChangeDoesNotReload()
    {
        QFETCH(bool, wholeKind);
        addPlan(kDaily, kEnabled, QStringLiteral("a"));
        Required(LoadPlanList(*list, kDaily));
        list->SetFocusedRow(0);
        markList();
        // The update fails: one message is shown, the list is not reloaded and the database keeps
        // the old status.
        failStatements(QStringLiteral("tb_Plan"), QStringLiteral("update"));
        if (wholeKind)
            SetKindStatus(kDaily, *list, kDisabled);
        else
            SetSelectedPlanStatus(kDaily, *list, kDisabled);
        QCOMPARE(dialogs->Messages.size(), 1);
        QVERIFY(!listReloaded());
        QCOMPARE(statuses(kDaily), QStringList{kEnabled});
    }

    void kindStatusLeavesQueuedAndPlayedAlone_data()
    {
        QTest::addColumn<QString>("status");
        QTest::newRow("enable all") << kEnabled;
        QTest::newRow("disable all") << kDisabled;
    }
    void kindStatusLeavesQueuedAndPlayedAlone()
    {
        QFETCH(QString, status);
        addPlan(kOnce, kEnabled, QStringLiteral("e"));
        addPlan(kOnce, kDisabled, QStringLiteral("d"));
        addPlan(kOnce, QStringLiteral("等待播放"), QStringLiteral("w"));
        addPlan(kOnce, QStringLiteral("成功完成"), QStringLiteral("c"));
        addPlan(kOnce, QStringLiteral("用户终止播放"), QStringLiteral("s"));
        // A plan of another kind with the opposite status, to show that the command leaves other
        // kinds alone.
        addPlan(kDaily, status == kEnabled ? kDisabled : kEnabled, QStringLiteral("other kind"));
        Required(LoadPlanList(*list, kOnce));
        markList();
        SetKindStatus(kOnce, *list, status);
        QVERIFY(dialogs->Questions.isEmpty());
        // Only the enabled and disabled plans take the new status. The three other statuses stay
        // as they were.
        QCOMPARE(statuses(kOnce),
                 (QStringList{status, status, QStringLiteral("等待播放"),
                              QStringLiteral("成功完成"), QStringLiteral("用户终止播放")}));
        QCOMPARE(statuses(kDaily).value(0), status == kEnabled ? kDisabled : kEnabled);
        QVERIFY(listReloaded());
    }

    void holidayCommands()
    {
        // Switches the shared list to the holiday columns before loading holidays.
        TMainLists::SetupHolidayColumns(*list);
        db->AddHoliday(QStringLiteral("h1"), kEnabled, QStringLiteral("2015-05-01"),
                       QStringLiteral("2015-05-03"));
        db->AddHoliday(QStringLiteral("h2"), kDisabled, QStringLiteral("2015-10-01"),
                       QStringLiteral("2015-10-07"));
        auto holidayStatuses = [&] {
            return db->Column(QStringLiteral("select Status from tb_Holiday order by ID"));
        };
        Required(LoadHolidayList(*list));
        focusName(QStringLiteral("h1"), HolidayCol::HolidayName);

        // true acts on the focused row only: h1 is disabled, and h2 was already disabled.
        SetHolidayRowsStatus(*list, false, true);
        QCOMPARE(holidayStatuses(), (QStringList{kDisabled, kDisabled}));
        // false acts on every record, so both are enabled and the reloaded list shows it.
        SetHolidayRowsStatus(*list, true, false);
        QCOMPARE(holidayStatuses(), (QStringList{kEnabled, kEnabled}));
        QCOMPARE(list->GetCell(HolidayCol::Status, 0), kEnabled);

        focusName(QStringLiteral("h2"), HolidayCol::HolidayName);
        // Deleting only the focused h2 asks nothing.
        DeleteHolidayRows(*list, true);
        QVERIFY(dialogs->Questions.isEmpty());
        QCOMPARE(list->GetRowCount(), 1);

        // Answers is empty here, which counts as No.
        DeleteHolidayRows(*list, false); // answered No
        QCOMPARE(dialogs->Questions,
                 QStringList{QStringLiteral("即将删除【排除节假日】的全部记录，删除后不能恢复！"
                                            "\r\r选择【是】继续删除，选择【否】取消操作。")});
        QCOMPARE(holidayStatuses().size(), 1);
        // With Yes queued, every holiday is deleted and the list is left empty.
        dialogs->Answers = {true};
        DeleteHolidayRows(*list, false);
        QVERIFY(holidayStatuses().isEmpty());
        QCOMPARE(list->GetRowCount(), 0);
    }
};

// QTEST_GUILESS_MAIN creates only a core application, so these tests create no widgets.
QTEST_GUILESS_MAIN(tst_PlanListCommands)
#include "tst_PlanListCommands.moc"
