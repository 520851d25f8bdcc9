/*
 * Tests TVirtualTreeView bound to a TVirtualTreeAdapter. Before every test function, init builds a
 * fresh adapter and view, declares three columns with the second one hidden, loads five rows named
 * c, a, e, b, d and shows the window; cleanup then destroys both. The tests send synthetic mouse,
 * key, focus, help and leave events. They check that the adapter's focused row, the view's current
 * index and selection, the PopupRequested and OpenRequested signals, header sorting, hot-row
 * painting and tooltips all agree. The helpers turn row and column numbers into widget points, so
 * each click lands in the centre of a cell.
 */
#include "grid/TVirtualTreeAdapter.h"
#include "grid/TVirtualTreeView.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include <memory>

namespace {

// Long enough that it cannot fit in the 150-pixel name column, which gives
// tooltipOnlyForCutOffCells one cut-off cell to compare with a short one.
const QString kLongName = QStringLiteral("一个很长很长很长很长很长很长很长很长很长很长的计划名称");

} // namespace

class tst_VirtualTreeView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void appliesTheListLook();
    void rightClickFocusesTheRowUnderThePointer_data();
    void rightClickFocusesTheRowUnderThePointer();
    void headerRightClickOpensNoMenu();
    void focusInAdoptsNoRow_data();
    void focusInAdoptsNoRow();
    void menuKeysOpenAtTheFocusedRow_data();
    void menuKeysOpenAtTheFocusedRow();
    void enterAndDoubleClickOpenTheFocusedRow();
    void focusedRowKeepsItsStatusColour();
    void focusFollowsTheAdapter();
    void deletingTheFocusedRowLeavesNoFocus();
    void declaringColumnsAgainKeepsTheFocus();
    void headerLeftClickSortsThroughTheHeaderWidget();
    void hotRowFollowsThePointer();
    void handOverHotRows();
    void tooltipOnlyForCutOffCells();

private:
    QPoint rowPoint(int row) const;
    QPoint headerPoint(int column) const;
    // A right click as the window system delivers it: press, then the context-menu event.
    void rightClick(QWidget *target, const QPoint &pos);
    QStringList names() const;

    // Created in init and released in cleanup, so no focus, sort or hot-row state carries over
    // from one test function to the next.
    std::unique_ptr<TVirtualTreeAdapter> FAdapter;
    std::unique_ptr<TVirtualTreeView> FView;
};

void tst_VirtualTreeView::init()
{
    FAdapter = std::make_unique<TVirtualTreeAdapter>(true);
    // The status colouring that focusedRowKeepsItsStatusColour measures by counting pixels.
    FAdapter->SetStatusColours(TStatusColours::PlanStatus);
    FView = std::make_unique<TVirtualTreeView>();
    FView->Bind(FAdapter.get());

    // Columns declared and rows loaded after binding, as the main window does.
    TVirtualTreeAdapter &a = *FAdapter;
    // The third AddColumn argument controls whether the column shows: the ID column is declared
    // with false and appliesTheListLook expects it hidden.
    a.BeginUpdate();
    a.ClearColumns();
    a.AddColumn(QStringLiteral("序号"), 70, true);
    a.AddColumn(QStringLiteral("ID"), 80, false);
    a.AddColumn(QStringLiteral("计划名称"), 150, true);
    a.EndUpdate();
    // The names are deliberately out of order so that a header sort visibly reorders them. Column
    // 0 holds 1 to 5 and column 1 holds 100 to 104.
    const QStringList names{"c", "a", "e", "b", "d"};
    a.BeginUpdate();
    a.Clear();
    a.AddRows(int(names.size()));
    for (int r = 0; r < names.size(); ++r) {
        a.SetCell(0, r, QString::number(r + 1));
        a.SetCell(1, r, QString::number(100 + r));
        a.SetCell(2, r, names[r]);
    }
    a.EndUpdate();

    // Five 22-pixel rows under a 25-pixel header end near y = 135, so a 300-pixel-high view leaves
    // empty space below the rows for the "below the rows" clicks.
    FView->resize(500, 300);
    FView->show();
    // Waiting for exposure makes visualRect and grab return real geometry and pixels.
    QVERIFY(QTest::qWaitForWindowExposed(FView.get()));
}

