/*
 * Runs one database job at a time on a QThread of its own and brings its end back to the object's
 * thread. Start builds and starts the thread, and the worker emits WorkReturned. The queued
 * OnWorkReturned, or StopAndWait at quit, then joins and deletes the thread, hands then() its
 * stopped flag and clears busy last.
 */
#include "exchange/DatabaseJob.h"

#include "exchange/DatabaseBackup.h"

#include <QCoreApplication>
#include <QThread>

TDatabaseJob &TDatabaseJob::Instance()
{
    static TDatabaseJob job;
    return job;
}

TDatabaseJob::TDatabaseJob()
{
    // Queued, so OnWorkReturned runs on the thread this object lives in, not on the worker thread
    // that emits.
    connect(this, &TDatabaseJob::WorkReturned, this, &TDatabaseJob::OnWorkReturned,
            Qt::QueuedConnection);
    // At quit a running job is stopped and waited for while the application still exists; the
    // destructor repeats this for a job begun later.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &TDatabaseJob::StopAndWait);
}

TDatabaseJob::~TDatabaseJob()
{
    StopAndWait();
}

bool TDatabaseJob::Start(const QString &activity, std::function<void()> work,
                         std::function<void(bool)> then)
{
    if (FBusy)
        return false;
    FThen = std::move(then);
    FThread = QThread::create([this, work = std::move(work)] {
        // Caught so that the emit below follows work() however work() ends.
        try {
            work();
        } catch (...) {
            // work() reports through what it captured; an escape leaves that as it was.
        }
        emit WorkReturned();
    });
    FThread->setObjectName(QStringLiteral("DatabaseJob"));
    SetBusy(true, activity);
    FThread->start(QThread::LowPriority);
    return true;
}

void TDatabaseJob::OnWorkReturned()
{
    if (!FThread)
        return; // already stopped and waited for
    FThread->wait();
    delete FThread;
    FThread = nullptr;
    // Moved out and cleared before the call, so FThen is empty whatever then() does. Busy stays
    // true until then() returns, so a Start made from inside then() is refused.
    const auto then = std::move(FThen);
    FThen = {};
    if (then)
        then(false);
    SetBusy(false, {});
}

void TDatabaseJob::StopAndWait()
{
    if (!FThread)
        return;
    // The flag is raised only around the wait and lowered after it, so the next job does not give
    // up at once.
    DatabaseBackup::RequestStop(true);
    FThread->wait();
    DatabaseBackup::RequestStop(false);
    delete FThread;
    FThread = nullptr;
    const auto then = std::move(FThen);
    FThen = {};
    if (then)
        then(true);
    SetBusy(false, {});
}

void TDatabaseJob::SetBusy(bool busy, const QString &activity)
{
    FActivity = activity;
    if (FBusy == busy)
        return;
    FBusy = busy;
    emit BusyChanged(busy);
}
