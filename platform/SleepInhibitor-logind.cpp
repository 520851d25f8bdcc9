/*
 * Holds sleep off through logind's Inhibit call, one asynchronous call at a time. Hold() records
 * the wish and Sync() asks for it. OnReply() keeps the returned descriptor, remembers a refused
 * reason, or asks again when the wish changed meanwhile. Release() drops the wish and closes the
 * held descriptor.
 */
#include "platform/SleepInhibitor-logind.h"

#include "platform/Logind.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {} // namespace

const QString TLogindSleepInhibitor::Who = QStringLiteral("Quelm定时播放音乐软件");
const QString TLogindSleepInhibitor::What = QStringLiteral("sleep:idle");
const QString TLogindSleepInhibitor::Mode = QStringLiteral("block");
const QString TLogindSleepInhibitor::NoBusText =
    QStringLiteral("无法阻止电脑休眠：系统没有 D-Bus 系统总线");
const QString TLogindSleepInhibitor::NoLogindText =
    QStringLiteral("无法阻止电脑休眠：系统没有 logind");

TLogindSleepInhibitor::TLogindSleepInhibitor(const QDBusConnection &bus, QObject *parent)
    : TSleepInhibitor(parent)
    , FBus(bus)
{}

// The lock's descriptor closes with FHeld: logind lets the PC sleep again.
TLogindSleepInhibitor::~TLogindSleepInhibitor() = default;

void TLogindSleepInhibitor::Hold(const QString &why)
{
    FWanted = why;
    Sync();
}

void TLogindSleepInhibitor::Release()
{
    FWanted.reset();
    FHeld.reset();
}

void TLogindSleepInhibitor::Sync()
{
    // Nothing is sent in these cases: after giving up, while a call is out (its reply calls Sync
    // again), with no wish, when the held lock already has this reason, or when this very reason
    // was last refused.
    if (FGaveUp || FAsking || !FWanted || (FHeld && FHeld->Why == *FWanted) || FRefused == *FWanted)
        return;
    if (!FBus.isConnected()) {
        Fail(NoBusText, true);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(Logind::Service, Logind::Path,
                                                       Logind::Manager, QStringLiteral("Inhibit"));
    // The arguments go in logind's order: what, who, why, mode.
    call << What << Who << *FWanted << Mode;
    auto *watcher = new QDBusPendingCallWatcher(FBus.asyncCall(call, Logind::CallTimeoutMs), this);
    FAsking = true;
    // Copied so the reply knows which reason it answers, even if Hold() or Release() changed
    // FWanted meanwhile.
    const QString why = *FWanted;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, why](QDBusPendingCallWatcher *w) { OnReply(w, why); });
}

void TLogindSleepInhibitor::OnReply(QDBusPendingCallWatcher *call, const QString &why)
{
    call->deleteLater();
    FAsking = false;
    // Any answer clears the last refusal: after reason A is refused and B granted, a later Hold(A)
    // asks again.
    FRefused.reset();
    const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *call;
    if (reply.isError()) {
        const QDBusError::ErrorType type = reply.error().type();
        const bool noLogind =
            type == QDBusError::ServiceUnknown || type == QDBusError::UnknownObject
            || type == QDBusError::UnknownInterface || type == QDBusError::UnknownMethod;
        // A missing service, object, interface or method means there is no logind, so no call is
        // tried again. Other errors only refuse this reason.
        if (noLogind)
            Fail(NoLogindText, true);
        else
            Fail(QStringLiteral("无法阻止电脑休眠：%1").arg(reply.error().message()), false);
        // Asked again only for another reason, not on every pass.
        FRefused = why;
        return;
    }
    if (FWanted == why) {
        // Taken before the old lock goes: replacing FHeld closes the old descriptor.
        FHeld = Lock{reply.value(), why};
        return;
    }
    // Released or changed meanwhile: this lock goes at once, and the newest wish is asked for.
    Sync();
}

void TLogindSleepInhibitor::Fail(const QString &message, bool forGood)
{
    // A give-up for good sticks, and only the first failure is reported: later ones stay silent.
    FGaveUp = FGaveUp || forGood;
    if (FReported)
        return;
    FReported = true;
    emit Unavailable(message);
}

std::unique_ptr<TSleepInhibitor> CreateSleepInhibitor(QObject *parent)
{
    return std::make_unique<TLogindSleepInhibitor>(QDBusConnection::systemBus(), parent);
}
