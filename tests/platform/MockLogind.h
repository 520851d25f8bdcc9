#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>

// What the tests ask of python3-dbusmock's logind template on a private bus.
namespace MockLogind {

inline const QString Service = QStringLiteral("org.freedesktop.login1");
inline const QString Path = QStringLiteral("/org/freedesktop/login1");
inline const QString Manager = QStringLiteral("org.freedesktop.login1.Manager");
inline const QString MockInterface = QStringLiteral("org.freedesktop.DBus.Mock");

// Adds a method to logind's Manager, or replaces one, with dbusmock's Python code: "" does
// nothing, "ret = True" answers, "raise dbus.exceptions.DBusException('why', name='...')"
// refuses. The template has no ScheduleShutdown or CancelScheduledShutdown of its own.
inline bool AddMethod(const QDBusConnection &bus, const QString &name, const QString &in,
                      const QString &out, const QString &code)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(Service, Path, MockInterface, QStringLiteral("AddMethod"));
    call << Manager << name << in << out << code;
    return bus.call(call).type() == QDBusMessage::ReplyMessage;
}

// The arguments of each call of a Manager method that the mock logged, oldest first, each call
// as its arguments' texts joined by "|" ("poweroff|1426665660000000").
inline QStringList MethodCalls(const QDBusConnection &bus, const QString &name)
{
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, MockInterface,
                                                       QStringLiteral("GetMethodCalls"));
    call << name;
    const QDBusMessage reply = bus.call(call);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return {QStringLiteral("error: ") + reply.errorMessage()};
    QStringList out;
    const QDBusArgument calls = reply.arguments().at(0).value<QDBusArgument>();
    calls.beginArray();
    while (!calls.atEnd()) {
        quint64 stamp = 0;
        QVariantList args;
        calls.beginStructure();
        calls >> stamp >> args;
        calls.endStructure();
        QStringList texts;
        for (const QVariant &arg : args)
            texts << arg.toString();
        out << texts.join(QLatin1Char('|'));
    }
    calls.endArray();
    return out;
}

// logind's inhibitors as "what|who|why|mode".
inline QStringList Inhibitors(const QDBusConnection &bus)
{
    const QDBusMessage reply = bus.call(QDBusMessage::createMethodCall(
        Service, Path, Service + QStringLiteral(".Manager"), QStringLiteral("ListInhibitors")));
    if (reply.type() != QDBusMessage::ReplyMessage)
        return {QStringLiteral("error: ") + reply.errorMessage()};
    QStringList out;
    const QDBusArgument list = reply.arguments().at(0).value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        QString what, who, why, mode;
        uint uid = 0, pid = 0;
        list.beginStructure();
        list >> what >> who >> why >> mode >> uid >> pid;
        list.endStructure();
        out << QStringList{what, who, why, mode}.join(QLatin1Char('|'));
    }
    list.endArray();
    return out;
}

// The "why" of each inhibitor.
inline QStringList Reasons(const QDBusConnection &bus)
{
    QStringList out;
    for (const QString &held : Inhibitors(bus))
        out << (held.startsWith(QLatin1String("error: ")) ? held : held.section(u'|', 2, 2));
    return out;
}

inline bool EmitPrepareForSleep(const QDBusConnection &bus, bool start)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        Service, Path, QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("EmitSignal"));
    call << Service + QStringLiteral(".Manager") << QStringLiteral("PrepareForSleep")
         << QStringLiteral("b") << QVariantList{start};
    return bus.call(call).type() == QDBusMessage::ReplyMessage;
}

} // namespace MockLogind
