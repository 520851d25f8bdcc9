#pragma once

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <memory>
#include <vector>

// A D-Bus daemon of the test's own, with python3-dbusmock templates standing in for the
// system's and the session's services (logind, timedated, the notice service). Every process it
// starts ends with it.
class PrivateBus
{
public:
    // The Debian interpreter: the module comes as a Debian package.
    static QString Python() { return QStringLiteral("/usr/bin/python3"); }
    static bool HasDbusMock()
    {
        return QFile::exists(Python())
               && QProcess::execute(Python(),
                                    {QStringLiteral("-c"), QStringLiteral("import dbusmock")})
                      == 0;
    }

    PrivateBus() = default;
    ~PrivateBus()
    {
        if (!FName.isEmpty())
            QDBusConnection::disconnectFromBus(FName);
        // The services first: they end on their own when the bus goes, but not at once.
        for (auto it = FProcesses.rbegin(); it != FProcesses.rend(); ++it)
            Stop(**it);
    }
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    // Starts the daemon; false (with a warning) when it does not come up.
    bool Start()
    {
        auto &daemon = Spawn(QStringLiteral("dbus-daemon"),
                             {QStringLiteral("--session"), QStringLiteral("--nofork"),
                              QStringLiteral("--print-address=1")});
        if (!daemon.waitForStarted(5000) || !daemon.waitForReadyRead(10000)) {
            qWarning("dbus-daemon did not start: %s", daemon.readAllStandardError().constData());
            return false;
        }
        FAddress = QString::fromUtf8(daemon.readLine()).trimmed();
        static int serial = 0;
        FName = QStringLiteral("private-bus-%1").arg(++serial);
        return Bus().isConnected();
    }

    QString Address() const { return FAddress; }
    QDBusConnection Bus() const { return QDBusConnection::connectToBus(FAddress, FName); }

    // Runs a dbusmock template on this bus, whether the template is a system or a session
    // service, and waits until it owns its name.
    bool StartTemplate(const QString &name, const QString &busName)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), FAddress);
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), FAddress);
        auto &mock = Spawn(
            Python(),
            {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"), name},
            env);
        if (!mock.waitForStarted(5000))
            return false;
        const QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired()) {
            if (Bus().interface()->isServiceRegistered(busName))
                return true;
            if (mock.state() == QProcess::NotRunning) {
                qWarning("dbusmock %s ended: %s", qPrintable(name),
                         mock.readAllStandardError().constData());
                return false;
            }
            QTest::qWait(50);
        }
        return false;
    }

private:
    QProcess &Spawn(const QString &program, const QStringList &args,
                    const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(env);
        process->start(program, args);
        FProcesses.push_back(std::move(process));
        return *FProcesses.back();
    }
    static void Stop(QProcess &process)
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    QString FAddress;
    QString FName;
    std::vector<std::unique_ptr<QProcess>> FProcesses;
};
