#pragma once

#include "GHelper/Sqlite/PlanRecords.h"

#include <QDateTime>
#include <QHash>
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

    // The item has started to play: a kill before its end leaves a record from which the next
    // start writes its one row ("播放中断").
    void Started(const PlanFields &item);
    // Stamped now. Without finalStatus the plan keeps its status (a look-ahead let go). The end
    // of a started item retires its start record.
    void Write(const PlanFields &item, PlanStatus status, bool finalStatus = true);
    // Writes kept while the database was busy go in once it takes them.
    void RetryKept();

signals:
    // vstLog has been reloaded with today's rows.
    void LogChanged();
    void Report(const QString &message);

private:
    // Today's log and the once-only list, each read again if the journal's writes changed it.
    void ReloadChanged();

    TMainLists &FLists;
    // Start keys of the items started and not yet ended, by kind, ID and begin time.
    QHash<QString, QString> FStarted;
    // A list that could not be read is tried again, but not at every queue check.
    QDateTime FReloadFailedAt;
};
