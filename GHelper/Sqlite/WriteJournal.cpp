#include "GHelper/Sqlite/WriteJournal.h"

#include "GHelper/AppFilePath.h"
#include "GHelper/Sqlite/JournalFile.h"
#include "GHelper/Sqlite/PlanStore.h"
#include "GHelper/Sqlite/SqliteHelper.h"
#include "GHelper/Sqlite/StartedItems.h"
#include "platform/Clock.h"
#include "platform/DurableFile.h"
#include "platform/OwnFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>

#include <atomic>
#include <thread>

namespace {

QString dbPath()
{
    return AppFilePath(SqliteHelper::DbFile);
}

QString tr(const char *text)
{
    return QCoreApplication::translate("TWriteJournal", text);
}

// What tb_Log keeps of a plan: everything but its ID.
bool sameLogColumns(const PlanFields &a, const PlanFields &b)
{
    for (int c = PlanCol::PlanType; c <= PlanCol::LimitEndDate; ++c)
        if (a.Cell(c) != b.Cell(c))
            return false;
    return true;
}

const QString kIdentityTable = QStringLiteral("quelm_DbIdentity");
const QString kDoneTable = QStringLiteral("quelm_JournalDone");

QString randomHex(int words)
{
    QString text;
    for (int i = 0; i < words; ++i)
        text += QStringLiteral("%1").arg(QRandomGenerator::global()->generate64(), 16, 16,
                                         QLatin1Char('0'));
    return text;
}

using Entry = TWriteJournal::Entry;
using Identity = TWriteJournal::Identity;
} // namespace

struct TWriteJournal::Background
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
{
    LoadNow();
}

TWriteJournal::~TWriteJournal() = default;

QString TWriteJournal::FilePath() const
{
    return FDbPath + QStringLiteral(".pending");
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
    Entry e;
    e.Key = key;
    e.Plan.ID = planId;
    e.Status = status;
    Add(std::move(e));
}

QString TWriteJournal::StartedPath() const
{
    return StartedItems::PathFor(FDbPath);
}

QString TWriteJournal::NoteStarted(const PlanFields &plan, const QDateTime &begin,
                                   const QDateTime &now)
{
    const StartedItems::TStarted item{randomHex(1), plan, begin, now};
    if (!StartedItems::Append(StartedPath(), item))
        return {};
    // The keys plan.dll took stay while a start record may still ask for them.
    FDoneForgettable = false;
    return item.Key;
}

void TWriteJournal::RetireStarted(const QString &key)
{
    if (!key.isEmpty())
        StartedItems::Remove(StartedPath(), {key});
}

void TWriteJournal::SettleStarted()
{
    const QList<StartedItems::TStarted> items = StartedItems::Read(StartedPath());
    if (items.isEmpty()) {
        QFile::remove(StartedPath());
        return;
    }
    // An end row that went in before the kill took this key with it: it must not be forgotten
    // before the row for the interrupted item is written (and skipped).
    FDoneForgettable = false;
    const QString interrupted = PlanStatusText(PlanStatus::Interrupted);
    QStringList keys;
    for (const StartedItems::TStarted &item : items) {
        // Stamped when it started: within its bell's day, never before its second.
        const QDateTime stamp = qMax(item.Started, item.Begin);
        AddLog(stamp.toString(PlanText::StampFormat), item.Plan, interrupted,
               StartedItems::EndKey(item.Key));
        if (item.Plan.PlanType == PlanKindText(PlanKind::Once))
            AddStatus(item.Plan.ID, interrupted, StartedItems::StatusKey(item.Key));
        keys << item.Key;
    }
    // The records go only once the rows are on the disk; a kill before leaves both, and the
    // keys keep it to one row.
    if (Persist())
        StartedItems::Remove(StartedPath(), keys);
}

