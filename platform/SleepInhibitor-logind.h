#pragma once

#include "platform/SleepInhibitor.h"

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>

#include <optional>

class QDBusPendingCallWatcher;

// A logind inhibitor lock ("sleep:idle", mode "block"): logind keeps the PC awake while the
// file descriptor it hands out stays open. Calls go out without waiting for the answer, so the
// timed path never stalls on the bus. A new reason takes a new lock first and then drops the
// old one, so there is no moment without a hold.
class TLogindSleepInhibitor final : public TSleepInhibitor
{
    Q_OBJECT

public:
    static const QString Who;
    static const QString What;
    static const QString Mode;
    static const QString NoBusText;
    static const QString NoLogindText;

    // bus: the system bus, or a test's own.
    explicit TLogindSleepInhibitor(const QDBusConnection &bus, QObject *parent = nullptr);
    ~TLogindSleepInhibitor() override;

    void Hold(const QString &why) override;
    void Release() override;
    bool Holding() const override { return FHeld.has_value(); }

    // The reason of the hold in force; empty when none.
    QString HeldReason() const { return FHeld ? FHeld->Why : QString(); }

private:
    struct Lock
    {
        QDBusUnixFileDescriptor Fd;
        QString Why;
    };
    // Asks for a lock with the wanted reason unless one is held or on its way.
    void Sync();
    void OnReply(QDBusPendingCallWatcher *call, const QString &why);
    void Fail(const QString &message, bool forGood);

    QDBusConnection FBus;
    std::optional<QString> FWanted;
    std::optional<Lock> FHeld;
    std::optional<QString> FRefused; // the reason last refused (not for want of logind)
    bool FAsking = false;
    bool FGaveUp = false;
    bool FReported = false;
};
