#include "GHelper/Sqlite/WriteJournal.h"

#include "GHelper/AppFilePath.h"
#include "GHelper/Sqlite/PlanStore.h"
#include "GHelper/Sqlite/SqliteHelper.h"
#include "platform/Clock.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <memory>

namespace {

QString dbPath()
{
    return AppFilePath(SqliteHelper::DbFile);
}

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
    FEntries << e;
}

void TWriteJournal::AddStatus(const QString &planId, const QString &status)
{
    Entry e;
    e.Plan.ID = planId;
    e.Status = status;
    FEntries << e;
}

QString TWriteJournal::Statement(const Entry &e) const
{
    if (!e.IsLog)
        return PlanStore::Sql::SetPlanStatus(e.Plan.ID, e.Status);
    return e.Uncertain ? PlanStore::Sql::AppendLogOnce(e.Stamp, e.Plan, e.Status)
                       : PlanStore::Sql::AppendLog(e.Stamp, e.Plan, e.Status);
}

DbResult TWriteJournal::Flush()
{
    if (FEntries.isEmpty())
        return DbResult::Success();
    FLastAttempt = Clock::CurrentDateTime();
    QStringList statements;
    statements.reserve(FEntries.size());
    for (const Entry &e : FEntries)
        statements << Statement(e);
    DbResult result;
    {
        const SqliteHelper::ScopedBusyTimeout wait(BusyTimeoutMs);
        // Instance() follows the folder, so the journal's database is the program's.
        result = SqliteHelper::ExecInTransaction(statements);
    }
    if (result) {
        FEntries.clear();
        FSaved = 0;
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
    Load();
}

// One line per write, as compact JSON: a line cut off by a kill is recognised and dropped.
bool TWriteJournal::Save()
{
    QSaveFile file(FilePath());
    if (!file.open(QIODevice::WriteOnly))
        return false;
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
        Entry e;
        e.Uncertain = true;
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
