// Day profiles on the real window, on an X server with a window manager, driven by keyboard and
// mouse: a new profile, a week of the calendar assigned to it, a daily plan added to it, and the
// next-plan line following the profile on that week's dates (fake clock).
#include "GHelper/Sqlite/ProfileStore.h"
#include "app/QuelmApplication.h"
#include "app/ufrmMain.h"
#include "common/FakeClock.h"
#include "common/FakeDialogs.h"
#include "common/PlanTexts.h"
#include "common/ShownWindow.h"
#include "common/TestDatabase.h"
#include "common/WindowParts.h"
#include "editors/ufrmEditDay.h"
#include "editors/ufrmEditProfile.h"
#include "editors/ufrmEditProfileDay.h"
#include "grid/TVirtualTreeView.h"
#include "widgets/SteadyLabel.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Maps the point from the target's own coordinates into its top-level window and clicks on that
// window's QWindow, so Qt delivers it to whatever widget lies at that point and popups, focus and
// mouse grabs apply as they would for a real click.
void click(QWidget *target, const QPoint &pos, Qt::MouseButton button = Qt::LeftButton)
{
    QWidget *top = target->window();
    QTest::mouseClick(top->windowHandle(), button, {}, target->mapTo(top, pos));
}

// Sent to the window handle rather than a widget, so the key reaches whichever control of that
// window has the focus, as a real key press would.
void key(QWidget *window, Qt::Key k, Qt::KeyboardModifiers mods = {})
{
    QTest::keyClick(window->windowHandle(), k, mods);
}

// Text typed into the focused control of a window, as key presses with their text.
void type(QWidget *window, const QString &text)
{
    // Each character goes as a Key_unknown click carrying only its text, which lets characters
    // with no key code, such as 考 or 期, be typed; "考试作息" becomes four separate key events.
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::KeyAction::Click, window->windowHandle(), Qt::Key_unknown,
                            QString(c), {});
}

// Polls, with QTest's default timeout, until the active popup is a visible QMenu; on timeout it
// returns the last popup seen, possibly null or hidden, and callers check the result.
QMenu *openMenu()
{
    QMenu *menu = nullptr;
    (void)QTest::qWaitFor([&] {
        menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        return menu && menu->isVisible();
    });
    return menu;
}

// A null menu, or a caption not reached within 20 Down presses, gives false; on a match, Return
// triggers the item and true means the menu also closed.
bool chooseByKeys(QMenu *menu, const QString &caption)
{
    if (!menu)
        return false;
    for (int i = 0; i < 20; ++i) {
        key(menu, Qt::Key_Down);
        if (menu->activeAction() && menu->activeAction()->text() == caption) {
            key(menu, Qt::Key_Return);
            return QTest::qWaitFor([menu] { return !menu->isVisible(); });
        }
    }
    return false;
}

// A date field set from the keyboard: each part selected with Tab and typed.
void typeDate(QDateEdit *field, const QDate &date)
{
    QWidget *window = field->window();
    field->setFocus(Qt::TabFocusReason);
    field->setCurrentSectionIndex(0);
    field->setSelectedSection(QDateTimeEdit::YearSection);
    type(window, date.toString(u"yyyy"_s));
    field->setSelectedSection(QDateTimeEdit::MonthSection);
    type(window, date.toString(u"MM"_s));
    field->setSelectedSection(QDateTimeEdit::DaySection);
    type(window, date.toString(u"dd"_s));
}

// As the program starts: maximized and active, the mouse out of the way.
bool showAsTheProgramDoes(TfrmMain &w)
{
    QCursor::setPos(w.screen()->geometry().bottomRight());
    w.showMaximized();
    if (!QTest::qWaitForWindowExposed(&w))
        return false;
    w.activateWindow();
    return QTest::qWaitForWindowActive(&w)
           && QTest::qWaitFor([&w] { return w.width() > TfrmMain::DesignSize.width(); });
}

} // namespace

