#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

namespace {
const QByteArray kActivate = QByteArrayLiteral("activate\n");
}

TSingleInstance::TSingleInstance(const QString &folder, QObject *parent)
    : QObject(parent)
    , FFolder(QDir(folder).absolutePath())
{
    // One name per folder (and user), short enough for a socket path.
    const QByteArray key = (FFolder + QLatin1Char('|') + qEnvironmentVariable("USER")).toUtf8();
    FServerName = QStringLiteral("quelmChimedeck-")
                  + QString::fromLatin1(
                      QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(16));
}

TSingleInstance::~TSingleInstance() = default;

bool TSingleInstance::Acquire()
{
    FLock =
        std::make_unique<QLockFile>(QDir(FFolder).filePath(QStringLiteral("quelmChimedeck.lock")));
    // A lock left by a copy that crashed names a dead process and is taken over.
    FLock->setStaleLockTime(0);
    if (FLock->tryLock(0)) {
        listen();
        return true;
    }
    if (FLock->error() == QLockFile::LockFailedError) {
        askRunningCopy();
        return false;
    }
    // The folder does not let us write a lock (read-only install): better a second copy
    // than no bells at all.
    listen();
    return true;
}

void TSingleInstance::listen()
{
    FServer = new QLocalServer(this);
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(FServerName); // a socket file left by a crash
    if (!FServer->listen(FServerName))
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
    QLocalSocket socket;
    socket.connectToServer(FServerName);
    if (!socket.waitForConnected(1000))
        return false;
    socket.write(kActivate);
    socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
    return true;
}
