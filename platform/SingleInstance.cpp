#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSysInfo>
#include <QThread>

namespace {

const QByteArray kActivate = QByteArrayLiteral("activate\n");

// How long a lock held by a process of this PC may wait for its socket: a copy that has just
// taken the lock listens within milliseconds.
constexpr int kStartingCopyMs = 2000;

// The socket lives in the abstract namespace (Linux; other systems ignore the option): it is
// no file, so no clean-up of /tmp can make a copy that runs for months unreachable.
constexpr auto kServerOptions =
    QLocalServer::UserAccessOption | QLocalServer::AbstractNamespaceOption;

} // namespace

const QString TSingleInstance::LockFileName = QStringLiteral("quelmChimedeck.lock");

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

QString TSingleInstance::LockPath() const
{
    return QDir(FFolder).filePath(LockFileName);
}

bool TSingleInstance::Answers(const QString &serverName, int timeoutMs)
{
    QLocalSocket socket;
    socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    socket.connectToServer(serverName);
    return socket.waitForConnected(timeoutMs);
}

bool TSingleInstance::Acquire()
{
    if (askRunningCopy())
        return false;

    FLock = std::make_unique<QLockFile>(LockPath());
    // Age never makes a lock stale; a dead holder on this PC does (QLockFile checks that).
    FLock->setStaleLockTime(0);
    const QDeadlineTimer starting(kStartingCopyMs);
    bool replaced = false;
    for (;;) {
        if (FLock->tryLock(0))
            break;
        if (FLock->error() != QLockFile::LockFailedError) {
            // The folder does not let us write a lock (read-only install): better a second
            // copy than no bells at all.
            break;
        }
        // Held: by a copy that is starting this very moment, it will answer shortly.
        if (askRunningCopy())
            return false;
        if (replaced) {
            // It could not be replaced either; play rather than stay silent.
            break;
        }
        if (!holderMayBeStarting() || starting.hasExpired()) {
            removeLock();
            replaced = true;
            continue;
        }
        QThread::msleep(50);
    }
    listen();
    return true;
}

bool TSingleInstance::holderMayBeStarting() const
{
    qint64 pid = 0;
    QString host, app;
    if (!FLock->getLockInfo(&pid, &host, &app))
        return false; // empty, garbage or a folder
    // QLockFile removes locks of dead processes of this PC itself; a lock from another PC
    // (a copied folder) names a process that is not here.
    return pid > 0 && host == QSysInfo::machineHostName();
}

void TSingleInstance::removeLock() const
{
    const QString path = LockPath();
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink()) {
        // Not ours to delete: moved aside, kept for whoever put it there.
        if (!QDir(FFolder).rmdir(LockFileName))
            QFile::rename(path, path + QStringLiteral(".folder-")
                                    + QString::number(QCoreApplication::applicationPid()));
        return;
    }
    QFile::remove(path);
}

void TSingleInstance::listen()
{
    FServer = new QLocalServer(this);
    FServer->setSocketOptions(kServerOptions);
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
    socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    socket.connectToServer(FServerName);
    if (!socket.waitForConnected(1000))
        return false;
    socket.write(kActivate);
    socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
    return true;
}
