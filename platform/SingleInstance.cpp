#include "platform/SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

namespace {

const QByteArray kActivate = QByteArrayLiteral("activate\n");

// How long a start that is kept out tries to reach the running window: a copy that has just
// taken the lock listens within moments.
constexpr int kReachWindowMs = 1500;

// The longest socket path the system takes (sun_path less its terminating zero).
constexpr int kMaxSocketPath = 107;

QString canonicalFolder(const QString &folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QDir(folder).absolutePath()) : canonical;
}

} // namespace

const QString TSingleInstance::LockFileName = QStringLiteral("quelmChimedeck.lock");

TSingleInstance::TSingleInstance(const QString &folder, QObject *parent)
    : QObject(parent)
    , FFolder(canonicalFolder(folder))
    , FLock(QDir(FFolder).filePath(LockFileName))
{
    // One name per folder, from the folder alone: the same for every start that reaches it.
    const QString name =
        QStringLiteral("quelmChimedeck-")
        + QString::fromLatin1(
            QCryptographicHash::hash(FFolder.toUtf8(), QCryptographicHash::Sha1).toHex().left(16))
        + QStringLiteral(".sock");
    for (const QString &place : InstanceSocketFolders(FFolder)) {
        const QString path = QDir(place).filePath(name);
        if (QFile::encodeName(path).size() <= kMaxSocketPath)
            FServerNames << path;
    }
}

TSingleInstance::~TSingleInstance() = default;

QString TSingleInstance::LockPath() const
{
    return FLock.Path();
}

QString TSingleInstance::ServerName() const
{
    if (FServer && FServer->isListening())
        return FServer->fullServerName();
    return FServerNames.value(0);
}

bool TSingleInstance::Answers(const QString &serverName, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(serverName);
    return socket.waitForConnected(timeoutMs);
}

bool TSingleInstance::Acquire()
{
    switch (FLock.TryLock()) {
    case TInstanceLock::Result::HeldElsewhere:
        FRaised = askRunningCopy(); // best effort: the window may not be up yet
        return false;
    case TInstanceLock::Result::Taken:
        listen();
        return true;
    case TInstanceLock::Result::Unavailable:
        // The folder lets no lock be held (read-only, no locks on its file system): better a
        // second copy than no bells at all. The sockets are left to whoever may run.
        return true;
    }
    return true;
}

void TSingleInstance::listen()
{
    FServer = new QLocalServer(this);
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    for (const QString &path : std::as_const(FServerNames)) {
        // Only the lock's holder gets here: what is at the path is a dead copy's or a squatter's.
        QLocalServer::removeServer(path);
        if (FServer->listen(path))
            break;
    }
    if (!FServer->isListening())
        return;
    connect(FServer, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = FServer->nextPendingConnection()) {
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->readAll().contains(kActivate.trimmed()))
                    emit ActivationRequested();
                socket->disconnectFromServer();
            });
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

bool TSingleInstance::askRunningCopy() const
{
    const QDeadlineTimer deadline(kReachWindowMs);
    do {
        for (const QString &path : FServerNames) {
            if (!QFileInfo::exists(path))
                continue;
            QLocalSocket socket;
            socket.connectToServer(path);
            if (!socket.waitForConnected(200))
                continue;
            socket.write(kActivate);
            socket.waitForBytesWritten(1000);
            socket.disconnectFromServer();
            return true;
        }
        QThread::msleep(50);
    } while (!deadline.hasExpired());
    return false;
}
