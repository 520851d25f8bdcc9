#include "lists/ListLoaders.h"

#include "GHelper/Sqlite/PlanRecords.h"
#include "GHelper/Sqlite/PlanStore.h"
#include "GHelper/Sqlite/ProfileStore.h"
#include "GHelper/Sqlite/SqliteHelper.h"
#include "GHelper/Sqlite/WriteJournal.h"
#include "GHelper/StoredValues.h"
#include "grid/TVirtualTreeAdapter.h"
#include "platform/Clock.h"
#include "schedule/DueRules.h"
#include "schedule/PlayQueue.h"

#include <QStringList>
#include <QVarLengthArray>

namespace {

const QStringList kPlanFields = {
    QStringLiteral("ID"),           QStringLiteral("PlanType"), QStringLiteral("Status"),
    QStringLiteral("PlanName"),     QStringLiteral("PlayDate"), QStringLiteral("BeginTime"),
    QStringLiteral("EndTime"),      QStringLiteral("MusicUrl"), QStringLiteral("LimitBeginDate"),
    QStringLiteral("LimitEndDate"),
};
const QStringList kHolidayFields = {
    QStringLiteral("ID"),        QStringLiteral("Status"),  QStringLiteral("HolidayName"),
    QStringLiteral("BeginDate"), QStringLiteral("EndDate"),
};
const QStringList kProfileDayFields = {
    QStringLiteral("ID"),          QStringLiteral("Status"),     QStringLiteral("DayName"),
    QStringLiteral("ProfileName"), QStringLiteral("BeginDate"),  QStringLiteral("EndDate"),
    QStringLiteral("ProfileID"),   QStringLiteral("Rule"),       QStringLiteral("EveryWeeks"),
    QStringLiteral("CycleWeek"),   QStringLiteral("CycleStart"), QStringLiteral("AsWeekday"),
};
const QStringList kLogFields =
    QStringList{QStringLiteral("ID"), QStringLiteral("CreateTime")} + kPlanFields.mid(1);

// How a cell's stored text is shown: dates and times in the form the editors write, so the list
// shows what the scan and the editors read; a text that does not read stays as stored.
enum class Form { Text, Date, Time, LimitDate };
using Forms = QVarLengthArray<Form, 16>;

QString shown(Form form, const QString &stored)
{
    switch (form) {
    case Form::Text:
        break;
    case Form::Date:
        return StoredValues::NormalDateText(stored);
    case Form::Time:
        return StoredValues::NormalTimeText(stored);
    case Form::LimitDate:
        return stored == PlanText::NoLimit ? stored : StoredValues::NormalDateText(stored);
    }
    return stored;
}

// The forms of kPlanFields; the once-only play date is a date.
Forms planForms(bool datedPlayDate)
{
    return {Form::Text,
            Form::Text,
            Form::Text,
            Form::Text,
            datedPlayDate ? Form::Date : Form::Text,
            Form::Time,
            Form::Time,
            Form::Text,
            Form::LimitDate,
            Form::LimitDate};
}

// The list's rows from the result: cell 0 the 1-based position, cells 1.. the fields in order.
// A missing field gives why, as Field does.
DbValue<TGridRows> rowsOf(ResultTable &result, const QStringList &fields, const Forms &forms = {})
{
    // Each name is looked up once, not once per row.
    QVarLengthArray<int, 16> columns;
    if (!result.Eof()) {
        for (const QString &field : fields) {
            const int index = result.FieldIndex(field);
            if (index < 0)
                return result.Field(field).Result();
            columns.append(index);
        }
    }
    TGridRows rows;
    rows.reserve(result.RowCount());
    for (int row = 0; !result.Eof(); ++row, result.Next()) {
        auto data = std::make_unique<TGridData>();
        data->Cells[0] = QString::number(row + 1);
        for (int i = 0; i < columns.size(); ++i) {
            const QString stored = StoredValues::WithoutNul(result.FieldAt(columns[i]));
            data->Cells[i + 1] = i < forms.size() ? shown(forms[i], stored) : stored;
        }
        rows.push_back(std::move(data));
    }
    return rows;
}

void renumber(TVirtualTreeAdapter &adapter)
{
    for (int row = 0; row < adapter.GetRowCount(); ++row)
        adapter.SetCell(PlanCol::No, row, QString::number(row + 1));
}

// The plan ID of each row of a plan list (the queue's come from TPlayQueue::Ids).
QStringList planIds(const TVirtualTreeAdapter &adapter)
{
    QStringList ids;
    ids.reserve(adapter.GetRowCount());
    for (int row = 0; row < adapter.GetRowCount(); ++row)
        ids << adapter.GetCell(PlanCol::ID, row);
    return ids;
}

// Once-only plans as they stand with the statuses still waiting to be written: a plan whose
// item ended is gone from the list and the queue even while the database cannot take its
// final status, so it is never played again. ids: the plan ID of each row.
void applyPendingStatuses(TVirtualTreeAdapter &adapter, const QStringList &ids,
                          const QStringList &shown)
{
    const TWriteJournal &journal = TWriteJournal::Instance();
    if (journal.Pending() == 0)
        return;
    QList<int> gone;
    for (int row = 0; row < ids.size(); ++row) {
        const QString status = journal.PendingStatus(ids[row]);
        if (status.isNull())
            continue;
        adapter.SetCell(PlanCol::Status, row, status);
        if (!shown.contains(status))
            gone.prepend(row);
    }
    if (gone.isEmpty())
        return;
    adapter.BeginUpdate();
    for (int row : gone)
        adapter.DeleteRow(row);
    renumber(adapter);
    adapter.EndUpdate();
}

// The rule for once-only plans that an earlier run left queued (see LoadPlayQueue). Nothing
// plays them now: a row marked "正在播放" is queued as waiting, so the queue check starts it.
QueueLoadResult settleLeftQueued(TVirtualTreeAdapter &adapter)
{
    const QString waiting = PlanStatusText(PlanStatus::Waiting);
    const QString playing = PlanStatusText(PlanStatus::Playing);
    const QString enabled = PlanStatusText(PlanStatus::Enabled);
    const QString notPlayed = PlanStatusText(PlanStatus::NotPlayed);
    TWriteJournal &journal = TWriteJournal::Instance();
    const QDateTime now = Clock::CurrentDateTime();

    TPlayQueue queue(adapter);
    QueueLoadResult result;
    QList<int> gone;
    for (int row = 0; row < queue.Count(); ++row) {
        const PlanFields plan = queue.At(row).value_or(PlanFields{});
        // Settled already, its write kept for later: once only (applyPendingStatuses).
        const QString pending = journal.PendingStatus(plan.ID);
        if (!pending.isNull() && pending != waiting && pending != playing)
            continue;
        const QDate day = DueRules::ReadDate(plan.PlayDate);
        const QTime begin = DueRules::ReadBeginTime(plan.BeginTime);
        if (DueRules::MayStillStart(day, begin, now)) {
            queue.SetStatus(row, PlanStatus::Waiting);
            continue;
        }
        if (day.isValid() && begin.isValid() && QDateTime(day, begin) > now) {
            // Queued before its time (the clock stepped back, another PC's database): its own
            // date and second still come, and the scan queues it then.
            journal.AddStatus(plan.ID, enabled);
            ++result.BackToList;
        } else {
            journal.AddLog(now.toString(PlanText::StampFormat), plan, notPlayed);
            journal.AddStatus(plan.ID, notPlayed);
            ++result.NotPlayed;
        }
        gone.prepend(row);
    }
    if (gone.isEmpty())
        return result;
    adapter.BeginUpdate();
    for (int row : gone)
        adapter.DeleteRow(row);
    renumber(adapter);
    adapter.EndUpdate();
    if (const DbResult written = journal.Flush(); !written)
        result.WriteError = written.Error;
    return result;
}

// The ID (cell 1 in every list) of the focused row; null when no row has the focus.
QString focusedId(const TVirtualTreeAdapter &adapter)
{
    const int row = adapter.GetFocusedRow();
    return row >= 0 ? adapter.GetCell(1, row) : QString();
}

// The record that had the focus before a reload gets it back wherever it now stands; one that
// is gone leaves no row focused (a row the operator never chose must not take its place).
void refocus(TVirtualTreeAdapter &adapter, const QString &id)
{
    if (id.isNull())
        return;
    for (int row = 0, n = adapter.GetRowCount(); row < n; ++row)
        if (adapter.GetCell(1, row) == id) {
            adapter.SetFocusedRow(row);
            return;
        }
}

// Each plan's profile, in cells the list declares no column for.
void fillProfiles(TGridRows &rows, const QHash<QString, ProfileStore::TProfile> &of,
                  const ProfileStore::TProfile &regular)
{
    for (const std::unique_ptr<TGridData> &row : rows) {
        const auto it = of.constFind(row->Cells[PlanCol::ID]);
        const ProfileStore::TProfile &p = it == of.constEnd() ? regular : *it;
        row->Cells[PlanCol::ProfileID] = p.ID;
        row->Cells[PlanCol::ProfileName] = p.Name;
    }
}

// The rows replace the list's in one reset; the record that had the focus keeps it.
void showRows(TVirtualTreeAdapter &adapter, TGridRows rows)
{
    const QString focused = focusedId(adapter);
    adapter.ResetRows(std::move(rows));
    refocus(adapter, focused);
}

} // namespace

