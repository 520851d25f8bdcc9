#include "GHelper/Sqlite/WriteJournal.h"

#include "GHelper/AppFilePath.h"
#include "GHelper/Sqlite/DbIdentity.h"
#include "GHelper/Sqlite/JournalDrain.h"
#include "GHelper/Sqlite/RandomHex.h"
#include "GHelper/Sqlite/ResultTable.h"
#include "GHelper/Sqlite/SqliteHelper.h"
#include "platform/Clock.h"
#include "platform/OwnFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>

namespace {

QString dbPath()
{
    return AppFilePath(SqliteHelper::DbFile);
}

QString tr(const char *text)
{
    return QCoreApplication::translate("TWriteJournal", text);
}

using Entry = TWriteJournal::Entry;
using Identity = TWriteJournal::Identity;
} // namespace

TWriteJournal &TWriteJournal::Instance()
{
    static std::unique_ptr<TWriteJournal> journal;
    const QString path = dbPath();
    if (!journal || journal->FDbPath != path)
        journal.reset(new TWriteJournal(path));
    return *journal;
}

TWriteJournal::TWriteJournal(QString path)
    : FDbPath(std::move(path))
    , FFile(FDbPath + QStringLiteral(".pending"), [this](const QString &text) { Notice(text); })
{
    LoadNow();
}

TWriteJournal::~TWriteJournal() = default;

QString TWriteJournal::FilePath() const
{
    return FFile.Path();
}

void TWriteJournal::Notice(const QString &text)
{
    FNotices << text;
}

QStringList TWriteJournal::TakeNotices()
{
    QStringList notices;
    notices.swap(FNotices);
    return notices;
}

void TWriteJournal::AddLog(const QString &stamp, const PlanFields &plan, const QString &status,
                           const QString &key)
{
    Entry e;
    e.Key = key;
    e.IsLog = true;
    e.Stamp = stamp;
    e.Plan = plan;
    e.Status = status;
    Add(std::move(e));
}

void TWriteJournal::AddStatus(const QString &planId, const QString &status, const QString &key)
{
    // An item rung by hand has a run-log row only: its plan keeps its status.
    if (HandRung::IsItemId(planId))
        return;
    Entry e;
    e.Key = key;
    e.Plan.ID = planId;
    e.Status = status;
    Add(std::move(e));
}

void TWriteJournal::Add(Entry e)
{
    // A journal that starts afresh is for the database the program reads now.
    if (FEntries.isEmpty() && AllInMemory()) {
        if (!FKnownDb)
            FJournalDb = Identity{Identity::State::Adopt, {}, false};
        else
            FJournalDb = DbIdentity::Taken(*FKnownDb);
        FVerified = FJournalDb.St == Identity::State::Known;
        FFile.DatabaseUnnamed();
    }
    if (e.Key.isEmpty()) {
        e.Key = RandomHex(1);
    } else {
        for (const Entry &kept : std::as_const(FEntries))
            if (kept.Key == e.Key)
                return;
    }
    // A kept status shows in the once-only list at once (ShowPlanRows), written or not.
    if (!e.IsLog)
        FChanges.OnceList = true;
    FEntries << std::move(e);
    FLatestDirty = true;
}

void TWriteJournal::ResetIdentity()
{
    FJournalDb = Identity{};
    FVerified = false;
    FFile.Forget();
    FBatchMark = 0;
}

void TWriteJournal::LearnIdentity()
{
    const auto wait = SqliteHelper::ScopedBusyTimeout::AtMost(BusyTimeoutMs);
    DbResult failure;
    const std::optional<QString> id = DbIdentity::Read(FDbPath, &failure);
    if (!id)
        return;
    FKnownDb = id;
    const bool kept = !FEntries.isEmpty() || !AllInMemory();
    if (!kept || FVerified)
        return;
    if (FJournalDb.St == Identity::State::Adopt) {
        FJournalDb = DbIdentity::Taken(*id);
        FFile.DatabaseUnnamed();
        FVerified = true;
        return;
    }
    if (DbIdentity::Belongs(FJournalDb, *id))
        FVerified = true;
    else
        SetAside();
}

void TWriteJournal::NoteDatabaseRead()
{
    LearnIdentity();
}

void TWriteJournal::EnsureIdentity()
{
    if (FKnownDb && !FKnownDb->isEmpty())
        return;
    if (DbIdentity::Ensure(FDbPath))
        LearnIdentity();
}

bool TWriteJournal::TakeDatabase(const QString &dbId)
{
    FKnownDb = dbId;
    if (FJournalDb.St == Identity::State::Adopt
        || (FJournalDb.St == Identity::State::Unknown && dbId.isEmpty())) {
        FJournalDb = DbIdentity::Taken(dbId);
        FFile.NameDatabase(FJournalDb);
    } else if (!DbIdentity::Belongs(FJournalDb, dbId)) {
        return false;
    }
    FVerified = true;
    return true;
}

