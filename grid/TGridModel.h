#pragma once

#include "grid/TGridData.h"

#include <QAbstractTableModel>

#include <memory>
#include <vector>

class TVirtualTreeAdapter;

// The rows of one adapter as a Qt table model. Columns are the adapter's declared columns;
// every change goes through the methods below so that views hear about it. Inside a batch
// (BeginUpdate..EndUpdate) cell changes are collected and announced once at the end;
// row insertions and removals are always announced as they happen, so a view never sees
// a row count that the model has not told it about.
class TGridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit TGridModel(TVirtualTreeAdapter &adapter);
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
    void RemoveRow(int ARow);
    void RemoveAllRows();
    void SetCell(int ACol, int ARow, const QString &value);
    // Stable sort by one column; returns the new index of each former row.
    std::vector<int> SortRows(int AColumn, Qt::SortOrder AOrder);

    void AppendColumn(const QString &ACaption, int AWidth, bool AVisible);
    void RemoveAllColumns();

    void BeginUpdate();
    // True when this closed the outermost batch.
    bool EndUpdate();
    bool InBatch() const { return FBatchDepth > 0; }

private:
    TVirtualTreeAdapter &FAdapter;
    std::vector<std::unique_ptr<TGridData>> FRows;
    int FBatchDepth = 0;
    // Rows whose cells changed inside the current batch (FDirtyFirst > FDirtyLast: none).
    int FDirtyFirst = 0;
    int FDirtyLast = -1;
};
