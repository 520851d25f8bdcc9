/*
 * Gives the queue list one place where its rows are read and written: every method goes straight
 * to FList's rows and cells, with no copy of its own, and row 0 is the head. A duplicate is judged
 * by kind and ID, and each new item starts as waiting. Enqueue numbers only its new row, while
 * Insert numbers every row again.
 */
#include "schedule/PlayQueue.h"

#include "grid/TVirtualTreeAdapter.h"
#include "lists/ListLoaders.h"

QString QueueKey(const PlanFields &item)
{
    // The fields are joined with U+001F between them, so fields "a","bc" and "ab","c" give
    // different keys as long as no field holds that character.
    return item.PlanType + QChar(0x1f) + item.ID + QChar(0x1f) + item.BeginTime;
}

TPlayQueue::TPlayQueue(TVirtualTreeAdapter &list)
    : FList(list)
{}

int TPlayQueue::Count() const
{
    return FList.GetRowCount();
}

std::optional<PlanFields> TPlayQueue::At(int row) const
{
    // A negative row never reaches GetRow; any row for which GetRow gives no data yields nullopt.
    const TGridData *data = row >= 0 ? FList.GetRow(row) : nullptr;
    if (!data)
        return std::nullopt;
    return ReadPlanRow(*data);
}

std::optional<PlanFields> TPlayQueue::FirstPlaying() const
{
    // The status cell is matched against the playing status text, so the row is found by what the
    // grid shows.
    const QString playing = PlanStatusText(PlanStatus::Playing);
    for (int i = 0, n = Count(); i < n; ++i)
        if (const TGridData *row = FList.GetRow(i); row && row->Cells[PlanCol::Status] == playing)
            return ReadPlanRow(*row);
    return std::nullopt;
}

bool TPlayQueue::Contains(const QString &kind, const QString &id) const
{
    for (int i = 0, n = Count(); i < n; ++i) {
        const TGridData *row = FList.GetRow(i);
        if (row && row->Cells[PlanCol::PlanType] == kind && row->Cells[PlanCol::ID] == id)
            return true;
    }
    return false;
}

bool TPlayQueue::Enqueue(const PlanFields &plan)
{
    if (Contains(plan.PlanType, plan.ID))
        return false;
    const QString waiting = PlanStatusText(PlanStatus::Waiting);
    FList.BeginUpdate();
    FList.AddRows(1);
    const int last = FList.GetRowCount() - 1;
    // The No column counts from 1; only the new row is numbered, as appending moves none of the
    // others.
    FList.SetCell(PlanCol::No, last, QString::number(last + 1));
    // Every column from ID through LimitEndDate is copied, with the status set to waiting whatever
    // the plan carried.
    for (int c = PlanCol::ID; c <= PlanCol::LimitEndDate; ++c)
        FList.SetCell(c, last, c == PlanCol::Status ? waiting : plan.Cell(c));
    FList.EndUpdate();
    return true;
}

bool TPlayQueue::Insert(int row, const PlanFields &item)
{
    if (Contains(item.PlanType, item.ID))
        return false;
    // A row beyond the end goes in last and a negative one at the head: row 10 in a 3-row queue
    // goes in at 3.
    row = qBound(0, row, Count());
    const QString waiting = PlanStatusText(PlanStatus::Waiting);
    FList.BeginUpdate();
    FList.InsertRow(row);
    for (int c = PlanCol::ID; c <= PlanCol::LimitEndDate; ++c)
        FList.SetCell(c, row, c == PlanCol::Status ? waiting : item.Cell(c));
    // Putting in a row shifts all rows below it, so the whole queue is numbered again.
    for (int i = 0, n = Count(); i < n; ++i)
        FList.SetCell(PlanCol::No, i, QString::number(i + 1));
    FList.EndUpdate();
    return true;
}

bool TPlayQueue::BellBehindHead() const
{
    // The count starts at 1, leaving out the head; the first row whose ID is not a hand-rung
    // item's gives true.
    for (int i = 1, n = Count(); i < n; ++i)
        if (!HandRung::IsItemId(FList.GetCell(PlanCol::ID, i)))
            return true;
    return false;
}

void TPlayQueue::SetStatus(int row, PlanStatus status)
{
    if (row >= 0 && row < Count())
        FList.SetCell(PlanCol::Status, row, PlanStatusText(status));
}

std::optional<PlanFields> TPlayQueue::Remove(int row)
{
    std::optional<PlanFields> item = At(row);
    if (item)
        FList.DeleteRow(row);
    return item;
}

int TPlayQueue::FocusedRow() const
{
    const int row = FList.GetFocusedRow();
    // A focused row past the end is reported as -1; any other value is passed through as given.
    return row < Count() ? row : -1;
}

QString TPlayQueue::FocusedId() const
{
    const std::optional<PlanFields> focused = At(FocusedRow());
    return focused ? focused->ID : QString();
}

void TPlayQueue::Focus(const QString &id)
{
    // FocusedId gives a null string when nothing is focused, so passing that back leaves the focus
    // where it is.
    if (id.isNull())
        return;
    for (int i = 0, n = Count(); i < n; ++i)
        if (FList.GetCell(PlanCol::ID, i) == id) {
            FList.SetFocusedRow(i);
            return;
        }
}

QStringList TPlayQueue::Ids() const
{
    QStringList ids;
    ids.reserve(Count());
    for (int i = 0, n = Count(); i < n; ++i)
        ids << FList.GetCell(PlanCol::ID, i);
    return ids;
}
