#include "grid/TVirtualTreeView.h"

#include "grid/TVirtualTreeAdapter.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>
#include <QToolTip>

namespace {

constexpr int kRowHeight = 22;
constexpr int kHeaderHeight = 25;
constexpr int kFontPointSize = 10;

// The tree view sizes its header by the header's size hint, so the height goes there.
class TGridHeader : public QHeaderView
{
public:
    explicit TGridHeader(QWidget *parent)
        : QHeaderView(Qt::Horizontal, parent)
    {}

    QSize sizeHint() const override
    {
        QSize hint = QHeaderView::sizeHint();
        hint.setHeight(kHeaderHeight);
        return hint;
    }
};

// Fixed row height, no focus rectangle around the current cell, and status texts keep their
// colour in the selected row.
class TGridDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize hint = QStyledItemDelegate::sizeHint(option, index);
        hint.setHeight(kRowHeight);
        return hint;
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt(option);
        opt.state &= ~QStyle::State_HasFocus;
        const QVariant colour = index.data(Qt::ForegroundRole);
        if (colour.canConvert<QBrush>())
            opt.palette.setBrush(QPalette::HighlightedText, colour.value<QBrush>());
        QStyledItemDelegate::paint(painter, opt, index);
    }
};

} // namespace

TVirtualTreeView::TVirtualTreeView(QWidget *parent)
    : QTreeView(parent)
{
    QFont listFont = font();
    listFont.setPointSize(kFontPointSize);
    setFont(listFont);

    setHeader(new TGridHeader(this));
    // The adapter sorts, not the view. This also resets the header's clickable and arrow
    // settings, so it comes first.
    setSortingEnabled(false);
    QHeaderView *head = header();
    head->setFont(listFont);
    head->setSectionsMovable(true);
    head->setSectionsClickable(true);
    head->setSectionResizeMode(QHeaderView::Interactive);
    head->setStretchLastSection(false);
    head->setHighlightSections(false);
    head->setSortIndicatorShown(true);
    head->setSortIndicator(-1, Qt::AscendingOrder);
    head->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // sectionClicked comes from the left button only and not after a drag or a resize;
    // the other buttons are reported through the filter.
    connect(head, &QHeaderView::sectionClicked, this, [this](int section) {
        if (!FAdapter)
            return;
        FAdapter->HeaderClick(section, Qt::LeftButton);
        applySort(); // the header flips its own arrow on a click; the adapter's state wins
    });
    head->viewport()->installEventFilter(this);
    // A right click on the header opens no menu, neither its own nor, by travelling up, the
    // tab control's.
    head->setContextMenuPolicy(Qt::PreventContextMenu);

    setItemDelegate(new TGridDelegate(this));
    setFrameShape(QFrame::NoFrame);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMouseTracking(true);

    // A light selection, so the status colours stay readable in the focused row.
    QPalette pal = palette();
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::Highlight, QColor(204, 228, 247));
        pal.setColor(group, QPalette::HighlightedText, Qt::black);
    }
    setPalette(pal);
}

void TVirtualTreeView::Bind(TVirtualTreeAdapter *adapter)
{
    if (FAdapter)
        disconnect(FAdapter, nullptr, this, nullptr);
    FAdapter = adapter;
    QItemSelectionModel *oldSelection = selectionModel();
    setModel(adapter ? adapter->Model() : nullptr);
    if (oldSelection && oldSelection != selectionModel())
        oldSelection->deleteLater();
    setHotRow(-1);
    if (!adapter)
        return;

    connect(adapter, &QObject::destroyed, this, [this] { FAdapter = nullptr; });
    connect(adapter, &TVirtualTreeAdapter::ColumnsChanged, this, &TVirtualTreeView::applyColumns);
    connect(adapter, &TVirtualTreeAdapter::SortChanged, this, &TVirtualTreeView::applySort);
    connect(adapter, &TVirtualTreeAdapter::FocusedRowChanged, this, &TVirtualTreeView::applyFocus);
    applyColumns();
    applySort();
}

void TVirtualTreeView::applyColumns()
{
    if (!FAdapter)
        return;
    const auto &columns = FAdapter->Columns();
    for (int i = 0; i < columns.size(); ++i) {
        header()->resizeSection(i, std::max(columns[i].Width, FixedFormWidth(i)));
        setColumnHidden(i, !columns[i].Visible);
    }
    // Removing the columns took the current cell with them; the focused row is still there.
    applyFocus(FAdapter->GetFocusedRow());
}

