#include "schedule/MissedBells.h"

#include "GHelper/Sqlite/SqliteHelper.h"
#include "GHelper/Sqlite/WriteJournal.h"
#include "lists/MainLists.h"
#include "schedule/DayBells.h"
#include "schedule/ListReloads.h"

#include <QCoreApplication>

#include <algorithm>

using MissedBellStore::TMissedBell;

namespace MissedBells {
namespace {

constexpr int kSecondsPerDay = 24 * 60 * 60;

QString tr(const char *text)
{
    return QCoreApplication::translate("MissedBells", text);
}

struct Candidate
{
    TMissedBell Bell;
    int KindOrder = 0;
    int Row = 0;
};

// The bells of one day with their begin second in [fromSecond, toSecond) (seconds of the day).
void FindOnDay(const TMainLists &lists, const QDate &day, int fromSecond, int toSecond,
               const AlreadyLogged &logged, QList<Candidate> &found)
{
    if (fromSecond >= toSecond)
        return;
    // Plans whose dates do not read are skipped, as by the scan (which reports them).
    TDayBells::Afresh(lists, day)
        .Beginning([&](const QTime &begin) {
            const int second = begin.msecsSinceStartOfDay() / 1000;
            return second >= fromSecond && second < toSecond;
        })
        .ForEach([&](const TDayBell &bell) {
            const PlanFields plan = bell.Plan();
            if (logged && logged(plan, day))
                return;
            // A begin time a daylight-saving jump skips sounds when the clock comes past it.
            found << Candidate{{plan, DueRules::Moment(day, bell.Begin)}, bell.KindOrder, bell.Row};
        });
}

} // namespace

QList<TMissedBell> Find(const TMainLists &lists, const QDateTime &from, const QDateTime &to,
                        const AlreadyLogged &logged, int catchUpSeconds)
{
    if (!from.isValid() || !to.isValid())
        return {};
    // Whole seconds: a bell belongs to the second it begins in.
    const auto second = [](const QDateTime &t) {
        const QTime time = t.time();
        return QDateTime(t.date(), QTime(time.hour(), time.minute(), time.second()));
    };
    const QDateTime end = second(to);
    QDateTime start = second(from);
    // The scan still plays the last seconds before `to`, on the same day only.
    QDateTime until = end.addSecs(-qMax(0, catchUpSeconds));
    const QDateTime midnight(end.date(), QTime(0, 0));
    if (until < midnight)
        until = midnight;
    const QDateTime earliest(end.date().addDays(-MaxDaysBack), QTime(0, 0));
    if (start < earliest)
        start = earliest;

    QList<Candidate> found;
    for (QDate day = start.date(); start < until && day <= until.date(); day = day.addDays(1)) {
        const int fromSecond = day == start.date() ? start.time().msecsSinceStartOfDay() / 1000 : 0;
        const int toSecond =
            day == until.date() ? until.time().msecsSinceStartOfDay() / 1000 : kSecondsPerDay;
        FindOnDay(lists, day, fromSecond, toSecond, logged, found);
    }
    std::stable_sort(found.begin(), found.end(), [](const Candidate &a, const Candidate &b) {
        if (a.Bell.Begin != b.Bell.Begin)
            return a.Bell.Begin < b.Bell.Begin;
        if (a.KindOrder != b.KindOrder)
            return a.KindOrder < b.KindOrder;
        return a.Row < b.Row;
    });
    QList<TMissedBell> bells;
    bells.reserve(found.size());
    for (const Candidate &c : found)
        bells << c.Bell;
    return bells;
}

TOutcome Record(TMainLists &lists, const QDateTime &from, const QDateTime &to, int catchUpSeconds,
                const AlreadyLogged &queued, int maxRows)
{
    TOutcome outcome;
    if (!from.isValid() || !to.isValid() || from >= to) {
        outcome.Checked = true;
        return outcome;
    }
    const auto wait = SqliteHelper::ScopedBusyTimeout::AtMost(TWriteJournal::BusyTimeoutMs);
    // A row kept for later is a bell that sounded: it must be in the log before the log is read.
    TWriteJournal &journal = TWriteJournal::Instance();
    if (!journal.AllInMemory()) {
        outcome.Error = tr("待写入的记录仍在读取中");
        return outcome;
    }
    if (journal.Pending() > 0) {
        const DbResult flushed = journal.Flush();
        if (!flushed) {
            outcome.Error = flushed.Error;
            return outcome;
        }
    }
    const DbValue<MissedBellStore::TLoggedBells> read = MissedBellStore::TLoggedBells::Read(
        qMax(from.date(), to.date().addDays(-MaxDaysBack)), to.date());
    if (!read) {
        outcome.Error = read.Error();
        return outcome;
    }
    MissedBellStore::TLoggedBells logged = *read;
    // A long journal goes in over many flushes: its rows still kept are bells with rows too.
    for (const TWriteJournal::Entry &e : journal.Kept())
        if (e.IsLog)
            logged.Add(e.Stamp, e.Plan.PlanType, e.Plan.PlanName, e.Plan.BeginTime);
    outcome.Missed = Find(
        lists, from, to,
        [&](const PlanFields &plan, const QDate &day) {
            return logged.Has(plan, day) || (queued && queued(plan, day));
        },
        catchUpSeconds);
    outcome.Checked = true;
    if (maxRows > 0 && outcome.Missed.size() > maxRows) {
        outcome.Unrecorded = int(outcome.Missed.size()) - maxRows;
        outcome.Missed = outcome.Missed.mid(outcome.Unrecorded);
    }
    if (outcome.Missed.isEmpty())
        return outcome;

    const DbResult written = MissedBellStore::Record(outcome.Missed);
    if (!written) {
        // The rows and statuses stay in the journal and go in with its next flush.
        outcome.Error = written.Error;
        return outcome;
    }
    // The rest of a long batch goes in with the queue checks, which read the lists once after.
    if (journal.Draining())
        return outcome;
    DbResult loaded = ListReloads::Log(lists).Result();
    if (loaded)
        loaded = ListReloads::OnceList(lists).Result();
    if (!loaded)
        outcome.Error = loaded.Error;
    return outcome;
}

QString ReportText(const TOutcome &outcome)
{
    if (!outcome.Checked)
        return tr("暂时无法检查错过的计划，稍后重试：%1").arg(outcome.Error);
    if (outcome.Missed.isEmpty())
        return {};
    QStringList names;
    for (const TMissedBell &bell : outcome.Missed.mid(0, 3))
        names
            << tr("“%1”（%2）").arg(bell.Plan.PlanName, bell.Begin.toString(PlanText::StampFormat));
    if (outcome.Missed.size() > 3)
        names << tr("等");
    // The callers look at today only (the program not running, asleep, the clock stepped).
    QString text =
        tr("今天有 %1 个计划未播放：%2").arg(outcome.Missed.size()).arg(names.join(tr("、")));
    if (outcome.Unrecorded > 0)
        text += tr("；另有 %1 个更早的计划未逐条记录").arg(outcome.Unrecorded);
    if (!outcome.Error.isEmpty())
        text += tr("（暂时无法写入数据库，已保留，稍后自动写入：%1）").arg(outcome.Error);
    return text;
}

} // namespace MissedBells
