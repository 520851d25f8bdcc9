#pragma once

#include <QTreeView>

class TVirtualTreeAdapter;

// The view of one list: binds an adapter, applies the common list look (row and header
// heights, grid lines, full-row selection, tooltips for cut-off cells, hot-row background),
// forwards header clicks to the adapter and keeps the adapter's focused row in step.
// A right click does not move the focus.
class TVirtualTreeView : public QTreeView
{
    Q_OBJECT

public:
    explicit TVirtualTreeView(QWidget *parent = nullptr);
    void Bind(TVirtualTreeAdapter *adapter);
    TVirtualTreeAdapter *Adapter() const { return FAdapter; }
    // The row under the pointer, or -1.
    int HotRow() const { return FHotRow; }

    static QColor HotRowColour() { return QColor(174, 211, 142); }

    // True when the cell's text does not fit its column and is painted cut off.
    bool IsCellElided(const QModelIndex &index) const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option,
                 const QModelIndex &index) const override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    void applyColumns();
    void applySort();
    void applyFocus(int row);
    void setHotRow(int row);

    TVirtualTreeAdapter *FAdapter = nullptr;
    int FHotRow = -1;
    // Set while the view follows the adapter, so the change is not reported back.
    bool FFollowing = false;
};