void TVirtualTreeView::SetFixedFormTexts(const QHash<int, QStringList> &texts)
{
    FFixedFormTexts = texts;
    applyColumns();
}

int TVirtualTreeView::FixedFormWidth(int column) const
{
    const QStringList texts = FFixedFormTexts.value(column);
    if (texts.isEmpty())
        return 0;
    // Digits are measured as the font's widest digit, whatever the sample holds.
    const QFontMetrics metrics = fontMetrics();
    QChar widest = u'0';
    for (char16_t d = u'1'; d <= u'9'; ++d)
        if (metrics.horizontalAdvance(QChar(d)) > metrics.horizontalAdvance(widest))
            widest = QChar(d);
    int width = 0;
    for (QString text : texts) {
        for (QChar &c : text)
            if (c.isDigit())
                c = widest;
        width = std::max(width, metrics.horizontalAdvance(text));
    }
    // The margins the item delegate keeps on both sides of the text, and a pixel to spare.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    return width + 2 * margin + 2;
}

void TVirtualTreeView::applySort()
{
    if (FAdapter)
        header()->setSortIndicator(FAdapter->SortColumn(), FAdapter->SortDirection());
}

void TVirtualTreeView::applyFocus(int row)
{
    if (!FAdapter || !selectionModel())
        return;
    QScopedValueRollback following(FFollowing, true);
    int column = currentIndex().isValid() ? currentIndex().column() : -1;
    if (column < 0 || isColumnHidden(column)) {
        column = 0;
        while (column < model()->columnCount() && isColumnHidden(column))
            ++column;
    }
    const QModelIndex target = row >= 0 ? model()->index(row, column) : QModelIndex();
    if (!target.isValid()) {
        selectionModel()->clear();
        return;
    }
    selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect
                                                  | QItemSelectionModel::Rows);
}

void TVirtualTreeView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTreeView::currentChanged(current, previous);
    if (!FAdapter || FFollowing)
        return;
    if (FOperator)
        FAdapter->SetFocusedRow(current.isValid() ? current.row() : -1);
    else
        restoreFocus();
}

// Qt makes the first row current on focus-in (after a reload, a closed menu, a tab switch)
// without the operator choosing it. The view goes back to the adapter's focused row once the
// event that moved it is done, so a following Down starts from the operator's row.
void TVirtualTreeView::restoreFocus()
{
    if (FRestoreQueued)
        return;
    FRestoreQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            FRestoreQueued = false;
            if (!FAdapter)
                return;
            const int row = FAdapter->GetFocusedRow();
            if (currentIndex().row() != row || (row < 0 && currentIndex().isValid()))
                applyFocus(row);
        },
        Qt::QueuedConnection);
}

// Left and middle clicks focus the row under the pointer. A right click focuses and selects
// the row under the pointer before its menu opens; on empty space it leaves no row focused,
// so the menu's row commands do nothing.
void TVirtualTreeView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        event->accept();
        if (FAdapter)
            FAdapter->SetFocusedRow(indexAt(event->position().toPoint()).row());
        return;
    }
    const QModelIndex at = indexAt(event->position().toPoint());
    {
        QScopedValueRollback op(FOperator, true);
        QTreeView::mousePressEvent(event);
    }
    // A click on the row Qt had made current by itself changes no current row, but it is
    // the operator's choice now.
    if (FAdapter && at.isValid() && currentIndex().row() == at.row())
        FAdapter->SetFocusedRow(at.row());
}

void TVirtualTreeView::focusInEvent(QFocusEvent *event)
{
    QTreeView::focusInEvent(event);
    if (FAdapter && currentIndex().row() != FAdapter->GetFocusedRow())
        applyFocus(FAdapter->GetFocusedRow());
}

void TVirtualTreeView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QScopedValueRollback op(FOperator, true);
    QTreeView::mouseReleaseEvent(event);
}

void TVirtualTreeView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    {
        QScopedValueRollback op(FOperator, true);
        QTreeView::mouseDoubleClickEvent(event);
    }
    // Below the rows too: that opens the focused row.
    emit OpenRequested();
}

