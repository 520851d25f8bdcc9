#pragma once

#include "exchange/CsvExport.h"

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
// gets one error box and changes nothing. True when holidays were added.
bool ImportHolidaysIcs(TVirtualTreeAdapter &holidayList);

// "备份数据库": a consistent copy of plan.dll to a file the operator picks.
void BackupDatabaseCommand();

// "恢复数据库": after checking the file the operator picks and asking, plan.dll is kept as
// plan.dll.bak and replaced by the chosen database; then reload() reads every list and the
// queue again. blocker() gives why a restore cannot be done now (an item plays), or nothing.
// True when the database was replaced.
bool RestoreDatabaseCommand(const std::function<QString()> &blocker,
                            const std::function<void()> &reload);
