#pragma once

#include "exchange/CsvExport.h"
#include "exchange/IcsImport.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <thread>

class TVirtualTreeAdapter;

// The operator's commands that move data in and out of the program: each asks for a file
// through the dialog seam, does its work and says in one box how it went.

// "导出 CSV": the list as the operator sees it, to a file the operator picks.
void ExportListCsv(const TVirtualTreeAdapter &list, const QString &suggestedName,
                   CsvExport::Columns columns = CsvExport::Columns::Shown);

// "导入节假日 (.ics)": the events of a calendar the operator picks become holidays; the list is
// reloaded and one box tells how many were imported and skipped. A file that cannot be used
// gets one error box and changes nothing.
//
// Reading and expanding a calendar can take seconds: it runs on a thread of its own, and the
// window's thread, where the bells are timed, only asks, stores and reloads once it is done.
class TIcsImportCommand : public QObject
{
    Q_OBJECT

public:
    explicit TIcsImportCommand(TVirtualTreeAdapter &holidayList, QObject *parent = nullptr);
    // A read still running is told to stop and waited for.
    ~TIcsImportCommand() override;

    // Asks for the file and starts reading it. False when the operator cancels or another
    // calendar is still being read (said in a box).
    bool Start();
    bool Reading() const { return FReading; }

signals:
    // Once per started read, on the thread that owns the command; true when holidays were
    // added.
    void Finished(bool imported);

private:
    void Store(const QString &path, const IcsImport::ReadResult &read);

    TVirtualTreeAdapter &FHolidayList;
    std::thread FWorker;
    std::atomic_bool FStop{false};
    bool FReading = false;
};

// "备份数据库": a clean copy of plan.dll to a file the operator picks. The copy runs on a
// thread of its own (TDatabaseJob); its box comes afterwards, then finished(copied). While
// another backup or restore runs, the command says so and does nothing.
void BackupDatabaseCommand(const std::function<void(bool)> &finished = {});

// "恢复数据库": the file the operator picks is checked and a new plan.dll built from it on a
// thread of its own; then, on this thread, the operator is asked, plan.dll is kept as
// plan.dll.bak and replaced by the new file, and reload() reads every list and the queue
// again. blocker() gives why a restore cannot be done now (an item plays), or nothing.
// finished(replaced) comes last, on every path.
void RestoreDatabaseCommand(const std::function<QString()> &blocker,
                            const std::function<void()> &reload,
                            const std::function<void(bool)> &finished = {});