DbValue<TGridRows> ReadPlanRows(const QString &kind)
{
    DbRows result = PlanStore::SelectPlansOfKind(kind);
    if (!result)
        return result.Result();
    const bool once = kind == PlanKindText(PlanKind::Once);
    QHash<QString, ProfileStore::TProfile> profiles;
    ProfileStore::TProfile regular{ProfileStore::RegularId, ProfileStore::RegularName};
    if (!once) {
        DbValue<QHash<QString, ProfileStore::TProfile>> of = ProfileStore::SelectPlanProfiles(kind);
        if (!of)
            return of.Result();
        profiles = std::move(of).Value();
        const DbValue<QList<ProfileStore::TProfile>> all = ProfileStore::SelectProfiles();
        if (!all)
            return all.Result();
        regular = all->constFirst();
    }
    DbValue<TGridRows> rows = rowsOf(*result, kPlanFields, planForms(once));
    if (rows && !once)
        fillProfiles(*rows, profiles, regular);
    return rows;
}

DbValue<TGridRows> ReadHolidayRows()
{
    DbRows result = PlanStore::SelectHolidays();
    if (!result)
        return result.Result();
    return rowsOf(*result, kHolidayFields,
                  {Form::Text, Form::Text, Form::Text, Form::Date, Form::Date});
}

