#pragma once

#include "exchange/CsvExport.h"
#include "exchange/FileImportCommand.h"
#include "exchange/IcsImport.h"

#include <QString>

#include <functional>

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
// The make-up working days the calendar names (补班, 上班: IcsImport::MakeUpDays) are no
// holidays: the operator is asked whether to add them to the day-profile calendar (作息日历),
// each listed with its date and the weekday it would run as (IcsImport::MakeUpRunsAs), and
// they go in with the holidays, in one transaction; days the calendar has as make-up days
// already are left out.
//
// Reading and expanding a calendar can take seconds: it runs on a thread of its own
// (TFileImportCommand), and the window's thread, where the bells are timed, only asks, stores
// and reloads once it is done. Finished(true) when holidays were added.
class TIcsImportCommand : public TFileImportCommand
{
    Q_OBJECT

public:
    TIcsImportCommand(TVirtualTreeAdapter &holidayList, TVirtualTreeAdapter &calendar,
                      QObject *parent = nullptr);

protected:
    TRead Reader(const QString &path) override;

private:
    void Store(const QString &path, const IcsImport::ReadResult &read);

    TVirtualTreeAdapter &FHolidayList;
    TVirtualTreeAdapter &FCalendar;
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
