#pragma once

#include "GHelper/Sqlite/DbResult.h"
#include "GHelper/Sqlite/PlanRecords.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

// The run log seen from the bells: whether a bell of a plan on a day has its row already, and
// the rows of bells that could not sound ("未播放").
//
// tb_Log keeps no plan ID, so a bell is known by what the row copies of its plan: kind, name and
// begin time. Its row is stamped when the item ended (or, for a bell that could not sound, with
// its begin second): never before the begin second, and never as late as the next day's.
namespace MissedBellStore {

namespace Sql {
// The kind, name, begin time and stamp of every row stamped on first up to the day after last:
// every row that a bell of those days can have.
QString SelectLoggedBells(const QDate &first, const QDate &last);
} // namespace Sql

class TLoggedBells
{
public:
    // The rows that bells of the days first..last can have, or why they could not be read.
    static DbValue<TLoggedBells> Read(const QDate &first, const QDate &last);

    // A row as the player or Record writes it.
    void Add(const QString &stamp, const QString &kind, const QString &name,
             const QString &beginTime);
    // Whether the bell of the plan on the day has a row, whatever its status: stamped from its
    // begin second up to (not including) the same second of the next day. Begin times compare
    // as the scan reads them ("8:00" is "08:00:00").
    bool Has(const PlanFields &plan, const QDate &day) const;

private:
    QHash<QString, QList<QDateTime>> FStamps; // by kind, name and begin second
};

struct TMissedBell
{
    PlanFields Plan;
    QDateTime Begin; // the second it should have sounded
    bool operator==(const TMissedBell &) const = default;
};

// Writes one "未播放" row per bell, stamped with its begin second, and "未播放" as the final
// status of its once-only plans. Through the write journal: what the database does not take
// now is kept and written later, exactly once; the result says whether it went in now.
DbResult Record(const QList<TMissedBell> &bells);

} // namespace MissedBellStore
