/*
 * Keeps the pending file on disk in step with the write journal's entries. Save appends only
 * unsaved entries, behind a header or identity line when the file lacks one, and FHeaderSaved and
 * FIdentitySaved remember what is already there. A failed write keeps the entries in memory and
 * records why. SetAside renames a file that belongs to another database and writes there what it
 * lacks; RetryAside repeats a failed write of that kind. StartRead reads a long file on its own
 * thread, TakeRead polls for the result and WaitRead blocks until it is done.
 */
#include "GHelper/Sqlite/PendingFile.h"

#include "platform/Clock.h"
#include "platform/DurableFile.h"
#include "platform/OwnFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <thread>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("TWriteJournal", text);
}

} // namespace

// The thread writes Result before it sets Done, so TakeRead reads Result only after Done. The
// destructor joins a running thread, so resetting FReading waits for the read instead of
// destroying a joinable std::thread.
struct TPendingFile::Background
{
    std::thread Thread;
    std::atomic<bool> Done{false};
    JournalFile::Contents Result;

    ~Background()
    {
        if (Thread.joinable())
            Thread.join();
    }
};

TPendingFile::TPendingFile(QString path, Notice notice)
    : FPath(std::move(path))
    , FNotice(std::move(notice))
{}

TPendingFile::~TPendingFile() = default;

bool TPendingFile::Exists() const
{
    return QFileInfo::exists(FPath);
}

bool TPendingFile::Save(QList<JournalEntry> &entries, const JournalIdentity &db)
{
    const bool anyUnsaved = std::any_of(entries.cbegin(), entries.cend(),
                                        [](const JournalEntry &e) { return !e.Saved; });
    // When every entry is already saved, nothing is written and the call counts as success.
    if (!anyUnsaved)
        return true;
    // A file that is not ours and still exists is never appended to. If it has gone, the path
    // becomes ours.
    if (!FOurs) {
        if (Exists()) {
            FHeldInMemory = true;
            FSaveError = tr("%1 无法读取").arg(FPath);
            return false;
        }
        FOurs = true; // the other file went away
    }
    if (!OwnFile::ClearOdd(FPath)) {
        FHeldInMemory = true;
        FSaveError = tr("%1 不是普通文件").arg(FPath);
        return false;
    }
    // If the file vanished from outside, the header must be written again at the top of the new
    // file.
    if (!Exists())
        FHeaderSaved = false;
    QByteArray bytes;
    // The identity line is added only after a header, and only once the database is Known.
    if (!FHeaderSaved)
        bytes += JournalFile::HeaderLine(db);
    else if (!FIdentitySaved && db.St == JournalIdentity::State::Known)
        bytes += JournalFile::IdentityLine(db);
    for (const JournalEntry &e : std::as_const(entries))
        if (!e.Saved)
            bytes += JournalFile::EntryLine(e);
    QString error;
    if (!DurableFile::Instance().Append(FPath, bytes, &error)) {
        FHeldInMemory = true;
        FSaveError = error;
        return false;
    }
    for (JournalEntry &e : entries)
        e.Saved = true;
    FHeaderSaved = true;
    // In the Adopt state the identity does not count as saved, so a later Save appends it once the
    // state is Known.
    FIdentitySaved = db.St != JournalIdentity::State::Adopt;
    // The notice is shown only on the way out of the held-in-memory state.
    if (FHeldInMemory)
        FNotice(tr("暂存在内存中的待写入记录已保存到 %1").arg(FPath));
    FHeldInMemory = false;
    return true;
}

void TPendingFile::NameDatabase(const JournalIdentity &db)
{
    FIdentitySaved = false;
    QString error;
    // The flag turns true only if the identity line was really appended; otherwise a later Save is
    // left to write it.
    if (FOurs && Exists()
        && DurableFile::Instance().Append(FPath, JournalFile::IdentityLine(db), &error))
        FIdentitySaved = true;
}

