// The window of the program reads its lists after it shows (TMainServices::ReadListsInBackground):
// meanwhile the list commands wait (the lists and their menus cannot be reached) and the status
// bar says "正在读取计划…"; once the lists are in, the commands come back, the note goes and the
// lists show every row.
#include "app/ufrmMain.h"
#include "common/FakeClock.h"
#include "common/FakeDialogs.h"
#include "common/FakeServices.h"
#include "common/PlanTexts.h"
#include "common/TestDatabase.h"
#include "common/WindowParts.h"
#include "grid/TVirtualTreeView.h"
#include "schedule/Scheduler.h"
#include "widgets/SteadyLabel.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScopeGuard>
#include <QSemaphore>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

class TestListReadWindow : public QObject
{
    Q_OBJECT

private slots:
    void commandsWaitForTheLists();
};

void TestListReadWindow::commandsWaitForTheLists()
{
    TestDatabase db;
    FakeDialogs boxes;
    FakeClock clock{QDateTime(QDate(2015, 3, 18), QTime(9, 0, 0, 613))};
    // A music file that is there: a plan without its file would be reported once loaded.
    const QString music = QDir(db.Folder()).filePath(QStringLiteral("bell.mp3"));
    QFile file(music);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("ID3"); // an empty file would be marked as unplayable
    file.close();
    for (int i = 0; i < 30; ++i)
        db.AddPlan(kDaily, i % 3 ? kEnabled : kDisabled, QStringLiteral("第%1节").arg(i + 1),
                   QStringLiteral("每天"), QTime(10, 0).addSecs(i * 60).toString(u"HH:mm:ss"),
                   QStringLiteral("11:00:00"), music);
    db.AddHoliday(QStringLiteral("国庆"), kEnabled, QStringLiteral("2015-10-01"),
                  QStringLiteral("2015-10-07"));

    QSemaphore gate;
    FakeServices fakes;
    TMainServices services = fakes.Take();
    services.ReadListsInBackground = true;
    services.BeforeListRead = [&gate] { gate.acquire(); };
    auto w = std::make_unique<TfrmMain>(std::move(services));
    // Released however the test ends: the window waits for its reader when it goes.
    const auto release = qScopeGuard([&] {
        gate.release(10);
        w.reset();
    });
    w->CreateOtherWindows();
    for (QTimer *t : {Part<QTimer>(*w, "tmrDateTime"), Part<QTimer>(*w, "tmrCheckPlan"),
                      Part<QTimer>(*w, "tmrCheckPlaying"), Part<QTimer>(*w, "tmrShutdown")})
        t->stop();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));

    // Shown before its lists: the lists, their tabs and menus wait; the status bar says why.
    QVERIFY(w->Scheduler->Reading());
    QWidget *lists = Part<QWidget>(*w, "gbLeft");
    QVERIFY(!lists->isEnabled());
    for (const char *name : {"vstOnce", "vstDay", "vstHoliday", "vstPlaying", "vstLog"})
        QVERIFY2(!Part<TVirtualTreeView>(*w, name)->isEnabled(), name);
    QVERIFY(!Part<QTabWidget>(*w, "pgcPlan")->isEnabled());
    QVERIFY2(w->statusBar()->currentMessage().endsWith(TfrmMain::ReadingText()),
             qPrintable(w->statusBar()->currentMessage()));
    QCOMPARE(TfrmMain::ReadingText(), QStringLiteral("正在读取计划…"));
    QCOMPARE(w->Lists.vstDay.GetRowCount(), 0);
    // Half-read lists name no next plan ("今天没有待播放的计划" would be untrue).
    QCOMPARE(Part<TSteadyLabel>(*w, "lblNextPlan")->text(), QString());
    // The rest of the window answers meanwhile.
    QVERIFY(Part<QWidget>(*w, "btnSetting")->isEnabled());

    gate.release();
    QTRY_VERIFY_WITH_TIMEOUT(!w->Scheduler->Reading(), 5000);
    QVERIFY(w->Scheduler->Loaded());
    QVERIFY(lists->isEnabled());
    QVERIFY(Part<TVirtualTreeView>(*w, "vstDay")->isEnabled());
    QCOMPARE(w->Lists.vstDay.GetRowCount(), 30);
    QCOMPARE(w->Lists.vstHoliday.GetRowCount(), 1);
    QCOMPARE(w->Lists.vstDay.GetCell(PlanCol::PlanName, 29), QStringLiteral("第30节"));
    QCOMPARE(w->statusBar()->currentMessage(), QString());
    QVERIFY(!Part<TSteadyLabel>(*w, "lblNextPlan")->text().isEmpty());
    QVERIFY(boxes.Messages.isEmpty() && boxes.Errors.isEmpty());
    // The focus is where a window shown with its lists has it: on the tab headings.
    w->activateWindow();
    QTRY_COMPARE(w->focusWidget(),
                 static_cast<QWidget *>(Part<QTabWidget>(*w, "pgcPlan")->tabBar()));
}

QTEST_MAIN(TestListReadWindow)
#include "tst_listreadwindow.moc"
