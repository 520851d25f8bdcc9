#pragma once

#include "GHelper/Sqlite/JournalFile.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// plan.dll.pending as the write journal keeps it: which of its lines are on the disk, whether it
// is ours to append to and remove, a long file read on a thread of its own, and a file of
// another database set aside.
class TPendingFile
{
public:
    using Notice = std::function<void(const QString &)>;
    TPendingFile(QString path, Notice notice);
    ~TPendingFile();
    TPendingFile(const TPendingFile &) = delete;
    TPendingFile &operator=(const TPendingFile &) = delete;

    const QString &Path() const { return FPath; }
    bool Exists() const;
    // Ours to append to and remove (false: another user's, or unreadable).
    bool Ours() const { return FOurs; }
    // Writes are only in memory: the file could not be written; why.
    bool HeldInMemory() const { return FHeldInMemory; }
    const QString &SaveError() const { return FSaveError; }

    // Appends what of entries is not on the disk yet, after the line naming db where the file
    // lacks it, and marks them saved. False: they stay in memory only.
    bool Save(QList<JournalEntry> &entries, const JournalIdentity &db);
    // The file names db anew (before plan.dll takes it): after a kill between the two, the file
    // still applies to plan.dll. Nothing when the file is not there.
    void NameDatabase(const JournalIdentity &db);
    // The line naming the database is still to be written.
    void DatabaseUnnamed() { FIdentitySaved = false; }
    // The file goes, if it is ours; true when none is left behind.
    bool Remove();
    // The file starts afresh with its next line: its header is written first.
    void Forget();
    // Nothing is held in memory only any more: every kept write went in.
    void NothingHeld() { FHeldInMemory = false; }

    // Renames the file to plan.dll.pending.<time>.other and writes there what of entries it
    // does not hold. False when it could not be renamed: nothing changed.
    bool SetAside(const QList<JournalEntry> &entries, const JournalIdentity &db, QString *target);
    // Writes set aside whose file could not be written are tried again.
    void RetryAside();

    // Reading at start. A file that cannot be read is left as it is, and not ours.
    void Unreadable() { FOurs = false; }
    // Read whole, or its header for a long file whose writes are read later: its lines are on
    // the disk.
    void TakenFromDisk();
    void ReadLater() { FReadLater = true; }
    bool ReadsLater() const { return FReadLater; }
    bool Reading() const { return FReading != nullptr; }
    // The long file is read on a thread of its own.
    void StartRead();
    // What the thread read, once it is done.
    std::optional<JournalFile::Contents> TakeRead();
    // Until the thread is done.
    void WaitRead();
    // The long file that waits to be read, read here instead.
    JournalFile::Contents ReadNow();

    // Forgets all state (what a restart does).
    void Reset();

private:
    QString FPath;
    Notice FNotice;
    bool FOurs = true;
    bool FHeaderSaved = false;
    bool FIdentitySaved = false;
    bool FHeldInMemory = false;
    QString FSaveError;
    QList<JournalEntry> FAsideUnsaved; // set aside, but their file could not be written yet
    QString FAsidePath;
    bool FReadLater = false; // a long file waits to be read
    struct Background;
    std::unique_ptr<Background> FReading;
};
