#pragma once

#include <QHash>
#include <QStringList>
#include <QTreeView>

class TVirtualTreeAdapter;

// The view of one list: binds an adapter, applies the common list look (row and header
// heights, grid lines, full-row selection, tooltips for cut-off cells, hot-row background),
// forwards header clicks to the adapter and keeps the adapter's focused row in step.
// The focused row is only ever one the operator chose: a click (any button) or a move by
// keyboard. Rows Qt makes current by itself (on focus-in, after a reload) are not taken.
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

    // Texts of fixed form a column must show whole (dates, times, time stamps, kinds,
    // statuses): the column is kept at least as wide as the widest of them in the list's font.
    void SetFixedFormTexts(const QHash<int, QStringList> &texts);
    int FixedFormWidth(int column) const;

    // Where the keyboard opens the list's menu: at the focused row, else the top-left corner.
    QPoint KeyboardPopupPos();

signals:
    // The operator asked for the list's menu (right click, the menu key or Shift+F10).
    void PopupRequested(const QPoint &globalPos);
    // A double click (on a row or below the rows) or Enter on a focused row.
    void OpenRequested();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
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
    void restoreFocus();

    TVirtualTreeAdapter *FAdapter = nullptr;
    int FHotRow = -1;
    // Set while the view follows the adapter, so the change is not reported back.
    bool FFollowing = false;
    // Set while a mouse or key event of the operator is handled.
    bool FOperator = false;
    bool FRestoreQueued = false;
    QHash<int, QStringList> FFixedFormTexts;
};