bool TPendingFile::Remove()
{
    // Returns false for a file that is not ours; a file already missing counts as removed.
    return FOurs && (!Exists() || QFile::remove(FPath));
}

void TPendingFile::Forget()
{
    FHeaderSaved = false;
    FIdentitySaved = false;
}

// The file is renamed, never applied and never removed: its rows may still be wanted for the
// database it was written for.
bool TPendingFile::SetAside(const QList<JournalEntry> &entries, const JournalIdentity &db,
                            QString *target)
{
    const QString stamp = Clock::CurrentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    *target = FPath + QLatin1Char('.') + stamp + QStringLiteral(".other");
    // When the name is taken, -2, -3 and so on are tried, as in <path>.<stamp>-2.other.
    for (int n = 2; QFileInfo::exists(*target); ++n)
        *target = FPath + QStringLiteral(".%1-%2.other").arg(stamp).arg(n);
    const bool onDisk = FOurs && Exists();
    if (onDisk && !QFile::rename(FPath, *target)) {
        FNotice(tr("%1 是另一个数据库的待写入记录，但无法改名，暂不写入也不删除").arg(FPath));
        return false;
    }
    QList<JournalEntry> unsaved;
    for (const JournalEntry &e : entries)
        if (!e.Saved || !onDisk)
            unsaved << e;
    if (!unsaved.isEmpty()) {
        QByteArray bytes = onDisk ? QByteArray() : JournalFile::HeaderLine(db);
        for (const JournalEntry &e : std::as_const(unsaved))
            bytes += JournalFile::EntryLine(e);
        QString error;
        if (!DurableFile::Instance().Append(*target, bytes, &error)) {
            // A failed write still returns true; the entries wait for RetryAside.
            FAsideUnsaved = unsaved;
            FAsidePath = *target;
        }
    }
    // The original path is now free, so the next Save starts a new file that is ours.
    Forget();
    FOurs = true;
    FHeldInMemory = false;
    FReadLater = false;
    return true;
}

void TPendingFile::RetryAside()
{
    // All held entries are appended in one write; if it fails, they are all kept for the next try.
    if (FAsideUnsaved.isEmpty())
        return;
    QByteArray bytes;
    for (const JournalEntry &e : std::as_const(FAsideUnsaved))
        bytes += JournalFile::EntryLine(e);
    QString error;
    if (DurableFile::Instance().Append(FAsidePath, bytes, &error))
        FAsideUnsaved.clear();
}

void TPendingFile::TakenFromDisk()
{
    FHeaderSaved = true;
    FIdentitySaved = true;
}

void TPendingFile::StartRead()
{
    FReadLater = false;
    FReading = std::make_unique<Background>();
    Background *job = FReading.get();
    const QString path = FPath;
    // The lambda captures the job pointer and a copy of the path, so the thread never touches this
    // object; FReading owns the job.
    job->Thread = std::thread([job, path] {
        job->Result = JournalFile::Read(path, false);
        job->Done = true;
    });
}

std::optional<JournalFile::Contents> TPendingFile::TakeRead()
{
    // Returns nothing while no read was started or the thread has not finished yet.
    if (!FReading || !FReading->Done)
        return std::nullopt;
    // Done is set just before the thread returns, so this join waits only briefly.
    if (FReading->Thread.joinable())
        FReading->Thread.join();
    JournalFile::Contents loaded = std::move(FReading->Result);
    FReading.reset();
    return loaded;
}

void TPendingFile::WaitRead()
{
    if (FReading && FReading->Thread.joinable())
        FReading->Thread.join();
}

JournalFile::Contents TPendingFile::ReadNow()
{
    FReadLater = false;
    // Reads synchronously on the calling thread and clears the pending later-read.
    return JournalFile::Read(FPath, false);
}

void TPendingFile::Reset()
{
    // Resetting FReading joins any read that is still running before the state is cleared.
    FReading.reset();
    FOurs = true;
    FHeldInMemory = false;
    FReadLater = false;
    FAsideUnsaved.clear();
    Forget();
}