void TWriteJournal::Add(Entry e)
{
    // A journal that starts afresh is for the database the program reads now.
    if (FEntries.isEmpty() && !FReadLater && !FReading) {
        if (!FKnownDb)
            FJournalDb = Identity{Identity::State::Adopt, {}, false};
        else if (FKnownDb->isEmpty())
            FJournalDb = Identity{Identity::State::Known, randomHex(2), true};
        else
            FJournalDb = Identity{Identity::State::Known, *FKnownDb, false};
        FVerified = FJournalDb.St == Identity::State::Known;
        FIdentitySaved = false;
    }
    if (e.Key.isEmpty()) {
        e.Key = randomHex(1);
    } else {
        for (const Entry &kept : std::as_const(FEntries))
            if (kept.Key == e.Key)
                return;
    }
    FEntries << std::move(e);
    FLatestDirty = true;
}

void TWriteJournal::ResetIdentity()
{
    FJournalDb = Identity{};
    FVerified = false;
    FHeaderSaved = false;
    FIdentitySaved = false;
    FLegacyMark = 0;
}

// plan.dll's identity; "" when it has none yet; nullopt when it cannot be read now.
std::optional<QString> TWriteJournal::ReadIdentity(DbResult *failure) const
{
    if (!QFileInfo::exists(FDbPath)) {
        *failure = DbResult::Failure(0, tr("找不到数据库文件 %1").arg(FDbPath));
        return std::nullopt;
    }
    const DbRows identity =
        SqliteHelper::QueryTable(QStringLiteral("select Id from %1 limit 1").arg(kIdentityTable));
    if (identity && identity->RowCount() > 0)
        return identity->FieldAsText(QStringLiteral("Id"));
    // Most often a database that has no identity yet.
    const DbRows tables = SqliteHelper::QueryTable(
        QStringLiteral(
            "select count(*) as N from sqlite_master where type = 'table' and name = '%1'")
            .arg(kIdentityTable));
    if (!tables) {
        *failure = DbResult::Failure(SQLITE_BUSY, tables.Error());
        return std::nullopt;
    }
    if (tables->FieldAsText(QStringLiteral("N")).toInt() <= 0)
        return QString();
    // The table is there but could not be read: try again later.
    *failure = DbResult::Failure(0, tr("无法读取数据库的标识"));
    return std::nullopt;
}

bool TWriteJournal::Matches(const QString &dbId) const
{
    switch (FJournalDb.St) {
    case Identity::State::Adopt:
        return true;
    case Identity::State::Unknown:
        // An earlier version's file, or one written before the program could read plan.dll:
        // only a database that was never given an identity can be its own.
        return dbId.isEmpty();
    case Identity::State::Known:
        return dbId == FJournalDb.Id || (FJournalDb.New && dbId.isEmpty());
    }
    return false;
}

void TWriteJournal::LearnIdentity()
{
    const auto wait = SqliteHelper::ScopedBusyTimeout::AtMost(BusyTimeoutMs);
    DbResult failure;
    const std::optional<QString> id = ReadIdentity(&failure);
    if (!id)
        return;
    FKnownDb = id;
    const bool kept = !FEntries.isEmpty() || FReadLater || FReading;
    if (!kept || FVerified)
        return;
    if (FJournalDb.St == Identity::State::Adopt) {
        FJournalDb = id->isEmpty() ? Identity{Identity::State::Known, randomHex(2), true}
                                   : Identity{Identity::State::Known, *id, false};
        FIdentitySaved = false;
        FVerified = true;
        return;
    }
    if (Matches(*id))
        FVerified = true;
    else
        SetAside(*id);
}

void TWriteJournal::NoteDatabaseRead()
{
    LearnIdentity();
}

void TWriteJournal::EnsureIdentity()
{
    if (FKnownDb && !FKnownDb->isEmpty())
        return;
    if (!QFileInfo::exists(FDbPath))
        return;
    const DbResult made = SqliteHelper::ExecInTransaction({
        QStringLiteral("create table if not exists %1 (Id text not null)").arg(kIdentityTable),
        QStringLiteral("insert into %1 (Id) select '%2' where not exists (select 1 from %1)")
            .arg(kIdentityTable, randomHex(2)),
    });
    if (made)
        LearnIdentity();
}

