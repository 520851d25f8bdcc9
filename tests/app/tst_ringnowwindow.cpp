// 立即播放 on the main window: the plan lists' menu item and its keys, the question asked while an
// item plays, and the entries of the tray's submenu (built offscreen, where there is no tray).
#include "app/RingNowMenu.h"
#include "app/ufrmMain.h"
#include "common/FakeClock.h"
#include "common/FakeDialogs.h"
#include "common/PlanTexts.h"
#include "common/QueueRows.h"
#include "common/RunLog.h"
#include "common/ShownWindow.h"
#include "common/TestDatabase.h"
#include "common/WindowParts.h"
#include "editors/ufrmEditDay.h"
#include "grid/TVirtualTreeView.h"
#include "lists/ListLoaders.h"
#include "schedule/Player.h"
#include "schedule/RingChoices.h"
#include "schedule/Scheduler.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(TAnswer)

using namespace Qt::StringLiterals;

namespace {

// A Wednesday.
const QDate kDay(2015, 3, 18);

int RowNamed(const TVirtualTreeAdapter &list, const QString &name)
{
    for (int i = 0; i < list.GetRowCount(); ++i)
        if (list.GetCell(PlanCol::PlanName, i) == name)
            return i;
    return -1;
}

QStringList Captions(const QMenu &menu)
{
    QStringList captions;
    for (const QAction *a : menu.actions())
        captions << (a->isSeparator() ? u"-"_s : a->text() + (a->isEnabled() ? u""_s : u" (x)"_s));
    return captions;
}

// A plan.dll with plans of every kind (stored out of time order, IDs from 23), their music, and
// the window shown on it at 07:50:00.4 with its timers still.
struct Window
{
    Window()
    {
        db.Exec(u"insert into sqlite_sequence (name, seq) values ('tb_Plan', 22)"_s);
        Add(kDaily, u"第2节上课"_s, PlanText::EveryDay, u"08:50:00"_s);
        Add(kDaily, u"第1节上课"_s, PlanText::EveryDay, u"08:00:00"_s);
        Add(kWeekly, u"周三升旗"_s, u"周三"_s, u"07:30:00"_s);
        Add(kWeekly, u"周一班会"_s, u"周一"_s, u"09:00:00"_s);
        Add(kMonthly, u"月考 & 讲评"_s, u"每月 18 号"_s, u"08:00:00"_s);
        Add(kOnce, u"开学典礼"_s, u"2015-03-18"_s, u"10:00:00"_s);
        Add(kOnce, u"明天演练"_s, u"2015-03-19"_s, u"10:00:00"_s);
        Add(kDaily, u"已停用"_s, PlanText::EveryDay, u"12:00:00"_s, kDisabled);
        s = std::make_unique<ShownWindow>();
    }
    qint64 Add(const QString &kind, const QString &name, const QString &playDate,
               const QString &begin, const QString &status = kEnabled)
    {
        const QString file = music.filePath(name + u".mp3"_s);
        QFile f(file);
        if (f.open(QIODevice::WriteOnly))
            f.write("ID3");
        return db.AddPlan(kind, status, name, playDate, begin, u"23:59:00"_s, file);
    }
    TfrmMain &w() { return s->w; }
    // Focuses the row of that name in its list and picks 立即播放 from the list's menu.
    void RingFromMenu(const char *menu, TVirtualTreeAdapter &list, const QString &name)
    {
        list.SetFocusedRow(RowNamed(list, name));
        for (QAction *a : Part<QMenu>(w(), menu)->actions())
            if (a->objectName().startsWith(u"mniRingNow"_s))
                a->trigger();
    }

    FakeClock clock{QDateTime(kDay, QTime(7, 50, 0, 400))};
    TestDatabase db;
    FakeDialogs boxes;
    QTemporaryDir music;
    std::unique_ptr<ShownWindow> s;
};

} // namespace

