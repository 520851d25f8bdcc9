#pragma once

#include "platform/PowerCommand.h"

#include <QDBusConnection>

class QDBusPendingCallWatcher;

// Timed shutdown and restart through logind on the system bus: ScheduleShutdown with
// "poweroff" or "reboot" one minute ahead (the same countdown and warning as "shutdown +1"),
// CancelScheduledShutdown for the abort. No program is looked up through the user's PATH.
// Calls go out without waiting, with a time limit, so a bus that does not answer never holds
// the caller. Interactive authorization is not asked for: a PC running unattended must not
// wait for a password box, so polkit's "authentication required" comes back as a refusal.
class TLogindPowerCommand final : public TPowerCommand
{
    Q_OBJECT

public:
    // How far ahead ScheduleShutdown is set: the one-minute warning.
    static constexpr qint64 CountdownMs = 60000;
    static const QString NoBusText;
    static const QString NoLogindText;
    static const QString NoAnswerText;
    static const QString NeedsAuthorizationText;
    static const QString RefusedText;

    // bus: the system bus, or a test's own.
    explicit TLogindPowerCommand(const QDBusConnection &bus, QObject *parent = nullptr);

    void Run(TPowerAction action) override;

private:
    void OnReply(QDBusPendingCallWatcher *call, TPowerAction action);
    // Answered, from the event loop.
    void AnswerLater(TPowerAction action, bool accepted, const QString &reason);

    QDBusConnection FBus;
};
