#pragma once

#include "GHelper/Sqlite/DbResult.h"
#include "GHelper/Sqlite/JournalFile.h"
#include "GHelper/Sqlite/PendingFile.h"
#include "GHelper/Sqlite/PlanRecords.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The run log's rows and the once-only plans' statuses that the timed path writes. A write the
// database does not take now (locked, read-only, a backup reading it) is kept, in memory and in
// a small file beside plan.dll (plan.dll.pending), and written later: in order, and exactly
// once, also after the program was killed and started again, whatever the order of locks and
// kills.
//
// Each kept write carries a key of its own; plan.dll takes the keys with the writes (table
// quelm_JournalDone), so a write read back from the file after a kill is skipped where it went
// in. The file names the database it was written for (table quelm_DbIdentity holds a random
// identity, made when missing): a file written for another plan.dll (one copied or restored
// into the folder) is never applied; it is renamed plan.dll.pending.<time>.other and left
// there. A file the program may not read is left alone. When the file cannot be written (a full
// disk) the writes stay in memory and the attempt is repeated.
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
    // Writes that go in with one transaction: a long journal goes in over several queue checks.
    static constexpr int WritesPerFlush = 250;
    // A file larger than this is read on a thread of its own after start-up.
    static constexpr qint64 ReadAtOnceBytes = 1 << 20;

    static TWriteJournal &Instance();
    ~TWriteJournal();
    TWriteJournal(const TWriteJournal &) = delete;
    TWriteJournal &operator=(const TWriteJournal &) = delete;

    // Adds a write to the end of the journal; nothing is written before Flush(). A write given
    // a key goes in at most once under it: one with the key of a write already kept is left
    // out, and one whose key plan.dll took is skipped when written. A status for the ID of an
    // item rung by hand (HandRung) is no plan's and is left out.
    void AddLog(const QString &stamp, const PlanFields &plan, const QString &status,
                const QString &key = {});
    void AddStatus(const QString &planId, const QString &status, const QString &key = {});

    // A queue item has started (StartedItems): kept on the disk until RetireStarted. Returns its
    // key, from which the keys of its end row and final status are made; empty when the record
    // could not be written (the item plays all the same).
    QString NoteStarted(const PlanFields &plan, const QDateTime &begin, const QDateTime &now);
    // The item's end is kept (written, or in the journal's file): its start record goes.
    void RetireStarted(const QString &key);
    QString StartedPath() const;

    // Writes the kept writes, in order, in one transaction (a long journal: its first
    // WritesPerFlush). On failure they stay kept (in the file, or in memory when the file cannot
    // be written) and the result says why. While a long file is still being read, writes are
    // only kept, and the result is a success.
    DbResult Flush();
    // Flush() when writes are kept and the last attempt is at least RetrySeconds old (by the
    // program's clock; a step back also allows it); a long journal goes on at every call. Also
    // starts reading a long file, and takes it over once read. True when kept writes were
    // written or set aside: the lists are worth reading again.
    bool RetryIfDue();
    // Everything kept goes into the current plan.dll now, waiting for a lock as long as any
    // operator command (before plan.dll is replaced by another file). False with the reason
    // when something is still kept.
    DbResult WriteAllNow();

    int Pending() const { return int(FEntries.size()); }
    // The kept writes, oldest first (a long file still being read is not among them).
    const QList<JournalEntry> &Kept() const { return FEntries; }
    // Every kept write is in memory: no long file waits to be read or is being read.
    bool AllInMemory() const { return !FFile.ReadsLater() && !FFile.Reading(); }
    // A batch is going in over several calls, or a long file waits to be read: the lists are
    // read again once it is all in, not after each part.
    bool Draining() const { return FDraining || !AllInMemory(); }
    // The lists have been read since the last writes went in: RetryIfDue need not say so again.
    void NoteShown() { FChanged = false; }

    // Which lists the writes changed since each was last read: rows went into the run log; a
    // plan's status was kept or written (a kept status shows in the once-only list as if
    // written), or kept writes left (a file set aside, a long file read). The loaders clear it
    // as they show the lists.
    struct Changes
    {
        bool Log = false;
        bool OnceList = false;
        bool Any() const { return Log || OnceList; }
    };
    const Changes &Changed() const { return FChanges; }
    void LogShown() { FChanges.Log = false; }
    void OnceListShown() { FChanges.OnceList = false; }

    // Nothing kept, nothing being read, nothing to report or show: RetryIfDue() has no work.
    bool Idle() const
    {
        return FEntries.isEmpty() && AllInMemory() && !FChanged && !FChanges.Any();
    }
    // The newest kept status of a plan; a null text when none is kept.
    QString PendingStatus(const QString &planId) const;
    QString FilePath() const;
    // True while kept writes are only in memory (the file could not be written).
    bool HeldInMemoryOnly() const { return FFile.HeldInMemory(); }
    // The status-bar text for writes the database did not take now: kept in the file, or held
    // in memory only.
    QString KeptText(const QString &what, const DbResult &result) const;
    // Notes for the status bar, each given once (a file set aside, an unreadable file, lines
    // skipped, the file that could not be written).
    QStringList TakeNotices();

    // plan.dll has just been read: the journal learns which database it is.
    void NoteDatabaseRead();
    // Which database plan.dll is, is known and every kept write is checked against it: a list
    // read just after the journal's own write has nothing to teach it.
    bool DatabaseKnown() const
    {
        return FKnownDb.has_value() && ((FEntries.isEmpty() && AllInMemory()) || FVerified);
    }

    // Forgets the writes in memory and reads the file again (what a restart does).
    void Reload();

    using Entry = JournalEntry;
    using Identity = JournalIdentity;

private:
    explicit TWriteJournal(QString dbPath);
    void Add(Entry e);
    void LoadNow();
    void LoadFile();
    // Items a former run started and never ended get their "播放中断" row and status.
    void SettleStarted();
    void TakeOver(JournalFile::Contents &&loaded);
    bool PollBackgroundRead();
    // Appends the writes not yet in the file; false when they stay in memory only.
    bool Persist();
    void Notice(const QString &text);
    void LearnIdentity();
    void EnsureIdentity();
    // plan.dll, of identity dbId, is to take the kept writes: a journal that adopts whatever
    // database it finds takes this one. False when they belong to another database.
    bool TakeDatabase(const QString &dbId);
    // plan.dll is another database: the file is renamed, the writes leave memory.
    void SetAside();
    // The first count writes in one transaction, which reads first which database plan.dll is.
    // *other: it is another database, nothing went in; *seen: its identity was read.
    DbResult WriteChunk(int count, bool *other, bool *seen);
    // Writes went in, or the lists no longer show writes kept for another database.
    void Announce(bool log, bool onceList);
    void ResetIdentity();

    QString FDbPath;
    QList<Entry> FEntries;
    TPendingFile FFile;
    Identity FJournalDb;
    bool FVerified = false;          // FJournalDb was compared with plan.dll's identity
    std::optional<QString> FKnownDb; // plan.dll's identity as last read ("" for none)
    // No file on disk holds a write that went in: the keys kept in plan.dll may be forgotten.
    bool FDoneForgettable = true;
    bool FChanged = false; // writes went in or were set aside since RetryIfDue() last said so
    qint32 FBatchMark = 0; // of an earlier version's file
    QStringList FNotices;
    mutable QHash<QString, QString> FLatestStatus;
    mutable bool FLatestDirty = true;
    QDateTime FLastAttempt;
    bool FDraining = false; // a long journal is going in over several calls
    Changes FChanges;
};