class tst_ringnowwindow : public QObject
{
    Q_OBJECT

private slots:
    void menuItemAndItsKeys();
    void askedWhileAnItemPlays_data();
    void askedWhileAnItemPlays();
    void answerHoldsOnlyForTheItemAskedAbout_data();
    void answerHoldsOnlyForTheItemAskedAbout();
    void traySubmenuEntries();
};

void tst_ringnowwindow::menuItemAndItsKeys()
{
    Window f;
    TfrmMain &w = f.w();
    for (const char *name : {"pmOnce", "pmDay", "pmWeek", "pmMonth"}) {
        const QMenu *menu = Part<QMenu>(w, name);
        QCOMPARE(Captions(*menu).mid(0, 3), (QStringList{u"试听"_s, u"立即播放"_s, u"-"_s}));
        const QAction *ring = menu->actions().at(1);
        QCOMPARE(ring->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Return));
        QCOMPARE(ring->shortcut().toString(QKeySequence::NativeText), u"Ctrl+Return"_s);
    }
    QCOMPARE(Captions(*Part<QMenu>(w, "pmHoliday")).mid(0, 1), QStringList{u"添加"_s});

    // No row focused: nothing.
    w.Lists.vstDay.SetFocusedRow(-1);
    Part<QAction>(w, "mniRingNowDay")->trigger();
    QCOMPARE(QueueRows(w.Lists), QStringList());

    // Nothing plays: no question, the plan plays at once.
    f.RingFromMenu("pmDay", w.Lists.vstDay, u"第2节上课"_s);
    QCOMPARE(QueueRows(w.Lists), QStringList{kPlaying + u" 第2节上课（手动）"_s});
    QCOMPARE(f.s->fakes.Player->FileName(), f.music.filePath(u"第2节上课.mp3"_s));
    QCOMPARE(f.s->fakes.Player->Mode(), TMediaPlayer::mpPlaying);
    QVERIFY(f.boxes.Questions.isEmpty());

    // The keys on the focused list: the weekly list's plan, asked about the one playing.
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    Part<QTabWidget>(w, "pgcPlan")->setCurrentIndex(2);
    auto *week = Part<TVirtualTreeView>(w, "vstWeek");
    week->setFocus();
    w.Lists.vstWeek.SetFocusedRow(RowNamed(w.Lists.vstWeek, u"周一班会"_s));
    f.boxes.ThreeWayAnswers = {TAnswer::No};
    QTest::keyClick(week, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(f.boxes.Questions,
             QStringList{u"正在播放“第2节上课（手动）”。是否停止它，立即播放“周一班会”？"_s});
    QCOMPARE(QueueRows(w.Lists),
             (QStringList{kPlaying + u" 第2节上课（手动）"_s, kWaiting + u" 周一班会（手动）"_s}));
    // Return alone still opens the row's editor, not a bell.
    auto *day = Part<TVirtualTreeView>(w, "vstDay");
    Part<QTabWidget>(w, "pgcPlan")->setCurrentIndex(1);
    day->setFocus();
    w.Lists.vstDay.SetFocusedRow(RowNamed(w.Lists.vstDay, u"第1节上课"_s));
    QTest::keyClick(day, Qt::Key_Return);
    QTRY_VERIFY(Part<TfrmEditDay>(w, "frmEditDay")->isVisible());
    QCOMPARE(QueueRows(w.Lists).size(), 2);
    QCOMPARE(f.boxes.Questions.size(), 1);
}

void tst_ringnowwindow::askedWhileAnItemPlays_data()
{
    QTest::addColumn<QString>("before"); // "" or "pause": pressed before the ring
    QTest::addColumn<TAnswer>("answer");
    QTest::addColumn<QStringList>("queue");
    QTest::addColumn<QStringList>("log");

    const QString first = u"第1节上课（手动）"_s, ring = u"开学典礼（手动）"_s;
    QTest::addRow("是: the item playing ends")
        << "" << TAnswer::Yes << QStringList{kPlaying + u' ' + ring}
        << QStringList{kStopped + u' ' + first};
    QTest::addRow("否: the rung one follows")
        << "" << TAnswer::No << QStringList{kPlaying + u' ' + first, kWaiting + u' ' + ring}
        << QStringList();
    QTest::addRow("取消: nothing")
        << "" << TAnswer::Cancel << QStringList{kPlaying + u' ' + first} << QStringList();
    QTest::addRow("paused, 是") << "pause" << TAnswer::Yes << QStringList{kPlaying + u' ' + ring}
                                << QStringList{kStopped + u' ' + first};
    QTest::addRow("paused, 否: it stays paused")
        << "pause" << TAnswer::No << QStringList{kPlaying + u' ' + first, kWaiting + u' ' + ring}
        << QStringList();
}