void TWriteJournal::SetAside()
{
    QString target;
    if (!FFile.SetAside(FEntries, FJournalDb, &target))
        return;
    const int count = int(FEntries.size());
    FEntries.clear();
    FLatestDirty = true;
    ResetIdentity();
    FDoneForgettable = true;
    FDraining = false;
    FChanged = true;
    Announce(true, true);
    Notice(tr("%1 中的 %2 条待写入记录属于另一个数据库，未写入当前的数据库；文件已改名为 %3")
               .arg(FilePath())
               .arg(count)
               .arg(target));
}

bool TWriteJournal::Persist()
{
    return FFile.Save(FEntries, FJournalDb);
}

QString TWriteJournal::KeptText(const QString &what, const DbResult &result) const
{
    if (FFile.HeldInMemory()) {
        const auto inMemory = std::count_if(FEntries.cbegin(), FEntries.cend(),
                                            [](const Entry &e) { return !e.Saved; });
        return tr("磁盘已满或不可写：%1 "
                  "条记录暂存在内存中，将继续重试（%2；%3暂时无法写入数据库：%4）")
            .arg(inMemory)
            .arg(FFile.SaveError(), what, result.Error);
    }
    return tr("%1暂时无法写入数据库，已保留，稍后自动写入：%2").arg(what, result.Error);
}

void TWriteJournal::Announce(bool log, bool onceList)
{
    FChanges.Log = FChanges.Log || log;
    FChanges.OnceList = FChanges.OnceList || onceList;
}

DbResult TWriteJournal::WriteChunk(int count, bool *other, bool *seen)
{
    bool anySaved = false;
    bool anyLog = false;
    for (int i = 0; i < count; ++i) {
        anySaved = anySaved || FEntries[i].Saved;
        anyLog = anyLog || FEntries[i].IsLog;
    }
    // The keys are kept only while a file may still hold writes that went in, or a start record
    // whose end row may have gone in.
    const bool forgetDone = FDoneForgettable && !QFileInfo::exists(StartedPath());
    // Which database plan.dll is, read under the write lock of the write itself: one
    // connection, and no other program can put another file in its place between the two.
    const DbResult result = SqliteHelper::ExecInTransactionAfter(
        {DbIdentity::CreateTable()}, DbIdentity::Query(),
        [&](const ResultTable &rows) -> DbValue<QStringList> {
            *seen = true;
            if (!TakeDatabase(DbIdentity::FromRows(rows))) {
                *other = true;
                return DbResult::Failure(0, tr("待写入记录属于另一个数据库"));
            }
            return JournalDrain::Statements(
                {FEntries, count, FJournalDb.Id, FBatchMark, forgetDone});
        });
    if (!result)
        return result;
    FEntries.remove(0, count);
    // Statuses were announced when they were kept.
    Announce(anyLog, false);
    FLatestDirty = true;
    FKnownDb = FJournalDb.Id;
    FChanged = true;
    if (anySaved)
        FDoneForgettable = false;
    if (FEntries.isEmpty()) {
        FFile.NothingHeld();
        FDraining = false;
        if (!FFile.Ours()) {
            ResetIdentity();
        } else if (FFile.Remove()) {
            FDoneForgettable = true;
            ResetIdentity();
        }
    }
    return result;
}

DbResult TWriteJournal::Flush()
{
    PollBackgroundRead();
    FFile.RetryAside();
    // A long file still being read goes in first: until then the writes are only kept.
    if (!AllInMemory()) {
        Persist();
        return DbResult::Success();
    }
    const auto wait = SqliteHelper::ScopedBusyTimeout::AtMost(BusyTimeoutMs);
    if (FEntries.isEmpty()) {
        // A file left with nothing to write (a kill cut off its only write, or its writes went
        // in and its removal was lost) goes.
        if (FFile.Ours() && FFile.Exists() && FFile.Remove()) {
            FDoneForgettable = true;
            ResetIdentity();
        }
        EnsureIdentity();
        return DbResult::Success();
    }
    FLastAttempt = Clock::CurrentDateTime();
    DbResult failure;
    if (!QFileInfo::exists(FDbPath)) {
        // Opening a missing file would leave an empty one behind.
        DbIdentity::Read(FDbPath, &failure);
        Persist();
        return failure;
    }
    bool other = false;
    bool seen = false;
    const DbResult result =
        WriteChunk(int(qMin<qsizetype>(FEntries.size(), WritesPerFlush)), &other, &seen);
    if (other) {
        SetAside();
        return DbResult::Success();
    }
    if (!result && !seen) {
        // No write lock: a reader may still get in, and a file of another database is set aside
        // now, not once the lock is gone.
        const std::optional<QString> dbId = DbIdentity::Read(FDbPath, &failure);
        if (!dbId) {
            Persist();
            return failure;
        }
        if (!TakeDatabase(*dbId)) {
            SetAside();
            return DbResult::Success();
        }
    }
    FDraining = !FEntries.isEmpty();
    if (!result || FDraining)
        Persist();
    return result;
}

