#include "GHelper/Sqlite/WriteJournal.h"

#include "GHelper/AppFilePath.h"
#include "GHelper/Sqlite/DatabaseError.h"
#include "GHelper/Sqlite/PlanStore.h"
#include "GHelper/Sqlite/SqliteHelper.h"
#include "platform/Clock.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSaveFile>

#include <memory>

namespace {

QString dbPath()
{
    return AppFilePath(SqliteHelper::DbFile);
}

// What tb_Log keeps of a plan: everything but its ID.
bool sameLogColumns(const PlanFields &a, const PlanFields &b)
{
    for (int c = PlanCol::PlanType; c <= PlanCol::LimitEndDate; ++c)
        if (a.Cell(c) != b.Cell(c))
            return false;
    return true;
}

const QString kMarkKey = QStringLiteral("batch");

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
{
    Load();
}

QString TWriteJournal::FilePath() const
{
    return FDbPath + QStringLiteral(".pending");
}

void TWriteJournal::AddLog(const QString &stamp, const PlanFields &plan, const QString &status)
{
    Entry e;
    e.IsLog = true;
    e.Stamp = stamp;
    e.Plan = plan;
    e.Status = status;
    Add(e);
}

void TWriteJournal::AddStatus(const QString &planId, const QString &status)
{
    Entry e;
    e.Plan.ID = planId;
    e.Status = status;
    Add(e);
}

void TWriteJournal::Add(const Entry &e)
{
    if (FMark == 0)
        FMark = NewMark();
    FEntries << e;
}

qint32 TWriteJournal::NewMark() const
{
    qint32 mark = 0;
    while (mark == 0 || mark == FLastMark)
        mark = QRandomGenerator::global()->bounded(1, 0x7fffffff);
    return mark;
}

DbResult TWriteJournal::DropWhatWentIn()
{
    if (!FMarkFromFile)
        return DbResult::Success();
    qint32 stored = 0;
    try {
        stored = SqliteHelper::QueryTable(QStringLiteral("PRAGMA user_version"))
                     .FieldAsText(QStringLiteral("user_version"))
                     .toInt();
    } catch (const DatabaseError &e) {
        return DbResult::Failure(0, e.Message());
    }
    FMarkFromFile = false;
    if (stored != FMark)
        return DbResult::Success();
    // The commit that took them went through; only the file's removal was lost.
    FEntries.removeIf([](const Entry &e) { return e.FromFile; });
    FLastMark = FMark;
    FMark = 0;
    if (FEntries.isEmpty()) {
        QFile::remove(FilePath());
        FSaved = 0;
        return DbResult::Success();
    }
    // Those added since keep a mark of their own, in the file at once: the old mark would
    // drop them too after another kill.
    FMark = NewMark();
    FSaved = -1;
    Save();
    return DbResult::Success();
}

QString TWriteJournal::Statement(qsizetype index) const
{
    const Entry &e = FEntries[index];
    if (!e.IsLog)
        return PlanStore::Sql::SetPlanStatus(e.Plan.ID, e.Status);
    if (!e.Uncertain)
        return PlanStore::Sql::AppendLog(e.Stamp, e.Plan, e.Status);
    // The kept rows went in all together or not at all: equal rows among them count up.
    int occurrence = 1;
    for (qsizetype i = 0; i < index; ++i) {
        const Entry &before = FEntries[i];
        if (before.IsLog && before.Uncertain && before.Stamp == e.Stamp && before.Status == e.Status
            && sameLogColumns(before.Plan, e.Plan))
            ++occurrence;
    }
    return PlanStore::Sql::AppendLogOnce(e.Stamp, e.Plan, e.Status, occurrence);
}

DbResult TWriteJournal::Flush()
{
    if (FEntries.isEmpty())
        return DbResult::Success();
    FLastAttempt = Clock::CurrentDateTime();
    const auto wait = SqliteHelper::ScopedBusyTimeout::AtMost(BusyTimeoutMs);
    // Instance() follows the folder, so the journal's database is the program's.
    DbResult result = DropWhatWentIn();
    if (result && FEntries.isEmpty())
        return result;
    if (result) {
        QStringList statements;
        statements.reserve(FEntries.size() + 1);
        for (qsizetype i = 0; i < FEntries.size(); ++i)
            statements << Statement(i);
        // The mark goes in with the writes: after a kill that left the file behind, it tells
        // whether they went in.
        statements << QStringLiteral("PRAGMA user_version = %1").arg(FMark);
        result = SqliteHelper::ExecInTransaction(statements);
    }
    if (result) {
        FEntries.clear();
        FSaved = 0;
        FLastMark = FMark;
        FMark = 0;
        QFile::remove(FilePath());
        return result;
    }
    if (FSaved != FEntries.size() && !Save())
        result.Error += QStringLiteral("\r") + QObject::tr("（也无法保存到 %1）").arg(FilePath());
    return result;
}

bool TWriteJournal::RetryIfDue()
{
    if (FEntries.isEmpty())
        return false;
    const QDateTime now = Clock::CurrentDateTime();
    if (FLastAttempt.isValid() && now >= FLastAttempt && FLastAttempt.secsTo(now) < RetrySeconds)
        return false;
    return bool(Flush());
}

QString TWriteJournal::PendingStatus(const QString &planId) const
{
    for (qsizetype i = FEntries.size() - 1; i >= 0; --i)
        if (!FEntries[i].IsLog && FEntries[i].Plan.ID == planId)
            return FEntries[i].Status;
    return {};
}

void TWriteJournal::Reload()
{
    FEntries.clear();
    FSaved = 0;
    FLastAttempt = {};
    FMark = 0;
    FMarkFromFile = false;
    Load();
}

// One line per write, as compact JSON: a line cut off by a kill is recognised and dropped.
bool TWriteJournal::Save()
{
    QSaveFile file(FilePath());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QJsonObject mark;
    mark[kMarkKey] = FMark;
    file.write(QJsonDocument(mark).toJson(QJsonDocument::Compact) + '\n');
    for (const Entry &e : FEntries) {
        QJsonObject o;
        o[QStringLiteral("status")] = e.Status;
        if (e.IsLog) {
            QJsonArray fields;
            for (int c = PlanCol::ID; c <= PlanCol::LimitEndDate; ++c)
                fields << e.Plan.Cell(c);
            o[QStringLiteral("log")] = e.Stamp;
            o[QStringLiteral("plan")] = fields;
        } else {
            o[QStringLiteral("id")] = e.Plan.ID;
        }
        file.write(QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n');
    }
    if (!file.commit())
        return false;
    FSaved = int(FEntries.size());
    return true;
}

void TWriteJournal::Load()
{
    QFile file(FilePath());
    if (!file.open(QIODevice::ReadOnly))
        return;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        if (!line.endsWith('\n'))
            break;
        const QJsonDocument doc = QJsonDocument::fromJson(line);
        if (!doc.isObject())
            continue;
        const QJsonObject o = doc.object();
        if (o.contains(kMarkKey)) {
            FMark = o.value(kMarkKey).toInt();
            FMarkFromFile = FMark != 0;
            continue;
        }
        Entry e;
        // Without a mark it cannot be known whether they went in: each log row is added only
        // where it is missing.
        e.FromFile = true;
        e.Uncertain = !FMarkFromFile;
        e.Status = o.value(QStringLiteral("status")).toString();
        if (o.contains(QStringLiteral("log"))) {
            e.IsLog = true;
            e.Stamp = o.value(QStringLiteral("log")).toString();
            const QJsonArray fields = o.value(QStringLiteral("plan")).toArray();
            for (int c = PlanCol::ID; c <= PlanCol::LimitEndDate; ++c)
                e.Plan.SetCell(c, fields.at(c - PlanCol::ID).toString());
        } else {
            e.Plan.ID = o.value(QStringLiteral("id")).toString();
        }
        FEntries << e;
    }
    FSaved = int(FEntries.size());
}
