/*
 * Wraps one list's TGridModel and keeps the focused row and sort state beside it. Each row or
 * column change reaches the model with FMovingRows set. While the model emits its signals,
 * SetFocusedRow therefore ignores the view's current-row callbacks. The adapter moves FFocusedRow
 * itself and emits FocusedRowChanged once the model is done. Column changes made inside a model
 * batch are announced by a single ColumnsChanged from EndUpdate.
 */
#include "grid/TVirtualTreeAdapter.h"

#include "grid/TGridModel.h"

#include <QScopedValueRollback>

// The model has no QObject parent; the unique_ptr owns it, so it is destroyed with the adapter.
TVirtualTreeAdapter::TVirtualTreeAdapter(bool ASortable, QObject *parent)
    : QObject(parent)
    , FSortable(ASortable)
    , FModel(std::make_unique<TGridModel>())
{}

TVirtualTreeAdapter::~TVirtualTreeAdapter() = default;

QAbstractItemModel *TVirtualTreeAdapter::Model() const
{
    return FModel.get();
}

int TVirtualTreeAdapter::GetRowCount() const
{
    return FModel->RowCount();
}

void TVirtualTreeAdapter::AddRows(int ACount)
{
    FModel->AppendRows(ACount);
}

void TVirtualTreeAdapter::InsertRow(int ARow)
{
    // This check comes first because the focus is shifted before the model call. An index the
    // model ignores would otherwise still move the focus.
    if (ARow < 0 || ARow > GetRowCount())
        return;
    const int previous = FFocusedRow;
    // A focus at or below the new row moves down with its record: focus 4 with an insert at 4
    // becomes 5.
    if (FFocusedRow >= ARow)
        ++FFocusedRow;
    {
        // The rollback clears FMovingRows again when the block ends, even if the call returns
        // early.
        QScopedValueRollback moving(FMovingRows, true);
        FModel->InsertRow(ARow);
    }
    // The signal is emitted after the guard ends, so a receiver that calls SetFocusedRow is not
    // ignored.
    if (FFocusedRow != previous)
        emit FocusedRowChanged(FFocusedRow);
}

QString TVirtualTreeAdapter::GetCell(int ACol, int ARow) const
{
    const TGridData *row = GetRow(ARow);
    if (!row || ACol < 0 || ACol >= TGridData::CellCount)
        return {};
    return row->Cells[ACol];
}

void TVirtualTreeAdapter::SetCell(int ACol, int ARow, const QString &value)
{
    FModel->SetCell(ACol, ARow, value);
}

void TVirtualTreeAdapter::DeleteRow(int ARow)
{
    if (!FModel->Row(ARow))
        return;
    const int previous = FFocusedRow;
    // Deleting the focused row leaves no focus. A focus below the deleted row moves up: focus 5
    // with row 2 deleted becomes 4.
    if (FFocusedRow == ARow)
        FFocusedRow = -1;
    else if (FFocusedRow > ARow)
        --FFocusedRow;
    {
        QScopedValueRollback moving(FMovingRows, true);
        FModel->RemoveRow(ARow);
    }
    if (FFocusedRow != previous)
        emit FocusedRowChanged(FFocusedRow);
}

TGridData *TVirtualTreeAdapter::GetRow(int ARow)
{
    return FModel->Row(ARow);
}

const TGridData *TVirtualTreeAdapter::GetRow(int ARow) const
{
    return FModel->Row(ARow);
}

void TVirtualTreeAdapter::Clear()
{
    const int previous = FFocusedRow;
    FFocusedRow = -1;
    {
        QScopedValueRollback moving(FMovingRows, true);
        FModel->RemoveAllRows();
    }
    // Only a list that had a focused row reports the change to -1.
    if (previous != -1)
        emit FocusedRowChanged(-1);
}

void TVirtualTreeAdapter::ResetRows(std::vector<std::unique_ptr<TGridData>> rows)
{
    const int previous = FFocusedRow;
    FFocusedRow = -1;
    {
        QScopedValueRollback moving(FMovingRows, true);
        FModel->ResetRows(std::move(rows));
    }
    if (previous != -1)
        emit FocusedRowChanged(-1);
}

void TVirtualTreeAdapter::BeginUpdate()
{
    FModel->BeginUpdate();
}

void TVirtualTreeAdapter::EndUpdate()
{
    // EndUpdate returns true only when it closed the outermost batch, and only then is the
    // deferred ColumnsChanged sent.
    if (FModel->EndUpdate() && FColumnsChangedInBatch) {
        FColumnsChangedInBatch = false;
        emit ColumnsChanged();
    }
}

void TVirtualTreeAdapter::SetFocusedRow(int ARow)
{
    // Current-row changes that come from the model's own signals are not the operator's choice.
    if (FMovingRows)
        return;
    // An out-of-range row means no focus. A right click on empty space passes -1 from indexAt.
    if (ARow < 0 || ARow >= GetRowCount())
        ARow = -1;
    if (ARow == FFocusedRow)
        return;
    FFocusedRow = ARow;
    emit FocusedRowChanged(ARow);
}

void TVirtualTreeAdapter::AddColumn(const QString &ACaption, int AWidth, bool AVisible)
{
    {
        QScopedValueRollback moving(FMovingRows, true);
        FModel->AppendColumn(ACaption, AWidth, AVisible);
    }
    if (FModel->InBatch())
        FColumnsChangedInBatch = true;
    else
        emit ColumnsChanged();
}

void TVirtualTreeAdapter::ClearColumns()
{
    {
        // A view loses its current cell with the columns; the focused row stays.
        QScopedValueRollback moving(FMovingRows, true);
        FModel->RemoveAllColumns();
    }
    // The sort column goes with the columns, and SortChanged lets a view clear its arrow.
    if (FSortColumn != -1) {
        FSortColumn = -1;
        emit SortChanged(FSortColumn, FSortDirection);
    }
    if (FModel->InBatch())
        FColumnsChangedInBatch = true;
    else
        emit ColumnsChanged();
}

void TVirtualTreeAdapter::HeaderClick(int AColumn, Qt::MouseButton AButton)
{
    // Ignored for an unsortable list, a non-left button, or a column index such as -1 from
    // logicalIndexAt that matches no column.
    if (!FSortable || AButton != Qt::LeftButton || AColumn < 0 || AColumn >= Columns().size())
        return;
    FSortColumn = AColumn;
    // The flip ignores which column was clicked. Starting from Ascending, the first click sorts
    // descending.
    FSortDirection =
        FSortDirection == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    const int previous = FFocusedRow;
    {
        QScopedValueRollback moving(FMovingRows, true);
        const std::vector<int> newIndex = FModel->SortRows(FSortColumn, FSortDirection);
        // The focus follows its record: newIndex maps the former row to its sorted position.
        if (FFocusedRow >= 0)
            FFocusedRow = newIndex[FFocusedRow];
    }
    // Emitted after the guard, so the view's arrow is set from the adapter's state.
    emit SortChanged(FSortColumn, FSortDirection);
    if (FFocusedRow != previous)
        emit FocusedRowChanged(FFocusedRow);
}

void TVirtualTreeAdapter::SetCellNotes(int column, QHash<QString, QString> notes)
{
    FModel->SetCellNotes(column, std::move(notes));
}

void TVirtualTreeAdapter::SetStatusColours(TStatusColours colours)
{
    FModel->SetStatusColours(colours);
}
