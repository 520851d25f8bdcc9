#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

// Keeps one running copy per data folder: a second start (autorun plus a manual start,
// a double click twice) must not run a second scheduler that plays every bell twice.
//
// Only a live copy answering on its local socket keeps a start out; that copy is asked to come
// to the front. The lock file in the folder only settles two starts at the same moment: one
// that no live copy answers for (empty, garbage, a folder, written on another PC, left by a
// copy that died, or naming a process id that now belongs to another program) is replaced.
class TSingleInstance : public QObject
{
    Q_OBJECT

public:
    // folder: where the lock file lives (the data folder).
    explicit TSingleInstance(const QString &folder, QObject *parent = nullptr);
    ~TSingleInstance() override;

    static const QString LockFileName;

    // True when this process is now the one that runs. False when a running copy answered: it
    // has been asked to show itself and this process should end.
    bool Acquire();

    QString ServerName() const { return FServerName; }
    QString LockPath() const;

    // True when a copy listens for later starts of the given server name.
    static bool Answers(const QString &serverName, int timeoutMs = 1000);

signals:
    // Another start asked the running copy to come to the front.
    void ActivationRequested();

private:
    void listen();
    bool askRunningCopy() const;
    // Whether the lock's holder may be a copy of this program on this PC that is still
    // starting (it answers only once it listens).
    bool holderMayBeStarting() const;
    void removeLock() const;

    QString FFolder;
    QString FServerName;
    std::unique_ptr<QLockFile> FLock;
    QLocalServer *FServer = nullptr;
};
