#pragma once

#include "grid/TGridData.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QObject>
#include <QString>
#include <QVector>

#include <memory>
#include <vector>

// Which cell texts a list paints in colour.
enum class TStatusColours {
    None,
    PlanStatus,  // 已启用 green, 已禁用 red (plan and holiday lists)
    QueueStatus, // 正在播放 green, 等待播放 blue, 播放失败 red (queue and run log)
};

struct TGridColumn
{
    QString Caption;
    int Width = 0;
    bool Visible = true;
};

class TGridModel;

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
    QString GetCell(int ACol, int ARow) const;
    void SetCell(int ACol, int ARow, const QString &value);
    void DeleteRow(int ARow);
    // nullptr when the row does not exist.
    TGridData *GetRow(int ARow);
    const TGridData *GetRow(int ARow) const;
    void Clear();
    void BeginUpdate();
    void EndUpdate();

    // The row the operator last focused, or -1. The view keeps it up to date.
    int GetFocusedRow() const { return FFocusedRow; }
    void SetFocusedRow(int ARow);

    void AddColumn(const QString &ACaption, int AWidth, bool AVisible);
    void ClearColumns();
    const QVector<TGridColumn> &Columns() const { return FColumns; }

    // A click on the header: the left button on a column sorts; the direction flips each time.
    void HeaderClick(int AColumn, Qt::MouseButton AButton);
    int SortColumn() const { return FSortColumn; } // -1: none
    Qt::SortOrder SortDirection() const { return FSortDirection; }

    void SetStatusColours(TStatusColours colours);
    TStatusColours StatusColours() const { return FStatusColours; }

    // Sign orders the rows (-1, 0 or 1): numbers by value (equal when their difference rounds to
    // 0), other texts ASCII-case-blind.
    static int CompareRows(const TGridData &A, const TGridData &B, int AColumn);
    static bool IsNumberText(const QString &text);

signals:
    void ColumnsChanged();
    void SortChanged(int column, Qt::SortOrder direction);
    void FocusedRowChanged(int row);

private:
    friend class TGridModel;
    bool FSortable;
    std::unique_ptr<TGridModel> FModel;
    QVector<TGridColumn> FColumns;
    int FSortColumn = -1;
    Qt::SortOrder FSortDirection = Qt::AscendingOrder;
    int FFocusedRow = -1;
    TStatusColours FStatusColours = TStatusColours::None;
    // While rows or columns change, a view's own idea of its current row is not the
    // operator's choice.
    bool FMovingRows = false;
    bool FColumnsChangedInBatch = false;
};