void tst_ringnowwindow::askedWhileAnItemPlays()
{
    QFETCH(QString, before);
    QFETCH(TAnswer, answer);
    QFETCH(QStringList, queue);
    QFETCH(QStringList, log);

    Window f;
    TfrmMain &w = f.w();
    f.RingFromMenu("pmDay", w.Lists.vstDay, u"第1节上课"_s);
    if (before == QLatin1String("pause"))
        w.Player->btnPauseClick();
    f.boxes.ThreeWayAnswers = {answer};
    f.RingFromMenu("pmOnce", w.Lists.vstOnce, u"开学典礼"_s);
    QCOMPARE(f.boxes.Questions,
             QStringList{u"正在播放“第1节上课（手动）”。是否停止它，立即播放“开学典礼”？"_s});
    QCOMPARE(QueueRows(w.Lists), queue);
    // (The start recorded the morning's 07:30 bell as missed.)
    QCOMPARE(RunLog::Rows(f.db.DbPath(), RunLog::StatusAndName, u"PlanName like '%（手动）'"_s),
             log);
    QCOMPARE(w.Player->QueuePaused(), before == QLatin1String("pause") && answer != TAnswer::Yes);
    // The once-only plan is the list's as before.
    QCOMPARE(w.Lists.vstOnce.GetCell(PlanCol::Status, RowNamed(w.Lists.vstOnce, u"开学典礼"_s)),
             kEnabled);
}

void tst_ringnowwindow::answerHoldsOnlyForTheItemAskedAbout_data()
{
    QTest::addColumn<QString>("meanwhile"); // what happens while the box is open
    QTest::addColumn<QList<TAnswer>>("answers");
    QTest::addColumn<int>("questions");
    QTest::addColumn<QStringList>("queue");
    QTest::addColumn<QStringList>("log");

    const QString first = u"第1节上课（手动）"_s, second = u"第2节上课（手动）"_s,
                  ring = u"开学典礼（手动）"_s;
    QTest::addRow("the item stopped: 否 rings at once")
        << "stop" << QList<TAnswer>{TAnswer::No} << 1 << QStringList{kPlaying + u' ' + ring}
        << QStringList{kStopped + u' ' + first};
    QTest::addRow("another item sounds: asked about it")
        << "other" << QList<TAnswer>{TAnswer::Yes, TAnswer::No} << 2
        << QStringList{kPlaying + u' ' + second, kWaiting + u' ' + ring}
        << QStringList{kStopped + u' ' + first};
    QTest::addRow("another item sounds: 取消 the second time")
        << "other" << QList<TAnswer>{TAnswer::Yes, TAnswer::Cancel} << 2
        << QStringList{kPlaying + u' ' + second} << QStringList{kStopped + u' ' + first};
}

