#include "GHelper/Sqlite/JournalDrain.h"

#include "GHelper/Sqlite/DbIdentity.h"
#include "GHelper/Sqlite/PlanStore.h"
#include "GHelper/Sqlite/SqliteHelper.h"

namespace JournalDrain {

namespace {

const QString kDoneTable = QStringLiteral("quelm_JournalDone");

// What tb_Log keeps of a plan: everything but its ID.
bool sameLogColumns(const PlanFields &a, const PlanFields &b)
{
    for (int c = PlanCol::PlanType; c <= PlanCol::LimitEndDate; ++c)
        if (a.Cell(c) != b.Cell(c))
            return false;
    return true;
}

QString statement(const Batch &batch, qsizetype index)
{
    const JournalEntry &e = batch.Entries[index];
    if (e.Form == JournalForm::Unmarked) {
        if (!e.IsLog)
            return PlanStore::Sql::SetPlanStatus(e.Plan.ID, e.Status);
        // The kept rows went in all together or not at all: equal rows among them count up.
        int occurrence = 1;
        for (qsizetype i = 0; i < index; ++i) {
            const JournalEntry &before = batch.Entries[i];
            if (before.IsLog && before.Form == JournalForm::Unmarked && before.Stamp == e.Stamp
                && before.Status == e.Status && sameLogColumns(before.Plan, e.Plan))
                ++occurrence;
        }
        return PlanStore::Sql::AppendLogOnce(e.Stamp, e.Plan, e.Status, occurrence);
    }
    // Only where it did not go in before a kill: by its key, or for an earlier version's file
    // by the mark that plan.dll took with its writes.
    const QString condition =
        e.Form == JournalForm::BatchMarked
            ? QStringLiteral("(select user_version from pragma_user_version) <> %1")
                  .arg(batch.BatchMark)
            : QStringLiteral("not exists (select 1 from %1 where Key = %2)")
                  .arg(kDoneTable, SqliteHelper::Quoted(e.Key));
    if (e.IsLog)
        return PlanStore::Sql::AppendLogIf(e.Stamp, e.Plan, e.Status, condition);
    return PlanStore::Sql::SetPlanStatusIf(e.Plan.ID, e.Status, condition);
}

} // namespace

QStringList Statements(const Batch &batch)
{
    QStringList statements{
        DbIdentity::CreateTable(),
        DbIdentity::GiveIfNone(batch.DbId),
        QStringLiteral("create table if not exists %1 (Key text primary key)").arg(kDoneTable),
    };
    if (batch.ForgetDone)
        statements << QStringLiteral("delete from %1").arg(kDoneTable);
    bool batchMarked = false;
    QStringList keys;
    for (int i = 0; i < batch.Count; ++i) {
        statements << statement(batch, i);
        const JournalEntry &e = batch.Entries[i];
        batchMarked = batchMarked || e.Form == JournalForm::BatchMarked;
        if (!e.Key.isEmpty())
            keys << QStringLiteral("(%1)").arg(SqliteHelper::Quoted(e.Key));
    }
    for (qsizetype i = 0; i < keys.size(); i += 500)
        statements << QStringLiteral("insert or ignore into %1 (Key) values %2")
                          .arg(kDoneTable, keys.mid(i, 500).join(QLatin1Char(',')));
    if (batchMarked)
        statements << QStringLiteral("pragma user_version = %1").arg(batch.BatchMark);
    return statements;
}

} // namespace JournalDrain
