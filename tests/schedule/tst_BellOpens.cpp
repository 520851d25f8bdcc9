// How often one bell opens plan.dll, from a second before it to four seconds after: each write
// names the lists it changed and each is read again once, so a daily bell costs its row and
// today's log, a once-only bell its status, its row and the lists that show them.
#include "GHelper/Sqlite/SqliteHelper.h"
#include "common/SchedulerRig.h"
#include "common/SchedulerRun.h"

#include <QTest>

class tst_BellOpens : public QObject
{
    Q_OBJECT

private slots:
    void opensPerBell_data();
    void opensPerBell();
};

void tst_BellOpens::opensPerBell_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("playDate");
    QTest::addColumn<int>("most");
    QTest::addRow("daily") << kDaily << "每天" << 3;
    QTest::addRow("once-only") << kOnce << "2015-03-18" << 6;
}

void tst_BellOpens::opensPerBell()
{
    QFETCH(QString, kind);
    QFETCH(QString, playDate);
    QFETCH(int, most);

    const QDate day(2015, 3, 18);
    TSchedulerRig rig(QDateTime(day, QTime(9, 59, 40, 287)), 23);
    rig.Add(kDaily, QStringLiteral("早操"), QStringLiteral("每天"), QStringLiteral("07:00:00"),
            QStringLiteral("07:10:00"), 1000);
    rig.Add(kind, QStringLiteral("上课铃"), playDate, QStringLiteral("10:00:00"),
            QStringLiteral("10:00:30"), 2000);
    rig.Load();
    RunSchedulerSeconds(*rig.scheduler, rig.clock, QDateTime(day, QTime(9, 59, 41)),
                        QDateTime(day, QTime(9, 59, 59)), 3);

    const quint64 before = SqliteHelper::ConnectionsOpened();
    RunSchedulerSeconds(*rig.scheduler, rig.clock, QDateTime(day, QTime(9, 59, 59)),
                        QDateTime(day, QTime(10, 0, 4)), 5);
    const quint64 opens = SqliteHelper::ConnectionsOpened() - before;

    QCOMPARE(rig.Log().filter(QStringLiteral("上课铃")),
             QStringList{kCompleted + QStringLiteral(" 上课铃")});
    qInfo("plan.dll opened %llu times", opens);
    QVERIFY2(opens <= quint64(most), qPrintable(QString::number(opens)));
}

QTEST_GUILESS_MAIN(tst_BellOpens)
#include "tst_BellOpens.moc"
