/*
 * Answers whether a bell already has a run-log row on a given day, and writes rows for bells that
 * could not sound. TLoggedBells::Read runs one query over the days' rows and passes each row to
 * Add. Add files the row's stamp under a key made of kind, name and normalized begin time. Has
 * looks up that key and scans its stamps for one inside the bell's one-day window. Record goes
 * through the write journal rather than straight to the database.
 */
#include "GHelper/Sqlite/MissedBellStore.h"

#include "GHelper/Sqlite/SqliteHelper.h"
#include "GHelper/Sqlite/WriteJournal.h"
#include "GHelper/StoredValues.h"

namespace MissedBellStore {
namespace {

const QString kOnce = PlanKindText(PlanKind::Once);

// The fields are joined by a separator character, so two different triples give two different keys
// as long as no field contains that character.
QString Key(const QString &kind, const QString &name, const QString &beginKey)
{
    return kind + QChar(0x1f) + name + QChar(0x1f) + beginKey;
}

} // namespace

namespace Sql {

QString SelectLoggedBells(const QDate &first, const QDate &last)
{
    // Stamps are "yyyy-MM-dd hh:mm:ss": they sort as text.
    const QString from = first.toString(PlanText::DateFormat);
    // The upper bound is two days past last, because a bell late on last may be stamped up to the
    // same second of the next day. With a bare date as the bound, text comparison takes every
    // stamp of day last+1 and none of last+2.
    const QString until = last.addDays(2).toString(PlanText::DateFormat);
    return SqliteHelper::JoinLines({
        QStringLiteral(" select CreateTime, PlanType, PlanName, BeginTime "),
        QStringLiteral(" from tb_Log "),
        QStringLiteral(" where CreateTime >= ") + SqliteHelper::Quoted(from),
        QStringLiteral(" and CreateTime < ") + SqliteHelper::Quoted(until),
    });
}

} // namespace Sql

DbValue<TLoggedBells> TLoggedBells::Read(const QDate &first, const QDate &last)
{
    TLoggedBells logged;
    DbRows read = SqliteHelper::QueryTable(Sql::SelectLoggedBells(first, last));
    if (!read)
        return read.Result();
    ResultTable &rows = *read;
    // With no rows the empty set is returned, and no columns are looked up.
    if (rows.RowCount() == 0)
        return logged;
    const int stamp = rows.FieldIndex(QStringLiteral("CreateTime"));
    const int kind = rows.FieldIndex(QStringLiteral("PlanType"));
    const int name = rows.FieldIndex(QStringLiteral("PlanName"));
    const int begin = rows.FieldIndex(QStringLiteral("BeginTime"));
    for (; !rows.Eof(); rows.Next())
        logged.Add(rows.FieldAt(stamp), rows.FieldAt(kind), rows.FieldAt(name),
                   rows.FieldAt(begin));
    return logged;
}

void TLoggedBells::Add(const QString &stamp, const QString &kind, const QString &name,
                       const QString &beginTime)
{
    const QDateTime at = QDateTime::fromString(stamp, PlanText::StampFormat);
    const QString begin = StoredValues::TimeKey(beginTime);
    // A row whose stamp or begin time does not read belongs to no bell.
    if (at.isValid() && !begin.isEmpty())
        FStamps[Key(kind, name, begin)] << at;
}

bool TLoggedBells::Has(const PlanFields &plan, const QDate &day) const
{
    const QString begin = StoredValues::TimeKey(plan.BeginTime);
    const auto it = FStamps.constFind(Key(plan.PlanType, plan.PlanName, begin));
    if (it == FStamps.constEnd())
        return false;
    // For a begin of 08:00:00 on day D, stamps from D 08:00:00 up to D+1 07:59:59 count. A plan
    // whose begin time does not normalize finds no key at all, since Add stores none with an empty
    // begin.
    const QDateTime from(day, QTime::fromString(begin, PlanText::TimeFormat));
    const QDateTime until = from.addDays(1);
    for (const QDateTime &at : *it)
        if (from <= at && at < until)
            return true;
    return false;
}

DbResult Record(const QList<TMissedBell> &bells)
{
    // An empty list succeeds without touching the journal.
    if (bells.isEmpty())
        return DbResult::Success();
    TWriteJournal &journal = TWriteJournal::Instance();
    const QString status = PlanStatusText(PlanStatus::NotPlayed);
    for (const TMissedBell &bell : bells) {
        journal.AddLog(bell.Begin.toString(PlanText::StampFormat), bell.Plan, status);
        // Only once-only plans get a plan status written; plans of the other kinds keep theirs.
        if (bell.Plan.PlanType == kOnce)
            journal.AddStatus(bell.Plan.ID, status);
    }
    // All rows are queued first and flushed together; only the flush result is returned.
    return journal.Flush();
}

} // namespace MissedBellStore
