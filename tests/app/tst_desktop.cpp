// The main window on a real X server with a window manager: the list menus opened with the
// mouse and the keyboard and driven by keys, the focused row they act on, the titles as the
// window manager reads them, the message boxes, and the restored window's place.
#include "GHelper/TextHelpers.h"
#include "app/MessageBoxDialogs.h"
#include "app/QtTranslations.h"
#include "app/QuelmApplication.h"
#include "app/ufrmMain.h"
#include "common/FakeClock.h"
#include "common/FakeDialogs.h"
#include "common/FakeServices.h"
#include "common/Mp3Fixtures.h"
#include "common/PlanTexts.h"
#include "common/RunLog.h"
#include "common/ShownWindow.h"
#include "common/TestDatabase.h"
#include "common/WindowParts.h"
#include "editors/EditorOpeners.h"
#include "editors/ufrmEditDay.h"
#include "editors/ufrmEditHoliday.h"
#include "editors/ufrmEditMaster.h"
#include "editors/ufrmEditMonth.h"
#include "editors/ufrmEditOnce.h"
#include "editors/ufrmEditWeek.h"
#include "grid/TVirtualTreeView.h"
#include "lists/PlanListCommands.h"
#include "settings/ufrmSetting.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// Holidays have no PlanType column, so snapshot() prefixes their rows with this kind to give them
// the same three parts as plans.
const QString kHolidayKind = QStringLiteral("节假日");
// When the once-only plans of seed() were queued: today, so that today's log is today's.
QDateTime queuedAt()
{
    // Matches the 07:10:00 and 07:10:01 times of the two queued plans in seed(); Desk starts its
    // clock three seconds after this.
    return QDateTime(QDate::currentDate(), QTime(7, 10, 0));
}
// The status that expectedAfter gives a row after 停止所选计划.
const QString kStopped2 = PlanStatusText(PlanStatus::StoppedByUser);

// The main window on fake services, shown and active, with its timers still.
struct Desk : ShownWindow
{
    // With show false the caller shows the window itself, as the restored-window test does through
    // ShowAtStart.
    explicit Desk(bool show = true)
        : ShownWindow(false)
    {
        // The real pointer stays out of the way of menus opened under test.
        QCursor::setPos(w.screen()->geometry().bottomRight());
        if (show) {
            // The lists load as the window shows: the queued once-only plans of seed() were
            // left by a start a moment before, within the catch-up window, and are queued again.
            const FakeClock startedAt(queuedAt().addSecs(3));
            // startedAt lives only in this block, so the clock is held at that moment just while
            // show() loads the lists.
            w.show();
        }
    }

    // Index order: 0 to 4 are the plan tabs in pgcPlan order, 5 is the queue and 6 is the log.
    // Every call looks up all seven views and picks one, so an index above 6 is out of range.
    TVirtualTreeView *View(int tab) const
    {
        return QList<TVirtualTreeView *>{
            Part<TVirtualTreeView>(w, "vstOnce"),    Part<TVirtualTreeView>(w, "vstDay"),
            Part<TVirtualTreeView>(w, "vstWeek"),    Part<TVirtualTreeView>(w, "vstMonth"),
            Part<TVirtualTreeView>(w, "vstHoliday"), Part<TVirtualTreeView>(w, "vstPlaying"),
            Part<TVirtualTreeView>(w, "vstLog")}[tab];
    }
    // Same index order as View.
    QMenu *Menu(int tab) const
    {
        return QList<QMenu *>{Part<QMenu>(w, "pmOnce"),    Part<QMenu>(w, "pmDay"),
                              Part<QMenu>(w, "pmWeek"),    Part<QMenu>(w, "pmMonth"),
                              Part<QMenu>(w, "pmHoliday"), Part<QMenu>(w, "pmPlaying"),
                              Part<QMenu>(w, "pmLog")}[tab];
    }
    // Only the four plan tabs have an editor derived from TfrmEditMaster; callers reach
    // frmEditHoliday for tab 4 on their own, and index 4 or above is out of range here.
    TfrmEditMaster *Editor(int tab) const
    {
        return QList<TfrmEditMaster *>{
            Part<TfrmEditOnce>(w, "frmEditOnce"), Part<TfrmEditDay>(w, "frmEditDay"),
            Part<TfrmEditWeek>(w, "frmEditWeek"), Part<TfrmEditMonth>(w, "frmEditMonth")}[tab];
    }
};

QString kindOfTab(int tab)
{
    // Same index order as View, so tab 4 gives the holiday kind.
    return QStringList{kOnce, kDaily, kWeekly, kMonthly, kHolidayKind}[tab];
}

QPoint rowCentre(TVirtualTreeView *view, int row)
{
    // The centre of the row's first cell, in viewport coordinates, which is what click() expects
    // with view->viewport() as target.
    return view->visualRect(view->model()->index(row, 0)).center();
}

QPoint belowRows(TVirtualTreeView *view)
{
    // 20 px in and 5 px above the viewport's bottom. This is empty space only while the rows do
    // not fill the list, as with the few seeded rows.
    return QPoint(20, view->viewport()->height() - 5);
}

// Mouse clicks go in through the window, as the window system delivers them: a right click
// brings its context-menu event.
void click(QWidget *target, const QPoint &pos, Qt::MouseButton button = Qt::LeftButton)
{
    // The click goes to the top-level window's QWindow at the point mapped into the top level, so
    // Qt routes it through the window system path.
    QWidget *top = target->window();
    QTest::mouseClick(top->windowHandle(), button, {}, target->mapTo(top, pos));
}

void key(QWidget *window, Qt::Key k, Qt::KeyboardModifiers mods = {})
{
    // Sent to the window's QWindow, so the key reaches whichever widget has the focus there.
    QTest::keyClick(window->windowHandle(), k, mods);
}

// Brings a plan list's tab to the front with a click on its tab; the queue and the log
// (tabs 5 and 6 here) are always shown.
bool showTab(const Desk &d, int tab)
{
    if (tab >= 5)
        return true;
    auto *pages = Part<QTabWidget>(d.w, "pgcPlan");
    // A real click on the tab heading, so any focus and selection handling tied to the click runs
    // as it would for the operator.
    click(pages->tabBar(), pages->tabBar()->tabRect(tab).center());
    // Returns false if the tab does not become current within qWaitFor's default timeout; callers
    // wrap this in QVERIFY.
    return QTest::qWaitFor([&] { return pages->currentIndex() == tab; });
}

QMenu *openMenu()
{
    // Menus open through the event loop, so this polls the active popup. After the timeout it
    // returns whatever was found last, which may be null or a hidden menu, and callers compare it
    // with the expected menu.
    QMenu *menu = nullptr;
    (void)QTest::qWaitFor([&] {
        menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        return menu && menu->isVisible();
    });
    return menu;
}

// Moves down the open menu to the item and chooses it with Enter.
bool chooseByKeys(QMenu *menu, const QString &caption)
{
    // Up to 20 Down presses, which covers these menus. QMenu skips separators and disabled items,
    // so only items the keyboard can reach can match.
    for (int i = 0; i < 20; ++i) {
        key(menu, Qt::Key_Down);
        if (menu->activeAction() && menu->activeAction()->text() == caption) {
            // Enter is pressed only once the wanted caption is active; the item counts as chosen
            // when the menu has closed.
            key(menu, Qt::Key_Return);
            return QTest::qWaitFor([menu] { return !menu->isVisible(); });
        }
    }
    // The caption never became active within 20 presses, and nothing was chosen.
    return false;
}

// Every plan and holiday as "kind|name|status", sorted.
QStringList snapshot(const TestDatabase &db)
{
    // Each column pair is joined with | into one string. Sorting afterwards makes the comparison
    // independent of the database's row order.
    QStringList rows = db.Column(
        QStringLiteral("select PlanType || '|' || PlanName || '|' || Status from tb_Plan"));
    for (const QString &h :
         db.Column(QStringLiteral("select HolidayName || '|' || Status from tb_Holiday")))
        rows << kHolidayKind + QLatin1Char('|') + h;
    rows.sort();
    return rows;
}

QString nameOf(const QString &kind, int row)
{
    // The first two characters of the kind, then 甲 for row 0 and 乙 for any other row, so the
    // holiday kind gives 节假甲 and 节假乙.
    return kind.left(2) + (row == 0 ? QStringLiteral("甲") : QStringLiteral("乙"));
}

