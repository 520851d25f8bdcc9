#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QThread;

// The slow half of a backup or a restore (checking and copying files) runs on a thread of its
// own, so that the window, the scan and the player keep running; what it found comes back to
// the thread that started it through a queued signal. One at a time for the whole program:
// the job counts as busy from Start until its then() has returned.
class TDatabaseJob : public QObject
{
    Q_OBJECT

public:
    // Lives on the thread that first asks for it (the window's thread).
    static TDatabaseJob &Instance();
    ~TDatabaseJob() override;

    bool Busy() const { return FBusy; }
    // What the job does, for the operator ("正在备份数据库……"); empty when idle.
    QString Activity() const { return FActivity; }

    // Runs work() on a worker thread and then(false) here when it has returned. Refused (false,
    // nothing run) while another job is busy. Connections and files that work() opens are its
    // own.
    bool Start(const QString &activity, std::function<void()> work,
               std::function<void(bool stopped)> then);

    // The program ends: a running work() is asked to give up and waited for; then(true) runs
    // at once so that it can remove what it made, and must show nothing.
    void StopAndWait();

signals:
    void BusyChanged(bool busy);
    void WorkReturned(); // internal: from the worker thread, queued

private:
    TDatabaseJob();
    void OnWorkReturned();
    void SetBusy(bool busy, const QString &activity);

    QThread *FThread = nullptr;
    std::function<void(bool)> FThen;
    bool FBusy = false;
    QString FActivity;
};