void TVirtualTreeView::keyPressEvent(QKeyEvent *event)
{
    const bool menuKey = event->key() == Qt::Key_Menu
                         || (event->key() == Qt::Key_F10
                             && (event->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier);
    if (menuKey) {
        event->accept();
        emit PopupRequested(KeyboardPopupPos());
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && FAdapter
        && FAdapter->GetFocusedRow() >= 0) {
        event->accept();
        emit OpenRequested();
        return;
    }
    QScopedValueRollback op(FOperator, true);
    QTreeView::keyPressEvent(event);
}

void TVirtualTreeView::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
    emit PopupRequested(event->reason() == QContextMenuEvent::Mouse ? event->globalPos()
                                                                    : KeyboardPopupPos());
}

QPoint TVirtualTreeView::KeyboardPopupPos()
{
    const int row = FAdapter ? FAdapter->GetFocusedRow() : -1;
    const QModelIndex index = row >= 0 ? model()->index(row, 0) : QModelIndex();
    if (!index.isValid())
        return mapToGlobal(QPoint(0, 0));
    scrollTo(index);
    return viewport()->mapToGlobal(QPoint(0, visualRect(index).bottom()));
}

void TVirtualTreeView::mouseMoveEvent(QMouseEvent *event)
{
    {
        QScopedValueRollback op(FOperator, event->buttons() != Qt::NoButton);
        QTreeView::mouseMoveEvent(event);
    }
    setHotRow(indexAt(event->position().toPoint()).row());
}

void TVirtualTreeView::leaveEvent(QEvent *event)
{
    QTreeView::leaveEvent(event);
    setHotRow(-1);
}

void TVirtualTreeView::scrollContentsBy(int dx, int dy)
{
    QTreeView::scrollContentsBy(dx, dy);
    // The wheel moves rows under a pointer that stands still.
    if (FHotRow >= 0)
        setHotRow(indexAt(viewport()->mapFromGlobal(QCursor::pos())).row());
}

void TVirtualTreeView::setHotRow(int row)
{
    if (row == FHotRow)
        return;
    FHotRow = row;
    // A hand over the hot-tracked rows.
    if (row >= 0)
        viewport()->setCursor(Qt::PointingHandCursor);
    else
        viewport()->unsetCursor();
    viewport()->update();
}

bool TVirtualTreeView::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Leave:
        setHotRow(-1);
        break;
    case QEvent::ToolTip: {
        const auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = indexAt(help->pos());
        if (index.isValid() && IsCellElided(index))
            QToolTip::showText(help->globalPos(), index.data(Qt::ToolTipRole).toString(),
                               viewport(), visualRect(index));
        else
            QToolTip::hideText();
        return true;
    }
    default:
        break;
    }
    return QTreeView::viewportEvent(event);
}

bool TVirtualTreeView::IsCellElided(const QModelIndex &index) const
{
    if (!index.isValid() || isColumnHidden(index.column()))
        return false;
    const QString text = index.data(Qt::DisplayRole).toString();
    // The item delegate keeps this margin on both sides of the text.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    return fontMetrics().horizontalAdvance(text) > columnWidth(index.column()) - 2 * margin;
}

bool TVirtualTreeView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == header()->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (FAdapter && mouse->button() != Qt::LeftButton)
            FAdapter->HeaderClick(header()->logicalIndexAt(mouse->position().toPoint()),
                                  mouse->button());
    }
    return QTreeView::eventFilter(watched, event);
}

void TVirtualTreeView::drawRow(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    if (index.row() == FHotRow)
        painter->fillRect(option.rect, HotRowColour());
    QTreeView::drawRow(painter, option, index);

    painter->save();
    const auto gridColour =
        static_cast<QRgb>(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this));
    painter->setPen(QPen(QColor::fromRgba(gridColour), 0, Qt::DotLine));
    const int top = option.rect.top(), bottom = option.rect.bottom();
    const QHeaderView *head = header();
    int right = option.rect.left();
    for (int visual = 0; visual < head->count(); ++visual) {
        const int logical = head->logicalIndex(visual);
        if (head->isSectionHidden(logical))
            continue;
        const int x = head->sectionViewportPosition(logical) + head->sectionSize(logical) - 1;
        painter->drawLine(x, top, x, bottom);
        right = std::max(right, x);
    }
    painter->drawLine(option.rect.left(), bottom, right, bottom);
    painter->restore();
}
