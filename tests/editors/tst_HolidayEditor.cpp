/*
 * Exercises the holiday editor the way an operator uses it, on the fixture EditorFixture builds
 * anew for each test function. init sets up the fixture with holiday columns and then builds a
 * TfrmEditHoliday on that list. cleanup destroys the editor before StopFixture tears the list and
 * database down. Each test opens the editor through ShowEditorForAdd or ShowEditorForChange,
 * types, picks dates and clicks or presses keys. It then checks the message line, the focus, the
 * visibility, the recorded dialogs, and what tb_Holiday holds when read back by direct SQL.
 */
#include "GHelper/Sqlite/PlanRecords.h"
#include "common/FakeClock.h"
#include "common/FakeDialogs.h"
#include "common/TestDatabase.h"
#include "editors/EditorDriver.h"
#include "editors/EditorFixture.h"
#include "editors/EditorOpeners.h"
#include "editors/ufrmEditHoliday.h"
#include "grid/TVirtualTreeAdapter.h"
#include "lists/ListLoaders.h"
#include "lists/MainLists.h"

#include <QDateEdit>
#include <QLabel>

#include <memory>

// The second base is inherited privately, which is the default for a class, so the fixture members
// are reachable only from this test class.
class tst_HolidayEditor : public QObject, EditorFixture
{
    Q_OBJECT

    std::unique_ptr<TfrmEditHoliday> editor;

    // Reads one column of tb_Holiday in insertion order, so value(1) is the second holiday added
    // by the test.
    QStringList stored(const QString &column) const
    {
        return db->Column(QStringLiteral("select %1 from tb_Holiday order by ID").arg(column));
    }
    // Checks every row and focuses each match, so with repeated names the last matching row ends
    // up focused.
    void focusRowNamed(const QString &name)
    {
        for (int row = 0; row < list->GetRowCount(); ++row)
            if (list->GetCell(HolidayCol::HolidayName, row) == name)
                list->SetFocusedRow(row);
    }

private slots:
    // Qt Test runs this before every test function, so each test starts at 08:00 on kToday with an
    // empty tb_Holiday and an unshown editor.
    void init()
    {
        StartFixture(TMainLists::SetupHolidayColumns);
        editor = std::make_unique<TfrmEditHoliday>(list.get());
    }
    void cleanup()
    {
        // The editor goes first because it was built on the list's pointer, and StopFixture frees
        // the list.
        editor.reset();
        StopFixture();
    }

    // The editor is checked before it is ever shown: both dates come from the fake clock's day,
    // and the window is not modal.
    void freshEditor()
    {
        QCOMPARE(editor->size(), QSize(359, 222));
        QCOMPARE(editor->windowTitle(), QStringLiteral("编辑：排除节假日"));
        QCOMPARE(editor->lblMsg->text(), QStringLiteral("提示:-"));
        QCOMPARE(editor->deBeginDate->date(), kToday);
        QCOMPARE(editor->deEndDate->date(), kToday);
        QVERIFY(editor->btnOk->isDefault());
        QVERIFY(!editor->isModal());
    }