void tst_VirtualTreeView::cleanup()
{
    // The view is bound to the adapter, so the view is released first.
    FView.reset();
    FAdapter.reset();
}

QPoint tst_VirtualTreeView::rowPoint(int row) const
{
    // The centre of the column-0 cell. Selection is by whole rows and column 0 is visible, so a
    // click here hits that row.
    return FView->visualRect(FAdapter->Model()->index(row, 0)).center();
}

QPoint tst_VirtualTreeView::headerPoint(int column) const
{
    const QHeaderView *header = FView->header();
    // Header viewport coordinates: sectionViewportPosition follows moved or scrolled sections. For
    // example, column 2 sits after sections of width 70 and 0 (hidden), so x = 70 + 150/2 = 145,
    // and y = 25/2 = 12.
    return {header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
            header->height() / 2};
}

QStringList tst_VirtualTreeView::names() const
{
    // Reads the name column through the adapter, so the result is the adapter's row order after
    // any sort.
    QStringList texts;
    for (int r = 0; r < FAdapter->GetRowCount(); ++r)
        texts << FAdapter->GetCell(2, r);
    return texts;
}

void tst_VirtualTreeView::appliesTheListLook()
{
    TVirtualTreeView &v = *FView;
    QVERIFY(v.isColumnHidden(1));
    QVERIFY(!v.isColumnHidden(0));
    QCOMPARE(v.columnWidth(0), 70);
    QCOMPARE(v.columnWidth(2), 150);
    // The header and row heights are fixed sizes of the list look, not style defaults.
    QCOMPARE(v.header()->height(), 25);
    QCOMPARE(v.visualRect(FAdapter->Model()->index(0, 0)).height(), 22);
    QCOMPARE(v.model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("计划名称"));
    QCOMPARE(v.frameShape(), QFrame::NoFrame);
    QCOMPARE(v.selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(v.selectionMode(), QAbstractItemView::SingleSelection);
    QVERIFY(v.header()->sectionsMovable());
    QVERIFY(!v.rootIsDecorated());
}

void tst_VirtualTreeView::rightClick(QWidget *target, const QPoint &pos)
{
    QWidget *top = target->window();
    // The point is mapped into top-level coordinates because the event enters through the window
    // handle. Qt's own dispatch then finds the widget under the point and generates the
    // context-menu event, as it would for a real click.
    QTest::mouseClick(top->windowHandle(), Qt::RightButton, {}, target->mapTo(top, pos));
}

void tst_VirtualTreeView::rightClickFocusesTheRowUnderThePointer_data()
{
    QTest::addColumn<int>("focusedBefore");
    QTest::addColumn<int>("clickedRow"); // -1: the empty space below the rows
    // A focusedBefore of -1 means no row is focused. A clickedRow of -1 expects the click to leave
    // no row focused, even when a row was focused before.
    QTest::addRow("another row") << 1 << 3;
    QTest::addRow("the focused row") << 1 << 1;
    QTest::addRow("a row, none focused") << -1 << 4;
    QTest::addRow("empty space") << 2 << -1;
    QTest::addRow("empty space, none focused") << -1 << -1;
}

// The menu's commands act on the focused row, so the row under the pointer is focused and
// selected before the menu opens, and the menu opens at the pointer.
void tst_VirtualTreeView::rightClickFocusesTheRowUnderThePointer()
{
    QFETCH(int, focusedBefore);
    QFETCH(int, clickedRow);
    FAdapter->SetFocusedRow(focusedBefore);
    QWidget *viewport = FView->viewport();
    // Five pixels above the viewport's bottom edge is well below the last row.
    const QPoint at = clickedRow >= 0 ? rowPoint(clickedRow) : QPoint(20, viewport->height() - 5);
    QSignalSpy popups(FView.get(), &TVirtualTreeView::PopupRequested);

    rightClick(viewport, at);
    // A click in empty space clears the focus, so the expected focus, current row and selection
    // count all follow clickedRow, including -1.
    QCOMPARE(FAdapter->GetFocusedRow(), clickedRow);
    QCOMPARE(FView->currentIndex().row(), clickedRow);
    QCOMPARE(FView->selectionModel()->selectedRows().size(), clickedRow >= 0 ? 1 : 0);
    QCOMPARE(popups.size(), 1);
    // The popup position is the click point in global coordinates.
    QCOMPARE(popups[0][0].toPoint(), viewport->mapToGlobal(at));

    // A right double click changes nothing more; the left and middle buttons still select.
    QTest::mouseDClick(viewport, Qt::RightButton, {}, rowPoint(0));
    QCOMPARE(FAdapter->GetFocusedRow(), clickedRow);
    // The middle button selects like the left one, and the Down key then moves on from the
    // adapter's focus: 2 becomes 3.
    QTest::mouseClick(viewport, Qt::MiddleButton, {}, rowPoint(2));
    QCOMPARE(FAdapter->GetFocusedRow(), 2);
    QTest::keyClick(FView.get(), Qt::Key_Down);
    QCOMPARE(FAdapter->GetFocusedRow(), 3);
}

// Nothing travels up to the parent's menu either (the tab control's, in the main window).
void tst_VirtualTreeView::headerRightClickOpensNoMenu()
{
    QWidget parent;
    // With this policy, a context-menu event that propagates to the parent would emit
    // customContextMenuRequested, which the spy counts.
    parent.setContextMenuPolicy(Qt::CustomContextMenu);
    // A second view, owned by the local parent, bound to the same adapter as FView and deleted
    // with the parent at the end of the test.
    auto *view = new TVirtualTreeView(&parent);
    view->Bind(FAdapter.get());
    view->resize(400, 200);
    parent.resize(400, 200);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    QSignalSpy parentMenus(&parent, &QWidget::customContextMenuRequested);
    QSignalSpy popups(view, &TVirtualTreeView::PopupRequested);
    FAdapter->SetFocusedRow(1);

    // (30, 10) lies inside the first header section, which is 70 wide and 25 high.
    rightClick(view->header()->viewport(), QPoint(30, 10));
    QCOMPARE(parentMenus.size(), 0);
    QCOMPARE(popups.size(), 0);
    // A right click on the header also leaves the focused row alone.
    QCOMPARE(FAdapter->GetFocusedRow(), 1);

    // The control case: a row click still requests the view's popup, and the parent still gets
    // nothing.
    rightClick(view->viewport(), view->visualRect(FAdapter->Model()->index(0, 0)).center());
    QCOMPARE(popups.size(), 1);
    QCOMPARE(parentMenus.size(), 0);
}

void tst_VirtualTreeView::focusInAdoptsNoRow_data()
{
    QTest::addColumn<QString>("before");
    // Three ways the focused row becomes -1 before the view gets the focus back.
    QTest::addRow("reloaded") << "reload";
    QTest::addRow("focused row deleted") << "delete";
    QTest::addRow("nothing chosen yet") << "";
}

// Qt makes the first row current when the list gets the focus back (after a reload, a closed
// menu, a tab switch); that is no choice of the operator's and must not become the focus.
void tst_VirtualTreeView::focusInAdoptsNoRow()
{
    QFETCH(QString, before);
    // Clicking row 2 first gives the view a current index and selection that must then be dropped.
    QTest::mouseClick(FView->viewport(), Qt::LeftButton, {}, rowPoint(2));
    if (before == QLatin1String("reload")) {
        FAdapter->BeginUpdate();
        FAdapter->Clear();
        FAdapter->AddRows(3);
        FAdapter->EndUpdate();
    } else if (before == QLatin1String("delete")) {
        FAdapter->DeleteRow(2);
    } else {
        FAdapter->SetFocusedRow(-1);
    }
    QCOMPARE(FAdapter->GetFocusedRow(), -1);

    // Each focus reason gets its own focus-out and focus-in pair, sent straight to the view so
    // that the test does not depend on the real window focus.
    for (auto reason : {Qt::TabFocusReason, Qt::PopupFocusReason, Qt::ActiveWindowFocusReason}) {
        QFocusEvent out(QEvent::FocusOut, reason);
        QApplication::sendEvent(FView.get(), &out);
        QFocusEvent in(QEvent::FocusIn, reason);
        QApplication::sendEvent(FView.get(), &in);
        QCOMPARE(FAdapter->GetFocusedRow(), -1);
        QTRY_VERIFY(!FView->currentIndex().isValid());
        QVERIFY(!FView->selectionModel()->hasSelection());
    }
    // The first move by keyboard then chooses the first row.
    QTest::keyClick(FView.get(), Qt::Key_Down);
    QCOMPARE(FAdapter->GetFocusedRow(), 0);
    QVERIFY(FView->selectionModel()->isRowSelected(0, {}));
}

void tst_VirtualTreeView::menuKeysOpenAtTheFocusedRow_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("focused");
    // Keys and modifiers are stored as ints and cast back when used. A focused value of -1 means
    // no row is focused.
    QTest::addRow("menu key, row 3") << int(Qt::Key_Menu) << 0 << 3;
    QTest::addRow("Shift+F10, row 1") << int(Qt::Key_F10) << int(Qt::ShiftModifier) << 1;
    QTest::addRow("menu key, none") << int(Qt::Key_Menu) << 0 << -1;
    QTest::addRow("Shift+F10, none") << int(Qt::Key_F10) << int(Qt::ShiftModifier) << -1;
}

