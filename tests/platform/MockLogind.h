#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>

// What the tests ask of python3-dbusmock's logind template on a private bus.
namespace MockLogind {

inline const QString Service = QStringLiteral("org.freedesktop.login1");
inline const QString Path = QStringLiteral("/org/freedesktop/login1");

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