    // endOffset is added to 2015-10-01 to give the end date; for example, -1 makes the end
    // 2015-09-30, one day before the begin date.
    void refusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("endOffset");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        // A blank name together with a reversed range still gives the name message, so the name
        // check runs before the date check.
        QTest::newRow("blank name before dates") << "" << -1 << "提示: 请填写节假日名称！"
                                                 << "edtHolidayName";
        // A name of spaces alone counts as blank.
        QTest::newRow("spaces only") << "   " << 0 << "提示: 请填写节假日名称！"
                                     << "edtHolidayName";
        // With a real name, only the reversed dates are left to refuse; the focus stays on the OK
        // button that was clicked.
        QTest::newRow("end a day before begin")
            << "国庆" << -1 << "提示: 【结束日期】不能小于【开始日期】！"
            << "btnOk";
    }
    // For every refusal nothing is written to tb_Holiday, and the window stays open with the
    // message shown.
    void refusals()
    {
        QFETCH(QString, name);
        QFETCH(int, endOffset);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        ShowEditorForAdd(*editor);
        TypeText(editor->edtHolidayName, name);
        editor->deBeginDate->setDate(QDate(2015, 10, 1));
        editor->deEndDate->setDate(QDate(2015, 10, 1).addDays(endOffset));
        ClickOK(editor->btnOk);
        QCOMPARE(editor->lblMsg->text(), message);
        QCOMPARE(editor->focusWidget()->objectName(), focus);
        QVERIFY(stored(QStringLiteral("ID")).isEmpty());
        QVERIFY(editor->isVisible());
    }

    // The typed name carries leading and trailing blanks; the stored name shows they are trimmed
    // away. A new holiday is stored with the enabled status and also appears in the list.
    void addOneDayHoliday()
    {
        ShowEditorForAdd(*editor);
        QCOMPARE(editor->windowTitle(), QStringLiteral("添加: 排除节假日"));
        QCOMPARE(editor->btnOk->text(), QStringLiteral("添加"));
        TypeText(editor->edtHolidayName, QStringLiteral("  元旦 "));
        editor->deBeginDate->setDate(QDate(2016, 1, 1));
        editor->deEndDate->setDate(QDate(2016, 1, 1));
        ClickOK(editor->btnOk);
        QCOMPARE(editor->lblMsg->text(), QStringLiteral("添加成功！"));
        QCOMPARE(stored(QStringLiteral("HolidayName")), QStringList{QStringLiteral("元旦")});
        QCOMPARE(stored(QStringLiteral("BeginDate")), QStringList{QStringLiteral("2016-01-01")});
        QCOMPARE(stored(QStringLiteral("EndDate")), QStringList{QStringLiteral("2016-01-01")});
        QCOMPARE(stored(QStringLiteral("Status")), QStringList{QStringLiteral("已启用")});
        QCOMPARE(list->GetRowCount(), 1);
        // Ready for the next one: name empty, dates kept, window open.
        QCOMPARE(editor->edtHolidayName->text(), QString());
        QCOMPARE(editor->deEndDate->date(), QDate(2016, 1, 1));
        QVERIFY(editor->isVisible());
    }

    // An invalid QDate in a row means "use the date field's own minimum or maximum", so the first
    // two rows cover the widest range the fields allow.
    void longHolidayIsAskedAbout_data()
    {
        QTest::addColumn<QDate>("begin");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("saved");
        // The widest range the date fields take (0001-01-01 to 9999-12-31 where they allow it).
        QTest::addRow("whole range, No") << QDate() << QDate() << false << true << false;
        QTest::addRow("whole range, Yes") << QDate() << QDate() << true << true << true;
        // 2016 is a leap year. 2016-01-01 to 2016-12-31 is 365 days apart and is not asked about,
        // while 2017-01-01 is 366 days after the begin date and is asked about. The limit
        // therefore lies between those two spans.
        QTest::addRow("a year and a day, No")
            << QDate(2016, 1, 1) << QDate(2017, 1, 1) << false << true << false;
        QTest::addRow("a year exactly")
            << QDate(2016, 1, 1) << QDate(2016, 12, 31) << false << false << true;
    }

    // A holiday that long silences every repeating bell: saved only when the operator says so.
    void longHolidayIsAskedAbout()
    {
        // The answer is queued in FakeDialogs before OK is clicked. When no question comes, the
        // queued answer is simply left unused.
        QFETCH(QDate, begin);
        QFETCH(QDate, end);
        QFETCH(bool, answer);
        QFETCH(bool, asked);
        QFETCH(bool, saved);
        ShowEditorForAdd(*editor);
        TypeText(editor->edtHolidayName, QStringLiteral("全部"));
        editor->deBeginDate->setDate(begin.isValid() ? begin : editor->deBeginDate->minimumDate());
        editor->deEndDate->setDate(end.isValid() ? end : editor->deEndDate->maximumDate());
        dialogs->Answers.push_back(answer);
        ClickOK(editor->btnOk);
        QCOMPARE(dialogs->Questions.size(), asked ? 1 : 0);
        if (asked) {
            // The question has to carry the end date the editor holds, written as yyyy-MM-dd.
            QVERIFY2(dialogs->Questions.constFirst().contains(QStringLiteral("长于一年")),
                     qPrintable(dialogs->Questions.constFirst()));
            QVERIFY(dialogs->Questions.constFirst().contains(
                editor->deEndDate->date().toString(QStringLiteral("yyyy-MM-dd"))));
        }
        // Answering No stores nothing and leaves the not-saved message in place of the success
        // message.
        QCOMPARE(stored(QStringLiteral("HolidayName")),
                 saved ? QStringList{QStringLiteral("全部")} : QStringList());
        QCOMPARE(editor->lblMsg->text(), saved ? QStringLiteral("添加成功！")
                                               : QStringLiteral("提示: 节假日长于一年，未保存。"));
    }

    // A holiday of either status blocks a new one of the same name.
    void duplicateName_data()
    {
        QTest::addColumn<QString>("status");
        QTest::newRow("enabled") << "已启用";
        QTest::newRow("disabled") << "已禁用";
    }
    // The stored name holds an apostrophe. The refusal message shows the name with the apostrophe
    // removed, while the name field keeps what was typed.
    void duplicateName()
    {
        QFETCH(QString, status);
        db->AddHoliday(QStringLiteral("O'Neil"), status, QStringLiteral("2015-05-01"),
                       QStringLiteral("2015-05-03"));
        ShowEditorForAdd(*editor);
        TypeText(editor->edtHolidayName, QStringLiteral("O'Neil"));
        ClickOK(editor->btnOk);
        QCOMPARE(editor->lblMsg->text(), QStringLiteral("此节假日名称已存在: ONeil"));
        QCOMPARE(stored(QStringLiteral("ID")).size(), 1);
        QCOMPARE(editor->edtHolidayName->text(), QStringLiteral("O'Neil"));
    }

    // Two holidays are stored; the second one, which is disabled, is focused and renamed to the
    // first one's name.
    void changeRenamesToAnotherName()
    {
        db->AddHoliday(QStringLiteral("劳动节"), QStringLiteral("已启用"),
                       QStringLiteral("2015-05-01"), QStringLiteral("2015-05-03"));
        db->AddHoliday(QStringLiteral("国庆"), QStringLiteral("已禁用"),
                       QStringLiteral("2015-10-01"), QStringLiteral("2015-10-07"));
        // Required fails the test if the list cannot be loaded, and the run goes on.
        Required(LoadHolidayList(*list));
        focusRowNamed(QStringLiteral("国庆"));

        QVERIFY(ShowEditorForChange(*editor));
        QCOMPARE(editor->windowTitle(), QStringLiteral("修改: 排除节假日"));
        QCOMPARE(editor->btnOk->text(), QStringLiteral("修改"));
        QCOMPARE(editor->edtHolidayName->text(), QStringLiteral("国庆"));
        QCOMPARE(editor->deBeginDate->date(), QDate(2015, 10, 1));
        QCOMPARE(editor->deEndDate->date(), QDate(2015, 10, 7));

        // Renaming to a name that is already taken is accepted on change, so tb_Holiday ends with
        // the same name twice.
        TypeText(editor->edtHolidayName, QStringLiteral("劳动节"));
        editor->deEndDate->setDate(QDate(2015, 10, 8));
        ClickOK(editor->btnOk);
        // A successful change reports through an info dialog rather than the message line, and it
        // hides the window.
        QCOMPARE(dialogs->Infos, QStringList{QStringLiteral("修改成功！")});
        QVERIFY(!editor->isVisible());
        QCOMPARE(stored(QStringLiteral("HolidayName")),
                 (QStringList{QStringLiteral("劳动节"), QStringLiteral("劳动节")}));
        QCOMPARE(stored(QStringLiteral("EndDate")).value(1), QStringLiteral("2015-10-08"));
        // The status is not touched by a change.
        QCOMPARE(stored(QStringLiteral("Status")).value(1), QStringLiteral("已禁用"));
    }

    // These rows hold quotes, LIKE wildcards, an SQL fragment, and a 2001-character non-ASCII
    // name. TypeText pastes that last one instead of typing it.
    void textsStoredUnchanged_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("quotes") << "It's \"x\" ''";
        QTest::newRow("percent") << "50%_off";
        QTest::newRow("sql") << "'); DELETE FROM tb_Holiday; --";
        QTest::newRow("non-ascii long") << QString(2000, QChar(u'节')) + QStringLiteral("🎉");
    }
    // The name is written on add, then read back by a second editor opened for change, and saved
    // again. The stored text must survive both steps without any change.
    void textsStoredUnchanged()
    {
        QFETCH(QString, name);
        ShowEditorForAdd(*editor);
        TypeText(editor->edtHolidayName, name);
        ClickOK(editor->btnOk);
        QCOMPARE(editor->lblMsg->text(), QStringLiteral("添加成功！"));
        QCOMPARE(stored(QStringLiteral("HolidayName")), QStringList{name});
        list->SetFocusedRow(0);
        TfrmEditHoliday reader(list.get());
        QVERIFY(ShowEditorForChange(reader));
        QCOMPARE(reader.edtHolidayName->text(), name);
        ClickOK(reader.btnOk);
        QCOMPARE(stored(QStringLiteral("HolidayName")), QStringList{name});
    }

    // 2015-02-31 is not a real date, so converting the focused row's end date fails.
    void badDateLeavesEditorAsItWas()
    {
        db->AddHoliday(QStringLiteral("坏"), QStringLiteral("已启用"), QStringLiteral("2015-05-01"),
                       QStringLiteral("2015-02-31"));
        Required(LoadHolidayList(*list));
        list->SetFocusedRow(0);
        // The name is typed before the failed opening, to show that the editor's fields are left
        // untouched.
        TypeText(editor->edtHolidayName, QStringLiteral("before"));
        QString error;
        // The failure comes back as false with the bad text in the error string, and the window is
        // not shown.
        QVERIFY(!ShowEditorForChange(*editor, &error));
        QVERIFY(error.contains(QStringLiteral("2015-02-31")));
        QVERIFY(!editor->isVisible());
        QCOMPARE(editor->edtHolidayName->text(), QStringLiteral("before"));
        QCOMPARE(editor->deBeginDate->date(), kToday);
    }

    // Esc hides the window without clearing the message, so reopening for add still shows the last
    // refusal.
    void messageStaysAcrossClosing()
    {
        ShowEditorForAdd(*editor);
        ClickOK(editor->btnOk);
        QCOMPARE(editor->lblMsg->text(), QStringLiteral("提示: 请填写节假日名称！"));
        QTest::keyClick(editor->edtHolidayName, Qt::Key_Escape);
        QVERIFY(!editor->isVisible());
        ShowEditorForAdd(*editor);
        QCOMPARE(editor->lblMsg->text(), QStringLiteral("提示: 请填写节假日名称！"));
        TypeText(editor->edtHolidayName, QStringLiteral("x"));
        // Return in the name field acts as the default OK button.
        QTest::keyClick(editor->edtHolidayName, Qt::Key_Return);
        QCOMPARE(editor->lblMsg->text(), QStringLiteral("添加成功！"));
        QTest::mouseClick(editor->btnCancel, Qt::LeftButton);
        QVERIFY(!editor->isVisible());
    }
};

// QTEST_MAIN supplies main and runs every private slot of the class as a test function.
QTEST_MAIN(tst_HolidayEditor)
#include "tst_HolidayEditor.moc"