void tst_VirtualTreeView::menuKeysOpenAtTheFocusedRow()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, focused);
    FAdapter->SetFocusedRow(focused);
    QSignalSpy popups(FView.get(), &TVirtualTreeView::PopupRequested);
    QTest::keyClick(FView.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(popups.size(), 1);
    const QPoint at = popups[0][0].toPoint();
    if (focused >= 0) {
        const QRect row = FView->visualRect(FAdapter->Model()->index(focused, 0));
        // The popup point must fall inside the focused row in global coordinates. The bottom edge
        // is widened by one pixel so that a point on the row's lower border still counts: row 3
        // covers viewport y 66 to 87, and the adjusted rect also takes 88.
        QVERIFY(QRect(FView->viewport()->mapToGlobal(row.topLeft()), row.size())
                    .adjusted(0, 0, 0, 1)
                    .contains(at));
    } else {
        // With no focused row, the popup opens at the view's own top-left corner, above the
        // header, rather than at the viewport's corner.
        QCOMPARE(at, FView->mapToGlobal(QPoint(0, 0)));
    }
    // Opening the menu from the keyboard does not change the focus.
    QCOMPARE(FAdapter->GetFocusedRow(), focused);
    // Plain F10 is no menu key.
    QTest::keyClick(FView.get(), Qt::Key_F10);
    QCOMPARE(popups.size(), 1);
}