// Nobody answers for a while and the bells go on: 是 or 否 never acts on an item the question
// did not name.
void tst_ringnowwindow::answerHoldsOnlyForTheItemAskedAbout()
{
    QFETCH(QString, meanwhile);
    QFETCH(QList<TAnswer>, answers);
    QFETCH(int, questions);
    QFETCH(QStringList, queue);
    QFETCH(QStringList, log);

    Window f;
    TfrmMain &w = f.w();
    f.RingFromMenu("pmDay", w.Lists.vstDay, u"第1节上课"_s);
    f.boxes.ThreeWayAnswers = {answers.cbegin(), answers.cend()};
    f.boxes.WhileAsking = [&] {
        if (meanwhile == QLatin1String("stop"))
            w.Player->btnStopClick();
        else
            w.Scheduler->RingNow(
                ReadPlanRow(w.Lists.vstDay, RowNamed(w.Lists.vstDay, u"第2节上课"_s)),
                TRingMode::Now);
    };
    f.RingFromMenu("pmOnce", w.Lists.vstOnce, u"开学典礼"_s);
    QCOMPARE(f.boxes.Questions.size(), questions);
    if (questions == 2)
        QCOMPARE(f.boxes.Questions.last(),
                 u"正在播放“第2节上课（手动）”。是否停止它，立即播放“开学典礼”？"_s);
    QCOMPARE(QueueRows(w.Lists), queue);
    QCOMPARE(RunLog::Rows(f.db.DbPath(), RunLog::StatusAndName, u"PlanName like '%（手动）'"_s),
             log);
}

void tst_ringnowwindow::traySubmenuEntries()
{
    Window f;
    TfrmMain &w = f.w();
    QMenu menu;
    QStringList rung;
    const auto fill = [&] {
        FillRingNowMenu(menu, RingChoices::For(w.Lists, kDay, w.Player->RecentlyRung()),
                        [&](const PlanFields &plan) { rung << plan.PlanName; });
    };
    // Today's plans by begin time; within one second in the scan's order (daily before
    // monthly). Other days' and disabled plans are not there. A name's "&" is shown as such.
    const QStringList today{u"07:30:00 周三升旗"_s, u"08:00:00 第1节上课"_s,
                            u"08:00:00 月考 && 讲评"_s, u"08:50:00 第2节上课"_s,
                            u"10:00:00 开学典礼"_s};
    fill();
    QCOMPARE(Captions(menu), today);

    // An entry rings its plan.
    menu.actions().at(2)->trigger();
    QCOMPARE(rung, QStringList{u"月考 & 讲评"_s});

    // Below a separator the last five rung by hand, newest first, each once. A plan not due
    // today is there once rung.
    for (const auto &[list, name] : {std::pair{&w.Lists.vstDay, u"第1节上课"_s},
                                     {&w.Lists.vstWeek, u"周一班会"_s},
                                     {&w.Lists.vstOnce, u"明天演练"_s},
                                     {&w.Lists.vstDay, u"第2节上课"_s},
                                     {&w.Lists.vstDay, u"第1节上课"_s},
                                     {&w.Lists.vstWeek, u"周三升旗"_s},
                                     {&w.Lists.vstOnce, u"开学典礼"_s}}) {
        QVERIFY(w.Scheduler->RingNow(ReadPlanRow(*list, RowNamed(*list, name)), TRingMode::Now));
    }
    fill();
    QCOMPARE(Captions(menu), (today
                              + QStringList{u"-"_s, u"10:00:00 开学典礼"_s, u"07:30:00 周三升旗"_s,
                                            u"08:00:00 第1节上课"_s, u"08:50:00 第2节上课"_s,
                                            u"10:00:00 明天演练"_s}));
    menu.actions().last()->trigger();
    QCOMPARE(rung.last(), u"明天演练"_s);

    // A plan deleted since is left out; the rest stay in their order.
    f.db.Exec(u"delete from tb_Plan where PlanName = '周三升旗'"_s);
    QVERIFY(w.LoadPlanList(w.Lists.vstWeek, kWeekly));
    fill();
    QCOMPARE(Captions(menu), (today.mid(1)
                              + QStringList{u"-"_s, u"10:00:00 开学典礼"_s, u"08:00:00 第1节上课"_s,
                                            u"08:50:00 第2节上课"_s, u"10:00:00 明天演练"_s}));

    // A day without bells says so.
    TMainLists none;
    none.SetupColumns();
    FillRingNowMenu(menu, RingChoices::For(none, kDay, {}), [](const PlanFields &) {});
    QCOMPARE(Captions(menu), QStringList{u"今天没有计划 (x)"_s});
}

QTEST_MAIN(tst_ringnowwindow)
#include "tst_ringnowwindow.moc"
