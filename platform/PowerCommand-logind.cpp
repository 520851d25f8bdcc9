/*
 * Asks logind on the system bus, without blocking, to schedule a poweroff or reboot CountdownMs
 * from now, or to cancel a scheduled one. Run sends an asynchronous call, and OnReply turns the
 * reply into a single Answered signal, with a short reason sentence when it failed. A disconnected
 * bus is answered through the event loop as well, so Answered always comes after Run has returned.
 * Each Run gets its own watcher, owned by the command and deleted once its reply has been handled.
 */
#include "platform/PowerCommand-logind.h"

#include "platform/Clock.h"
#include "platform/Logind.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {

// The error name logind returns when polkit would have to ask someone; QDBusError has no type for
// it, so it is matched by name below.
const QString kInteractiveAuthorizationRequired =
    QStringLiteral("org.freedesktop.DBus.Error.InteractiveAuthorizationRequired");

// The error's own words, for the run log: "name: message".
QString Detail(const QDBusError &error)
{
    // With no message, only the error name is shown rather than a dangling separator.
    if (error.message().isEmpty())
        return error.name();
    return QStringLiteral("%1: %2").arg(error.name(), error.message());
}

} // namespace

const QString TLogindPowerCommand::NoBusText = QStringLiteral("系统没有 D-Bus 系统总线");
const QString TLogindPowerCommand::NoLogindText = QStringLiteral("系统没有 logind");
const QString TLogindPowerCommand::NoAnswerText = QStringLiteral("logind 没有响应");
const QString TLogindPowerCommand::NeedsAuthorizationText =
    QStringLiteral("系统要求管理员授权，已拒绝");
const QString TLogindPowerCommand::RefusedText = QStringLiteral("系统拒绝了请求");

TLogindPowerCommand::TLogindPowerCommand(const QDBusConnection &bus, QObject *parent)
    : TPowerCommand(parent)
    , FBus(bus)
{}

void TLogindPowerCommand::Run(TPowerAction action)
{
    if (!FBus.isConnected()) {
        AnswerLater(action, false, NoBusText);
        return;
    }
    QDBusMessage call;
    if (action == TPowerAction::Abort) {
        call = QDBusMessage::createMethodCall(Logind::Service, Logind::Path, Logind::Manager,
                                              QStringLiteral("CancelScheduledShutdown"));
    } else {
        // logind's time is the wall clock in microseconds; "now" is the program's clock, which
        // is the wall clock outside tests.
        const qint64 at = Clock::CurrentDateTime().toMSecsSinceEpoch() + CountdownMs;
        call = QDBusMessage::createMethodCall(Logind::Service, Logind::Path, Logind::Manager,
                                              QStringLiteral("ScheduleShutdown"));
        // Restart asks for "reboot"; Shutdown asks for "poweroff".
        call << (action == TPowerAction::Restart ? QStringLiteral("reboot")
                                                 : QStringLiteral("poweroff"))
             << quint64(at) * 1000u;
    }
    // The timeout makes finished fire with an error even if logind never replies, and the captured
    // action lets the reply name what it answers.
    auto *watcher = new QDBusPendingCallWatcher(FBus.asyncCall(call, Logind::CallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, action](QDBusPendingCallWatcher *w) { OnReply(w, action); });
}

void TLogindPowerCommand::OnReply(QDBusPendingCallWatcher *call, TPowerAction action)
{
    // deleteLater, because the watcher is the sender of the signal being handled right now.
    call->deleteLater();
    // CancelScheduledShutdown says whether something was pending; nothing pending is no fault.
    const QDBusPendingReply<> reply = *call;
    // Success is accepted with an empty reason for all three actions.
    if (!reply.isError()) {
        emit Answered(action, true, QString());
        return;
    }
    const QDBusError error = reply.error();
    // Errors showing that logind is absent, silent or unreachable each get their own fixed
    // sentence, with no detail.
    switch (error.type()) {
    case QDBusError::ServiceUnknown:
    case QDBusError::UnknownObject:
    case QDBusError::UnknownInterface:
    case QDBusError::UnknownMethod:
        emit Answered(action, false, NoLogindText);
        return;
    case QDBusError::NoReply:
    case QDBusError::Timeout:
    case QDBusError::TimedOut:
        emit Answered(action, false, NoAnswerText);
        return;
    case QDBusError::Disconnected:
    case QDBusError::NoServer:
        emit Answered(action, false, NoBusText);
        return;
    default:
        break;
    }
    // Every other error ends here, polkit refusals included: the short sentence is followed by the
    // error's own name and message in parentheses, for the run log.
    const QString why =
        error.name() == kInteractiveAuthorizationRequired ? NeedsAuthorizationText : RefusedText;
    emit Answered(action, false, QStringLiteral("%1（%2）").arg(why, Detail(error)));
}

void TLogindPowerCommand::AnswerLater(TPowerAction action, bool accepted, const QString &reason)
{
    // The queued call keeps Answered from being emitted inside Run, matching how bus replies
    // arrive; reason is captured by value.
    QMetaObject::invokeMethod(
        this, [this, action, accepted, reason] { emit Answered(action, accepted, reason); },
        Qt::QueuedConnection);
}

std::unique_ptr<TPowerCommand> CreateSystemPowerCommand(QObject *parent)
{
    // logind lives on the system bus; if no connection can be made, Run answers NoBusText.
    return std::make_unique<TLogindPowerCommand>(QDBusConnection::systemBus(), parent);
}