void tst_VirtualTreeView::enterAndDoubleClickOpenTheFocusedRow()
{
    QSignalSpy opens(FView.get(), &TVirtualTreeView::OpenRequested);
    QWidget *viewport = FView->viewport();
    // Return with no focused row emits nothing.
    QTest::keyClick(FView.get(), Qt::Key_Return);
    QCOMPARE(opens.size(), 0);

    // The double click focuses row 3 and opens it once.
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, rowPoint(3));
    QCOMPARE(opens.size(), 1);
    QCOMPARE(FAdapter->GetFocusedRow(), 3);

    // Below the rows: the focused row stays and is opened.
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, QPoint(20, viewport->height() - 5));
    QCOMPARE(opens.size(), 2);
    QCOMPARE(FAdapter->GetFocusedRow(), 3);

    QTest::keyClick(FView.get(), Qt::Key_Return);
    // Return and keypad Enter each open the focused row, which brings the count from 2 to 4.
    QTest::keyClick(FView.get(), Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(opens.size(), 4);
    QCOMPARE(FAdapter->GetFocusedRow(), 3);
}

void tst_VirtualTreeView::focusedRowKeepsItsStatusColour()
{
    // The enabled and disabled status texts are placed in the name column of rows 1 and 3, where
    // the status colouring is measured.
    FAdapter->SetCell(2, 1, QStringLiteral("已启用"));
    FAdapter->SetCell(2, 3, QStringLiteral("已禁用"));
    // Restores the column's declared width so that the whole text is drawn and can be counted.
    FView->setColumnWidth(2, 150);
    // Grabs only the cell's area of the viewport and counts the pixels that the predicate accepts.
    auto countPixels = [&](int row, auto isColour) {
        const QRect cell = FView->visualRect(FAdapter->Model()->index(row, 2));
        const QImage image = FView->viewport()->grab(cell).toImage();
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += isColour(image.pixelColor(x, y)) ? 1 : 0;
        return n;
    };
    auto green = [](const QColor &c) {
        // A pixel counts only when its channel beats both others by a margin, so grey text, white
        // background and anti-aliased edges in other colours are not counted.
        return c.green() > c.red() + 50 && c.green() > c.blue() + 50;
    };
    auto red = [](const QColor &c) { return c.red() > c.green() + 80 && c.red() > c.blue() + 80; };
    // Each status row is checked both while it is focused and while the other row is, so the
    // selection highlight must not replace the status colour. More than 5 pixels tolerates
    // anti-aliasing.
    for (int focus : {1, 3}) {
        FAdapter->SetFocusedRow(focus);
        QVERIFY(FView->selectionModel()->isRowSelected(focus, {}));
        QVERIFY2(countPixels(1, green) > 5, "enabled text not green");
        QVERIFY2(countPixels(3, red) > 5, "disabled text not red");
    }
}

