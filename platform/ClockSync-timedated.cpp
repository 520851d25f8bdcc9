/*
 * Polls timedated's NTPSynchronized property over D-Bus. The constructor starts a coarse repeating
 * timer and asks at once. Each finished call goes to Take, which stores the value and emits
 * Changed only when it differs. FAsking keeps at most one call in flight, and FAnswers counts
 * every finished call, failed or not.
 */
#include "platform/ClockSync-timedated.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace {

const QString kService = QStringLiteral("org.freedesktop.timedate1");
const QString kPath = QStringLiteral("/org/freedesktop/timedate1");
// A call with no answer within ten seconds finishes as an error, which Take records as unknown.
constexpr int kCallTimeoutMs = 10000;

} // namespace

TTimedateClockSync::TTimedateClockSync(const QDBusConnection &bus, int intervalMs, QObject *parent)
    : TClockSync(parent)
    , FBus(bus)
{
    FTimer.setTimerType(Qt::VeryCoarseTimer);
    FTimer.setInterval(intervalMs);
    connect(&FTimer, &QTimer::timeout, this, &TTimedateClockSync::Refresh);
    FTimer.start();
    Refresh();
}

void TTimedateClockSync::Refresh()
{
    // A read still pending, or a bus not connected, skips this round; the next timer tick tries
    // again.
    if (FAsking || !FBus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    // Properties.Get takes the interface name, here the same text as the service, and then the
    // property name.
    call << kService << QStringLiteral("NTPSynchronized");
    auto *watcher = new QDBusPendingCallWatcher(FBus.asyncCall(call, kCallTimeoutMs), this);
    FAsking = true;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        FAsking = false;
        ++FAnswers;
        const QDBusPendingReply<QDBusVariant> reply = *w;
        // An error or a value that is not a bool becomes nullopt, so an earlier known state falls
        // back to unknown.
        const QVariant value = reply.isError() ? QVariant() : reply.value().variant();
        if (value.typeId() == QMetaType::Bool)
            Take(value.toBool());
        else
            Take(std::nullopt);
    });
}

void TTimedateClockSync::Take(std::optional<bool> synchronized)
{
    // For example, false then false again emits nothing, while false then nullopt emits Changed.
    if (synchronized == FSynchronized)
        return;
    FSynchronized = synchronized;
    emit Changed();
}

std::unique_ptr<TClockSync> CreateClockSync(QObject *parent)
{
    return std::make_unique<TTimedateClockSync>(QDBusConnection::systemBus(),
                                                TTimedateClockSync::IntervalMs, parent);
}
