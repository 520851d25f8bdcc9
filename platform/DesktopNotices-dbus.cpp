#include "platform/DesktopNotices-dbus.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QVariantMap>

#include <utility>

namespace {

// The hint's levels: 0 low, 1 normal, 2 critical. A warning is normal: the desktop keeps it
// in its list until seen, where a critical one would stay over everything until clicked away.
uchar Urgency(TDesktopNotices::TLevel level)
{
    switch (level) {
    case TDesktopNotices::TLevel::Information:
        return 0;
    case TDesktopNotices::TLevel::Warning:
        return 1;
    case TDesktopNotices::TLevel::Critical:
        return 2;
    }
    return 1;
}

} // namespace

const QString TDbusDesktopNotices::Service = QStringLiteral("org.freedesktop.Notifications");
const QString TDbusDesktopNotices::Path = QStringLiteral("/org/freedesktop/Notifications");
const QString TDbusDesktopNotices::Interface = QStringLiteral("org.freedesktop.Notifications");

TDbusDesktopNotices::TDbusDesktopNotices(const QDBusConnection &bus, TNoticeSender sender)
    : FBus(bus)
    , FSender(std::move(sender))
{}

void TDbusDesktopNotices::Show(const QString &summary, const QString &body, TLevel level)
{
    if (!FBus.isConnected())
        return;
    QVariantMap hints{{QStringLiteral("urgency"), QVariant::fromValue(Urgency(level))}};
    if (!FSender.DesktopEntry.isEmpty())
        hints.insert(QStringLiteral("desktop-entry"), FSender.DesktopEntry);
    QDBusMessage call =
        QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("Notify"));
    // No notice replaced (0), no actions, the desktop's own time on screen (-1).
    call << FSender.AppName << 0u << FSender.IconName << summary << body << QStringList() << hints
         << -1;
    // The answer (the notice's number, or why there is none) is not needed: dropping the
    // pending call lets it go when it comes.
    FBus.asyncCall(call);
}

std::unique_ptr<TDesktopNotices> CreateDesktopNotices(const TNoticeSender &sender)
{
    return std::make_unique<TDbusDesktopNotices>(QDBusConnection::sessionBus(), sender);
}