void tst_VirtualTreeView::focusFollowsTheAdapter()
{
    // Focus set on the adapter alone moves the view's current index and selection, with no view
    // input.
    FAdapter->SetFocusedRow(4);
    QCOMPARE(FView->currentIndex().row(), 4);
    QVERIFY(FView->selectionModel()->isRowSelected(4, {}));
    FAdapter->SetFocusedRow(-1);
    QVERIFY(!FView->currentIndex().isValid());
    QVERIFY(!FView->selectionModel()->hasSelection());
}

void tst_VirtualTreeView::deletingTheFocusedRowLeavesNoFocus()
{
    // Deleting the focused row, "e", leaves no focus and no selection.
    QTest::mouseClick(FView->viewport(), Qt::LeftButton, {}, rowPoint(2));
    FAdapter->DeleteRow(2);
    QCOMPARE(FAdapter->GetFocusedRow(), -1);
    QVERIFY(!FView->selectionModel()->hasSelection());

    // After that deletion the rows are c, a, b, d, so row 3 is "d". Deleting row 0 shifts "d" to
    // row 2, and the focus moves with it.
    QTest::mouseClick(FView->viewport(), Qt::LeftButton, {}, rowPoint(3));
    FAdapter->DeleteRow(0);
    QCOMPARE(FAdapter->GetFocusedRow(), 2);
    QCOMPARE(FView->currentIndex().row(), 2);
    QCOMPARE(FAdapter->GetCell(2, 2), QStringLiteral("d"));
}

void tst_VirtualTreeView::declaringColumnsAgainKeepsTheFocus()
{
    // Focus row 3, then declare the columns again with new widths. The focus survives, the hidden
    // flag is applied again and column 0 takes its new width of 60.
    QTest::mouseClick(FView->viewport(), Qt::LeftButton, {}, rowPoint(3));
    TVirtualTreeAdapter &a = *FAdapter;
    a.BeginUpdate();
    a.ClearColumns();
    a.AddColumn(QStringLiteral("序号"), 60, true);
    a.AddColumn(QStringLiteral("ID"), 80, false);
    a.AddColumn(QStringLiteral("名称"), 100, true);
    a.EndUpdate();
    QCOMPARE(a.GetFocusedRow(), 3);
    QCOMPARE(FView->currentIndex().row(), 3);
    QVERIFY(FView->isColumnHidden(1));
    QCOMPARE(FView->columnWidth(0), 60);
}