// Two plans of each kind (the first enabled, the second disabled), two holidays alike, and two
// once-only plans waiting in the queue. Each plan has a music file of its own.
void seed(const TestDatabase &db, const QString &musicFolder)
{
    // Indexed like kinds: a fixed date for once-only plans, then the daily, weekly and monthly
    // play dates.
    const QStringList dates{QStringLiteral("2099-01-01"), PlanText::EveryDay,
                            QStringLiteral("每周一"), QStringLiteral("每月1号")};
    const QStringList kinds{kOnce, kDaily, kWeekly, kMonthly};
    for (int k = 0; k < kinds.size(); ++k)
        for (int row = 0; row < 2; ++row) {
            const QString name = nameOf(kinds[k], row);
            // Row 0 plays 08:00:00–08:00:30 and row 1 plays 09:00:00–09:00:30. The music path
            // matches the copies made in initTestCase.
            db.AddPlan(kinds[k], row == 0 ? kEnabled : kDisabled, name, dates[k],
                       QStringLiteral("0%1:00:00").arg(8 + row),
                       QStringLiteral("0%1:00:30").arg(8 + row),
                       musicFolder + QLatin1Char('/') + name + QStringLiteral(".mp3"));
        }
    db.AddHoliday(nameOf(kHolidayKind, 0), kEnabled, QStringLiteral("2099-01-01"),
                  QStringLiteral("2099-01-02"));
    db.AddHoliday(nameOf(kHolidayKind, 1), kDisabled, QStringLiteral("2099-02-01"),
                  QStringLiteral("2099-02-02"));
    // Today in the program's date format, so the queued plans fall within the catch-up window when
    // Desk starts.
    const QString today = queuedAt().date().toString(PlanText::DateFormat);
    db.AddPlan(kOnce, kWaiting, QStringLiteral("排队甲"), today, QStringLiteral("07:10:00"),
               QStringLiteral("07:10:30"));
    // One second after 排队甲, and the queue shows it as its second row (row 1 in the queue test).
    db.AddPlan(kOnce, kWaiting, QStringLiteral("排队乙"), today, QStringLiteral("07:10:01"),
               QStringLiteral("07:10:30"));
}

// The snapshot after a menu item acted on `name` of `kind`.
QStringList expectedAfter(QStringList rows, const QString &kind, const QString &item,
                          const QString &name)
{
    // Walks backwards so that removeAt does not shift rows that have not been visited yet.
    for (int i = rows.size() - 1; i >= 0; --i) {
        const QStringList parts = rows[i].split(QLatin1Char('|'));
        // Only rows of the acted-on kind change; every other list must stay as it was.
        if (parts[0] != kind)
            continue;
        // 删除全部 takes the kind's queued and ended plans too; the rest only listed ones.
        const bool listed = parts[2] == kEnabled || parts[2] == kDisabled;
        if (!listed && item != QStringLiteral("删除全部") && item != QStringLiteral("停止所选计划"))
            continue;
        const bool target = parts[1] == name;
        // For example, 删除 on 节假甲 removes only the 节假|节假甲 row, while 删除全部 removes every row of the
        // kind, queued ones included.
        if (item == QStringLiteral("删除全部") || (item == QStringLiteral("删除") && target))
            rows.removeAt(i);
        else if (item == QStringLiteral("启用全部") || (item == QStringLiteral("启用") && target))
            rows[i] = kind + QLatin1Char('|') + parts[1] + QLatin1Char('|') + kEnabled;
        else if (item == QStringLiteral("禁用全部") || (item == QStringLiteral("禁用") && target))
            rows[i] = kind + QLatin1Char('|') + parts[1] + QLatin1Char('|') + kDisabled;
        else if (item == QStringLiteral("停止所选计划") && target)
            rows[i] = kind + QLatin1Char('|') + parts[1] + QLatin1Char('|') + kStopped2;
    }
    // Sorted again so that the result compares directly with snapshot().
    rows.sort();
    return rows;
}

// _NET_WM_NAME of a window as the window manager reads it, or empty.
QString netWmName(QWidget *window)
{
    // Asks the X server through xprop, so the title is the one stored on the window and not Qt's
    // own copy.
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window->winId()),
                                          QStringLiteral("_NET_WM_NAME")});
    // A hung or missing xprop gives an empty title.
    if (!xprop.waitForFinished(5000))
        return {};
    const QString out = QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
    const qsizetype first = out.indexOf(QLatin1Char('"'));
    const qsizetype last = out.lastIndexOf(QLatin1Char('"'));
    // The value between the first and last double quote of xprop's output, so quotes inside the
    // title stay. Output without a pair of quotes gives an empty string.
    return first >= 0 && last > first ? out.mid(first + 1, last - first - 1) : QString();
}

QString titleOnScreen(QWidget *window)
{
    QString title;
    (void)QTest::qWaitFor([&] {
        // The property can be set after the window is exposed, so this polls until it is
        // non-empty; it stays empty if it never appears.
        title = netWmName(window);
        return !title.isEmpty();
    });
    return title;
}

} // namespace

// Each test builds a Desk on its own fresh database and recorded boxes; the music files are made
// once for the whole run.
class TestDesktop : public QObject
{
    Q_OBJECT

    QTemporaryDir FMusic;
    // Each test's own plan.dll and recorded boxes, made anew before it and gone after it.
    std::unique_ptr<TestDatabase> FDb;
    std::unique_ptr<FakeDialogs> FBoxes;

private slots:
    void initTestCase()
    {
        // Skips every test in the class when Qt runs on anything but the X platform.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs a real X server (tests/app/with-desktop.sh)");
        // Named as the program names itself; Qt's translations come later.
        TQuelmApplication::SetIdentity();
        QVERIFY(FMusic.isValid());
        // One MP3 is made and copied under each seeded plan's name. Each plan then has its own
        // path, so 试听 can be checked by path.
        const QString first = FMusic.filePath(QStringLiteral("tone.mp3"));
        QVERIFY(MakeMp3(first, 1));
        for (const QString &kind : {kOnce, kDaily, kWeekly, kMonthly})
            for (int row : {0, 1})
                QVERIFY(QFile::copy(first, FMusic.filePath(nameOf(kind, row) + ".mp3")));
    }
    void init()
    {
        FDb = std::make_unique<TestDatabase>();
        FBoxes = std::make_unique<FakeDialogs>();
    }
    void cleanup()
    {
        // Reset in the reverse order of init().
        FBoxes.reset();
        FDb.reset();
    }

