// The day-profile chooser in the main window, offscreen: what the daily lists show, what the
// "全部" items and the editors act on, deleting a profile, and today's profile in the status bar.
#include "GHelper/Sqlite/ProfileStore.h"
#include "app/ProfileBar.h"
#include "app/ufrmMain.h"
#include "common/FakeClock.h"
#include "common/FakeDialogs.h"
#include "common/FakeServices.h"
#include "common/PlanTexts.h"
#include "common/TestDatabase.h"
#include "common/WindowParts.h"
#include "editors/EditorDriver.h"
#include "editors/ufrmEditDay.h"
#include "grid/TVirtualTreeView.h"
#include "widgets/SteadyLabel.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// A plan.dll with two daily plans in the regular profile and two in "考试作息", whose week is
// 2015-03-23 to 2015-03-29; a shown window at Wednesday 2015-03-18 07:47:26, timers still.
struct Window
{
    Window()
    {
        regularIds << db.AddPlan(kDaily, kEnabled, u"早铃"_s, PlanText::EveryDay, u"08:00:00"_s,
                                 u"08:01:00"_s);
        regularIds << db.AddPlan(kDaily, kDisabled, u"午铃"_s, PlanText::EveryDay, u"12:00:00"_s,
                                 u"12:01:00"_s);
        const qint64 examA = db.AddPlan(kDaily, kEnabled, u"考试预备"_s, PlanText::EveryDay,
                                        u"08:50:00"_s, u"08:51:00"_s);
        const qint64 examB = db.AddPlan(kDaily, kDisabled, u"考试结束"_s, PlanText::EveryDay,
                                        u"11:00:00"_s, u"11:01:00"_s);
        if (!ProfileStore::InsertProfile(u"考试作息"_s).Ok)
            qFatal("no profile");
        for (const ProfileStore::TProfile &p : Required(ProfileStore::SelectProfiles()))
            if (p.Name == u"考试作息"_s)
                exam = p.ID;
        for (qint64 id : {examA, examB})
            ProfileStore::SetPlanProfile(QString::number(id), exam);
        ProfileStore::InsertProfileDay(exam, u"考试周"_s, u"2015-03-23"_s, u"2015-03-29"_s);
        w.CreateOtherWindows();
        for (QTimer *t : {Part<QTimer>(w, "tmrDateTime"), Part<QTimer>(w, "tmrCheckPlan"),
                          Part<QTimer>(w, "tmrCheckPlaying"), Part<QTimer>(w, "tmrShutdown")})
            t->stop();
        w.show();
    }
    void Tick(int seconds = 1)
    {
        clock.AdvanceSeconds(seconds);
        w.tmrDateTimeTimer();
    }
    // Names of the daily list's rows the view shows.
    QStringList Shown() const
    {
        auto *view = Part<TVirtualTreeView>(w, "vstDay");
        QStringList names;
        for (int row = 0; row < w.Lists.vstDay.GetRowCount(); ++row)
            if (!view->isRowHidden(row, {}))
                names << w.Lists.vstDay.GetCell(PlanCol::PlanName, row);
        names.sort();
        return names;
    }
    QStringList Stored(const QString &sql) const
    {
        QStringList rows = db.Column(sql);
        rows.sort();
        return rows;
    }
    void Choose(const QString &name)
    {
        auto *combo = Part<QComboBox>(w, "cbbProfile");
        combo->setCurrentIndex(combo->findText(name));
    }
    TestDatabase db;
    FakeDialogs boxes;
    FakeClock clock{QDateTime(QDate(2015, 3, 18), QTime(7, 47, 26))};
    FakeServices fakes;
    TfrmMain w{fakes.Take()};
    QList<qint64> regularIds;
    QString exam;
};

QAction *item(const TfrmMain &w, const char *menu, const QString &caption)
{
    for (QAction *a : Part<QMenu>(w, menu)->actions())
        if (a->text() == caption)
            return a;
    return nullptr;
}

} // namespace

