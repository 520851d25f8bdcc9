#pragma once

#include "GHelper/Sqlite/PlanRecords.h"
#include "exchange/CsvImport.h"
#include "exchange/CsvSheetImportCommand.h"

#include <QString>

class TVirtualTreeAdapter;

// "导入 CSV" on a plan list's menu: the plans of a file the operator picks (CsvImport) are
// added to that list, all or none, and one box tells how it went: the plans imported and the
// duplicates skipped, or the first rows refused with their reasons.
//
// Reading and checking a file (a music path on a slow share, a large file) runs on a thread of
// its own (TFileImportCommand), comparing and storing as a database job (TDatabaseJob: no
// backup or restore runs meanwhile); the window's thread, where the bells are timed, only asks,
// shows and reloads. Finished(true) when plans were added.
class TCsvImportCommand : public TCsvSheetImportCommand
{
    Q_OBJECT

public:
    TCsvImportCommand(TVirtualTreeAdapter &list, PlanKind kind, QObject *parent = nullptr);

protected:
    TRead Reader(const QString &path) override;

private:
    TVirtualTreeAdapter &FList;
    PlanKind FKind;
};