bool TWriteJournal::RetryIfDue()
{
    bool changed = PollBackgroundRead();
    if (FFile.ReadsLater()) {
        FFile.StartRead();
        return changed;
    }
    if (FFile.Reading() || FEntries.isEmpty()) {
        changed = changed || FChanged;
        FChanged = false;
        return changed;
    }
    const QDateTime now = Clock::CurrentDateTime();
    if (!FDraining && FLastAttempt.isValid() && now >= FLastAttempt
        && FLastAttempt.secsTo(now) < RetrySeconds)
        return changed;
    FChanged = false;
    Flush();
    changed = changed || FChanged;
    FChanged = false;
    return changed;
}

DbResult TWriteJournal::WriteAllNow()
{
    FFile.WaitRead();
    PollBackgroundRead();
    if (FFile.ReadsLater())
        TakeOver(FFile.ReadNow());
    // As long as an operator command waits for a lock; each Flush() waits only a moment.
    QElapsedTimer waited;
    waited.start();
    DbResult result = DbResult::Success();
    while (!FEntries.isEmpty()) {
        const qsizetype before = FEntries.size();
        result = Flush();
        if (FEntries.size() < before)
            continue;
        if (waited.elapsed() >= SqliteHelper::DefaultBusyTimeoutMs)
            return result ? DbResult::Failure(0, tr("待写入记录未能写入")) : result;
    }
    return DbResult::Success();
}

QString TWriteJournal::PendingStatus(const QString &planId) const
{
    if (FEntries.isEmpty())
        return {};
    if (FLatestDirty) {
        FLatestStatus.clear();
        for (const Entry &e : FEntries)
            if (!e.IsLog)
                FLatestStatus.insert(e.Plan.ID, e.Status);
        FLatestDirty = false;
    }
    return FLatestStatus.value(planId);
}

void TWriteJournal::LoadNow()
{
    LoadFile();
    SettleStarted();
}

void TWriteJournal::LoadFile()
{
    // A pipe, a folder or a link in its place would stall the start or be written through.
    OwnFile::ClearOdd(FilePath());
    const QFileInfo info(FilePath());
    if (!info.exists() || !info.isFile()) {
        LearnIdentity();
        return;
    }
    FDoneForgettable = false;
    const bool later = info.size() > ReadAtOnceBytes;
    JournalFile::Contents loaded = JournalFile::Read(FilePath(), later);
    if (!loaded.Readable) {
        // Another user's file, or one this user may not read: it stays as it is.
        FFile.Unreadable();
        FDoneForgettable = true;
        Notice(tr("无法读取 %1（%2）：它保持原样，不会被使用或删除；新的待写入记录暂存在内存中")
                   .arg(FilePath(), loaded.Error));
        LearnIdentity();
        return;
    }
    if (later) {
        FJournalDb = loaded.Db;
        FFile.TakenFromDisk();
        FFile.ReadLater();
    } else {
        TakeOver(std::move(loaded));
    }
    LearnIdentity();
}

void TWriteJournal::TakeOver(JournalFile::Contents &&loaded)
{
    if (!loaded.Readable) {
        FFile.Unreadable();
        Notice(tr("无法读取 %1（%2）：它保持原样，不会被使用或删除；新的待写入记录暂存在内存中")
                   .arg(FilePath(), loaded.Error));
        return;
    }
    FJournalDb = loaded.Db;
    FBatchMark = loaded.Mark;
    FFile.TakenFromDisk();
    // Writes kept while the file was read were appended to its end and may have been read with
    // it; a start's row added again after a kill may be in it too: a key goes in once.
    QList<Entry> entries = std::move(loaded.Entries);
    if (!FEntries.isEmpty()) {
        QSet<QString> read;
        for (const Entry &e : std::as_const(entries))
            if (!e.Key.isEmpty())
                read.insert(e.Key);
        for (Entry &e : FEntries)
            if (!read.contains(e.Key))
                entries << std::move(e);
    }
    FEntries = std::move(entries);
    FLatestDirty = true;
    if (loaded.Skipped > 0)
        Notice(tr("%1 中有 %2 行无法识别，已跳过").arg(FilePath()).arg(loaded.Skipped));
}

bool TWriteJournal::PollBackgroundRead()
{
    std::optional<JournalFile::Contents> loaded = FFile.TakeRead();
    if (!loaded)
        return false;
    TakeOver(std::move(*loaded));
    FVerified = false;
    LearnIdentity();
    FDraining = !FEntries.isEmpty();
    // Its statuses show in the once-only list; the log is read once its rows are in.
    Announce(true, true);
    return true;
}

void TWriteJournal::Reload()
{
    FFile.Reset();
    FEntries.clear();
    FLatestDirty = true;
    ResetIdentity();
    FKnownDb.reset();
    FDoneForgettable = true;
    FLastAttempt = {};
    FDraining = false;
    FChanged = false;
    FChanges = {};
    FNotices.clear();
    LoadNow();
}