// The file is renamed, never applied and never removed: its rows may still be wanted for the
// database it was written for.
void TWriteJournal::SetAside(const QString &dbId)
{
    Q_UNUSED(dbId);
    const QString stamp = Clock::CurrentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = FilePath() + QLatin1Char('.') + stamp + QStringLiteral(".other");
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = FilePath() + QStringLiteral(".%1-%2.other").arg(stamp).arg(n);
    const bool onDisk = FFileOurs && QFileInfo::exists(FilePath());
    if (onDisk && !QFile::rename(FilePath(), target)) {
        Notice(tr("%1 是另一个数据库的待写入记录，但无法改名，暂不写入也不删除").arg(FilePath()));
        return;
    }
    QList<Entry> unsaved;
    for (const Entry &e : std::as_const(FEntries))
        if (!e.Saved || !onDisk)
            unsaved << e;
    if (!unsaved.isEmpty()) {
        QByteArray bytes = onDisk ? QByteArray() : JournalFile::HeaderLine(FJournalDb);
        for (const Entry &e : std::as_const(unsaved))
            bytes += JournalFile::EntryLine(e);
        QString error;
        if (!DurableFile::Instance().Append(target, bytes, &error)) {
            FAsideUnsaved = unsaved;
            FAsidePath = target;
        }
    }
    const int count = int(FEntries.size());
    FEntries.clear();
    FLatestDirty = true;
    ResetIdentity();
    FFileOurs = true;
    FDoneForgettable = true;
    FHeldInMemory = false;
    FDraining = false;
    FReadLater = false;
    FChanged = true;
    Notice(tr("%1 中的 %2 条待写入记录属于另一个数据库，未写入当前的数据库；文件已改名为 %3")
               .arg(FilePath())
               .arg(count)
               .arg(target));
}

bool TWriteJournal::Persist()
{
    const bool anyUnsaved =
        std::any_of(FEntries.cbegin(), FEntries.cend(), [](const Entry &e) { return !e.Saved; });
    if (!anyUnsaved)
        return true;
    if (!FFileOurs) {
        if (QFileInfo::exists(FilePath())) {
            FHeldInMemory = true;
            FPersistError = tr("%1 无法读取").arg(FilePath());
            return false;
        }
        FFileOurs = true; // the other file went away
    }
    if (!OwnFile::ClearOdd(FilePath())) {
        FHeldInMemory = true;
        FPersistError = tr("%1 不是普通文件").arg(FilePath());
        return false;
    }
    if (!QFileInfo::exists(FilePath()))
        FHeaderSaved = false;
    QByteArray bytes;
    if (!FHeaderSaved)
        bytes += JournalFile::HeaderLine(FJournalDb);
    else if (!FIdentitySaved && FJournalDb.St == Identity::State::Known)
        bytes += JournalFile::IdentityLine(FJournalDb);
    for (const Entry &e : std::as_const(FEntries))
        if (!e.Saved)
            bytes += JournalFile::EntryLine(e);
    QString error;
    if (!DurableFile::Instance().Append(FilePath(), bytes, &error)) {
        FHeldInMemory = true;
        FPersistError = error;
        return false;
    }
    for (Entry &e : FEntries)
        e.Saved = true;
    FHeaderSaved = true;
    FIdentitySaved = FJournalDb.St != Identity::State::Adopt;
    if (FHeldInMemory)
        Notice(tr("暂存在内存中的待写入记录已保存到 %1").arg(FilePath()));
    FHeldInMemory = false;
    return true;
}

QString TWriteJournal::KeptText(const QString &what, const DbResult &result) const
{
    if (FHeldInMemory) {
        const auto inMemory = std::count_if(FEntries.cbegin(), FEntries.cend(),
                                            [](const Entry &e) { return !e.Saved; });
        return tr("磁盘已满或不可写：%1 "
                  "条记录暂存在内存中，将继续重试（%2；%3暂时无法写入数据库：%4）")
            .arg(inMemory)
            .arg(FPersistError, what, result.Error);
    }
    return tr("%1暂时无法写入数据库，已保留，稍后自动写入：%2").arg(what, result.Error);
}