    void listMenuItemsActOnTheRightListAndRow_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("row");
        const QStringList planItems{"试听", "添加",     "修改",     "删除",    "启用",
                                    "禁用", "启用全部", "禁用全部", "删除全部"};
        for (int tab = 0; tab < 5; ++tab)
            for (const QString &item : planItems) {
                // The holiday list has no 试听 item.
                if (tab == 4 && item == QStringLiteral("试听"))
                    continue;
                // 启用 on the disabled second row; the others on the enabled first row.
                const int row = item == QStringLiteral("启用") ? 1 : 0;
                QTest::addRow("%s %s", qPrintable(kindOfTab(tab)), qPrintable(item))
                    << tab << item << row;
            }
        // Row 1 of the queue is 排队乙, the later of the two queued plans.
        QTest::addRow("queue 停止所选计划") << 5 << QStringLiteral("停止所选计划") << 1;
    }

    // A right click on a row (not the focused one) opens the list's own menu at the pointer;
    // the item chosen with the keyboard acts on that row of that list only.
    void listMenuItemsActOnTheRightListAndRow()
    {
        QFETCH(int, tab);
        QFETCH(QString, item);
        QFETCH(int, row);
        seed(*FDb, FMusic.path());
        Desk d;
        QVERIFY(QTest::qWaitForWindowActive(&d.w));
        QVERIFY(showTab(d, tab));
        TVirtualTreeView *view = d.View(tab);
        const QString kind = tab < 5 ? kindOfTab(tab) : kOnce;
        const QString name = tab < 5 ? nameOf(kind, row) : QStringLiteral("排队乙");
        // The name is in column 4 of plan lists and the queue, and in column 3 of the holiday
        // list. The row must hold the expected entry before anything acts on it.
        QCOMPARE(view->Adapter()->GetCell(tab == 4 ? 3 : 4, row), name);
        // Another row is focused first: the right click must move the focus.
        click(view->viewport(), rowCentre(view, 1 - row));
        // Taken after the left click, so only the menu item's effect is compared.
        const QStringList before = snapshot(*FDb);

        const QPoint at = rowCentre(view, row);
        click(view->viewport(), at, Qt::RightButton);
        QMenu *menu = openMenu();
        QCOMPARE(menu, d.Menu(tab));
        // The menu opens exactly at the point of the right click.
        QCOMPARE(menu->pos(), view->viewport()->mapToGlobal(at));
        QCOMPARE(view->Adapter()->GetFocusedRow(), row);
        // A single yes answer, for 删除全部's question; every other item must ask nothing.
        FBoxes->Answers = {true};
        QVERIFY(chooseByKeys(menu, item));

        if (item == QStringLiteral("添加") || item == QStringLiteral("修改")) {
            QDialog *editor =
                tab == 4 ? static_cast<QDialog *>(Part<TfrmEditHoliday>(d.w, "frmEditHoliday"))
                         : d.Editor(tab);
            QLineEdit *nameField =
                tab == 4 ? Part<TfrmEditHoliday>(d.w, "frmEditHoliday")->edtHolidayName
                         : d.Editor(tab)->edtPlanName;
            QTRY_VERIFY(editor->isVisible());
            // The holiday editor's caption is built from HolidayListName, and a plan editor's
            // caption from its kind.
            const QString listName = tab == 4 ? HolidayListName : kind;
            QCOMPARE(editor->windowTitle(), item == QStringLiteral("添加")
                                                ? AddCaption(listName)
                                                : ChangeCaption(listName));
            if (item == QStringLiteral("修改"))
                QCOMPARE(nameField->text(), name);
            // The editor opens with the focus on the name.
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(nameField));
        } else if (item == QStringLiteral("试听")) {
            const QString music = FMusic.filePath(name + ".mp3");
            // The preview must be handed this row's own file; a wrong row would show another path.
            QTRY_VERIFY2(d.fakes.Preview->Calls.contains("SetFileName:" + music),
                         qPrintable(d.fakes.Preview->Calls.join(", ")));
        } else if (item == QStringLiteral("删除全部")) {
            QCOMPARE(FBoxes->Questions, QStringList{tab == 4 ? DeleteAllHolidaysQuestion()
                                                             : DeleteAllPlansQuestion(kind)});
        }
        // QTRY waits for the command's database write to show.
        QTRY_COMPARE(snapshot(*FDb), expectedAfter(before, kind, item, name));
        if (item != QStringLiteral("删除全部"))
            QVERIFY(FBoxes->Questions.isEmpty());
        QVERIFY(FBoxes->Errors.isEmpty());
    }

    void rowCommandsDoNothingWithoutAChosenRow_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("item");
        // Three ways of reaching the list times six row commands gives eighteen rows.
        for (const char *before : {"reload without a chosen row", "tab switch", "menu closed"})
            for (const char *item : {"修改", "删除", "启用", "禁用", "试听", "立即播放"})
                QTest::addRow("%s, %s", before, item) << before << item;
    }

    // Qt makes the first row current when the list gets the focus back; the row commands
    // must still find no row chosen and do nothing.
    void rowCommandsDoNothingWithoutAChosenRow()
    {
        QFETCH(QString, before);
        QFETCH(QString, item);
        seed(*FDb, FMusic.path());
        Desk d;
        QVERIFY(QTest::qWaitForWindowActive(&d.w));
        QVERIFY(showTab(d, 1));
        TVirtualTreeView *view = Part<TVirtualTreeView>(d.w, "vstDay");

        if (before == QLatin1String("reload without a chosen row")) {
            // 禁用全部 from empty space reloads the list; no row was chosen, none is after.
            click(view->viewport(), belowRows(view), Qt::RightButton);
            QVERIFY(chooseByKeys(openMenu(), QStringLiteral("禁用全部")));
            // Waits for the reload's write before going on, so the focus check below sees the list
            // after its reload.
            QTRY_COMPARE(FDb->Column("select Status from tb_Plan where PlanName='"
                                     + nameOf(kDaily, 0) + "'"),
                         QStringList{kDisabled});
        } else if (before == QLatin1String("tab switch")) {
            // A row chosen on another tab; switching back hides the list that had the focus.
            QVERIFY(showTab(d, 2));
            // A left click on the weekly list's second row, which leaves a chosen row there.
            click(Part<TVirtualTreeView>(d.w, "vstWeek")->viewport(),
                  rowCentre(Part<TVirtualTreeView>(d.w, "vstWeek"), 1));
            QVERIFY(showTab(d, 1));
        } else {
            // The menu is opened on empty space and closed with Escape, with nothing chosen.
            click(view->viewport(), belowRows(view), Qt::RightButton);
            QMenu *menu = openMenu();
            QVERIFY(menu);
            key(menu, Qt::Key_Escape);
            QTRY_VERIFY(!menu->isVisible());
        }
        // Into the list by keyboard, where Qt makes a row current by itself.
        view->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(view->hasFocus());
        // Even though Qt made a row current when the list took the focus, the list reports no
        // chosen row.
        QCOMPARE(view->Adapter()->GetFocusedRow(), -1);
        const QStringList rows = snapshot(*FDb);
        // Remembered because 立即播放 would add to the queue.
        const int queued = d.w.Lists.vstPlaying.GetRowCount();

        // Shift+F10 opens the context menu of the list that has the focus.
        key(&d.w, Qt::Key_F10, Qt::ShiftModifier);
        QMenu *menu = openMenu();
        QCOMPARE(menu, Part<QMenu>(d.w, "pmDay"));
        QVERIFY(chooseByKeys(menu, item));
        // Nothing is awaited here because nothing should happen. The pause and the pass through
        // the event loop give a deferred command the chance to run before the checks.
        QTest::qWait(50);
        QCoreApplication::processEvents();
        QCOMPARE(snapshot(*FDb), rows);
        QVERIFY(!Part<TfrmEditDay>(d.w, "frmEditDay")->isVisible());
        QVERIFY(d.fakes.Preview->Calls.isEmpty());
        QCOMPARE(d.w.Lists.vstPlaying.GetRowCount(), queued);
        QVERIFY(FBoxes->Questions.isEmpty());
    }

    void rightClickOnEmptySpaceStopsNothing()
    {
        seed(*FDb, FMusic.path());
        Desk d;
        QVERIFY(QTest::qWaitForWindowActive(&d.w));
        TVirtualTreeView *queue = Part<TVirtualTreeView>(d.w, "vstPlaying");
        // A row is focused first, so the right click on empty space below must clear it.
        click(queue->viewport(), rowCentre(queue, 0));
        const QStringList rows = snapshot(*FDb);
        click(queue->viewport(), belowRows(queue), Qt::RightButton);
        QMenu *menu = openMenu();
        QCOMPARE(menu, Part<QMenu>(d.w, "pmPlaying"));
        QCOMPARE(queue->Adapter()->GetFocusedRow(), -1);
        QVERIFY(chooseByKeys(menu, QStringLiteral("停止所选计划")));
        QCoreApplication::processEvents();
        QCOMPARE(snapshot(*FDb), rows);
        // Both queued plans are still there.
        QCOMPARE(queue->Adapter()->GetRowCount(), 2);
    }

    // A header opens nothing; a tab heading opens its own list's menu.
    void headerRightClickOpensNoMenu()
    {
        seed(*FDb, FMusic.path());
        Desk d;
        QVERIFY(QTest::qWaitForWindowActive(&d.w));
        // All seven tabs; showTab does nothing for the queue and the log.
        for (int tab = 0; tab < 7; ++tab) {
            QVERIFY(showTab(d, tab));
            QHeaderView *header = d.View(tab)->header();
            // A point 20 px past the first section, halfway down the header.
            click(header->viewport(), QPoint(header->sectionSize(0) + 20, header->height() / 2),
                  Qt::RightButton);
            QCoreApplication::processEvents();
            // kindOfTab has five entries, so the queue and log tabs are labelled with index 4 in
            // the message.
            QVERIFY2(!QApplication::activePopupWidget(), qPrintable(kindOfTab(std::min(tab, 4))));
        }
        QTabBar *bar = Part<QTabWidget>(d.w, "pgcPlan")->tabBar();
        // The once-only tab's heading, right-clicked.
        click(bar, bar->tabRect(0).center(), Qt::RightButton);
        QMenu *menu = openMenu();
        QCOMPARE(menu, Part<QMenu>(d.w, "pmOnce"));
        key(menu, Qt::Key_Escape);
        QTRY_VERIFY(!menu->isVisible());
    }

    void logMenu_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("tip");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<int>("stored");
        const QString today = QStringLiteral("↓ 今天运行日志 (筛选: 请在列表框中点击鼠标右键)");
        const QString all = QStringLiteral("↓ 全部运行日志 (筛选: 请在列表框中点击鼠标右键)");
        QTest::addRow("today") << "显示今天运行日志" << false << today
                               << QStringList{"今天晚", "今天早"} << 3;
        QTest::addRow("all") << "显示全部运行日志" << false << all
                             << QStringList{"今天晚", "今天早", "昨天末"} << 3;
        QTest::addRow("delete all, No")
            << "删除全部运行日志" << false << all << QStringList{"今天晚", "今天早", "昨天末"} << 3;
        QTest::addRow("delete all, Yes") << "删除全部运行日志" << true << all << QStringList{} << 0;
    }

    // Today's view leaves out yesterday's 23:59:59 row; 删除全部运行日志 asks first.
    void logMenu()
    {
        QFETCH(QString, item);
        QFETCH(bool, answer);
        QFETCH(QString, tip);
        QFETCH(QStringList, shown);
        QFETCH(int, stored);
        const QDate today = QDate::currentDate();
        // Inserts a completed daily log row under the given name, with CreateTime in
        // PlanText::StampFormat; the other columns are fixed.
        auto addLog = [&](const QString &name, const QDateTime &at) {
            FDb->Exec(QStringLiteral("insert into tb_Log (CreateTime, PlanType, Status, PlanName, "
                                     "PlayDate, BeginTime, EndTime, MusicUrl, LimitBeginDate, "
                                     "LimitEndDate) values ('%1', '%2', '%3', '%4', '每天', "
                                     "'08:00:00', '08:00:30', '/m.mp3', '不限制', '不限制')")
                          .arg(at.toString(PlanText::StampFormat), kDaily, kCompleted, name));
        };
        // Rows at 23:59:59 yesterday and at 00:00:00 and 00:00:01 today sit on both sides of
        // midnight. Today's view must start exactly at 00:00:00, and the expected lists show the
        // newest first.
        addLog(QStringLiteral("昨天末"), QDateTime(today.addDays(-1), QTime(23, 59, 59)));
        addLog(QStringLiteral("今天早"), QDateTime(today, QTime(0, 0, 0)));
        addLog(QStringLiteral("今天晚"), QDateTime(today, QTime(0, 0, 1)));
        // Made after the inserts, so the log loads these rows when the window shows.
        Desk d;
        QVERIFY(QTest::qWaitForWindowActive(&d.w));
        TVirtualTreeView *log = Part<TVirtualTreeView>(d.w, "vstLog");
        // The delete rows start from the full view.
        if (item == QStringLiteral("删除全部运行日志")) {
            click(log->viewport(), belowRows(log), Qt::RightButton);
            QVERIFY(chooseByKeys(openMenu(), QStringLiteral("显示全部运行日志")));
        }
        QTRY_VERIFY(log->Adapter()->GetRowCount() > 0);

        // Only the delete rows ask, and they read this answer.
        FBoxes->Answers = {answer};
        click(log->viewport(), rowCentre(log, 0), Qt::RightButton);
        QMenu *menu = openMenu();
        QCOMPARE(menu, Part<QMenu>(d.w, "pmLog"));
        QVERIFY(chooseByKeys(menu, item));
        if (item == QStringLiteral("删除全部运行日志"))
            QTRY_COMPARE(FBoxes->Questions, QStringList{DeleteAllLogQuestion()});
        else
            QVERIFY(FBoxes->Questions.isEmpty());
        QTRY_COMPARE(Part<QLabel>(d.w, "lblLogTip")->text(), tip);
        QStringList names;
        (void)QTest::qWaitFor([&] {
            names.clear();
            for (int r = 0; r < log->Adapter()->GetRowCount(); ++r)
                names << log->Adapter()->GetCell(5, r);
            return names == shown;
        });
        QCOMPARE(names, shown);
        // Only the Yes row empties the stored log.
        QCOMPARE(RunLog::Count(FDb->DbPath()), stored);
    }

    void accessibleNames_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QStringList>("mustSee");
        QTest::addRow("main window")
            << "frmMain"
            << QStringList{"button '播放'",       "button '暂停'",       "button '停止'",
                           "slider '左声道音量'", "slider '右声道音量'", "button '系统设置'",
                           "list '运行日志'"};
        QTest::addRow("once editor")
            << "frmEditOnce" << QStringList{"text field '计划名称'", "button '选择音乐文件'"};
        QTest::addRow("weekly editor") << "frmEditWeek" << QStringList{"check box '周一'"};
        QTest::addRow("monthly editor")
            << "frmEditMonth" << QStringList{"text field '限制日期：开始日期'"};
        QTest::addRow("holiday editor")
            << "frmEditHoliday" << QStringList{"text field '节假日名称'"};
        QTest::addRow("settings") << "frmSetting" << QStringList{"check box '开机自动启动'"};
    }

    // As a screen reader sees them: no button, slider, check box, text field, drop-down or
    // list without a name.
    void accessibleNames()
    {
        QFETCH(QString, window);
        QFETCH(QStringList, mustSee);
        // Skips when python3 is missing or cannot import pyatspi; execute returns the exit code,
        // which is nonzero if the import fails.
        if (!QFile::exists(QStringLiteral("/usr/bin/python3"))
            || QProcess::execute(QStringLiteral("/usr/bin/python3"),
                                 {QStringLiteral("-c"), QStringLiteral("import pyatspi")})
                   != 0)
            QSKIP("no python3-pyatspi");
        seed(*FDb, FMusic.path());
        Desk d;
        QVERIFY(QTest::qWaitForWindowActive(&d.w));
        // "frmMain" means the main window itself; any other name is looked up among its children.
        QWidget *shown = window == QLatin1String("frmMain") ? static_cast<QWidget *>(&d.w)
                                                            : d.w.findChild<QWidget *>(window);
        QVERIFY(shown);
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown));

        QProcess walk;
        walk.setProcessChannelMode(QProcess::MergedChannels);
        // The script is found next to the test by QFINDTESTDATA and is given the application name
        // and the window's title to find it. Its "seen: " lines are checked below.
        walk.start(QStringLiteral("/usr/bin/python3"),
                   {QFINDTESTDATA("atspi_unnamed.py"), QCoreApplication::applicationName(),
                    shown->windowTitle()});
        QVERIFY(walk.waitForStarted());
        // The walk asks this process over the bus: the event loop must keep running.
        QTRY_VERIFY_WITH_TIMEOUT(walk.state() == QProcess::NotRunning, 120000);
        const QString out = QString::fromUtf8(walk.readAll());
        // A nonzero exit fails with the script's whole output.
        QVERIFY2(walk.exitCode() == 0, qPrintable(out));
        for (const QString &line : mustSee)
            QVERIFY2(out.contains(QStringLiteral("seen: ") + line), qPrintable(line + "\n" + out));
    }

    void keyboardPaths_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("focused");
        // Tab moves into the list, the first Down focuses row 0 and a second Down focuses row 1,
        // so this row expects row 1 focused.
        QTest::addRow("menu key, 删除")
            << QStringList{"Tab", "Down", "Down", "Menu"} << "删除" << 1;
        QTest::addRow("Shift+F10, 删除") << QStringList{"Tab", "Down", "Shift+F10"} << "删除" << 0;
        QTest::addRow("menu key, 禁用") << QStringList{"Tab", "Down", "Menu"} << "禁用" << 0;
        QTest::addRow("Enter") << QStringList{"Tab", "Down", "Down", "Return"} << "" << 1;
        // Without a Down no row is focused, and -1 is expected.
        QTest::addRow("Shift+F10 without a row, 删除")
            << QStringList{"Tab", "Shift+F10"} << "删除" << -1;
        QTest::addRow("menu key without a row, 修改") << QStringList{"Tab", "Menu"} << "修改" << -1;
        QTest::addRow("Enter without a row") << QStringList{"Tab", "Return"} << "" << -1;
    }

    // From the tab strip: Tab into the daily list, Down to a row, the menu key or Shift+F10,
    // Down to the item, Enter. The menu opens at the focused row (the list's corner without
    // one) and its commands act on that row only.
    void keyboardPaths()
    {
        QFETCH(QStringList, keys);
        QFETCH(QString, item);
        QFETCH(int, focused);
        seed(*FDb, FMusic.path());
        Desk d;
        QVERIFY(QTest::qWaitForWindowActive(&d.w));
        auto *tabs = Part<QTabWidget>(d.w, "pgcPlan");
        auto *view = Part<TVirtualTreeView>(d.w, "vstDay");
        // The daily tab is current and the tab strip has the focus, so the first Tab goes into
        // vstDay.
        tabs->setCurrentIndex(1);
        tabs->tabBar()->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(tabs->tabBar()->hasFocus());
        const QStringList before = snapshot(*FDb);
        for (const QString &k : keys) {
            // Names map to keys; any name not listed is taken as Shift+F10.
            if (k == QLatin1String("Tab"))
                key(&d.w, Qt::Key_Tab);
            else if (k == QLatin1String("Down"))
                key(&d.w, Qt::Key_Down);
            else if (k == QLatin1String("Return"))
                key(&d.w, Qt::Key_Return);
            else if (k == QLatin1String("Menu"))
                key(&d.w, Qt::Key_Menu);
            else
                key(&d.w, Qt::Key_F10, Qt::ShiftModifier);
            // After a Tab the focus must have reached the list before the next key is sent.
            if (k == QLatin1String("Tab"))
                QTRY_VERIFY(view->hasFocus());
        }
        QCOMPARE(view->Adapter()->GetFocusedRow(), focused);
        const QString name = focused >= 0 ? nameOf(kDaily, focused) : QString();
        auto *editor = Part<TfrmEditDay>(d.w, "frmEditDay");
        // The Return rows have no item. Enter on a focused row opens the daily editor for that
        // row, and without a row nothing opens and nothing changes.
        if (item.isEmpty()) {
            if (focused >= 0) {
                QTRY_VERIFY(editor->isVisible());
                QCOMPARE(editor->edtPlanName->text(), name);
                QCOMPARE(editor->windowTitle(), ChangeCaption(kDaily));
            } else {
                QCoreApplication::processEvents();
                QVERIFY(!editor->isVisible());
            }
            QCOMPARE(snapshot(*FDb), before);
            return;
        }
        QMenu *menu = openMenu();
        QCOMPARE(menu, Part<QMenu>(d.w, "pmDay"));
        // The expected corner is the bottom-left of the focused row's first cell, or the list
        // widget's own top-left without a row, both in global coordinates.
        const QPoint corner = focused >= 0 ? view->viewport()->mapToGlobal(
                                  view->visualRect(view->model()->index(focused, 0)).bottomLeft())
                                           : view->mapToGlobal(QPoint(0, 0));
        // Two pixels of slack, measured as Manhattan distance.
        QVERIFY2((menu->pos() - corner).manhattanLength() <= 2,
                 qPrintable(QStringLiteral("menu at %1,%2, expected %3,%4")
                                .arg(menu->pos().x())
                                .arg(menu->pos().y())
                                .arg(corner.x())
                                .arg(corner.y())));
        QVERIFY(chooseByKeys(menu, item));
        if (focused >= 0) {
            QTRY_COMPARE(snapshot(*FDb), expectedAfter(before, kDaily, item, name));
        } else {
            // Nothing is awaited here because nothing should happen; the pause and the event pass
            // let a deferred command run first.
            QTest::qWait(50);
            QCoreApplication::processEvents();
            QCOMPARE(snapshot(*FDb), before);
            QVERIFY(!editor->isVisible());
        }
    }

    // The Tab key walks the main window's controls in their visual order.
    void mainWindowTabOrder()
    {
        seed(*FDb, FMusic.path());
        Desk d;
        QVERIFY(QTest::qWaitForWindowActive(&d.w));
        auto *tabs = Part<QTabWidget>(d.w, "pgcPlan");
        tabs->tabBar()->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(tabs->tabBar()->hasFocus());
        QStringList order;
        // Six Tab presses from the tab strip, noting the widget that has the focus after each one.
        for (int i = 0; i < 6; ++i) {
            key(&d.w, Qt::Key_Tab);
            QCoreApplication::processEvents();
            order << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                  : QString());
        }
        // The current tab's list comes first, then the queue, the log, the two volume sliders and
        // the settings button.
        QCOMPARE(order, (QStringList{"vstOnce", "vstPlaying", "vstLog", "trckbrLeft", "trckbrRight",
                                     "btnSetting"}));
    }

    void dialogTabOrder_data()
    {
        QTest::addColumn<QString>("window");
        for (const char *w : {"frmEditOnce", "frmEditDay", "frmEditWeek", "frmEditMonth",
                              "frmEditHoliday", "frmSetting"})
            QTest::addRow("%s", w) << w;
    }

    // Row by row from the top, each row left to right, and round to the start.
    void dialogTabOrder()
    {
        QFETCH(QString, window);
        Desk d;
        QVERIFY(QTest::qWaitForWindowActive(&d.w));
        auto *dialog = d.w.findChild<QWidget *>(window);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        // Walks the dialog's focus chain to the first widget that takes Tab focus and is enabled
        // and visible.
        QWidget *first = dialog->nextInFocusChain();
        while (
            first
            && !(first->focusPolicy() & Qt::TabFocus && first->isEnabled() && first->isVisible()))
            first = first->nextInFocusChain();
        QVERIFY(first);
        first->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), first);
        // One stop per control (Tab also steps through a date field's parts).
        QList<QWidget *> stops;
        // At most 60 presses; the walk stops as soon as the focus is back on the first stop.
        for (int i = 0; i < 60; ++i) {
            QWidget *f = QApplication::focusWidget();
            // Repeats in a row are merged, because a date field keeps the focus while Tab moves
            // through its sections.
            if (stops.isEmpty() || stops.last() != f)
                stops << f;
            key(dialog, Qt::Key_Tab);
            QCoreApplication::processEvents();
            if (QApplication::focusWidget() == first)
                break;
        }
        QCOMPARE(QApplication::focusWidget(), first);
        // A round of fewer than three stops would make the order check below meaningless.
        QVERIFY(stops.size() >= 3);
        // The round starts at the top-left control.
        auto centre = [dialog](QWidget *w) { return w->mapTo(dialog, w->rect().center()); };
        auto before = [&](QWidget *a, QWidget *b) {
            const QPoint ca = centre(a), cb = centre(b);
            // Centres within 8 px vertically count as one row and are ordered left to right;
            // otherwise the upper one comes first. For example, (10,50) comes before (200,55).
            return std::abs(ca.y() - cb.y()) <= 8 ? ca.x() < cb.x() : ca.y() < cb.y();
        };
        const auto top = std::min_element(stops.begin(), stops.end(), before);
        // Rotating puts the top-left stop first. Then each neighbouring pair must be in order; the
        // wrap from the last stop back to the first is not checked.
        std::rotate(stops.begin(), top, stops.end());
        QStringList names;
        for (QWidget *w : stops)
            names << w->objectName();
        for (int i = 1; i < stops.size(); ++i)
            QVERIFY2(before(stops[i - 1], stops[i]), qPrintable(names.join(", ")));
    }

    void titlesAreExactlyTheCaptions()
    {
        Desk d;
        QVERIFY(QTest::qWaitForWindowActive(&d.w));
        // Each window with its exact caption, the master editor included, shown on its own.
        const QList<QPair<QWidget *, QString>> windows = {
            {&d.w, ProgramCaption()},
            {Part<TfrmEditMaster>(d.w, "frmEditMaster"), "主窗口"},
            {Part<TfrmEditOnce>(d.w, "frmEditOnce"), "编辑：一次性定时播放"},
            {Part<TfrmEditDay>(d.w, "frmEditDay"), "编辑：每天定期播放"},
            {Part<TfrmEditWeek>(d.w, "frmEditWeek"), "编辑：每周定期播放"},
            {Part<TfrmEditMonth>(d.w, "frmEditMonth"), "编辑：每月定期播放"},
            {Part<TfrmEditHoliday>(d.w, "frmEditHoliday"), "编辑：排除节假日"},
            {Part<TfrmSetting>(d.w, "frmSetting"), "系统设置"},
        };
        for (const auto &[window, caption] : windows) {
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window));
            QCOMPARE(titleOnScreen(window), caption);
            // Hidden again so that only one dialog is up at a time; the main window stays.
            if (window != &d.w)
                window->hide();
        }
        // An editor opened by its command takes the command's caption, and only that.
        ShowEditorForAdd(*Part<TfrmEditDay>(d.w, "frmEditDay"));
        QVERIFY(QTest::qWaitForWindowExposed(Part<TfrmEditDay>(d.w, "frmEditDay")));
        // Polled, because the caption is set when the editor opens.
        QTRY_COMPARE(netWmName(Part<TfrmEditDay>(d.w, "frmEditDay")), AddCaption(kDaily));
    }

    void messageBoxes_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("buttons");
        QTest::addRow("question") << "ask"
                                  << "确认" << QStringList{"是", "否"};
        QTest::addRow("info") << "info"
                              << "完成" << QStringList{"确定"};
        QTest::addRow("error") << "error"
                               << "错误" << QStringList{"确定"};
        QTest::addRow("message") << "message" << ProgramCaption() << QStringList{"确定"};
    }

    // Chinese buttons even before Qt's translations are loaded, and the title as given.
    void messageBoxes()
    {
        QFETCH(QString, kind);
        QFETCH(QString, title);
        QFETCH(QStringList, buttons);
        TMessageBoxDialogs boxes;
        QStringList seen;
        QString seenTitle;
        // AskYesNo and the Show calls block in the box's modal loop, and this timer runs inside
        // that loop to read and answer the box.
        QTimer poll;
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            // Stopped first, because titleOnScreen runs the event loop and the next tick would
            // otherwise enter this handler again.
            poll.stop();
            for (QAbstractButton *b : box->buttons())
                seen << b->text();
            seenTitle = titleOnScreen(box);
            // Enter takes the default button: Yes for a question.
            key(box, Qt::Key_Return);
        });
        poll.start();
        bool answer = false;
        if (kind == QLatin1String("ask"))
            answer = boxes.AskYesNo(QStringLiteral("选择【是】/【否】"));
        else if (kind == QLatin1String("info"))
            boxes.ShowInfo(QStringLiteral("提示"));
        else if (kind == QLatin1String("error"))
            boxes.ShowError(QStringLiteral("提示"));
        else
            boxes.ShowMessage(QStringLiteral("提示"));
        // Both lists are sorted, so the buttons' order is not part of the check.
        seen.sort();
        buttons.sort();
        QCOMPARE(seen, buttons);
        QCOMPARE(seenTitle, title);
        // Only the question returns true, since Enter took its default Yes.
        QCOMPARE(answer, kind == QLatin1String("ask"));
    }

    void qtTextsAreChinese()
    {
        // An empty folder has no translation files, so installing fails and Qt's texts stay
        // English; the default location is then expected to work.
        const QTemporaryDir none;
        QVERIFY(!InstallQtTranslations(none.path()));
        QCOMPARE(QCoreApplication::translate("QLineEdit", "&Undo"), QStringLiteral("&Undo"));
        QVERIFY(InstallQtTranslations());
        const QString undo = QCoreApplication::translate("QLineEdit", "&Undo");
        QVERIFY2(undo != QLatin1String("&Undo"), qPrintable(undo));
        const QString open = QCoreApplication::translate("QFileDialog", "Open");
        QVERIFY2(open != QLatin1String("Open"), qPrintable(open));
    }

    // Maximized at start; restored, the design client size, centred, title bar on screen.
    void exchangeItemsByKeyboard_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("item");
        QTest::addRow("holiday import") << 4 << QStringLiteral("导入节假日 (.ics)");
        QTest::addRow("holiday export") << 4 << QStringLiteral("导出 CSV");
        QTest::addRow("daily export") << 1 << QStringLiteral("导出 CSV");
        // The queue has no export item.
        QTest::addRow("queue has none") << 5 << QString();
        QTest::addRow("log export") << 6 << QStringLiteral("导出 CSV");
    }

    // The items at the end of the lists' menus, reached with the keyboard from a right click.
    void exchangeItemsByKeyboard()
    {
        QFETCH(int, tab);
        QFETCH(QString, item);
        seed(*FDb, FMusic.path());
        Desk d;
        QVERIFY(QTest::qWaitForWindowActive(&d.w));
        QVERIFY(showTab(d, tab));
        TVirtualTreeView *view = d.View(tab);
        // A right click on row 0 when the list has rows, otherwise on empty space.
        click(view->viewport(),
              view->Adapter()->GetRowCount() > 0 ? rowCentre(view, 0) : belowRows(view),
              Qt::RightButton);
        QMenu *menu = openMenu();
        QCOMPARE(menu, d.Menu(tab));
        QStringList captions;
        for (QAction *a : menu->actions())
            captions << a->text();
        if (item.isEmpty()) {
            QVERIFY(!captions.contains(QStringLiteral("导出 CSV")));
            key(menu, Qt::Key_Escape);
            return;
        }

        // Made in the test database's folder: 校历.ics for the import, 列表.csv for an export.
        const QString file =
            QDir(FDb->Folder())
                .filePath(item.startsWith(QStringLiteral("导入")) ? QStringLiteral("校历.ics")
                                                                  : QStringLiteral("列表.csv"));
        if (item.startsWith(QStringLiteral("导入"))) {
            QFile ics(file);
            QVERIFY(ics.open(QIODevice::WriteOnly));
            // A calendar with one all-day event named 运动会, starting 2099-04-20.
            ics.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//T//T//ZH\r\nBEGIN:VEVENT\r\n"
                      "UID:1\r\nDTSTAMP:20270101T000000Z\r\nSUMMARY:运动会\r\n"
                      "DTSTART;VALUE=DATE:20990420\r\nDTEND;VALUE=DATE:20990422\r\n"
                      "END:VEVENT\r\nEND:VCALENDAR\r\n");
        }
        // The fake file dialog hands back this path.
        FBoxes->Files.push_back(file);
        QVERIFY(chooseByKeys(menu, item));
        // A single information box marks the end of the import or export.
        QTRY_COMPARE(FBoxes->Infos.size(), 1);
        QVERIFY2(FBoxes->Errors.isEmpty(), qPrintable(FBoxes->Errors.join(u'\n')));
        if (item.startsWith(QStringLiteral("导入"))) {
            // The two seeded holidays plus the imported one.
            QTRY_COMPARE(view->Adapter()->GetRowCount(), 3);
            QVERIFY(snapshot(*FDb).contains(kHolidayKind + QStringLiteral("|运动会|已启用")));
        } else {
            QFile csv(file);
            QVERIFY(csv.open(QIODevice::ReadOnly));
            // Split on LF. With a header and N rows, each ending in CR LF, this gives N+2 parts
            // with an empty last one; 2 rows give 4 parts.
            const QList<QByteArray> lines = csv.readAll().split('\n');
            // The header, a line per row, and nothing after the last CR LF.
            QCOMPARE(lines.size(), view->Adapter()->GetRowCount() + 2);
            // The file starts with the UTF-8 byte order mark.
            QVERIFY(lines.constFirst().startsWith("\xEF\xBB\xBF"));
        }
    }

    void restoredWindowIsCentredWithItsTitleBarOnScreen()
    {
        // Not shown by Desk, so that ShowAtStart does the first show.
        Desk d(false);
        d.w.ShowAtStart();
        QVERIFY(QTest::qWaitForWindowExposed(&d.w));
        const QRect desk = d.w.screen()->availableGeometry();
        // Maximized means more than 100 px wider than the design size.
        QTRY_VERIFY(d.w.width() > TfrmMain::DesignSize.width() + 100);
        d.w.showNormal();
        QTRY_COMPARE(d.w.size(), TfrmMain::DesignSize);
        QTRY_VERIFY(d.w.frameGeometry().top() >= desk.top());
        const QRect frame = d.w.frameGeometry();
        // The client area starts below the frame's top, so a title bar is there.
        QVERIFY2(d.w.geometry().top() > frame.top(), "no title bar");
        QVERIFY(desk.contains(frame));
        // The frame's centre must be within 20 px of the available area's centre on each axis.
        const QPoint off = frame.center() - desk.center();
        QVERIFY2(std::abs(off.x()) <= 20 && std::abs(off.y()) <= 20,
                 qPrintable(QStringLiteral("off centre by %1, %2").arg(off.x()).arg(off.y())));
    }

    void tabHeadingOpensItsOwnListMenu_data()
    {
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("heading");
        // Each row right-clicks a heading other than the tab shown, except the last, which uses
        // the shown tab's own heading.
        QTest::addRow("weekly shown, daily heading") << 2 << 1;
        QTest::addRow("daily shown, monthly heading") << 1 << 3;
        QTest::addRow("monthly shown, once heading") << 3 << 0;
        QTest::addRow("once shown, holiday heading") << 0 << 4;
        QTest::addRow("holiday shown, weekly heading") << 4 << 2;
        QTest::addRow("its own heading") << 1 << 1;
    }

    // A right click on a tab heading brings that tab to the front and opens its own list's
    // menu at the pointer; 删除 there deletes that list's focused row only and, like the
    // list's own 删除, asks nothing. No list the operator cannot see is touched.
    void tabHeadingOpensItsOwnListMenu()
    {
        QFETCH(int, shown);
        QFETCH(int, heading);
        seed(*FDb, FMusic.path());
        Desk d;
        QVERIFY(QTest::qWaitForWindowActive(&d.w));
        // The heading's list has its second row focused, chosen while it was shown.
        QVERIFY(showTab(d, heading));
        TVirtualTreeView *view = d.View(heading);
        click(view->viewport(), rowCentre(view, 1));
        QCOMPARE(view->Adapter()->GetFocusedRow(), 1);
        QVERIFY(showTab(d, shown));
        const QStringList before = snapshot(*FDb);

        auto *pages = Part<QTabWidget>(d.w, "pgcPlan");
        QTabBar *bar = pages->tabBar();
        const QPoint at = bar->tabRect(heading).center();
        click(bar, at, Qt::RightButton);
        QMenu *menu = openMenu();
        QCOMPARE(menu, d.Menu(heading));
        // The right click brought the heading's tab to the front before its menu opened.
        QCOMPARE(pages->currentIndex(), heading);
        QVERIFY(view->isVisible());
        QCOMPARE(menu->pos(), bar->mapToGlobal(at));
        QVERIFY(chooseByKeys(menu, QStringLiteral("删除")));
        const QString kind = kindOfTab(heading);
        // Only row 1 of the heading's kind is gone.
        QTRY_COMPARE(snapshot(*FDb),
                     expectedAfter(before, kind, QStringLiteral("删除"), nameOf(kind, 1)));
        QVERIFY(FBoxes->Questions.isEmpty());
        QVERIFY(FBoxes->Errors.isEmpty() && FBoxes->Messages.isEmpty());
        // The heading's tab stays at the front after the command.
        QCOMPARE(pages->currentIndex(), heading);
    }

    void changeOfADeletedRowSaysSoAndKeepsTheEditor_data()
    {
        QTest::addColumn<int>("tab");
        for (int tab = 0; tab < 5; ++tab)
            QTest::addRow("%s", qPrintable(kindOfTab(tab))) << tab;
    }

    // 修改 in an editor whose row was deleted from its list meanwhile saves nothing, says so,
    // and leaves the open editor with the operator's text in it.
    void changeOfADeletedRowSaysSoAndKeepsTheEditor()
    {
        QFETCH(int, tab);
        seed(*FDb, FMusic.path());
        Desk d;
        QVERIFY(QTest::qWaitForWindowActive(&d.w));
        QVERIFY(showTab(d, tab));
        TVirtualTreeView *view = d.View(tab);
        // 修改 on row 0 opens that kind's editor holding row 0's name.
        click(view->viewport(), rowCentre(view, 0), Qt::RightButton);
        QVERIFY(chooseByKeys(openMenu(), QStringLiteral("修改")));
        auto *holidays = Part<TfrmEditHoliday>(d.w, "frmEditHoliday");
        QDialog *editor = tab == 4 ? static_cast<QDialog *>(holidays) : d.Editor(tab);
        QLineEdit *nameField = tab == 4 ? holidays->edtHolidayName : d.Editor(tab)->edtPlanName;
        QAbstractButton *ok = tab == 4 ? holidays->btnOk : d.Editor(tab)->btnOK;
        QLabel *message = tab == 4 ? holidays->lblMsg : d.Editor(tab)->lblMsg;
        const QString said = tab == 4 ? TfrmEditHoliday::DeletedWhileOpenText()
                                      : TfrmEditMaster::DeletedWhileOpenText();
        QVERIFY(QTest::qWaitForWindowExposed(editor));
        const QString kind = kindOfTab(tab);
        QCOMPARE(nameField->text(), nameOf(kind, 0));

        // Back in the main window the row goes from its list.
        click(view->viewport(), rowCentre(view, 0), Qt::RightButton);
        QVERIFY(chooseByKeys(openMenu(), QStringLiteral("删除")));
        // Waits until the name appears nowhere in the stored rows.
        QTRY_VERIFY(!snapshot(*FDb).join(u'\n').contains(nameOf(kind, 0)));
        const QStringList rows = snapshot(*FDb);

        // One character is typed, so the kept text can be told apart from the stored name.
        QTest::keyClicks(nameField, QStringLiteral("2"));
        click(ok, ok->rect().center());
        // Exactly one error box, with the deleted-while-open text.
        QTRY_COMPARE(FBoxes->Errors, QStringList{said});
        QVERIFY(FBoxes->Infos.isEmpty());
        QCOMPARE(snapshot(*FDb), rows);
        QVERIFY(editor->isVisible());
        QCOMPARE(nameField->text(), nameOf(kind, 0) + QStringLiteral("2"));
        // The editor's message label also shows the text, after "提示: ".
        QCOMPARE(message->text(), QStringLiteral("提示: ") + said);
    }

    void addStartsWithTheRangeUnticked_data()
    {
        QTest::addColumn<int>("tab");
        for (int tab : {1, 2, 3})
            QTest::addRow("%s", qPrintable(kindOfTab(tab))) << tab;
    }

    // After 修改 of a plan limited to a date range, 添加 starts with 日期范围 unticked: the new
    // plan is not silently held back on the old plan's days.
    void addStartsWithTheRangeUnticked()
    {
        QFETCH(int, tab);
        seed(*FDb, FMusic.path());
        const QString kind = kindOfTab(tab);
        // Indexed by tab; only the daily, weekly and monthly entries are used here.
        const QStringList dates{QString(), PlanText::EveryDay, QStringLiteral("每周三"),
                                QStringLiteral("每月15号")};
        // A plan named 期间, limited to January 2099.
        FDb->AddPlan(kind, kEnabled, QStringLiteral("期间"), dates[tab], QStringLiteral("10:00:00"),
                     QStringLiteral("10:00:30"), FMusic.filePath(QStringLiteral("tone.mp3")),
                     QStringLiteral("2099-01-01"), QStringLiteral("2099-01-31"));
        Desk d;
        QVERIFY(QTest::qWaitForWindowActive(&d.w));
        QVERIFY(showTab(d, tab));
        TVirtualTreeView *view = d.View(tab);
        // Found by name, because its place in the list depends on the list's order.
        int limited = -1;
        for (int row = 0; row < view->Adapter()->GetRowCount(); ++row)
            if (view->Adapter()->GetCell(PlanCol::PlanName, row) == QStringLiteral("期间"))
                limited = row;
        QVERIFY(limited >= 0);
        TfrmEditMaster *editor = d.Editor(tab);

        click(view->viewport(), rowCentre(view, limited), Qt::RightButton);
        QVERIFY(chooseByKeys(openMenu(), QStringLiteral("修改")));
        QVERIFY(QTest::qWaitForWindowExposed(editor));
        // The limited plan's editor shows the range ticked. OK then saves it, with one information
        // box.
        QVERIFY(editor->chkLimitDate->isChecked());
        click(editor->btnOK, editor->btnOK->rect().center());
        QTRY_VERIFY(!editor->isVisible());
        QCOMPARE(FBoxes->Infos.size(), 1);

        // 添加 from row 0's menu, right after the limited plan's 修改.
        click(view->viewport(), rowCentre(view, 0), Qt::RightButton);
        QVERIFY(chooseByKeys(openMenu(), QStringLiteral("添加")));
        QVERIFY(QTest::qWaitForWindowExposed(editor));
        QCOMPARE(editor->windowTitle(), AddCaption(kind));
        QVERIFY(!editor->chkLimitDate->isChecked());
        // The range's begin date is disabled while the range is unticked.
        QVERIFY(!editor->deLimitBeginDate->isEnabled());
        editor->edtPlanName->clear();
        QTest::keyClicks(editor->edtPlanName, QStringLiteral("new"));
        // Only the weekly editor also gets chk3 clicked before OK.
        if (auto *week = qobject_cast<TfrmEditWeek *>(editor))
            click(week->chk3, week->chk3->rect().center());
        click(editor->btnOK, editor->btnOK->rect().center());
        // The new plan is stored with 不限制 at both ends of its range.
        QTRY_COMPARE(FDb->Column(QStringLiteral("select LimitBeginDate || '|' || LimitEndDate "
                                                "from tb_Plan where PlanName='new'")),
                     QStringList{QStringLiteral("不限制|不限制")});
    }

    void focusStaysWithThePlanAfterACommand_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("downs");
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("rowAfter");
        QTest::addColumn<bool>("samePlan");
        // Daily rows are 甲, 乙, 丙 and 丁. Three Downs focus row 2, 丙, which keeps row 2 after 禁用.
        QTest::addRow("daily, 禁用") << 1 << 3 << "禁用" << 2 << true;
        QTest::addRow("daily, 启用") << 1 << 2 << "启用" << 1 << true;
        QTest::addRow("daily, 启用全部") << 1 << 4 << "启用全部" << 3 << true;
        QTest::addRow("daily, 删除") << 1 << 2 << "删除" << 1 << false;
        // Four Downs focus row 3, the last. After 删除 the row before it, now at row 2, takes the
        // focus.
        QTest::addRow("daily, 删除 the last row") << 1 << 4 << "删除" << 2 << false;
        QTest::addRow("holiday, 禁用") << 4 << 3 << "禁用" << 2 << true;
        QTest::addRow("holiday, 删除") << 4 << 1 << "删除" << 0 << false;
    }

    // Down to a row, Shift+F10, a command: after the list reloads, the focus and the
    // selection are on the same plan again (or, after 删除, on the row now at its place), so
    // the next Shift+F10 acts on it.
    void focusStaysWithThePlanAfterACommand()
    {
        QFETCH(int, tab);
        QFETCH(int, downs);
        QFETCH(QString, item);
        QFETCH(int, rowAfter);
        QFETCH(bool, samePlan);
        seed(*FDb, FMusic.path());
        // Enabled and disabled by turns: 甲, 乙 (seed), 丙, 丁.
        for (const auto &[name, hour] : {std::pair{"每天丙", 11}, {"每天丁", 12}})
            FDb->AddPlan(kDaily, hour == 11 ? kEnabled : kDisabled, QString::fromUtf8(name),
                         PlanText::EveryDay, QStringLiteral("%1:00:00").arg(hour),
                         QStringLiteral("%1:00:30").arg(hour));
        FDb->AddHoliday(QStringLiteral("节假丙"), kEnabled, QStringLiteral("2099-03-01"),
                        QStringLiteral("2099-03-02"));
        Desk d;
        QVERIFY(QTest::qWaitForWindowActive(&d.w));
        auto *tabs = Part<QTabWidget>(d.w, "pgcPlan");
        tabs->setCurrentIndex(tab);
        tabs->tabBar()->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(tabs->tabBar()->hasFocus());
        TVirtualTreeView *view = d.View(tab);
        TVirtualTreeAdapter *list = view->Adapter();
        const int nameCol = tab == 4 ? int(HolidayCol::HolidayName) : int(PlanCol::PlanName);
        const int statusCol = tab == 4 ? int(HolidayCol::Status) : int(PlanCol::Status);
        key(&d.w, Qt::Key_Tab);
        QTRY_VERIFY(view->hasFocus());
        for (int i = 0; i < downs; ++i)
            key(&d.w, Qt::Key_Down);
        // The first Down focuses row 0, so the chosen row is one less than the number of Downs.
        const int chosen = downs - 1;
        QCOMPARE(list->GetFocusedRow(), chosen);
        const QString name = list->GetCell(nameCol, chosen);
        // After 删除 the expected name is the next row's, or the previous row's when the last row
        // was chosen. Row 3 of 4 gives row 2's name.
        const QString expectedName =
            samePlan ? name
                     : list->GetCell(nameCol,
                                     chosen + 1 < list->GetRowCount() ? chosen + 1 : chosen - 1);
        const QStringList before = snapshot(*FDb);

        key(&d.w, Qt::Key_F10, Qt::ShiftModifier);
        QVERIFY(chooseByKeys(openMenu(), item));
        QTRY_VERIFY(snapshot(*FDb) != before || item == QStringLiteral("启用全部"));
        QTRY_COMPARE(list->GetFocusedRow(), rowAfter);
        QCOMPARE(list->GetCell(nameCol, rowAfter), expectedName);
        QTRY_COMPARE(view->currentIndex().row(), rowAfter);
        QVERIFY(view->selectionModel()->isRowSelected(rowAfter, {}));
        // Exactly one row is selected, the focused one.
        QCOMPARE(view->selectionModel()->selectedRows().size(), 1);
        QVERIFY(view->hasFocus());

        // The next command from the keyboard acts on that plan.
        const QString focusedName = list->GetCell(nameCol, rowAfter);
        // The next command is chosen from the row's status, so that it changes it: 禁用 if enabled,
        // 启用 if not.
        const bool enabled = list->GetCell(statusCol, rowAfter) == kEnabled;
        key(&d.w, Qt::Key_F10, Qt::ShiftModifier);
        QVERIFY(
            chooseByKeys(openMenu(), enabled ? QStringLiteral("禁用") : QStringLiteral("启用")));
        const QString table = tab == 4 ? QStringLiteral("tb_Holiday") : QStringLiteral("tb_Plan");
        const QString nameField =
            tab == 4 ? QStringLiteral("HolidayName") : QStringLiteral("PlanName");
        // Checked by name in the table of the list acted on.
        QTRY_COMPARE(FDb->Column(QStringLiteral("select Status from %1 where %2='%3'")
                                     .arg(table, nameField, focusedName)),
                     QStringList{enabled ? kDisabled : kEnabled});
        // After the second reload the focus is still on the same plan.
        QTRY_COMPARE(list->GetCell(nameCol, list->GetFocusedRow()), focusedName);
    }

    void editorTimeRowShowsEveryCaptionWhole_data()
    {
        QTest::addColumn<int>("tab");
        for (int tab = 0; tab < 4; ++tab)
            QTest::addRow("%s", qPrintable(kindOfTab(tab))) << tab;
    }

    // Each caption of the begin and end time row is as wide as its text in the font it is
    // drawn with (CJK glyphs come from a fallback font), and no two parts of the row, nor the
    // lines above and below it, overlap.
    void editorTimeRowShowsEveryCaptionWhole()
    {
        QFETCH(int, tab);
        Desk d;
        QVERIFY(QTest::qWaitForWindowActive(&d.w));
        TfrmEditMaster *editor = d.Editor(tab);
        ShowEditorForAdd(*editor);
        QVERIFY(QTest::qWaitForWindowExposed(editor));

        QList<QWidget *> parts;
        for (QWidget *w :
             editor->pnlTimeRow->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            QVERIFY(w->isVisible());
            parts << w;
            if (auto *label = qobject_cast<QLabel *>(w)) {
                const int needed = label->fontMetrics().horizontalAdvance(label->text());
                QVERIFY2(needed <= label->contentsRect().width(),
                         qPrintable(QStringLiteral("“%1” needs %2 px, has %3")
                                        .arg(label->text())
                                        .arg(needed)
                                        .arg(label->contentsRect().width())));
            }
        }
        // Left to right in reading order: caption, drop-down, unit, ...
        std::sort(parts.begin(), parts.end(),
                  [](QWidget *a, QWidget *b) { return a->x() < b->x(); });
        QStringList order;
        for (QWidget *w : parts)
            order << (qobject_cast<QLabel *>(w) ? qobject_cast<QLabel *>(w)->text()
                                                : w->objectName());
        QCOMPARE(order, (QStringList{"开始时间:", "cbbBeginHour", "时", "cbbBeginMinute", "分",
                                     "cbbBeginSecond", "秒", "结束时间:", "cbbEndHour", "时",
                                     "cbbEndMinute", "分", "cbbEndSecond", "秒"}));
        // The lines above and below join the overlap check only. order has no entries for them, so
        // their messages fall back to object names.
        parts << editor->lbl6 << editor->lblPlanLong;
        // The play-type group's contents rectangle in editor coordinates; every part must lie
        // inside it.
        const QRect box = editor->gbPlayType->contentsRect().translated(
            editor->gbPlayType->mapTo(editor, QPoint(0, 0)));
        for (int i = 0; i < parts.size(); ++i) {
            // Each part's rectangle in editor coordinates, so parts with different parents can be
            // compared.
            const QRect a(parts[i]->mapTo(editor, QPoint(0, 0)), parts[i]->size());
            QVERIFY2(box.contains(a), qPrintable(parts[i]->objectName() + order.value(i)));
            for (int j = i + 1; j < parts.size(); ++j) {
                const QRect b(parts[j]->mapTo(editor, QPoint(0, 0)), parts[j]->size());
                QVERIFY2(!a.intersects(b),
                         qPrintable(QStringLiteral("%1 and %2 overlap")
                                        .arg(order.value(i, parts[i]->objectName()),
                                             order.value(j, parts[j]->objectName()))));
            }
        }
        // The time texts show whole in their drop-downs.
        for (QComboBox *combo : {editor->cbbBeginHour, editor->cbbEndSecond}) {
            // The style's edit-field rectangle must fit the two-digit text 59, checked on the
            // first and the last drop-down of the row.
            QStyleOptionComboBox option;
            option.initFrom(combo);
            const QRect text = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                              QStyle::SC_ComboBoxEditField, combo);
            QVERIFY(combo->fontMetrics().horizontalAdvance(QStringLiteral("59")) <= text.width());
        }
    }

    // Qt's file dialog names a folder in Chinese, as the rest of it.
    void fileDialogNamesFoldersInChinese()
    {
        QVERIFY(InstallQtTranslations());
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("铃声")));
        QFileDialog dialog(nullptr, QStringLiteral("选择音乐文件"), dir.path(),
                           TfrmEditMaster::FileFilter);
        // Qt's own dialog rather than the platform's, so its model and texts come from Qt's
        // translations.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setViewMode(QFileDialog::Detail);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *model = dialog.findChild<QFileSystemModel *>();
        QVERIFY(model);
        QModelIndex folder;
        // The file system model fills in the background, so the folder's index is polled until it
        // is valid.
        QTRY_VERIFY(
            (folder = model->index(QDir(dir.path()).filePath(QStringLiteral("铃声")))).isValid());
        // Column 2 of the model holds the entry's type, which must read 文件夹.
        QTRY_COMPARE(model->data(folder.siblingAtColumn(2)).toString(), QStringLiteral("文件夹"));
        QStringList headers;
        for (int col = 0; col < model->columnCount(); ++col)
            headers << model->headerData(col, Qt::Horizontal).toString();
        // No header may still read Folder or Name.
        QVERIFY2(!headers.contains(QStringLiteral("Folder")) && !headers.contains("Name"),
                 qPrintable(headers.join(u',')));
    }
};

QTEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
