// Notices through the desktop's notice service as python3-dbusmock stands it up on a private
// session bus: what the service is handed, and that a service that is missing or slow, or no
// session bus at all, costs the caller nothing and says nothing.
#include "MockNotifications.h"
#include "PrivateBus.h"
#include "common/ScopedEnv.h"
#include "platform/DesktopNotices-dbus.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;
using TLevel = TDesktopNotices::TLevel;

namespace {

// What the private bus offers in a row.
enum class TService {
    Mock,   // dbusmock's notification daemon
    Absent, // a bus without one
    NoBus,  // no session bus at all
};

const TNoticeSender kSender{u"Quelm定时播放音乐软件 V1.2"_s, u"quelmChimedeck"_s,
                            u"org.quelm.chimedeck"_s};
// The texts and hints the service gets from kSender's notices.
const QString kFrom = u"Quelm定时播放音乐软件 V1.2|0|quelmChimedeck|"_s;
QString Hints(int urgency)
{
    return u"desktop-entry=s:org.quelm.chimedeck,urgency=y:%1"_s.arg(urgency);
}

} // namespace

Q_DECLARE_METATYPE(TService)

class tst_DesktopNotices : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Silent where the service or the bus is missing: any word from Qt or the notices fails.
        QTest::failOnWarning(QRegularExpression(u".*"_s));
    }

    void showReachesTheService_data()
    {
        QTest::addColumn<TService>("service");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("body");
        QTest::addColumn<TLevel>("level");
        QTest::addColumn<QStringList>("delivered");

        QTest::addRow("a warning, normal urgency")
            << TService::Mock << u"Quelm定时播放音乐软件 V1.2"_s << u"今天有 3 个计划未播放"_s
            << TLevel::Warning
            << QStringList{kFrom + u"Quelm定时播放音乐软件 V1.2|今天有 3 个计划未播放||"_s
                           + Hints(1) + u"|-1"_s};
        QTest::addRow("critical, texts as they are")
            << TService::Mock << u"铃声"_s << u"“早读” & <下课>\n第二行"_s << TLevel::Critical
            << QStringList{kFrom + u"铃声|“早读” & <下课>\n第二行||"_s + Hints(2) + u"|-1"_s};
        QTest::addRow("information, low urgency")
            << TService::Mock << u"提示"_s << u"已保存"_s << TLevel::Information
            << QStringList{kFrom + u"提示|已保存||"_s + Hints(0) + u"|-1"_s};
        QTest::addRow("no service on the bus")
            << TService::Absent << u"铃声"_s << u"今天有 1 个计划未播放"_s << TLevel::Warning
            << QStringList{};
        QTest::addRow("no session bus at all")
            << TService::NoBus << u"铃声"_s << u"今天有 1 个计划未播放"_s << TLevel::Warning
            << QStringList{};
    }

    void showReachesTheService()
    {
        QFETCH(TService, service);
        QFETCH(QString, summary);
        QFETCH(QString, body);
        QFETCH(TLevel, level);
        QFETCH(QStringList, delivered);

        if (service != TService::NoBus && !PrivateBus::HasDbusMock())
            QSKIP("python3-dbusmock is not installed (scripts/bootstrap installs it)");
        PrivateBus bus;
        std::unique_ptr<TDesktopNotices> notices;
        if (service == TService::NoBus) {
            // The program's own choice of bus, with the session's address leading nowhere.
            const ScopedEnv address("DBUS_SESSION_BUS_ADDRESS",
                                    "unix:path=/nonexistent/quelm-session-bus");
            notices = CreateDesktopNotices(kSender);
        } else {
            QVERIFY(bus.Start());
            if (service == TService::Mock)
                QVERIFY(bus.StartTemplate(u"notification_daemon"_s, MockNotifications::Service));
            notices = std::make_unique<TDbusDesktopNotices>(bus.Bus(), kSender);
        }

        notices->Show(summary, body, level);
        if (service == TService::Mock) {
            QTRY_COMPARE_WITH_TIMEOUT(MockNotifications::Notices(bus.Bus()), delivered, 15000);
        } else {
            // The bus's "no such service" comes back and is dropped; a second notice fares
            // the same.
            QTest::qWait(200);
            notices->Show(summary, body, level);
            QTest::qWait(200);
        }
        notices.reset();
        // An answer still on its way finds nothing to call.
        QTest::qWait(100);
    }

    // The daemon holds the call until the caller's own event loop lets it go: a caller that
    // waited for the answer would never get there, and the daemon would say it was held.
    void showDoesNotWaitForTheService()
    {
        if (!PrivateBus::HasDbusMock())
            QSKIP("python3-dbusmock is not installed (scripts/bootstrap installs it)");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString release = dir.filePath(u"release"_s);
        const QString outcome = dir.filePath(u"outcome"_s);
        PrivateBus bus;
        QVERIFY(bus.Start());
        QVERIFY(bus.StartTemplate(u"notification_daemon"_s, MockNotifications::Service));
        QVERIFY(MockNotifications::ReplaceNotify(
            bus.Bus(),
            u"deadline = time.time() + 10\n"
            u"while not os.path.exists(%1) and time.time() < deadline: time.sleep(0.02)\n"
            u"open(%2, 'w').write('released' if os.path.exists(%1) else 'held')\n"
            u"ret = 7\n"_s.arg(u"'"_s + release + u"'"_s, u"'"_s + outcome + u"'"_s)));

        QTimer::singleShot(0, this, [release] {
            QFile file(release);
            QVERIFY(file.open(QIODevice::WriteOnly));
        });
        auto notices = std::make_unique<TDbusDesktopNotices>(bus.Bus(), kSender);
        notices->Show(u"铃声"_s, u"今天有 1 个计划未播放"_s, TLevel::Warning);
        // Gone before the answer comes.
        notices.reset();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(outcome), 15000);
        QFile file(outcome);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), "released");
        QCOMPARE(MockNotifications::Notices(bus.Bus()),
                 QStringList{kFrom + u"铃声|今天有 1 个计划未播放||"_s + Hints(1) + u"|-1"_s});
    }
};

QTEST_GUILESS_MAIN(tst_DesktopNotices)
#include "tst_DesktopNotices.moc"
