#pragma once

#include "GHelper/Sqlite/PlanRecords.h"
#include "exchange/CsvImport.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <thread>

class TVirtualTreeAdapter;

// "导入 CSV" on a plan list's menu: the plans of a file the operator picks (CsvImport) are
// added to that list, all or none, and one box tells how it went: the plans imported and the
// duplicates skipped, or the first rows refused with their reasons.
//
// Reading and checking a file (a music path on a slow share, a large file) runs on a thread of
// its own, comparing and storing as a database job (TDatabaseJob: no backup or restore runs
// meanwhile); the window's thread, where the bells are timed, only asks, shows and reloads.
class TCsvImportCommand : public QObject
{
    Q_OBJECT

public:
    TCsvImportCommand(TVirtualTreeAdapter &list, PlanKind kind, QObject *parent = nullptr);
    // A read still running is told to stop and waited for.
    ~TCsvImportCommand() override;

    // Asks for the file and starts reading it. False when the operator cancels or the last
    // file of this list is still being read or stored (said in a box).
    bool Start();
    // From Start until Finished.
    bool Reading() const { return FReading; }

signals:
    // Once per started read, on the thread that owns the command; true when plans were added.
    void Finished(bool imported);

private:
    void Store(const QString &path, const CsvImport::ReadResult &read);
    void Report(const QString &path, const CsvImport::ReadResult &read,
                const CsvImport::StoreResult &stored, const QString &readError);
    void Fail(const QString &message);
    void Done(bool imported);

    TVirtualTreeAdapter &FList;
    PlanKind FKind;
    std::thread FWorker;
    std::atomic_bool FStop{false};
    bool FReading = false;
};
