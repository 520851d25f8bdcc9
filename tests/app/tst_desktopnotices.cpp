// Where the main window's missed-bell notice goes. On a desktop without a tray (offscreen has
// none) it goes to the desktop's notice service, here python3-dbusmock's daemon on a private
// session bus, and without the service only the status bar has it; with a tray (with-tray.sh) it
// is the tray's message and the service is not told.
#include "app/ufrmMain.h"
#include "common/FakeClock.h"
#include "common/FakeDialogs.h"
#include "common/FakeServices.h"
#include "common/PlanTexts.h"
#include "common/TestDatabase.h"
#include "platform/DesktopNotices-dbus.h"
#include "platform/MockNotifications.h"
#include "platform/PrivateBus.h"

#include <QApplication>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

bool BalloonShown()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qstrcmp(w->metaObject()->className(), "QBalloonTip") == 0 && w->isVisible())
            return true;
    return false;
}

} // namespace

class tst_desktopnotices : public QObject
{
    Q_OBJECT

private slots:
    void missedBellNotice_data()
    {
        QTest::addColumn<bool>("daemon");
        QTest::addColumn<QStringList>("delivered"); // without a tray
        // The sender is the test's; summary, body and urgency are the window's.
        QTest::addRow("the service is there")
            << true
            << QStringList{u"测试|0|test-icon|Quelm定时播放音乐软件 V1.2|今天有 2 个计划未播放||"
                           u"urgency=y:1|-1"_s};
        QTest::addRow("no service") << false << QStringList{};
    }

    void missedBellNotice()
    {
        QFETCH(bool, daemon);
        QFETCH(QStringList, delivered);
        if (!PrivateBus::HasDbusMock())
            QSKIP("python3-dbusmock is not installed (scripts/bootstrap installs it)");
        const bool tray = QSystemTrayIcon::isSystemTrayAvailable();
        PrivateBus bus;
        QVERIFY(bus.Start());
        if (daemon)
            QVERIFY(bus.StartTemplate(u"notification_daemon"_s, MockNotifications::Service));

        // Two bells of today went by before the start, one is still to come.
        TestDatabase db;
        db.AddPlan(kDaily, kEnabled, u"早读"_s, PlanText::EveryDay, u"07:30:05"_s, u"07:31:00"_s);
        db.AddPlan(kDaily, kEnabled, u"课间"_s, PlanText::EveryDay, u"07:41:37"_s, u"07:45:00"_s);
        db.AddPlan(kDaily, kEnabled, u"午铃"_s, PlanText::EveryDay, u"12:00:00"_s, u"12:01:00"_s);
        FakeDialogs boxes;
        FakeClock clock(QDateTime(QDate(2015, 3, 18), QTime(7, 47, 26)));
        FakeServices fakes;
        TMainServices services = fakes.Take();
        services.Notices = std::make_unique<TDbusDesktopNotices>(
            bus.Bus(), TNoticeSender{u"测试"_s, u"test-icon"_s, QString()});
        // As the program starts: the lists, and so the check, come after the tray is made.
        services.ReadListsInBackground = true;
        TfrmMain w(std::move(services));
        w.CreateOtherWindows();
        w.show();

        QCOMPARE(w.findChild<QSystemTrayIcon *>() != nullptr, tray);
        // The status bar's line, whatever else shows the notice.
        QTRY_VERIFY2_WITH_TIMEOUT(
            w.statusBar()->currentMessage().contains(
                u"今天有 2 个计划未播放：“早读”（2015-03-18 07:30:05）、“课间”（2015-03-18 "
                u"07:41:37）"_s),
            qPrintable(w.statusBar()->currentMessage()), 15000);
        if (tray)
            QTRY_VERIFY(BalloonShown());
        if (!daemon) {
            // The bus's "no such service" comes back and is dropped.
            QTest::qWait(300);
            return;
        }
        if (!tray)
            QTRY_COMPARE_WITH_TIMEOUT(MockNotifications::Notices(bus.Bus()), delivered, 15000);
        // One notice for one check, and only one way.
        QTest::qWait(300);
        QCOMPARE(MockNotifications::Notices(bus.Bus()), tray ? QStringList() : delivered);
    }
};

QTEST_MAIN(tst_desktopnotices)
#include "tst_desktopnotices.moc"