QString TWriteJournal::Statement(qsizetype index) const
{
    const Entry &e = FEntries[index];
    if (e.Legacy == 2) {
        if (!e.IsLog)
            return PlanStore::Sql::SetPlanStatus(e.Plan.ID, e.Status);
        // The kept rows went in all together or not at all: equal rows among them count up.
        int occurrence = 1;
        for (qsizetype i = 0; i < index; ++i) {
            const Entry &before = FEntries[i];
            if (before.IsLog && before.Legacy == 2 && before.Stamp == e.Stamp
                && before.Status == e.Status && sameLogColumns(before.Plan, e.Plan))
                ++occurrence;
        }
        return PlanStore::Sql::AppendLogOnce(e.Stamp, e.Plan, e.Status, occurrence);
    }
    // Only where it did not go in before a kill: by its key, or for an earlier version's file
    // by the mark that plan.dll took with its writes.
    const QString condition =
        e.Legacy == 1 ? QStringLiteral("(select user_version from pragma_user_version) <> %1")
                            .arg(FLegacyMark)
                      : QStringLiteral("not exists (select 1 from %1 where Key = %2)")
                            .arg(kDoneTable, SqliteHelper::Quoted(e.Key));
    if (e.IsLog)
        return PlanStore::Sql::AppendLogIf(e.Stamp, e.Plan, e.Status, condition);
    return PlanStore::Sql::SetPlanStatusIf(e.Plan.ID, e.Status, condition);
}

DbResult TWriteJournal::WriteChunk(int count)
{
    QStringList statements{
        QStringLiteral("create table if not exists %1 (Id text not null)").arg(kIdentityTable),
        QStringLiteral("insert into %1 (Id) select %2 where not exists (select 1 from %1)")
            .arg(kIdentityTable, SqliteHelper::Quoted(FJournalDb.Id)),
        QStringLiteral("create table if not exists %1 (Key text primary key)").arg(kDoneTable),
    };
    // The keys are kept only while a file may still hold writes that went in, or a start record
    // whose end row may have gone in.
    if (FDoneForgettable && !QFileInfo::exists(StartedPath()))
        statements << QStringLiteral("delete from %1").arg(kDoneTable);
    bool legacyMark = false;
    bool anySaved = false;
    QStringList keys;
    for (int i = 0; i < count; ++i) {
        statements << Statement(i);
        const Entry &e = FEntries[i];
        legacyMark = legacyMark || e.Legacy == 1;
        anySaved = anySaved || e.Saved;
        if (!e.Key.isEmpty())
            keys << QStringLiteral("(%1)").arg(SqliteHelper::Quoted(e.Key));
    }
    for (qsizetype i = 0; i < keys.size(); i += 500)
        statements << QStringLiteral("insert or ignore into %1 (Key) values %2")
                          .arg(kDoneTable, keys.mid(i, 500).join(QLatin1Char(',')));
    if (legacyMark)
        statements << QStringLiteral("pragma user_version = %1").arg(FLegacyMark);
    const DbResult result = SqliteHelper::ExecInTransaction(statements);
    if (!result)
        return result;
    FEntries.remove(0, count);
    FLatestDirty = true;
    FKnownDb = FJournalDb.Id;
    FChanged = true;
    if (anySaved)
        FDoneForgettable = false;
    if (FEntries.isEmpty()) {
        FHeldInMemory = false;
        FDraining = false;
        if (!FFileOurs) {
            ResetIdentity();
        } else if (!QFileInfo::exists(FilePath()) || QFile::remove(FilePath())) {
            FDoneForgettable = true;
            ResetIdentity();
        }
    }
    return result;
}