DbValue<TGridRows> ReadProfileDayRows()
{
    DbRows result = ProfileStore::SelectProfileDays();
    if (!result)
        return result.Result();
    DbValue<TGridRows> rows =
        rowsOf(*result, kProfileDayFields,
               {Form::Text, Form::Text, Form::Text, Form::Text, Form::Date, Form::Date, Form::Text,
                Form::Text, Form::Text, Form::Text, Form::Date, Form::Text});
    if (rows)
        for (auto &row : *rows) {
            row->Cells[ProfileDayCol::Rule] = DueRules::RuleText(*row);
            // A make-up row has no profile of its own: it says whose it takes.
            if (const int weekday = DueRules::MakeUpWeekday(*row))
                row->Cells[ProfileDayCol::ProfileName] =
                    QStringLiteral("（按周%1的作息）").arg(StoredValues::WeekdayChar(weekday));
        }
    return rows;
}

DbValue<TGridRows> ReadQueueRows()
{
    DbRows result = PlanStore::SelectOnceQueue();
    if (!result)
        return result.Result();
    return rowsOf(*result, kPlanFields, planForms(true));
}

DbValue<TGridRows> ReadLogRows(bool todayOnly, const QDate &today)
{
    DbRows result = SqliteHelper::QueryTable(
        PlanStore::Sql::SelectLog(todayOnly, today.toString(PlanText::DateFormat)));
    if (!result)
        return result.Result();
    return rowsOf(*result, kLogFields);
}

