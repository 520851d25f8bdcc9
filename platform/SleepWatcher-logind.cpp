#include "platform/SleepWatcher-logind.h"

TLogindSleepWatcher::TLogindSleepWatcher(const QDBusConnection &bus, QObject *parent)
    : TSleepWatcher(parent)
    , FBus(bus)
{
    // By the well-known name: the bus library follows logind when it restarts.
    FListening =
        FBus.isConnected()
        && FBus.connect(QStringLiteral("org.freedesktop.login1"),
                        QStringLiteral("/org/freedesktop/login1"),
                        QStringLiteral("org.freedesktop.login1.Manager"),
                        QStringLiteral("PrepareForSleep"), this, SLOT(OnPrepareForSleep(bool)));
}

void TLogindSleepWatcher::OnPrepareForSleep(bool start)
{
    if (start)
        emit AboutToSleep();
    else
        emit Resumed();
}

std::unique_ptr<TSleepWatcher> CreateSleepWatcher(QObject *parent)
{
    return std::make_unique<TLogindSleepWatcher>(QDBusConnection::systemBus(), parent);
}
