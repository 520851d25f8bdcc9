#pragma once

#include "platform/InstanceLock.h"

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;

// Keeps one running copy per data folder: a second start (autorun plus a manual start,
// a double click twice, cron) must not run a second scheduler that plays every bell twice.
//
// The running copy holds an advisory lock on the lock file in the folder (symlinks resolved)
// for its whole life; the system drops it when the process ends, however it ends. Only that
// held lock keeps a start out, whatever the environment, the user's name or the path the
// folder was reached by; any other lock file (empty, garbage, a folder, left by a copy that
// died) is taken over. A local socket, in a place only this user can reach, serves only to
// bring the running window to the front: a start never believes a socket alone.
class TSingleInstance : public QObject
{
    Q_OBJECT

public:
    // folder: where the lock file lives (the data folder).
    explicit TSingleInstance(const QString &folder, QObject *parent = nullptr);
    ~TSingleInstance() override;

    static const QString LockFileName;

    // True when this process is now the one that runs (also when no lock can be had at all:
    // better a second copy than no bells). False when a running copy holds the lock: it has
    // been asked to show itself and this process should end.
    bool Acquire();

    // After a start that was kept out: whether the running copy was asked to come forward.
    bool Raised() const { return FRaised; }

    // The socket's full path: where this copy listens, or where a copy would listen first.
    QString ServerName() const;
    // Every place a running copy may listen, best first.
    QStringList ServerNames() const { return FServerNames; }
    QString LockPath() const;
    QString Folder() const { return FFolder; }

    // True when a copy listens on the socket at serverName (a full path).
    static bool Answers(const QString &serverName, int timeoutMs = 1000);

signals:
    // Another start asked the running copy to come to the front.
    void ActivationRequested();

private:
    void listen();
    bool askRunningCopy() const;

    QString FFolder;
    QStringList FServerNames;
    TInstanceLock FLock;
    QLocalServer *FServer = nullptr;
    bool FRaised = false;
};