class tst_profilechooser : public QObject
{
    Q_OBJECT

private slots:
    // The chooser lists the regular profile first and starts on it; it cannot be deleted.
    void chooserStartsOnTheRegularProfile()
    {
        Window s;
        auto *combo = Part<QComboBox>(s.w, "cbbProfile");
        QCOMPARE(combo->count(), 2);
        QCOMPARE(combo->itemText(0), u"常规作息"_s);
        QCOMPARE(combo->currentText(), u"常规作息"_s);
        QVERIFY(!Part<QPushButton>(s.w, "btnDeleteProfile")->isEnabled());
        QCOMPARE(s.Shown(), (QStringList{u"午铃"_s, u"早铃"_s}));
        s.Choose(u"考试作息"_s);
        QVERIFY(Part<QPushButton>(s.w, "btnDeleteProfile")->isEnabled());
        QCOMPARE(s.Shown(), (QStringList{u"考试结束"_s, u"考试预备"_s}));
        // 序号 counts the rows shown.
        QStringList numbers;
        auto *view = Part<TVirtualTreeView>(s.w, "vstDay");
        for (int row = 0; row < s.w.Lists.vstDay.GetRowCount(); ++row)
            if (!view->isRowHidden(row, {}))
                numbers << s.w.Lists.vstDay.GetCell(PlanCol::No, row);
        QCOMPARE(numbers, (QStringList{u"1"_s, u"2"_s}));
        // A sort by 序号 (the first click sorts descending) keeps the numbers.
        s.w.Lists.vstDay.HeaderClick(PlanCol::No, Qt::LeftButton);
        numbers.clear();
        for (int row = 0; row < s.w.Lists.vstDay.GetRowCount(); ++row)
            if (!view->isRowHidden(row, {}))
                numbers << s.w.Lists.vstDay.GetCell(PlanCol::No, row);
        QCOMPARE(numbers, (QStringList{u"2"_s, u"1"_s}));
        // The editor names the profile its new plans go into.
        auto *editor = Part<TfrmEditDay>(s.w, "frmEditDay");
        QCOMPARE(editor->gbTime->title(), u"定时信息（作息方案：考试作息）"_s);
        // The calendar's tab comes after the holidays.
        auto *pages = Part<QTabWidget>(s.w, "pgcPlan");
        QCOMPARE(pages->tabText(pages->count() - 1), u"☆作息日历"_s);
        QCOMPARE(s.w.Lists.vstProfileDay.GetRowCount(), 1);
    }

    // A row of a profile no longer shown loses the focus: no command acts on a hidden row.
    void focusOnAHiddenRowIsDropped()
    {
        Window s;
        TVirtualTreeAdapter &day = s.w.Lists.vstDay;
        for (int row = 0; row < day.GetRowCount(); ++row)
            if (day.GetCell(PlanCol::PlanName, row) == u"早铃"_s)
                day.SetFocusedRow(row);
        QVERIFY(day.GetFocusedRow() >= 0);
        s.Choose(u"考试作息"_s);
        QCOMPARE(day.GetFocusedRow(), -1);
        item(s.w, "pmDay", u"删除"_s)->trigger();
        QCOMPARE(s.Stored(u"select PlanName from tb_Plan"_s).size(), 4);
    }

