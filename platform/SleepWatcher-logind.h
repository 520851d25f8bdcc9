#pragma once

#include "platform/SleepWatcher.h"

#include <QDBusConnection>

// logind's PrepareForSleep(bool) on its Manager: true before the PC sleeps, false after it
// woke. Where logind is missing it simply never speaks.
class TLogindSleepWatcher final : public TSleepWatcher
{
    Q_OBJECT

public:
    // bus: the system bus, or a test's own.
    explicit TLogindSleepWatcher(const QDBusConnection &bus, QObject *parent = nullptr);

    // Whether the signal is subscribed (false without a bus).
    bool Listening() const { return FListening; }

private slots:
    void OnPrepareForSleep(bool start);

private:
    QDBusConnection FBus;
    bool FListening = false;
};
