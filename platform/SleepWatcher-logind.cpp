/*
 * Relays logind's PrepareForSleep signal as AboutToSleep or Resumed.
 */
#include "platform/SleepWatcher-logind.h"

#include "platform/Logind.h"

TLogindSleepWatcher::TLogindSleepWatcher(const QDBusConnection &bus, QObject *parent)
    : TSleepWatcher(parent)
    , FBus(bus)
{
    // By the well-known name: the bus library follows logind when it restarts.
    FListening =
        FBus.isConnected()
        && FBus.connect(Logind::Service, Logind::Path, Logind::Manager,
                        QStringLiteral("PrepareForSleep"), this, SLOT(OnPrepareForSleep(bool)));
}

void TLogindSleepWatcher::OnPrepareForSleep(bool start)
{
    // True comes before the PC sleeps, false after it wakes.
    if (start)
        emit AboutToSleep();
    else
        emit Resumed();
}

std::unique_ptr<TSleepWatcher> CreateSleepWatcher(QObject *parent)
{
    return std::make_unique<TLogindSleepWatcher>(QDBusConnection::systemBus(), parent);
}
