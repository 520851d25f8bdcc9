#pragma once

#include "grid/TGridData.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QString>
#include <QVector>

#include <memory>
#include <vector>

// Which cell texts a list paints in colour.
enum class TStatusColours {
    None,
    PlanStatus, // 已启用 green, 已禁用 red (plan and holiday lists)
    QueueStatus, // 正在播放 green, 等待播放 blue, 播放失败 and 未播放 red (queue and run log)
};

struct TGridColumn
{
    QString Caption;
    int Width = 0;
    bool Visible = true;
};

// The rows, columns and status colours of one list as a Qt table model; TVirtualTreeAdapter
// drives it. Every change goes through the methods below so that views hear about it. Inside a
// batch (BeginUpdate..EndUpdate) cell changes are collected and announced once at the end; row
// insertions and removals are always announced as they happen, so a view never sees a row count
// that the model has not told it about.
class TGridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit TGridModel(QObject *parent = nullptr);
    ~TGridModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    int RowCount() const { return static_cast<int>(FRows.size()); }
    // nullptr for a row index outside 0..RowCount()-1.
    TGridData *Row(int ARow) const;

    void AppendRows(int ACount);
    // One empty row at ARow (0..RowCount()); the rows from there move down.
    void InsertRow(int ARow);
    void RemoveRow(int ARow);
    void RemoveAllRows();
    // The rows replaced by these in one reset: a view forgets the old ones at once, however many.
    void ResetRows(std::vector<std::unique_ptr<TGridData>> rows);
    void SetCell(int ACol, int ARow, const QString &value);
    // Stable sort by one column; returns the new index of each former row.
    std::vector<int> SortRows(int AColumn, Qt::SortOrder AOrder);

    void AppendColumn(const QString &ACaption, int AWidth, bool AVisible);
    void RemoveAllColumns();
    const QVector<TGridColumn> &Columns() const { return FColumns; }

    // A change repaints every cell.
    void SetStatusColours(TStatusColours colours);
    TStatusColours StatusColours() const { return FStatusColours; }

    // Cells of one column whose text is a key of notes are painted red with the note as their
    // tooltip (a plan whose music file is missing). Looked up by text, so a paint costs one
    // hash lookup and a row that moves or is edited keeps or loses its mark with its text.
    void SetCellNotes(int column, QHash<QString, QString> notes);

    // Sign orders the rows (-1, 0 or 1): numbers by value (equal when their difference rounds to
    // 0), other texts ASCII-case-blind.
    static int CompareRows(const TGridData &A, const TGridData &B, int AColumn);
    static bool IsNumberText(const QString &text);

    void BeginUpdate();
    // True when this closed the outermost batch.
    bool EndUpdate();
    bool InBatch() const { return FBatchDepth > 0; }

private:
    std::vector<std::unique_ptr<TGridData>> FRows;
    QVector<TGridColumn> FColumns;
    TStatusColours FStatusColours = TStatusColours::None;
    int FNotesColumn = -1;
    QHash<QString, QString> FCellNotes;
    int FBatchDepth = 0;
    // Rows whose cells changed inside the current batch (FDirtyFirst > FDirtyLast: none).
    int FDirtyFirst = 0;
    int FDirtyLast = -1;
};