DbResult TWriteJournal::Flush()
{
    PollBackgroundRead();
    if (!FAsideUnsaved.isEmpty()) {
        QByteArray bytes;
        for (const Entry &e : std::as_const(FAsideUnsaved))
            bytes += JournalFile::EntryLine(e);
        QString error;
        if (DurableFile::Instance().Append(FAsidePath, bytes, &error))
            FAsideUnsaved.clear();
    }
    // A long file still being read goes in first: until then the writes are only kept.
    if (FReadLater || FReading) {
        Persist();
        return DbResult::Success();
    }
    const auto wait = SqliteHelper::ScopedBusyTimeout::AtMost(BusyTimeoutMs);
    if (FEntries.isEmpty()) {
        // A file left with nothing to write (a kill cut off its only write, or its writes went
        // in and its removal was lost) goes.
        if (FFileOurs && QFileInfo::exists(FilePath()) && QFile::remove(FilePath())) {
            FDoneForgettable = true;
            ResetIdentity();
        }
        EnsureIdentity();
        return DbResult::Success();
    }
    FLastAttempt = Clock::CurrentDateTime();
    DbResult failure;
    const std::optional<QString> dbId = ReadIdentity(&failure);
    if (!dbId) {
        Persist();
        return failure;
    }
    FKnownDb = dbId;
    if (FJournalDb.St == Identity::State::Adopt
        || (FJournalDb.St == Identity::State::Unknown && dbId->isEmpty())) {
        FJournalDb = dbId->isEmpty() ? Identity{Identity::State::Known, randomHex(2), true}
                                     : Identity{Identity::State::Known, *dbId, false};
        FIdentitySaved = false;
        // The file names it before plan.dll takes it: after a kill between the two, the file
        // still applies to plan.dll.
        QString error;
        if (FFileOurs && QFileInfo::exists(FilePath())
            && DurableFile::Instance().Append(FilePath(), JournalFile::IdentityLine(FJournalDb),
                                              &error))
            FIdentitySaved = true;
    } else if (!Matches(*dbId)) {
        SetAside(*dbId);
        return DbResult::Success();
    }
    FVerified = true;
    const DbResult result = WriteChunk(int(qMin<qsizetype>(FEntries.size(), WritesPerFlush)));
    FDraining = !FEntries.isEmpty();
    if (!result || FDraining)
        Persist();
    return result;
}

bool TWriteJournal::RetryIfDue()
{
    bool changed = PollBackgroundRead();
    if (FReadLater) {
        StartBackgroundRead();
        return changed;
    }
    if (FReading || FEntries.isEmpty()) {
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
    if (FReading && FReading->Thread.joinable())
        FReading->Thread.join();
    PollBackgroundRead();
    if (FReadLater) {
        FReadLater = false;
        TakeOver(JournalFile::Read(FilePath(), false));
    }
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
        FFileOurs = false;
        FDoneForgettable = true;
        Notice(tr("无法读取 %1（%2）：它保持原样，不会被使用或删除；新的待写入记录暂存在内存中")
                   .arg(FilePath(), loaded.Error));
        LearnIdentity();
        return;
    }
    if (later) {
        FJournalDb = loaded.Db;
        FHeaderSaved = true;
        FIdentitySaved = true;
        FReadLater = true;
    } else {
        TakeOver(std::move(loaded));
    }
    LearnIdentity();
}

void TWriteJournal::TakeOver(JournalFile::Contents &&loaded)
{
    if (!loaded.Readable) {
        FFileOurs = false;
        Notice(tr("无法读取 %1（%2）：它保持原样，不会被使用或删除；新的待写入记录暂存在内存中")
                   .arg(FilePath(), loaded.Error));
        return;
    }
    FJournalDb = loaded.Db;
    FLegacyMark = loaded.Mark;
    FHeaderSaved = true;
    FIdentitySaved = true;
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

void TWriteJournal::StartBackgroundRead()
{
    FReadLater = false;
    FReading = std::make_unique<Background>();
    Background *job = FReading.get();
    const QString path = FilePath();
    job->Thread = std::thread([job, path] {
        job->Result = JournalFile::Read(path, false);
        job->Done = true;
    });
}

bool TWriteJournal::PollBackgroundRead()
{
    if (!FReading || !FReading->Done)
        return false;
    if (FReading->Thread.joinable())
        FReading->Thread.join();
    JournalFile::Contents loaded = std::move(FReading->Result);
    FReading.reset();
    TakeOver(std::move(loaded));
    FVerified = false;
    LearnIdentity();
    FDraining = !FEntries.isEmpty();
    return true;
}

void TWriteJournal::Reload()
{
    FReading.reset();
    FEntries.clear();
    FLatestDirty = true;
    ResetIdentity();
    FKnownDb.reset();
    FFileOurs = true;
    FDoneForgettable = true;
    FHeldInMemory = false;
    FLastAttempt = {};
    FDraining = false;
    FReadLater = false;
    FChanged = false;
    FAsideUnsaved.clear();
    FNotices.clear();
    LoadNow();
}
