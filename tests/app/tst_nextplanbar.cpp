#include "app/ufrmMain.h"
#include "common/FakeClock.h"
#include "common/FakeDialogs.h"
#include "common/FakeServices.h"
#include "common/PlanTexts.h"
#include "common/TestDatabase.h"
#include "common/WindowParts.h"
#include "settings/ufrmSetting.h"
#include "widgets/SteadyLabel.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// A shown main window over a plan.dll with two daily plans, at 07:47:26, timers still.
struct Window
{
    Window()
    {
        db.AddPlan(kDaily, kEnabled, u"早铃"_s, PlanText::EveryDay, u"08:00:00"_s, u"08:01:00"_s);
        db.AddPlan(kDaily, kEnabled, u"午铃"_s, PlanText::EveryDay, u"12:00:00"_s, u"12:01:00"_s);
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
    TestDatabase db;
    FakeDialogs boxes;
    FakeClock clock{QDateTime(QDate(2015, 3, 18), QTime(7, 47, 26))};
    FakeServices fakes;
    TfrmMain w{fakes.Take()};
};

QWidget *TrayIconWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qstrcmp(w->metaObject()->className(), "QSystemTrayIconSys") == 0)
            return w;
    return nullptr;
}

} // namespace

class tst_nextplanbar : public QObject
{
    Q_OBJECT

private slots:
    void statusBarShowsTheNextPlan();
    void trayIcon();
    void clockNoteBesideTheNextPlan();
};

void tst_nextplanbar::statusBarShowsTheNextPlan()
{
    Window s;
    auto *label = Part<TSteadyLabel>(s.w, "lblNextPlan");
    QCOMPARE(label->text(), u"下一个计划：08:00:00 早铃（还有 00:12:34）"_s);
    s.Tick();
    QCOMPARE(label->text(), u"下一个计划：08:00:00 早铃（还有 00:12:33）"_s);

    // A message beside it does not cover it.
    s.w.ShowStatus(u"一条消息"_s);
    QVERIFY(label->isVisible());
    QVERIFY(s.w.statusBar()->currentMessage().endsWith(u"一条消息"_s));

    // Past the first plan's second, the next one.
    s.Tick(12 * 60 + 34);
    QCOMPARE(label->text(), u"下一个计划：12:00:00 午铃（还有 03:59:59）"_s);

    // A plan added through the list's reload shows at the next tick.
    s.db.AddPlan(kDaily, kEnabled, u"课间"_s, PlanText::EveryDay, u"09:00:00"_s, u"09:01:00"_s);
    Required(s.w.LoadPlanList(s.w.Lists.vstDay, kDaily));
    s.Tick();
    QCOMPARE(label->text(), u"下一个计划：09:00:00 课间（还有 00:59:58）"_s);

    // With none left today, tomorrow's first.
    s.Tick(4 * 3600);
    QCOMPARE(label->text(), u"下一个计划：明天 08:00:00 早铃（还有 19:59:58）"_s);
}

