#pragma once

#include "GHelper/Sqlite/DbResult.h"
#include "GHelper/Sqlite/PlanRecords.h"

#include <QDateTime>
#include <QList>
#include <QString>

// The run log's rows and the once-only plans' statuses that the timed path writes. A write the
// database does not take now (locked, read-only, a backup reading it) is kept, in memory and in
// a small file beside plan.dll, and written later: in order, and exactly once, also after the
// program was killed and started again.
//
// One journal per database file; Instance() follows the program's folder.
class TWriteJournal
{
public:
    // How long the timed path waits for a lock before it keeps its writes for later. Only a
    // moment: the thread that waits is the one that starts the bells, and the music of a bell
    // that has just started needs it too (a 2 s lock cost a bell half a second at 250 ms).
    static constexpr int BusyTimeoutMs = 20;
    // The least time between two retries of kept writes.
    static constexpr int RetrySeconds = 2;

    static TWriteJournal &Instance();

    // Adds a write to the end of the journal; nothing is written before Flush().
    void AddLog(const QString &stamp, const PlanFields &plan, const QString &status);
    void AddStatus(const QString &planId, const QString &status);

    // Writes every kept write, in order, in one transaction. On failure they stay kept (also
    // in the file) and the result says why.
    DbResult Flush();
    // Flush() when writes are kept and the last attempt is at least RetrySeconds old (by the
    // program's clock; a step back also allows it). True when kept writes were written.
    bool RetryIfDue();

    int Pending() const { return int(FEntries.size()); }
    // The newest kept status of a plan; a null text when none is kept.
    QString PendingStatus(const QString &planId) const;
    QString FilePath() const;

    // Forgets the writes in memory and reads the file again (what a restart does).
    void Reload();

private:
    struct Entry
    {
        bool IsLog = false;
        QString Stamp;
        PlanFields Plan; // the log row's plan fields; for a status only its ID
        QString Status;
        // Read back from the file: it may have been written just before the program ended.
        bool FromFile = false;
        // From a file without a mark: each log row is written only where it is missing.
        bool Uncertain = false;
    };

    explicit TWriteJournal(QString dbPath);
    void Add(const Entry &e);
    void Load();
    bool Save();
    qint32 NewMark() const;
    // Drops the writes read back from the file when plan.dll holds their mark.
    DbResult DropWhatWentIn();
    QString Statement(qsizetype index) const;

    QString FDbPath;
    QList<Entry> FEntries;
    int FSaved = 0; // how many of FEntries the file holds; -1 when it holds others
    // Every flush that goes in also sets plan.dll's user_version to the mark of its writes,
    // which the file keeps with them.
    qint32 FMark = 0;
    qint32 FLastMark = 0;
    bool FMarkFromFile = false;
    QDateTime FLastAttempt;
};
