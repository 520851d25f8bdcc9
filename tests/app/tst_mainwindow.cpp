/*
 * Tests the main window's layout and behaviour against a throwaway database. Each slot builds a
 * TestDatabase and FakeDialogs, which record every box and hand out queued answers, before a
 * ShownWindow, so by reverse destruction order both outlive the window. The slots check captions,
 * columns and menus, how a start loads the lists and restores the play queue, how a broken
 * database is reported and retried, the close question, tab-heading menus, uncut fixed-form cells
 * and the clock caption.
 */
#include "GHelper/Sqlite/SqliteHelper.h"
#include "app/ufrmMain.h"
#include "common/FakeClock.h"
#include "common/FakeDialogs.h"
#include "common/FakeServices.h"
#include "common/ShownWindow.h"
#include "common/TestDatabase.h"
#include "common/WindowParts.h"
#include "editors/ufrmEditDay.h"
#include "editors/ufrmEditHoliday.h"
#include "editors/ufrmEditMaster.h"
#include "editors/ufrmEditMonth.h"
#include "editors/ufrmEditOnce.h"
#include "editors/ufrmEditProfile.h"
#include "editors/ufrmEditProfileDay.h"
#include "editors/ufrmEditWeek.h"
#include "grid/TVirtualTreeView.h"
#include "settings/ufrmSetting.h"

