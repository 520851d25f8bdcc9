// Timed shutdown and restart through logind as python3-dbusmock stands it up on a private bus:
// what is asked of logind, what it answers, and what is said when it refuses or is missing.
// A "shutdown" stand-in on PATH records any run: the user's PATH is never looked at.
#include "MockLogind.h"
#include "PrivateBus.h"
#include "common/FakeClock.h"
#include "common/ScopedEnv.h"
#include "platform/PowerCommand-logind.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;
using TPowerAction = TPowerCommand::TPowerAction;

namespace {

// What the private bus offers in a row.
enum class TLogind {
    Mock,   // dbusmock's logind, with the methods the row gives it
    Absent, // a bus without logind
    NoBus,  // no bus at all
};

const QString kAccept = u""_s;
const QString kCancelled = u"ret = True"_s;
const QString kNothingPending = u"ret = False"_s;
const QString kDenied =
    u"raise dbus.exceptions.DBusException('Access denied', name='org.freedesktop.DBus.Error.AccessDenied')"_s;
const QString kNeedsPassword =
    u"raise dbus.exceptions.DBusException('Interactive authentication required.', name='org.freedesktop.DBus.Error.InteractiveAuthorizationRequired')"_s;

// The clock of every row, and logind's time one minute later in microseconds.
const QDateTime kNow(QDate(2026, 12, 14), QTime(22, 30, 0));
QString OneMinuteLater()
{
    return QString::number(QDateTime(QDate(2026, 12, 14), QTime(22, 31, 0)).toMSecsSinceEpoch()
                           * 1000);
}

} // namespace

Q_DECLARE_METATYPE(TLogind)