// Every slot builds its own database, dialogs, clock and window as locals; the window is declared
// last, so it is destroyed first.
class TestProfileDesktop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Skips every slot of the class on any other platform, offscreen included, since the
        // window manager's focus and activation are needed.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs a real X server (tests/app/with-desktop.sh)");
        TQuelmApplication::SetIdentity();
    }

    void profileWeekAndPlanByKeyboardAndMouse()
    {
        TestDatabase db;
        FakeDialogs boxes;
        db.AddPlan(kDaily, kEnabled, u"早铃"_s, PlanText::EveryDay, u"08:00:00"_s, u"08:01:00"_s);
        // Wednesday before the exam week (Monday 2015-03-23 to Sunday 2015-03-29).
        FakeClock clock(QDateTime(QDate(2015, 3, 18), QTime(7, 0, 0)));
        ShownWindow s(false);
        TfrmMain &w = s.w;
        QVERIFY(showAsTheProgramDoes(w));
        auto *next = Part<TSteadyLabel>(w, "lblNextPlan");
        auto *today = Part<QLabel>(w, "lblTodayProfile");
        QCOMPARE(today->text(), u"今天：常规作息"_s);

        // 新建 a profile: typed into its name and confirmed with Enter.
        click(Part<QPushButton>(w, "btnNewProfile"),
              Part<QPushButton>(w, "btnNewProfile")->rect().center());
        // The profile-name editor must be the active window before typing, because type() sends to
        // whichever control has the focus.
        auto *names = Part<TfrmEditProfile>(w, "frmEditProfile");
        QVERIFY(QTest::qWaitForWindowActive(names));
        QTRY_VERIFY(names->edtProfileName->hasFocus());
        type(names, u"考试作息"_s);
        key(names, Qt::Key_Return);
        QTRY_VERIFY(!names->isVisible());
        auto *chooser = Part<QComboBox>(w, "cbbProfile");
        QCOMPARE(chooser->currentText(), u"考试作息"_s);
        QVERIFY(Part<QPushButton>(w, "btnDeleteProfile")->isEnabled());
        // The new profile's ID is looked up by name so the stored calendar rows and the plan's
        // profile can be checked against it.
        QString exam;
        for (const ProfileStore::TProfile &p : Required(ProfileStore::SelectProfiles()))
            if (p.Name == u"考试作息"_s)
                exam = p.ID;
        QVERIFY(!exam.isEmpty());

        // The calendar: its tab heading's menu, 添加, the week typed in, OK with Enter.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto *pages = Part<QTabWidget>(w, "pgcPlan");
        QTabBar *bar = pages->tabBar();
        // The calendar is the last tab, after the holidays.
        const int calendarTab = pages->count() - 1;
        // The whole tab must lie inside the bar; a scrolled-away tab would send the click
        // somewhere else.
        QVERIFY(bar->rect().contains(bar->tabRect(calendarTab)));
        click(bar, bar->tabRect(calendarTab).center(), Qt::RightButton);
        QMenu *menu = openMenu();
        QCOMPARE(menu, Part<QMenu>(w, "pmProfileDay"));
        QVERIFY(chooseByKeys(menu, u"添加"_s));
        auto *days = Part<TfrmEditProfileDay>(w, "frmEditProfileDay");
        QVERIFY(QTest::qWaitForWindowActive(days));
        // The calendar editor starts on the profile chosen in the main window, here the one just
        // made.
        QCOMPARE(days->cbbProfile->currentText(), u"考试作息"_s);
        QVERIFY(days->lblRule->isVisible());
        QTRY_VERIFY(days->edtDayName->hasFocus());
        type(days, u"期中考试周"_s);
        typeDate(days->deBeginDate, QDate(2015, 3, 23));
        typeDate(days->deEndDate, QDate(2015, 3, 29));
        QCOMPARE(days->deBeginDate->date(), QDate(2015, 3, 23));
        QCOMPARE(days->deEndDate->date(), QDate(2015, 3, 29));
        key(days, Qt::Key_Return);
        // Polled until the row is stored; the five columns are joined with '|' so one string
        // compares them all.
        QTRY_COMPARE(db.Column(u"select ProfileID || '|' || DayName || '|' || BeginDate || '|' || "
                               "EndDate || '|' || Status from quelm_ProfileDay"_s),
                     QStringList{exam + u"|期中考试周|2015-03-23|2015-03-29|已启用"_s});
        key(days, Qt::Key_Escape);
        QTRY_VERIFY(!days->isVisible());
        QCOMPARE(w.Lists.vstProfileDay.GetRowCount(), 1);

        // A daily plan of the profile: its list's menu, 添加, name and times by keys.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // Tab 1 holds the daily list, vstDay.
        click(bar, bar->tabRect(1).center());
        QTRY_COMPARE(pages->currentIndex(), 1);
        auto *view = Part<TVirtualTreeView>(w, "vstDay");
        // The regular profile's 早铃 is not shown while the exam profile is chosen.
        QVERIFY(view->isRowHidden(0, {}));
        // Right-clicked near the viewport's bottom edge, clear of the single row above, to open
        // the list's menu.
        click(view->viewport(), QPoint(20, view->viewport()->height() - 5), Qt::RightButton);
        QVERIFY(chooseByKeys(openMenu(), u"添加"_s));
        auto *editor = Part<TfrmEditDay>(w, "frmEditDay");
        QVERIFY(QTest::qWaitForWindowActive(editor));
        QTRY_VERIFY(editor->edtPlanName->hasFocus());
        type(editor, u"考试预备"_s);
        editor->edtMusicUrl->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(editor->edtMusicUrl->hasFocus());
        type(editor, u"/tmp/none.mp3"_s);
        // 08:50:00 to 08:51:00 chosen on the drop-downs with the keyboard.
        for (auto [combo, value] : {std::pair{editor->cbbBeginHour, 8},
                                    {editor->cbbBeginMinute, 50},
                                    {editor->cbbEndHour, 8},
                                    {editor->cbbEndMinute, 51}}) {
            combo->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(combo->hasFocus());
            // With hour and minute boxes indexed from 0, pressing Down value times from index 0
            // lands on that number: 8 presses for 08, 50 for minute 50; the compare below confirms
            // the index.
            for (int i = 0; i < value; ++i)
                key(editor, Qt::Key_Down);
            QCOMPARE(combo->currentIndex(), value);
        }
        click(editor->btnOK, editor->btnOK->rect().center());
        QTRY_VERIFY(editor->lblMsg->text().startsWith(u"提示: 添加成功！"_s));
        const QStringList added =
            db.Column(u"select ID from tb_Plan where PlanName = '考试预备'"_s);
        QCOMPARE(added.size(), 1);
        // The new plan went into the exam profile, not the regular one.
        QCOMPARE(Required(ProfileStore::PlanProfile(added[0])), exam);
        key(editor, Qt::Key_Escape);
        QTRY_VERIFY(!editor->isVisible());

        // The next-plan line follows the profile of each date.
        const auto at = [&](const QDate &date, const QTime &time) {
            clock.Set(QDateTime(date, time));
            w.tmrDateTimeTimer();
        };
        at(QDate(2015, 3, 18), QTime(7, 0, 0));
        QCOMPARE(next->text(), u"下一个计划：08:00:00 早铃（还有 01:00:00）"_s);
        QCOMPARE(today->text(), u"今天：常规作息"_s);
        at(QDate(2015, 3, 22), QTime(20, 0, 0));
        // On Sunday 03-22 at 20:00 the next day starts the exam week, so 考试预备 at 08:50 is 12:50:00
        // away.
        QCOMPARE(next->text(), u"下一个计划：明天 08:50:00 考试预备（还有 12:50:00）"_s);
        // At 07:00 on each of the seven exam days, 08:50:00 is 01:50:00 away, and the regular 早铃
        // is not offered.
        for (int d = 23; d <= 29; ++d) {
            at(QDate(2015, 3, d), QTime(7, 0, 0));
            QCOMPARE(today->text(), u"今天：考试作息"_s);
            QCOMPARE(next->text(), u"下一个计划：08:50:00 考试预备（还有 01:50:00）"_s);
        }
        // The Monday after the week goes back to the regular profile and its 08:00 bell.
        at(QDate(2015, 3, 30), QTime(7, 0, 0));
        QCOMPARE(today->text(), u"今天：常规作息"_s);
        QCOMPARE(next->text(), u"下一个计划：08:00:00 早铃（还有 01:00:00）"_s);
        QVERIFY(boxes.Errors.isEmpty() && boxes.Messages.isEmpty());
    }

    // A/B weeks and a make-up Sunday made in the calendar editor by keys, and the next-plan line
    // and today's profile on each day of the three weeks around them.
    void cycleAndMakeUpDayByKeyboard()
    {
        TestDatabase db;
        FakeDialogs boxes;
        // The B-week profile and its plan are stored before the window exists; 早铃 and the weekly
        // 升旗 stay in the regular profile.
        QVERIFY(ProfileStore::InsertProfile(u"B周作息"_s));
        QString bWeek;
        for (const ProfileStore::TProfile &p : Required(ProfileStore::SelectProfiles()))
            if (p.Name == u"B周作息"_s)
                bWeek = p.ID;
        db.AddPlan(kDaily, kEnabled, u"早铃"_s, PlanText::EveryDay, u"08:00:00"_s, u"08:01:00"_s);
        db.AddPlan(kWeekly, kEnabled, u"升旗"_s, u"周一"_s, u"07:30:00"_s, u"07:31:00"_s);
        const qint64 b = db.AddPlan(kDaily, kEnabled, u"B周早铃"_s, PlanText::EveryDay,
                                    u"07:50:00"_s, u"07:51:00"_s);
        QVERIFY(ProfileStore::SetPlanProfile(QString::number(b), bWeek));
        FakeClock clock(QDateTime(QDate(2015, 2, 25), QTime(7, 0, 0)));
        ShownWindow s(false);
        TfrmMain &w = s.w;
        QVERIFY(showAsTheProgramDoes(w));
        auto *next = Part<TSteadyLabel>(w, "lblNextPlan");
        auto *today = Part<QLabel>(w, "lblTodayProfile");
        auto *pages = Part<QTabWidget>(w, "pgcPlan");
        QTabBar *bar = pages->tabBar();
        const int calendarTab = pages->count() - 1;
        auto *days = Part<TfrmEditProfileDay>(w, "frmEditProfileDay");

        const auto addEntry = [&](const QString &name, int repeat, const QDate &begin,
                                  const QDate &end) {
            QVERIFY(QTest::qWaitForWindowActive(&w));
            click(bar, bar->tabRect(calendarTab).center(), Qt::RightButton);
            QVERIFY(chooseByKeys(openMenu(), u"添加"_s));
            QVERIFY(QTest::qWaitForWindowActive(days));
            QTRY_VERIFY(days->edtDayName->hasFocus());
            type(days, name);
            typeDate(days->deBeginDate, begin);
            typeDate(days->deEndDate, end);
            days->cbbRepeat->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(days->cbbRepeat->hasFocus());
            // Home selects index 0, then repeat Down presses reach index repeat, which the Cycle
            // and MakeUp values are used as.
            key(days, Qt::Key_Home);
            for (int i = 0; i < repeat; ++i)
                key(days, Qt::Key_Down);
            QCOMPARE(days->cbbRepeat->currentIndex(), repeat);
        };
        // Week 2 of every 2 from the term's first week: B weeks are 03-09 and 03-23 onwards.
        addEntry(u"B周"_s, TfrmEditProfileDay::Cycle, QDate(2015, 3, 2), QDate(2015, 7, 10));
        days->cbbProfile->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(days->cbbProfile->hasFocus());
        // End picks the chooser's last entry, here B周作息.
        key(days, Qt::Key_End);
        QCOMPARE(days->cbbProfile->currentText(), u"B周作息"_s);
        days->spnEveryWeeks->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(days->spnEveryWeeks->hasFocus());
        // The box's whole text is selected so the typed "2" replaces it instead of being added to
        // it.
        days->spnEveryWeeks->selectAll();
        type(days, u"2"_s);
        days->spnCycleWeek->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(days->spnCycleWeek->hasFocus());
        days->spnCycleWeek->selectAll();
        type(days, u"2"_s);
        typeDate(days->deCycleStart, QDate(2015, 3, 2));
        // Week 2 of every 2 counted from Monday 03-02 puts the next B week at 03-09 to 03-15.
        QVERIFY(days->lblPreview->text().startsWith(u"接下来轮到：2015-03-09 至 2015-03-15"_s));
        key(days, Qt::Key_Return);
        QTRY_COMPARE(w.Lists.vstProfileDay.GetRowCount(), 1);
        key(days, Qt::Key_Escape);
        QTRY_VERIFY(!days->isVisible());

        // Sunday 03-22, in an A week, runs as Monday.
        addEntry(u"调休"_s, TfrmEditProfileDay::MakeUp, QDate(2015, 3, 22), QDate(2015, 3, 22));
        // A make-up day picks no profile, so its chooser is disabled.
        QVERIFY(!days->cbbProfile->isEnabled());
        days->cbbAsWeekday->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(days->cbbAsWeekday->hasFocus());
        key(days, Qt::Key_Home);
        QCOMPARE(days->cbbAsWeekday->currentText(), u"周一"_s);
        QCOMPARE(days->lblPreview->text(), u"调休上班：2015-03-22（周日）按 周一 上课"_s);
        key(days, Qt::Key_Return);
        QTRY_COMPARE(w.Lists.vstProfileDay.GetRowCount(), 2);
        key(days, Qt::Key_Escape);
        QTRY_VERIFY(!days->isVisible());
        // Rows come in DayID order: the cycle row (2|2|2015-03-02|0), then the make-up row, whose
        // AsWeekday 1 matches the 周一 chosen with Home.
        QCOMPARE(db.Column(u"select EveryWeeks || '|' || CycleWeek || '|' || CycleStart || '|' "
                           "|| AsWeekday from quelm_ProfileDayRule order by DayID"_s),
                 (QStringList{u"2|2|2015-03-02|0"_s, u"1|1||1"_s}));

        const auto at = [&](const QDate &date) {
            clock.Set(QDateTime(date, QTime(7, 0, 0)));
            w.tmrDateTimeTimer();
        };
        // Covers the 21 days from 03-02 to 03-22: the A week 03-02 to 03-08, the B week 03-09 to
        // 03-15, the A week 03-16 to 03-21, and the make-up Sunday 03-22.
        for (QDate d(2015, 3, 2); d <= QDate(2015, 3, 22); d = d.addDays(1)) {
            at(d);
            const bool bDay = d >= QDate(2015, 3, 9) && d <= QDate(2015, 3, 15);
            const bool makeUp = d == QDate(2015, 3, 22);
            const QString expectToday = makeUp ? u"今天：调休上班（按周一）"_s
                                        : bDay ? u"今天：B周作息"_s
                                               : u"今天：常规作息"_s;
            // On B days the B profile's 07:50 bell comes first, even on Monday 03-09, since 升旗 is
            // a regular-profile plan; Mondays of A weeks and the make-up Sunday run 升旗 at 07:30,
            // half an hour away; other days wait an hour for 早铃.
            const QString expectNext = bDay ? u"下一个计划：07:50:00 B周早铃（还有 00:50:00）"_s
                                       : (makeUp || d.dayOfWeek() == 1)
                                           ? u"下一个计划：07:30:00 升旗（还有 00:30:00）"_s
                                           : u"下一个计划：08:00:00 早铃（还有 01:00:00）"_s;
            // The date goes into the failure message so a mismatch names the day it happened on.
            QVERIFY2(today->text() == expectToday, qPrintable(d.toString() + today->text()));
            QVERIFY2(next->text() == expectNext, qPrintable(d.toString() + next->text()));
        }
        QVERIFY(boxes.Errors.isEmpty() && boxes.Messages.isEmpty());
    }
};

// QTEST_MAIN creates a full QApplication, which the real window and the xcb platform need.
QTEST_MAIN(TestProfileDesktop)
#include "tst_profiledesktop.moc"
