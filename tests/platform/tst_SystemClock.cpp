// The system clock in local time: the zone in force at each read, and a reading no older than
// a millisecond.
#include "platform/Clock.h"

#include <QScopeGuard>
#include <QTest>
#include <QThread>

namespace {

// How far the wall time read is ahead of UTC, to the quarter hour.
int ZoneSeconds(const QDateTime &local)
{
    const QDateTime utc = QDateTime::currentDateTimeUtc();
    int secs = utc.time().secsTo(local.time());
    if (secs > 14 * 3600)
        secs -= 86400;
    else if (secs <= -12 * 3600)
        secs += 86400;
    return qRound(secs / 900.0) * 900;
}

} // namespace

class tst_SystemClock : public QObject
{
    Q_OBJECT

private slots:
    void followsTheTimeZone_data();
    void followsTheTimeZone();
    void readsAreCurrent();

private:
    QByteArray FZone = qgetenv("TZ");
};

void tst_SystemClock::followsTheTimeZone_data()
{
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<int>("fromHours");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<int>("toHours");
    // Zones written out (POSIX form): no time zone files needed.
    QTest::newRow("UTC to China") << QByteArray("UTC0") << 0 << QByteArray("CST-8") << 8;
    QTest::newRow("China to New York, winter")
        << QByteArray("CST-8") << 8 << QByteArray("EST5") << -5;
}

void tst_SystemClock::followsTheTimeZone()
{
    QFETCH(QByteArray, from);
    QFETCH(int, fromHours);
    QFETCH(QByteArray, to);
    QFETCH(int, toHours);
    const auto restore = qScopeGuard([this] {
        if (FZone.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", FZone);
    });
    const SystemClock clock;
    qputenv("TZ", from);
    QThread::msleep(2);
    QCOMPARE(ZoneSeconds(clock.Now()), fromHours * 3600);
    // A new zone shows at the next read a millisecond on, not at the next second.
    qputenv("TZ", to);
    QThread::msleep(2);
    QCOMPARE(ZoneSeconds(clock.Now()), toHours * 3600);
}

void tst_SystemClock::readsAreCurrent()
{
    const SystemClock clock;
    QThread::msleep(2);
    QDateTime previous = clock.Now();
    for (int i = 0; i < 5; ++i) {
        QThread::msleep(3);
        const QDateTime now = clock.Now();
        QCOMPARE_GE(previous.msecsTo(now), 2);
        QCOMPARE_LT(previous.msecsTo(now), 1000);
        previous = now;
    }
}

QTEST_GUILESS_MAIN(tst_SystemClock)
#include "tst_SystemClock.moc"
