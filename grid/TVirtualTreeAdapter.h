#pragma once

#include "grid/TGridData.h"
#include "grid/TGridModel.h"

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

// One list of the main window as a table of text cells addressed by column and row.
// It owns the rows (through its table model) and the header's columns and sort state;
// a TVirtualTreeView shows it. Rows are addressed in the list's current (sorted) order.
class TVirtualTreeAdapter : public QObject
{
    Q_OBJECT

public:
    explicit TVirtualTreeAdapter(bool ASortable, QObject *parent = nullptr);
    ~TVirtualTreeAdapter() override;

    QAbstractItemModel *Model() const;
    bool Sortable() const { return FSortable; }

    int GetRowCount() const;
    void AddRows(int ACount);
    // One empty row at ARow (0..GetRowCount()), whatever the sort; the focus stays on its row.
    void InsertRow(int ARow);
    QString GetCell(int ACol, int ARow) const;
    void SetCell(int ACol, int ARow, const QString &value);
    void DeleteRow(int ARow);
    // nullptr when the row does not exist.
    TGridData *GetRow(int ARow);
    const TGridData *GetRow(int ARow) const;
    void Clear();
    // Every row replaced by these, in one reset (a reload); no row keeps the focus.
    void ResetRows(std::vector<std::unique_ptr<TGridData>> rows);
    void BeginUpdate();
    void EndUpdate();

    // The row the operator last focused, or -1. The view keeps it up to date.
    int GetFocusedRow() const { return FFocusedRow; }
    void SetFocusedRow(int ARow);

    void AddColumn(const QString &ACaption, int AWidth, bool AVisible);
    void ClearColumns();
    const QVector<TGridColumn> &Columns() const { return FModel->Columns(); }

    // A click on the header: the left button on a column sorts; the direction flips each time.
    void HeaderClick(int AColumn, Qt::MouseButton AButton);
    int SortColumn() const { return FSortColumn; } // -1: none
    Qt::SortOrder SortDirection() const { return FSortDirection; }

    void SetStatusColours(TStatusColours colours);
    TStatusColours StatusColours() const { return FModel->StatusColours(); }
    // See TGridModel::SetCellNotes.
    void SetCellNotes(int column, QHash<QString, QString> notes);

signals:
    void ColumnsChanged();
    void SortChanged(int column, Qt::SortOrder direction);
    void FocusedRowChanged(int row);

private:
    bool FSortable;
    std::unique_ptr<TGridModel> FModel;
    int FSortColumn = -1;
    Qt::SortOrder FSortDirection = Qt::AscendingOrder;
    int FFocusedRow = -1;
    // While rows or columns change, a view's own idea of its current row is not the
    // operator's choice.
    bool FMovingRows = false;
    bool FColumnsChangedInBatch = false;
};
