#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <thread>

// What every import command does around its own file format: the operator picks a file, it is
// read on a thread of its own (a large file, a slow share), and what was read comes back to
// the thread that owns the command (the window's, where the bells are timed) to be stored and
// reported.
class TFileImportCommand : public QObject
{
    Q_OBJECT

public:
    // A read still running is told to stop and waited for.
    ~TFileImportCommand() override;

    // Asks for the file and starts reading it. False when the operator cancels or the last
    // file is still being read or stored (said in a box).
    bool Start();
    // From Start until Finished.
    bool Reading() const { return FReading; }

signals:
    // Once per started read, on the thread that owns the command; true when something was
    // added.
    void Finished(bool imported);

protected:
    struct TTexts
    {
        QString Busy;   // the box while the last file is still being read or stored
        QString Title;  // of the file dialog
        QString Filter; // of the file dialog
    };
    TFileImportCommand(TTexts texts, QObject *parent);

    // The reading thread's work: it reads the file, stopping early once *stop is set, and
    // hands back what the owner's thread does next. The read itself must not touch the
    // command, which may be on its way out; the step it hands back runs only while the
    // command lives.
    using TStep = std::function<void()>;
    using TRead = std::function<TStep(const std::atomic_bool *stop)>;
    // On the owner's thread, once the operator has chosen path.
    virtual TRead Reader(const QString &path) = 0;

    // Ends what Start began.
    void Done(bool imported);

    // Runs store() as a database job (TDatabaseJob: off this thread, where the bells are timed,
    // and no backup or restore meanwhile), then report(stopped) here while the command lives
    // (stopped: the program ends, nothing is to be shown). When another job runs, nothing is
    // started and the reason comes back ("数据库正忙（正在备份数据库），请等它完成后再试。").
    QString StoreAsJob(const QString &path, std::function<void()> store,
                       std::function<void(bool stopped)> report);

private:
    TTexts FTexts;
    std::thread FWorker;
    std::atomic_bool FStop{false};
    bool FReading = false;
};
