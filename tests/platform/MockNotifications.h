#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

// What the tests ask of python3-dbusmock's notification_daemon template on a private bus.
namespace MockNotifications {

inline const QString Service = QStringLiteral("org.freedesktop.Notifications");
inline const QString Path = QStringLiteral("/org/freedesktop/Notifications");
inline const QString Interface = QStringLiteral("org.freedesktop.Notifications");
inline const QString MockInterface = QStringLiteral("org.freedesktop.DBus.Mock");

// Replaces the daemon's Notify with dbusmock's Python code; the code sets ret, the notice's
// number.
inline bool ReplaceNotify(const QDBusConnection &bus, const QString &code)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(Service, Path, MockInterface, QStringLiteral("AddMethod"));
    call << Interface << QStringLiteral("Notify") << QStringLiteral("susssasa{sv}i")
         << QStringLiteral("u") << code;
    return bus.call(call).type() == QDBusMessage::ReplyMessage;
}

// A hint as "name=signature:value" ("urgency=y:1"): the service reads the urgency only as a
// byte.
inline QString HintText(const QString &name, const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<uchar>())
        return QStringLiteral("%1=y:%2").arg(name).arg(value.value<uchar>());
    if (value.metaType() == QMetaType::fromType<QString>())
        return QStringLiteral("%1=s:%2").arg(name, value.toString());
    return QStringLiteral("%1=%2:%3")
        .arg(name, QString::fromLatin1(value.typeName()), value.toString());
}

// Every Notify the daemon was handed, oldest first, each as its arguments joined by "|": app
// name, number replaced, icon, summary, body, actions (joined by ","), hints (sorted, joined
// by ","), time on screen.
inline QStringList Notices(const QDBusConnection &bus)
{
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, MockInterface,
                                                       QStringLiteral("GetMethodCalls"));
    call << QStringLiteral("Notify");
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
        if (args.size() != 8) {
            out << QStringLiteral("error: %1 arguments").arg(args.size());
            continue;
        }
        QStringList hints;
        const QVariantMap map = qdbus_cast<QVariantMap>(args.at(6));
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            hints << HintText(it.key(), it.value());
        out << QStringList{args.at(0).toString(), args.at(1).toString(),
                           args.at(2).toString(), args.at(3).toString(),
                           args.at(4).toString(), qdbus_cast<QStringList>(args.at(5)).join(u','),
                           hints.join(u','),      args.at(7).toString()}
                   .join(u'|');
    }
    calls.endArray();
    return out;
}

} // namespace MockNotifications
