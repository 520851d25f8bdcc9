// The status bar: every report of one instant is shown, a repeat once with its count, and a
// message whose minute is over leaves no count behind.
#include "GHelper/StatusLine.h"
#include "app/ufrmMain.h"
#include "common/FakeClock.h"
#include "common/FakeDialogs.h"
#include "common/FakeServices.h"
#include "common/TestDatabase.h"

#include <QStatusBar>
#include <QTest>

class TestStatusLine : public QObject
{
    Q_OBJECT

private slots:
    // Each row runs its reports in order and compares the final status text; in "a repeat seconds
    // later", 锁 at seconds 0, 3 and 9 shows the last time, 08:00:09, with its count of 3.
    void reportsOfAnInstantWithRepeatCounts_data()
    {
        // Reports as "<second>|<text>", "clear" for a message whose minute is over.
        QTest::addColumn<QStringList>("reports");
        QTest::addColumn<QString>("shown");
        QTest::addRow("one") << QStringList{"0|锁"} << "08:00:00 锁";
        QTest::addRow("two of one second") << QStringList{"0|锁", "0|忙"} << "08:00:00 锁；忙";
        QTest::addRow("a repeat in the same second")
            << QStringList{"0|锁", "0|忙", "0|锁"} << "08:00:00 锁（共 2 次）；忙";
        QTest::addRow("a repeat seconds later")
            << QStringList{"0|锁", "3|锁", "9|锁"} << "08:00:09 锁（共 3 次）";
        QTest::addRow("another report later replaces them")
            << QStringList{"0|锁", "0|锁", "1|忙"} << "08:00:01 忙";
        // At second 5 the repeated 锁 keeps its count of 2 while 忙, reported only at second 0, is
        // dropped.
        QTest::addRow("a repeat later leaves the others of its instant")
            << QStringList{"0|锁", "0|忙", "5|锁"} << "08:00:05 锁（共 2 次）";
        QTest::addRow("counted afresh after the message went")
            << QStringList{"0|锁", "0|锁", "clear", "1|锁"} << "08:00:01 锁";
    }
    void reportsOfAnInstantWithRepeatCounts()
    {
        QFETCH(QStringList, reports);
        QFETCH(QString, shown);
        // The fakes are declared before the window so they are installed while it is built and
        // outlive it.
        TestDatabase db;
        FakeDialogs boxes;
        FakeClock clock(QDateTime(QDate(2026, 12, 14), QTime(8, 0, 0)));
        FakeServices fakes;
        TfrmMain w(fakes.Take());
        for (const QString &r : reports) {
            // Clearing the bar is how a row ends a message's minute.
            if (r == QLatin1String("clear")) {
                w.statusBar()->clearMessage();
                continue;
            }
            // Each report is set 300 ms into its second, 08:00:00 plus the seconds given, so the
            // shown stamp is that second without its milliseconds.
            clock.Set(QDateTime(
                QDate(2026, 12, 14),
                QTime(8, 0, 0).addSecs(r.section(QLatin1Char('|'), 0, 0).toInt()).addMSecs(300)));
            w.ShowStatus(r.section(QLatin1Char('|'), 1));
        }
        QCOMPARE(w.statusBar()->currentMessage(), shown);
    }
};

QTEST_MAIN(TestStatusLine)
#include "tst_statusline.moc"