    void allItemsActOnTheChosenProfileOnly_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("after");
        QTest::addRow("启用全部") << u"启用全部"_s
                                  << QStringList{u"午铃|已禁用"_s, u"早铃|已启用"_s,
                                                 u"考试结束|已启用"_s, u"考试预备|已启用"_s};
        QTest::addRow("禁用全部") << u"禁用全部"_s
                                  << QStringList{u"午铃|已禁用"_s, u"早铃|已启用"_s,
                                                 u"考试结束|已禁用"_s, u"考试预备|已禁用"_s};
        QTest::addRow("删除全部") << u"删除全部"_s
                                  << QStringList{u"午铃|已禁用"_s, u"早铃|已启用"_s};
    }
    void allItemsActOnTheChosenProfileOnly()
    {
        QFETCH(QString, caption);
        QFETCH(QStringList, after);
        Window s;
        s.Choose(u"考试作息"_s);
        s.boxes.Answers.push_back(true);
        item(s.w, "pmDay", caption)->trigger();
        QCOMPARE(s.Stored(u"select PlanName || '|' || Status from tb_Plan"_s), after);
        if (caption == u"删除全部"_s) {
            QCOMPARE(s.boxes.Questions.size(), 1);
            QVERIFY2(s.boxes.Questions[0].contains(u"考试作息"_s),
                     qPrintable(s.boxes.Questions[0]));
        }
        QCOMPARE(s.Shown().size(), after.size() - 2);
    }

    // The editor adds to the profile shown, and a name of another profile is no clash there.
    void editorAddsToTheChosenProfile()
    {
        Window s;
        s.Choose(u"考试作息"_s);
        auto *editor = Part<TfrmEditDay>(s.w, "frmEditDay");
        editor->SetMode(EditMode::Add);
        editor->show();
        TypeText(editor->edtPlanName, u"早铃"_s);
        TypeText(editor->edtMusicUrl, u"/tmp/none.mp3"_s);
        QVERIFY(PickTimes(*editor, u"09:30:00"_s, u"09:31:00"_s));
        ClickOK(editor->btnOK);
        QVERIFY2(editor->lblMsg->text().startsWith(u"提示: 添加成功！"_s),
                 qPrintable(editor->lblMsg->text()));
        const QStringList ids = s.db.Column(
            u"select ID from tb_Plan where PlanName = '早铃' and BeginTime = '09:30:00'"_s);
        QCOMPARE(ids.size(), 1);
        QCOMPARE(Required(ProfileStore::PlanProfile(ids[0])), s.exam);
        QCOMPARE(s.Shown(), (QStringList{u"早铃"_s, u"考试结束"_s, u"考试预备"_s}));
        // A second one of that name in the same profile is refused.
        ClickOK(editor->btnOK);
        TypeText(editor->edtPlanName, u"早铃"_s);
        ClickOK(editor->btnOK);
        QVERIFY2(editor->lblMsg->text().contains(u"已存在"_s), qPrintable(editor->lblMsg->text()));
    }

    void deletingAProfile_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::addRow("No keeps everything") << false;
        QTest::addRow("Yes takes its plans and calendar rows") << true;
    }
    // Asked with its count of plans; Yes deletes its plans, its calendar rows and the profile,
    // and the chooser goes back to the regular profile.
    void deletingAProfile()
    {
        QFETCH(bool, answer);
        Window s;
        s.Choose(u"考试作息"_s);
        s.boxes.Answers.push_back(answer);
        QTest::mouseClick(Part<QPushButton>(s.w, "btnDeleteProfile"), Qt::LeftButton);
        QCOMPARE(s.boxes.Questions.size(), 1);
        QVERIFY2(s.boxes.Questions[0].contains(u"还有 2 个计划"_s),
                 qPrintable(s.boxes.Questions[0]));
        auto *combo = Part<QComboBox>(s.w, "cbbProfile");
        if (!answer) {
            QCOMPARE(combo->currentText(), u"考试作息"_s);
            QCOMPARE(s.Stored(u"select PlanName from tb_Plan"_s).size(), 4);
            return;
        }
        QCOMPARE(combo->count(), 1);
        QCOMPARE(combo->currentText(), u"常规作息"_s);
        QCOMPARE(s.Stored(u"select PlanName from tb_Plan"_s), (QStringList{u"午铃"_s, u"早铃"_s}));
        QCOMPARE(s.w.Lists.vstProfileDay.GetRowCount(), 0);
        QCOMPARE(s.Shown(), (QStringList{u"午铃"_s, u"早铃"_s}));
        QVERIFY(s.boxes.Errors.isEmpty() && s.boxes.Messages.isEmpty());
    }

    // The status bar names today's profile and follows the clock across the week's edges.
    void todaysProfileFollowsTheClock()
    {
        Window s;
        auto *today = Part<QLabel>(s.w, "lblTodayProfile");
        auto *next = Part<TSteadyLabel>(s.w, "lblNextPlan");
        QCOMPARE(today->text(), u"今天：常规作息"_s);
        QCOMPARE(next->text(), u"下一个计划：08:00:00 早铃（还有 00:12:34）"_s);
        // Sunday evening before the week: tomorrow's first bell is the exam's.
        s.clock.Set(QDateTime(QDate(2015, 3, 22), QTime(23, 59, 58)));
        s.Tick();
        QCOMPARE(today->text(), u"今天：常规作息"_s);
        QCOMPARE(next->text(), u"下一个计划：明天 08:50:00 考试预备（还有 08:50:01）"_s);
        s.Tick(2);
        QCOMPARE(today->text(), u"今天：考试作息"_s);
        QCOMPARE(next->text(), u"下一个计划：08:50:00 考试预备（还有 08:49:59）"_s);
        // The last day of the week, then the Monday after.
        s.clock.Set(QDateTime(QDate(2015, 3, 29), QTime(9, 0, 0)));
        s.Tick();
        QCOMPARE(today->text(), u"今天：考试作息"_s);
        QCOMPARE(next->text(), u"下一个计划：明天 08:00:00 早铃（还有 22:59:59）"_s);
        s.clock.Set(QDateTime(QDate(2015, 3, 30), QTime(7, 0, 0)));
        s.Tick();
        QCOMPARE(today->text(), u"今天：常规作息"_s);
        // A disabled calendar row assigns nothing.
        s.clock.Set(QDateTime(QDate(2015, 3, 24), QTime(7, 0, 0)));
        s.w.Lists.vstProfileDay.SetFocusedRow(0);
        item(s.w, "pmProfileDay", u"禁用"_s)->trigger();
        s.Tick();
        QCOMPARE(today->text(), u"今天：常规作息"_s);
        QCOMPARE(next->text(), u"下一个计划：08:00:00 早铃（还有 00:59:59）"_s);
    }
};

QTEST_MAIN(tst_profilechooser)
#include "tst_profilechooser.moc"
