#pragma once

#include "platform/DesktopNotices.h"

#include <QDBusConnection>

// Notices through the freedesktop notification service (org.freedesktop.Notifications) on the
// session bus, which GNOME, KDE and the other desktops run whether or not they have a tray. The
// call goes out without waiting for its answer: a service that is missing, slow or never
// answers costs the caller nothing.
class TDbusDesktopNotices final : public TDesktopNotices
{
public:
    static const QString Service;
    static const QString Path;
    static const QString Interface;

    // bus: the session bus, or a test's own.
    TDbusDesktopNotices(const QDBusConnection &bus, TNoticeSender sender);

    void Show(const QString &summary, const QString &body, TLevel level) override;

private:
    QDBusConnection FBus;
    TNoticeSender FSender;
};