class tst_PowerCommand : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir FDir;
    QString FRecord;

    QByteArray StandInPath() const { return FDir.path().toUtf8(); }
    bool StandInRan() const { return QFile::exists(FRecord); }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<TPowerAction>();
        QVERIFY(FDir.isValid());
        FRecord = FDir.path() + u"/record"_s;
        QFile stub(FDir.path() + u"/shutdown"_s);
        QVERIFY(stub.open(QIODevice::WriteOnly));
        stub.write("#!/bin/sh\nprintf '%s|' \"$@\" >> '" + FRecord.toUtf8() + "'\n");
        stub.close();
        QVERIFY(stub.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    void runAsksLogind_data()
    {
        QTest::addColumn<TLogind>("logind");
        QTest::addColumn<QString>("schedule"); // dbusmock's ScheduleShutdown
        QTest::addColumn<QString>("cancel");   // dbusmock's CancelScheduledShutdown
        QTest::addColumn<TPowerAction>("action");
        QTest::addColumn<QStringList>("scheduled"); // ScheduleShutdown's calls
        QTest::addColumn<int>("cancels");           // CancelScheduledShutdown's calls
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("reason");

        const QString poweroff = u"poweroff|"_s + OneMinuteLater();
        const QString reboot = u"reboot|"_s + OneMinuteLater();
        QTest::addRow("accepted shutdown: poweroff one minute ahead")
            << TLogind::Mock << kAccept << kCancelled << TPowerAction::Shutdown
            << QStringList{poweroff} << 0 << true << QString();
        QTest::addRow("accepted restart: reboot one minute ahead")
            << TLogind::Mock << kAccept << kCancelled << TPowerAction::Restart
            << QStringList{reboot} << 0 << true << QString();
        QTest::addRow("abort cancels the scheduled shutdown")
            << TLogind::Mock << kAccept << kCancelled << TPowerAction::Abort << QStringList{} << 1
            << true << QString();
        QTest::addRow("abort with nothing pending is no fault")
            << TLogind::Mock << kAccept << kNothingPending << TPowerAction::Abort << QStringList{}
            << 1 << true << QString();
        QTest::addRow("refused: access denied")
            << TLogind::Mock << kDenied << kCancelled << TPowerAction::Shutdown
            << QStringList{poweroff} << 0 << false
            << u"系统拒绝了请求（org.freedesktop.DBus.Error.AccessDenied: Access denied）"_s;
        QTest::addRow("refused: interactive authorization required")
            << TLogind::Mock << kNeedsPassword << kCancelled << TPowerAction::Restart
            << QStringList{reboot} << 0 << false
            << u"系统要求管理员授权，已拒绝（org.freedesktop.DBus.Error."
               u"InteractiveAuthorizationRequired: Interactive authentication required.）"_s;
        QTest::addRow("refused abort")
            << TLogind::Mock << kAccept << kDenied << TPowerAction::Abort << QStringList{} << 1
            << false
            << u"系统拒绝了请求（org.freedesktop.DBus.Error.AccessDenied: Access denied）"_s;
        QTest::addRow("no logind on the bus")
            << TLogind::Absent << QString() << QString() << TPowerAction::Shutdown << QStringList{}
            << 0 << false << u"系统没有 logind"_s;
        QTest::addRow("no system bus")
            << TLogind::NoBus << QString() << QString() << TPowerAction::Shutdown << QStringList{}
            << 0 << false << u"系统没有 D-Bus 系统总线"_s;
    }

    void runAsksLogind()
    {
        QFETCH(TLogind, logind);
        QFETCH(QString, schedule);
        QFETCH(QString, cancel);
        QFETCH(TPowerAction, action);
        QFETCH(QStringList, scheduled);
        QFETCH(int, cancels);
        QFETCH(bool, accepted);
        QFETCH(QString, reason);

        if (logind != TLogind::NoBus && !PrivateBus::HasDbusMock())
            QSKIP("python3-dbusmock is not installed (scripts/bootstrap installs it)");
        PrivateBus bus;
        std::optional<QDBusConnection> connection;
        if (logind == TLogind::NoBus) {
            connection =
                QDBusConnection::connectToBus(u"unix:path=/nonexistent/quelm-bus"_s, u"no-bus"_s);
        } else {
            QVERIFY(bus.Start());
            connection = bus.Bus();
        }
        if (logind == TLogind::Mock) {
            QVERIFY(bus.StartTemplate(u"logind"_s, MockLogind::Service));
            QVERIFY(MockLogind::AddMethod(*connection, u"ScheduleShutdown"_s, u"st"_s, QString(),
                                          schedule));
            QVERIFY(MockLogind::AddMethod(*connection, u"CancelScheduledShutdown"_s, QString(),
                                          u"b"_s, cancel));
        }

        FakeClock clock(kNow);
        TLogindPowerCommand power(*connection);
        QSignalSpy answered(&power, &TPowerCommand::Answered);
        {
            // Only the stand-in could answer to "shutdown" while the command runs.
            const ScopedEnv path("PATH", StandInPath());
            power.Run(action);
        }
        // Never inside Run: the answer comes from the event loop.
        QCOMPARE(answered.count(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(answered.count(), 1, 15000);
        QCOMPARE(answered.at(0).at(0).value<TPowerAction>(), action);
        QCOMPARE(answered.at(0).at(1).toBool(), accepted);
        QCOMPARE(answered.at(0).at(2).toString(), reason);

        if (logind == TLogind::Mock) {
            QCOMPARE(MockLogind::MethodCalls(*connection, u"ScheduleShutdown"_s), scheduled);
            QCOMPARE(MockLogind::MethodCalls(*connection, u"CancelScheduledShutdown"_s).size(),
                     cancels);
            // Nothing else that would switch the PC off at once.
            QCOMPARE(MockLogind::MethodCalls(*connection, u"PowerOff"_s), QStringList());
            QCOMPARE(MockLogind::MethodCalls(*connection, u"Reboot"_s), QStringList());
        }
        QTest::qWait(100);
        QCOMPARE(answered.count(), 1);
        QVERIFY2(!StandInRan(), "a \"shutdown\" program was looked up through PATH");
    }

    // A shutdown, its question, the operator's No: the cancel reaches logind after the
    // schedule, and both are answered in turn.
    void shutdownThenAbortOnOneBus()
    {
        if (!PrivateBus::HasDbusMock())
            QSKIP("python3-dbusmock is not installed (scripts/bootstrap installs it)");
        PrivateBus bus;
        QVERIFY(bus.Start());
        QVERIFY(bus.StartTemplate(u"logind"_s, MockLogind::Service));
        const QDBusConnection c = bus.Bus();
        // The mock remembers what is scheduled, as logind does.
        QVERIFY(MockLogind::AddMethod(c, u"ScheduleShutdown"_s, u"st"_s, QString(),
                                      u"self.scheduled = args[0]"_s));
        QVERIFY(MockLogind::AddMethod(
            c, u"CancelScheduledShutdown"_s, QString(), u"b"_s,
            u"ret = bool(getattr(self, 'scheduled', None)); self.scheduled = None"_s));

        FakeClock clock(kNow);
        TLogindPowerCommand power(c);
        QStringList answers;
        connect(&power, &TPowerCommand::Answered, this,
                [&](TPowerAction action, bool accepted, const QString &reason) {
                    answers << u"%1 %2 %3"_s.arg(int(action)).arg(accepted).arg(reason);
                });
        power.Run(TPowerAction::Shutdown);
        power.Run(TPowerAction::Abort);
        QTRY_COMPARE(answers.size(), 2);
        QCOMPARE(answers, (QStringList{u"0 1 "_s, u"2 1 "_s}));
        QCOMPARE(MockLogind::MethodCalls(c, u"ScheduleShutdown"_s),
                 QStringList{u"poweroff|"_s + OneMinuteLater()});
        QCOMPARE(MockLogind::MethodCalls(c, u"CancelScheduledShutdown"_s), QStringList{QString()});
    }
};

QTEST_GUILESS_MAIN(tst_PowerCommand)
#include "tst_PowerCommand.moc"