void tst_VirtualTreeView::headerLeftClickSortsThroughTheHeaderWidget()
{
    QHeaderView *header = FView->header();
    // Focusing "c" before sorting lets the test follow the focus through the reorder.
    QTest::mouseClick(FView->viewport(), Qt::LeftButton, {}, rowPoint(0)); // "c"
    // A right click on the header does not sort.
    QTest::mouseClick(header->viewport(), Qt::RightButton, {}, headerPoint(2));
    QCOMPARE(FAdapter->SortColumn(), -1);
    QCOMPARE(names(), (QStringList{"c", "a", "e", "b", "d"}));

    // The first left click sorts descending to e, d, c, b, a. "c" is now at row 2, and the focus
    // follows it there.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, headerPoint(2));
    QCOMPARE(FAdapter->SortColumn(), 2);
    QCOMPARE(names(), (QStringList{"e", "d", "c", "b", "a"}));
    QCOMPARE(header->sortIndicatorSection(), 2);
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    QCOMPARE(FAdapter->GetFocusedRow(), 2);
    QCOMPARE(FView->currentIndex().row(), 2);

    // A second click on the same section switches to ascending.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, headerPoint(2));
    QCOMPARE(names(), (QStringList{"a", "b", "c", "d", "e"}));
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);

    // Clearing the columns also clears the sort indicator.
    FAdapter->ClearColumns();
    QCOMPARE(header->sortIndicatorSection(), -1);
}

void tst_VirtualTreeView::hotRowFollowsThePointer()
{
    QWidget *viewport = FView->viewport();
    const QPoint inRow2 = rowPoint(2);
    // A move with no buttons pressed, sent straight to the viewport, so the real cursor position
    // plays no part.
    QMouseEvent move(QEvent::MouseMove, inRow2, viewport->mapToGlobal(inRow2), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QCOMPARE(FView->HotRow(), 2);

    // Painted in the hot colour away from the text and the grid lines.
    const QRect cell = FView->visualRect(FAdapter->Model()->index(2, 2));
    // Samples 10 pixels in from the cell's right edge at the row's mid-height, away from the short
    // name text and the grid lines.
    const QImage image = viewport->grab().toImage();
    QCOMPARE(image.pixelColor(cell.right() - 10, cell.center().y()),
             TVirtualTreeView::HotRowColour());
    const QRect other = FView->visualRect(FAdapter->Model()->index(3, 2));
    QVERIFY(image.pixelColor(other.right() - 10, other.center().y())
            != TVirtualTreeView::HotRowColour());

    // Leaving the viewport clears the hot row.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(viewport, &leave);
    QCOMPARE(FView->HotRow(), -1);
}

void tst_VirtualTreeView::handOverHotRows()
{
    QWidget *viewport = FView->viewport();
    auto moveTo = [&](const QPoint &at) {
        QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
    };
    moveTo(rowPoint(1));
    // The hand cursor shows over a row, and the arrow shows over the empty space below the rows.
    QCOMPARE(viewport->cursor().shape(), Qt::PointingHandCursor);
    moveTo(QPoint(20, viewport->height() - 5));
    QCOMPARE(viewport->cursor().shape(), Qt::ArrowCursor);
}

void tst_VirtualTreeView::tooltipOnlyForCutOffCells()
{
    FAdapter->SetCell(2, 1, kLongName);
    const QModelIndex longCell = FAdapter->Model()->index(1, 2);
    const QModelIndex shortCell = FAdapter->Model()->index(0, 2);
    // Whether a cell is cut off depends on its text against its cell's width, not on the row.
    QVERIFY(FView->IsCellElided(longCell));
    QVERIFY(!FView->IsCellElided(shortCell));

    QWidget *viewport = FView->viewport();
    const QPoint at = FView->visualRect(longCell).center();
    QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &help);
    // The tooltip carries the full, uncut name.
    QTRY_COMPARE(QToolTip::text(), kLongName);

    const QPoint atShort = FView->visualRect(shortCell).center();
    QHelpEvent helpShort(QEvent::ToolTip, atShort, viewport->mapToGlobal(atShort));
    QApplication::sendEvent(viewport, &helpShort);
    // A help event over a cell that fits must hide the tooltip left by the long cell.
    QTRY_VERIFY(QToolTip::text().isEmpty());
}

// QTEST_MAIN creates a QApplication, which the widgets and pixel grabs need.
QTEST_MAIN(tst_VirtualTreeView)
#include "tst_VirtualTreeView.moc"
