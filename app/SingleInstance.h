#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

// Keeps one running copy per program folder: a second start (autorun plus a manual start,
// a double click twice) must not run a second scheduler that plays every bell twice.
// The first copy holds a lock file in the folder and listens on a local socket; a later
// copy finds the lock taken, asks the first to come to the front and ends.
class TSingleInstance : public QObject
{
    Q_OBJECT

public:
    explicit TSingleInstance(const QString &folder, QObject *parent = nullptr);
    ~TSingleInstance() override;

    // True when this process is now the one that runs. Otherwise the running copy has been
    // asked to show itself (when it answers) and this process should end.
    bool Acquire();

    QString ServerName() const { return FServerName; }

signals:
    // Another start asked the running copy to come to the front.
    void ActivationRequested();

private:
    void listen();
    bool askRunningCopy() const;

    QString FFolder;
    QString FServerName;
    std::unique_ptr<QLockFile> FLock;
    QLocalServer *FServer = nullptr;
};