namespace {

void showPlanRows(TVirtualTreeAdapter &adapter, const QString &kind, TGridRows rows,
                  bool learnDatabase)
{
    TWriteJournal &journal = TWriteJournal::Instance();
    // Which database the lists come from: kept writes apply only to their own.
    if (learnDatabase || !journal.DatabaseKnown())
        journal.NoteDatabaseRead();
    const QString focused = focusedId(adapter);
    adapter.ResetRows(std::move(rows));
    if (kind == PlanKindText(PlanKind::Once)) {
        applyPendingStatuses(
            adapter, planIds(adapter),
            {PlanStatusText(PlanStatus::Enabled), PlanStatusText(PlanStatus::Disabled)});
        journal.OnceListShown();
    }
    refocus(adapter, focused);
}

} // namespace

void ShowPlanRows(TVirtualTreeAdapter &adapter, const QString &kind, TGridRows rows)
{
    showPlanRows(adapter, kind, std::move(rows), true);
}

void ShowHolidayRows(TVirtualTreeAdapter &adapter, TGridRows rows)
{
    showRows(adapter, std::move(rows));
}

void ShowProfileDayRows(TVirtualTreeAdapter &adapter, TGridRows rows)
{
    showRows(adapter, std::move(rows));
}

QueueLoadResult ShowQueueRows(TVirtualTreeAdapter &adapter, TGridRows rows)
{
    // Only TPlayQueue reads the queue's cells.
    TPlayQueue queue(adapter);
    const QString focused = queue.FocusedId();
    adapter.ResetRows(std::move(rows));
    const QueueLoadResult settled = settleLeftQueued(adapter);
    applyPendingStatuses(
        adapter, queue.Ids(),
        {PlanStatusText(PlanStatus::Waiting), PlanStatusText(PlanStatus::Playing)});
    queue.Focus(focused);
    return settled;
}

void ShowLogRows(TVirtualTreeAdapter &adapter, TGridRows rows)
{
    showRows(adapter, std::move(rows));
    TWriteJournal::Instance().LogShown();
}

DbResult LoadPlanList(TVirtualTreeAdapter &adapter, const QString &kind)
{
    DbValue<TGridRows> rows = ReadPlanRows(kind);
    if (!rows)
        return rows.Result();
    ShowPlanRows(adapter, kind, std::move(rows).Value());
    return DbResult::Success();
}

DbResult LoadPlanListAfterWrites(TVirtualTreeAdapter &adapter, const QString &kind)
{
    DbValue<TGridRows> rows = ReadPlanRows(kind);
    if (!rows)
        return rows.Result();
    showPlanRows(adapter, kind, std::move(rows).Value(), false);
    return DbResult::Success();
}

DbResult LoadHolidayList(TVirtualTreeAdapter &adapter)
{
    DbValue<TGridRows> rows = ReadHolidayRows();
    if (!rows)
        return rows.Result();
    ShowHolidayRows(adapter, std::move(rows).Value());
    return DbResult::Success();
}

DbResult LoadProfileDayList(TVirtualTreeAdapter &adapter)
{
    DbValue<TGridRows> rows = ReadProfileDayRows();
    if (!rows)
        return rows.Result();
    ShowProfileDayRows(adapter, std::move(rows).Value());
    return DbResult::Success();
}

DbValue<QueueLoadResult> LoadPlayQueue(TVirtualTreeAdapter &adapter)
{
    DbValue<TGridRows> rows = ReadQueueRows();
    if (!rows)
        return rows.Result();
    return ShowQueueRows(adapter, std::move(rows).Value());
}

DbResult LoadLogList(TVirtualTreeAdapter &adapter, bool todayOnly)
{
    DbValue<TGridRows> rows = ReadLogRows(todayOnly, Clock::Today());
    if (!rows)
        return rows.Result();
    ShowLogRows(adapter, std::move(rows).Value());
    return DbResult::Success();
}

PlanFields ReadPlanRow(const TGridData &row)
{
    PlanFields plan;
    for (int c = PlanCol::ID; c <= PlanCol::LimitEndDate; ++c)
        plan.SetCell(c, row.Cells[c]);
    return plan;
}

PlanFields ReadPlanRow(const TVirtualTreeAdapter &list, int row)
{
    const TGridData *data = list.GetRow(row);
    return data ? ReadPlanRow(*data) : PlanFields{};
}
