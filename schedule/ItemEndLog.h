#pragma once

#include "GHelper/Sqlite/PlanRecords.h"

#include <QObject>
#include <QString>

class TMainLists;

// Writes how a queue item ended: its run-log row and, for a once-only plan, its final status.
// What the database does not take now is kept in the journal (TWriteJournal) and written later,
// in order and once. It never waits for a person: a failure goes to the status bar.
class TItemEndLog : public QObject
{
    Q_OBJECT

public:
    explicit TItemEndLog(TMainLists &lists, QObject *parent = nullptr);

    // Stamped now. Without finalStatus the plan keeps its status (a look-ahead let go).
    void Write(const PlanFields &item, PlanStatus status, bool finalStatus = true);
    // Writes kept while the database was busy go in once it takes them.
    void RetryKept();

signals:
    // vstLog has been reloaded with today's rows.
    void LogChanged();
    void Report(const QString &message);

private:
    // Today's log and, if asked, the once-only list, read again after writes went in.
    void ReloadAfterWrites(bool onceList);

    TMainLists &FLists;
};