void tst_nextplanbar::trayIcon()
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        QSKIP("this desktop has no tray");
    Window s;
    QVERIFY(Part<QSystemTrayIcon>(s.w, "trayIcon"));
    QVERIFY(Part<QSystemTrayIcon>(s.w, "trayIcon")->isVisible());
    QVERIFY(!Part<QSystemTrayIcon>(s.w, "trayIcon")->icon().isNull());
    QCOMPARE(Part<QSystemTrayIcon>(s.w, "trayIcon")->toolTip(),
             u"Quelm定时播放音乐软件 V1.2\n下一个计划：08:00:00 早铃（还有 00:12:34）"_s);

    // The item playing joins the tooltip; ❚❚ and ■ show there at once (the row stays
    // "正在播放" until the item ends, as ▶ can start it again).
    QTemporaryDir music;
    const QString file = music.filePath(u"眼保健操.mp3"_s);
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("ID3") == 3);
    }
    s.db.AddQueuedPlan(s.w.Lists.vstPlaying, kDaily, u"眼保健操"_s, u"07:47:00"_s, u"07:57:00"_s,
                       file);
    s.w.RunQueueCheck();
    s.Tick();
    const QString head =
        u"Quelm定时播放音乐软件 V1.2\n下一个计划：08:00:00 早铃（还有 00:12:33）\n"_s;
    QCOMPARE(s.w.Lists.vstPlaying.GetCell(PlanCol::Status, 0), kPlaying);
    QCOMPARE(Part<QSystemTrayIcon>(s.w, "trayIcon")->toolTip(), head + u"正在播放：眼保健操"_s);
    for (const auto &[button, line] : {std::pair{"btnPause", u"已暂停：眼保健操"_s},
                                       {"btnPlay", u"正在播放：眼保健操"_s},
                                       {"btnStop", u"已停止：眼保健操"_s},
                                       {"btnPlay", u"正在播放：眼保健操"_s},
                                       {"btnStop", u"已停止：眼保健操"_s}}) {
        QVERIFY2(Part<QToolButton>(s.w, button)->isEnabled(), button);
        Part<QToolButton>(s.w, button)->click();
        QCOMPARE(s.w.Lists.vstPlaying.GetCell(PlanCol::Status, 0), kPlaying);
        QCOMPARE(Part<QSystemTrayIcon>(s.w, "trayIcon")->toolTip(), head + line);
    }

    // The icon as the tray embeds it: a small window of this process.
    QWidget *icon = nullptr;
    QTRY_VERIFY((icon = TrayIconWindow()) && icon->isVisible());

    // A click brings a minimized window back.
    s.w.showMinimized();
    QTRY_VERIFY(s.w.isMinimized());
    QTest::mouseClick(icon, Qt::LeftButton, {}, icon->rect().center());
    QTRY_VERIFY(!s.w.isMinimized());

    // The menu by a right click, its items by the keyboard: show, 系统设置, quit.
    const auto openMenu = [&] {
        QTest::mouseClick(icon, Qt::RightButton, {}, icon->rect().center());
        QTRY_VERIFY(Part<QMenu>(s.w, "pmTray")->isVisible());
    };
    QStringList captions;
    for (QAction *a : Part<QMenu>(s.w, "pmTray")->actions())
        captions << a->text();
    QCOMPARE(captions, (QStringList{u"显示主窗口"_s, u"系统设置"_s, QString(), u"立即播放"_s,
                                    QString(), u"退出"_s}));
    // 立即播放 lists today's plans when it opens.
    QMenu *ringNow = Part<QMenu>(s.w, "pmTrayRingNow");
    emit ringNow->aboutToShow();
    captions.clear();
    for (QAction *a : ringNow->actions())
        captions << a->text();
    QCOMPARE(captions, (QStringList{u"08:00:00 早铃"_s, u"12:00:00 午铃"_s}));
    openMenu();
    QTest::keyClick(Part<QMenu>(s.w, "pmTray"), Qt::Key_Down);
    QTest::keyClick(Part<QMenu>(s.w, "pmTray"), Qt::Key_Down);
    QTest::keyClick(Part<QMenu>(s.w, "pmTray"), Qt::Key_Return);
    QTRY_VERIFY(Part<TfrmSetting>(s.w, "frmSetting")->isVisible());

    // Quit asks as closing the window does; No keeps the program, Yes closes the window.
    s.boxes.Answers = {false};
    openMenu();
    QTest::keyClick(Part<QMenu>(s.w, "pmTray"), Qt::Key_Up);
    QTest::keyClick(Part<QMenu>(s.w, "pmTray"), Qt::Key_Return);
    QTRY_COMPARE(s.boxes.Questions.size(), 1);
    QVERIFY(s.w.isVisible());
    s.boxes.Answers = {true};
    openMenu();
    QTest::keyClick(Part<QMenu>(s.w, "pmTray"), Qt::Key_Up);
    QTest::keyClick(Part<QMenu>(s.w, "pmTray"), Qt::Key_Return);
    QTRY_VERIFY(!s.w.isVisible());
    QCOMPARE(s.boxes.Questions.size(), 2);
}

void tst_nextplanbar::clockNoteBesideTheNextPlan()
{
    Window s;
    QLabel *note = Part<QLabel>(s.w, "lblClockNote");
    QSystemTrayIcon *tray = s.w.findChild<QSystemTrayIcon *>(u"trayIcon"_s);
    const QString tip = u"Quelm定时播放音乐软件 V1.2\n下一个计划：08:00:00 早铃（还有 00:12:34）"_s;
    // Not known (no time service): nothing is said.
    QVERIFY(note->isHidden());
    s.fakes.ClockSync->Set(false);
    QCOMPARE(note->text(), u"系统时钟未与网络时间同步"_s);
    QVERIFY(note->isVisible());
    QVERIFY(Part<TSteadyLabel>(s.w, "lblNextPlan")->isVisible());
    if (tray)
        QCOMPARE(tray->toolTip(), tip + u"\n系统时钟未与网络时间同步"_s);
    s.fakes.ClockSync->Set(true);
    QVERIFY(note->isHidden());
    if (tray)
        QCOMPARE(tray->toolTip(), tip);
}

QTEST_MAIN(tst_nextplanbar)
#include "tst_nextplanbar.moc"