#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {
// Plan kind texts, passed as AddPlan's first field; the window sorts plans into its lists by this
// text, so they must match byte for byte.
const QString Once = QStringLiteral("一次性定时播放");
const QString Daily = QStringLiteral("每天定时播放");

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void layoutAndCaptions()
    {
        TestDatabase db;
        FakeDialogs boxes;
        ShownWindow s;
        TfrmMain &w = s.w;
        QCOMPARE(w.windowTitle(), QStringLiteral("Quelm定时播放音乐软件 V1.2"));
        const QStringList tabs = {QStringLiteral("★一次性定时播放（不排除节假日）"),
                                  QStringLiteral("★每天定时播放"),
                                  QStringLiteral("★每周定时播放"),
                                  QStringLiteral("★每月定时播放"),
                                  QStringLiteral("☆排除节假日"),
                                  QStringLiteral("☆作息日历")};
        // The tab count is checked first, so the caption loop below cannot index past the last
        // tab.
        QCOMPARE(Part<QTabWidget>(w, "pgcPlan")->count(), tabs.size());
        for (int i = 0; i < tabs.size(); ++i)
            QCOMPARE(Part<QTabWidget>(w, "pgcPlan")->tabText(i), tabs[i]);
        // The once-only tab is the one shown after start-up.
        QCOMPARE(Part<QTabWidget>(w, "pgcPlan")->currentIndex(), 0);
        // With nothing queued, the remaining-plan, total and remaining-time figures all read zero.
        for (QLabel *figure : {Part<QLabel>(w, "lblRemainingPlan"), Part<QLabel>(w, "lblAllTime"),
                               Part<QLabel>(w, "lblRemainingTime")})
            QCOMPARE(figure->text(), QStringLiteral("00:00:00"));
        // The play, pause and stop buttons stay disabled while nothing is queued or playing.
        for (QWidget *button : {static_cast<QWidget *>(Part<QToolButton>(w, "btnPlay")),
                                static_cast<QWidget *>(Part<QToolButton>(w, "btnPause")),
                                static_cast<QWidget *>(Part<QToolButton>(w, "btnStop"))})
            QVERIFY(!button->isEnabled());

        // Plan columns: ID and kind are kept but hidden; the last caption ends in a blank.
        QCOMPARE(w.Lists.vstOnce.Columns().size(), 11);
        QCOMPARE(w.Lists.vstOnce.Columns()[10].Caption, QStringLiteral("结束限制日期 "));
        QVERIFY(Part<TVirtualTreeView>(w, "vstOnce")->isColumnHidden(1));
        QVERIFY(Part<TVirtualTreeView>(w, "vstOnce")->isColumnHidden(2));
        QVERIFY(!Part<TVirtualTreeView>(w, "vstOnce")->isColumnHidden(3));
        QCOMPARE(w.Lists.vstHoliday.Columns().size(), 6);
        QCOMPARE(w.Lists.vstLog.Columns().size(), 12);
        QCOMPARE(w.Lists.vstLog.Columns()[2].Caption, QStringLiteral("消息生成时间"));
        QCOMPARE(w.Lists.vstPlaying.Columns().size(), 11);

        // Each separator becomes "-", so the order of both the entries and the separators is
        // compared as one list.
        QStringList captions;
        for (QAction *a : Part<QMenu>(w, "pmOnce")->actions())
            captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(captions, (QStringList{"试听", "立即播放", "-", "添加", "修改", "删除", "-",
                                        "启用", "禁用", "-", "启用全部", "禁用全部", "删除全部",
                                        "-", "导入 CSV", "-", "导出 CSV"}));
        captions.clear();
        for (QAction *a : Part<QMenu>(w, "pmHoliday")->actions())
            captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(captions,
                 (QStringList{"添加", "修改", "删除", "-", "启用", "禁用", "-", "启用全部",
                              "禁用全部", "删除全部", "-", "导入节假日 (.ics)", "-", "导出 CSV"}));
        QVERIFY(boxes.Errors.isEmpty());
    }

    void otherWindowsAreCreatedHiddenWithTheirCaptions()
    {
        TestDatabase db;
        FakeDialogs boxes;
        ShownWindow s;
        TfrmMain &w = s.w;
        // Every secondary window is paired with the exact title it must carry.
        const QList<QPair<QWidget *, QString>> windows = {
            {Part<TfrmEditMaster>(w, "frmEditMaster"), "主窗口"},
            {Part<TfrmEditOnce>(w, "frmEditOnce"), "编辑：一次性定时播放"},
            {Part<TfrmEditDay>(w, "frmEditDay"), "编辑：每天定期播放"},
            {Part<TfrmEditWeek>(w, "frmEditWeek"), "编辑：每周定期播放"},
            {Part<TfrmEditMonth>(w, "frmEditMonth"), "编辑：每月定期播放"},
            {Part<TfrmEditHoliday>(w, "frmEditHoliday"), "编辑：排除节假日"},
            {Part<TfrmSetting>(w, "frmSetting"), "系统设置"},
            {Part<TfrmEditProfileDay>(w, "frmEditProfileDay"), "编辑：作息日历"},
            {Part<TfrmEditProfile>(w, "frmEditProfile"), "新建作息方案"},
        };
        for (const auto &[window, caption] : windows) {
            // A null pointer fails the test here instead of being dereferenced on the next line.
            QVERIFY(window);
            QCOMPARE(window->windowTitle(), caption);
            QVERIFY(!window->isVisible());
        }
    }

    void startLoadsListsAndRestoresTheQueue()
    {
        // Started within the catch-up window of both queued plans: they are queued again.
        FakeClock clock(QDateTime(QDate(2015, 3, 18), QTime(10, 0, 4, 600)));
        TestDatabase db;
        FakeDialogs boxes;
        // Enabled and two days ahead, it stays in the once-only list.
        db.AddPlan(Once, "已启用", "listed", "2015-03-20", "09:00:00", "09:01:00");
        // Already waiting at 10:00:02, it goes back into the play queue instead of the list.
        db.AddPlan(Once, "等待播放", "late", "2015-03-18", "10:00:02", "10:01:00");
        // Marked as playing at 10:00:00, it is queued again and sorts ahead of "late".
        db.AddPlan(Once, "正在播放", "early", "2015-03-18", "10:00:00", "10:01:00");
        // Completed, it is neither listed nor queued, so vstOnce ends up with one row.
        db.AddPlan(Once, "成功完成", "done", "2015-03-18", "06:00:00", "06:01:00");
        // Disabled plans are still listed; vstDay shows this one.
        db.AddPlan(Daily, "已禁用", "bell", "每天", "08:00:00", "08:00:30");
        db.AddHoliday("国庆", "已启用", "2015-10-01", "2015-10-07");
        db.AddHoliday("元旦", "已禁用", "2015-01-01", "2015-01-03");

        ShownWindow s;
        TfrmMain &w = s.w;
        QCOMPARE(w.Lists.vstOnce.GetRowCount(), 1);
        QCOMPARE(w.Lists.vstOnce.GetCell(4, 0), QStringLiteral("listed"));
        QCOMPARE(w.Lists.vstDay.GetRowCount(), 1);
        // The queue holds the once-only plans that were waiting or playing, earliest first.
        QCOMPARE(w.Lists.vstPlaying.GetRowCount(), 2);
        QCOMPARE(w.Lists.vstPlaying.GetCell(4, 0), QStringLiteral("early"));
        // Queue rows are numbered from 1 in column 0.
        QCOMPARE(w.Lists.vstPlaying.GetCell(0, 0), QStringLiteral("1"));
        // Nothing plays it yet: it waits for the queue check like any queued row.
        QCOMPARE(w.Lists.vstPlaying.GetCell(3, 0), QStringLiteral("等待播放"));
        QCOMPARE(w.Lists.vstPlaying.GetCell(4, 1), QStringLiteral("late"));
        // Holidays in ascending begin-date order, numbered in that order.
        QCOMPARE(w.Lists.vstHoliday.GetCell(3, 0), QStringLiteral("元旦"));
        // 元旦 begins on 01-01 and 国庆 on 10-01, so 元旦 is row 0 and 国庆 is row 1, shown as "2".
        // Disabled holidays are listed too.
        QCOMPARE(w.Lists.vstHoliday.GetCell(0, 1), QStringLiteral("2"));
        QVERIFY(boxes.Errors.isEmpty());
    }

    void brokenDatabaseStillOpensTheWindowWithOneMessage_data()
    {
        QTest::addColumn<QByteArray>("content");
        // Plain text, repeated so the file is more than a stray header.
        QTest::addRow("not a database")
            << QByteArray("this is no database, just text\n").repeated(50);
        // SQLite treats an empty file as an empty database, so it opens, but every query finds no
        // table.
        QTest::addRow("no tables") << QByteArray();
    }
    // No box: one status-bar note, and the lists load by themselves once the file is mended.
    void brokenDatabaseStillOpensTheWindowWithOneMessage()
    {
        QFETCH(QByteArray, content);
        TestDatabase db(false);
        FakeDialogs boxes;
        // The database file is overwritten with the row's content before the window starts.
        QFile f(db.DbPath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();

        ShownWindow s;
        QVERIFY(s.w.isVisible());
        QVERIFY(boxes.Errors.isEmpty());
        const QString note = s.w.statusBar()->currentMessage();
        // The note carries SQLite's own error text instead of a box.
        QVERIFY2(note.contains(QStringLiteral("Error executing SQL")), qPrintable(note));
        QCOMPARE(s.w.Lists.vstOnce.GetRowCount(), 0);
        // While loading fails, the retry timer is kept running.
        QVERIFY(Part<QTimer>(s.w, "tmrLoadRetry")->isActive());

        // The broken file is replaced with a fresh database holding one daily plan, with no call
        // into the window.
        QVERIFY(QFile::remove(db.DbPath()));
        QVERIFY(SqliteHelper::CreateDatabaseIfMissing(db.DbPath()));
        db.AddPlan(PlanKindText(PlanKind::Daily), QStringLiteral("已启用"), QStringLiteral("早操"),
                   QStringLiteral("每天"), QStringLiteral("09:00:00"), QStringLiteral("09:05:00"));
        // The retry timer alone must reload the lists within 5 s.
        QTRY_COMPARE_WITH_TIMEOUT(s.w.Lists.vstDay.GetRowCount(), 1, 5000);
        // Once the load succeeds, retrying stops.
        QVERIFY(!Part<QTimer>(s.w, "tmrLoadRetry")->isActive());
        QVERIFY(boxes.Errors.isEmpty());
    }

    void closeAsksAndNoKeepsTheWindow()
    {
        TestDatabase db;
        FakeDialogs boxes;
        ShownWindow s;
        // The fake answers "No" to the next question.
        boxes.Answers = {false};
        // close() returns false when the close event is ignored, and the window stays shown.
        QVERIFY(!s.w.close());
        QVERIFY(s.w.isVisible());
        // Exactly one question is asked per close attempt.
        QCOMPARE(boxes.Questions, QStringList{TfrmMain::CloseQuestion()});
        // Its lines are broken with "\r", not "\n".
        QCOMPARE(TfrmMain::CloseQuestion(),
                 QStringLiteral("是否要关闭软件？\r\r选择【是】关闭软件，选择【否】取消操作"));
        boxes.Answers = {true};
        QVERIFY(s.w.close());
    }

    void tabHeadingOpensItsListsMenu_data()
    {
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("heading");
        QTest::addColumn<bool>("keyboard");
        const char *menus[] = {"once", "daily", "weekly", "monthly", "holiday", "calendar"};
        // shown = (heading + 2) % 6, so the clicked heading is never the tab already shown. For
        // example, heading 5 is clicked while tab 1 is shown.
        for (int heading = 0; heading < 6; ++heading)
            QTest::addRow("%s heading, right click", menus[heading])
                << (heading + 2) % 6 << heading << false;
        // Heading -1 is never read: with the menu key, the expected menu is that of tab 2, the one
        // shown.
        QTest::addRow("menu key on the strip") << 2 << -1 << true;
    }

    // A tab heading opens the menu of its own list, brought to the front; the menu key on the
    // strip opens the shown list's menu.
    void tabHeadingOpensItsListsMenu()
    {
        QFETCH(int, shown);
        QFETCH(int, heading);
        QFETCH(bool, keyboard);
        TestDatabase db;
        FakeDialogs boxes;
        ShownWindow s;
        TfrmMain &w = s.w;
        auto *pages = Part<QTabWidget>(w, "pgcPlan");
        pages->setCurrentIndex(shown);
        QTabBar *bar = pages->tabBar();
        const int expected = keyboard ? shown : heading;
        // A menu-key event carries only a point inside the strip, not a tab's centre.
        const QPoint pos = keyboard ? QPoint(2, 2) : bar->tabRect(heading).center();
        QContextMenuEvent event(keyboard ? QContextMenuEvent::Keyboard : QContextMenuEvent::Mouse,
                                pos, bar->mapToGlobal(pos));
        // The event goes straight to the tab bar, which is where the window must handle it.
        QApplication::sendEvent(bar, &event);
        const QList<QMenu *> menus{Part<QMenu>(w, "pmOnce"),    Part<QMenu>(w, "pmDay"),
                                   Part<QMenu>(w, "pmWeek"),    Part<QMenu>(w, "pmMonth"),
                                   Part<QMenu>(w, "pmHoliday"), Part<QMenu>(w, "pmProfileDay")};
        // Polled, because the menu may appear only after queued events run.
        QTRY_VERIFY(menus[expected]->isVisible());
        QCOMPARE(pages->currentIndex(), expected);
        // At the pointer, unless the screen's edge pushes the menu back to the left.
        const QPoint at = keyboard ? bar->mapToGlobal(bar->tabRect(expected).bottomLeft())
                                   : bar->mapToGlobal(pos);
        // Near the screen's right edge the menu is shifted left, so only its height is compared.
        if (at.x() + menus[expected]->width() <= w.screen()->geometry().right())
            QCOMPARE(menus[expected]->pos(), at);
        else
            QCOMPARE(menus[expected]->pos().y(), at.y());
        menus[expected]->hide();
        // With the expected menu hidden, none is left open, which shows that no second menu was
        // opened alongside it.
        for (QMenu *other : menus)
            QVERIFY(!other->isVisible());
    }

    // Dates, times, stamps, kinds and statuses are never cut, whatever font stands in.
    void fixedFormColumnsShowTheirTextsWhole()
    {
        TestDatabase db;
        FakeDialogs boxes;
        // One row per list with every fixed-form field filled: play date, begin and end times, and
        // both limit dates.
        db.AddPlan(Once, "已禁用", "x", "2026-12-28", "23:58:59", "23:59:58", "/m.mp3",
                   "2026-12-28", "2028-12-28");
        db.AddHoliday("h", "已禁用", "2026-12-28", "2028-12-28");
        // The log row is inserted directly so that its status and stamp are known in advance.
        db.Exec(QStringLiteral(
            "insert into tb_Log (CreateTime, PlanType, Status, PlanName, PlayDate, BeginTime, "
            "EndTime, MusicUrl, LimitBeginDate, LimitEndDate) values ('2026-12-28 23:58:59', "
            "'一次性定时播放', '用户终止播放', 'x', '2026-12-28', '23:58:59', '23:59:58', "
            "'/m.mp3', '2026-12-28', '2028-12-28')"));
        // The clock is set to the same day as the row's stamp.
        FakeClock clock(QDateTime(QDate(2026, 12, 28), QTime(23, 59, 59)));
        ShownWindow s;
        TfrmMain &w = s.w;
        const QList<QPair<TVirtualTreeView *, QHash<int, QStringList>>> lists = {
            {Part<TVirtualTreeView>(w, "vstOnce"), TMainLists::PlanFixedTexts()},
            {Part<TVirtualTreeView>(w, "vstHoliday"), TMainLists::HolidayFixedTexts()},
            {Part<TVirtualTreeView>(w, "vstLog"), TMainLists::LogFixedTexts()}};
        for (const auto &[view, texts] : lists) {
            QCOMPARE(view->Adapter()->GetRowCount(), 1);
            int checked = 0;
            for (int column : texts.keys()) {
                // Hidden columns have no width on screen, so they are not measured.
                if (view->isColumnHidden(column))
                    continue;
                const QModelIndex cell = view->model()->index(0, column);
                QVERIFY2(!view->IsCellElided(cell), qPrintable(cell.data().toString()));
                ++checked;
            }
            // At least four visible columns must be measured, so the check cannot pass vacuously
            // when most are hidden.
            QVERIFY(checked >= 4);
        }
    }

    void clockShowsDateAndTimeOnTwoLines()
    {
        FakeClock clock(QDateTime(QDate(2015, 3, 18), QTime(8, 8, 8)));
        // Date and time are zero-padded and joined by "\n": 2015-03-18 08:08:08 becomes
        // "2015年03月18日" over "08:08:08".
        QCOMPARE(TfrmMain::ClockCaption(clock.Now()), QStringLiteral("2015年03月18日\n08:08:08"));
    }
};

// QTEST_MAIN builds a full QApplication, which the widgets need, and runs each private slot in
// order.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
