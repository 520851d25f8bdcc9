#pragma once

#include "exchange/CalendarImport.h"
#include "exchange/CsvSheetImportCommand.h"

#include <QString>

class TVirtualTreeAdapter;

// "导入 CSV" on the calendar's menu (作息日历): the rows of a file the operator picks
// (CalendarImport) are added to the calendar, all or none, and one box tells how it went, as
// the plan lists' import does (TCsvImportCommand): read on a thread of its own, stored as a
// database job, the list reloaded here. Finished(true) when rows were added.
class TCalendarImportCommand : public TCsvSheetImportCommand
{
    Q_OBJECT

public:
    explicit TCalendarImportCommand(TVirtualTreeAdapter &calendar, QObject *parent = nullptr);

protected:
    TRead Reader(const QString &path) override;

private:
    TVirtualTreeAdapter &FCalendar;
};
