#pragma once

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
void ExportListCsv(const TVirtualTreeAdapter &list, const QString &suggestedName);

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

// "备份数据库": a consistent copy of plan.dll to a file the operator picks.
void BackupDatabaseCommand();

// "恢复数据库": after checking the file the operator picks and asking, plan.dll is kept as
// plan.dll.bak and replaced by the chosen database; then reload() reads every list and the
// queue again. blocker() gives why a restore cannot be done now (an item plays), or nothing.
// True when the database was replaced.
bool RestoreDatabaseCommand(const std::function<QString()> &blocker,
                            const std::function<void()> &reload);
