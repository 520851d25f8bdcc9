#include "grid/TVirtualTreeAdapter.h"
#include "grid/TVirtualTreeView.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

#include <memory>

namespace {

const QString kLongName = QStringLiteral("一个很长很长很长很长很长很长很长很长很长很长的计划名称");

} // namespace

class tst_VirtualTreeView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void appliesTheListLook();
    void rightClickLeavesTheFocusedRow();
    void focusFollowsTheAdapter();
    void deletingTheFocusedRowLeavesNoFocus();
    void declaringColumnsAgainKeepsTheFocus();
    void headerLeftClickSortsThroughTheHeaderWidget();
    void hotRowFollowsThePointer();
    void tooltipOnlyForCutOffCells();

private:
    QPoint rowPoint(int row) const;
    QPoint headerPoint(int column) const;
    QStringList names() const;

    std::unique_ptr<TVirtualTreeAdapter> FAdapter;
    std::unique_ptr<TVirtualTreeView> FView;
};

void tst_VirtualTreeView::init()
{
    FAdapter = std::make_unique<TVirtualTreeAdapter>(true);
    FAdapter->SetStatusColours(TStatusColours::PlanStatus);
    FView = std::make_unique<TVirtualTreeView>();
    FView->Bind(FAdapter.get());

    // Columns declared and rows loaded after binding, as the main window does.
    TVirtualTreeAdapter &a = *FAdapter;
    a.BeginUpdate();
    a.ClearColumns();
    a.AddColumn(QStringLiteral("序号"), 70, true);
    a.AddColumn(QStringLiteral("ID"), 80, false);
    a.AddColumn(QStringLiteral("计划名称"), 150, true);
    a.EndUpdate();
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

    FView->resize(500, 300);
    FView->show();
    QVERIFY(QTest::qWaitForWindowExposed(FView.get()));
}

void tst_VirtualTreeView::cleanup()
{
    FView.reset();
    FAdapter.reset();
}

QPoint tst_VirtualTreeView::rowPoint(int row) const
{
    return FView->visualRect(FAdapter->Model()->index(row, 0)).center();
}

QPoint tst_VirtualTreeView::headerPoint(int column) const
{
    const QHeaderView *header = FView->header();
    return {header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
            header->height() / 2};
}

QStringList tst_VirtualTreeView::names() const
{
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
    QCOMPARE(v.header()->height(), 25);
    QCOMPARE(v.visualRect(FAdapter->Model()->index(0, 0)).height(), 22);
    QCOMPARE(v.model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("计划名称"));
    QCOMPARE(v.frameShape(), QFrame::NoFrame);
    QCOMPARE(v.selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(v.selectionMode(), QAbstractItemView::SingleSelection);
    QVERIFY(v.header()->sectionsMovable());
    QVERIFY(!v.rootIsDecorated());
}

void tst_VirtualTreeView::rightClickLeavesTheFocusedRow()
{
    QWidget *viewport = FView->viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, rowPoint(1));
    QCOMPARE(FAdapter->GetFocusedRow(), 1);

    QTest::mouseClick(viewport, Qt::RightButton, {}, rowPoint(3));
    QTest::mouseDClick(viewport, Qt::RightButton, {}, rowPoint(3));
    QCOMPARE(FAdapter->GetFocusedRow(), 1);
    QCOMPARE(FView->currentIndex().row(), 1);
    QCOMPARE(FView->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(FView->selectionModel()->selectedRows().first().row(), 1);

    QTest::mouseClick(viewport, Qt::MiddleButton, {}, rowPoint(2));
    QCOMPARE(FAdapter->GetFocusedRow(), 2);

    QTest::keyClick(FView.get(), Qt::Key_Down);
    QCOMPARE(FAdapter->GetFocusedRow(), 3);
}

void tst_VirtualTreeView::focusFollowsTheAdapter()
{
    FAdapter->SetFocusedRow(4);
    QCOMPARE(FView->currentIndex().row(), 4);
    QVERIFY(FView->selectionModel()->isRowSelected(4, {}));
    FAdapter->SetFocusedRow(-1);
    QVERIFY(!FView->currentIndex().isValid());
    QVERIFY(!FView->selectionModel()->hasSelection());
}

void tst_VirtualTreeView::deletingTheFocusedRowLeavesNoFocus()
{
    QTest::mouseClick(FView->viewport(), Qt::LeftButton, {}, rowPoint(2));
    FAdapter->DeleteRow(2);
    QCOMPARE(FAdapter->GetFocusedRow(), -1);
    QVERIFY(!FView->selectionModel()->hasSelection());

    QTest::mouseClick(FView->viewport(), Qt::LeftButton, {}, rowPoint(3));
    FAdapter->DeleteRow(0);
    QCOMPARE(FAdapter->GetFocusedRow(), 2);
    QCOMPARE(FView->currentIndex().row(), 2);
    QCOMPARE(FAdapter->GetCell(2, 2), QStringLiteral("d"));
}

void tst_VirtualTreeView::declaringColumnsAgainKeepsTheFocus()
{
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
    QTest::mouseClick(FView->viewport(), Qt::LeftButton, {}, rowPoint(0)); // "c"

    QTest::mouseClick(header->viewport(), Qt::RightButton, {}, headerPoint(2));
    QCOMPARE(FAdapter->SortColumn(), -1);
    QCOMPARE(names(), (QStringList{"c", "a", "e", "b", "d"}));

    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, headerPoint(2));
    QCOMPARE(FAdapter->SortColumn(), 2);
    QCOMPARE(names(), (QStringList{"e", "d", "c", "b", "a"}));
    QCOMPARE(header->sortIndicatorSection(), 2);
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    QCOMPARE(FAdapter->GetFocusedRow(), 2);
    QCOMPARE(FView->currentIndex().row(), 2);

    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, headerPoint(2));
    QCOMPARE(names(), (QStringList{"a", "b", "c", "d", "e"}));
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);

    FAdapter->ClearColumns();
    QCOMPARE(header->sortIndicatorSection(), -1);
}

void tst_VirtualTreeView::hotRowFollowsThePointer()
{
    QWidget *viewport = FView->viewport();
    const QPoint inRow2 = rowPoint(2);
    QMouseEvent move(QEvent::MouseMove, inRow2, viewport->mapToGlobal(inRow2), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QCOMPARE(FView->HotRow(), 2);

    // Painted in the hot colour away from the text and the grid lines.
    const QRect cell = FView->visualRect(FAdapter->Model()->index(2, 2));
    const QImage image = viewport->grab().toImage();
    QCOMPARE(image.pixelColor(cell.right() - 10, cell.center().y()),
             TVirtualTreeView::HotRowColour());
    const QRect other = FView->visualRect(FAdapter->Model()->index(3, 2));
    QVERIFY(image.pixelColor(other.right() - 10, other.center().y())
            != TVirtualTreeView::HotRowColour());

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(viewport, &leave);
    QCOMPARE(FView->HotRow(), -1);
}

void tst_VirtualTreeView::tooltipOnlyForCutOffCells()
{
    FAdapter->SetCell(2, 1, kLongName);
    const QModelIndex longCell = FAdapter->Model()->index(1, 2);
    const QModelIndex shortCell = FAdapter->Model()->index(0, 2);
    QVERIFY(FView->IsCellElided(longCell));
    QVERIFY(!FView->IsCellElided(shortCell));

    QWidget *viewport = FView->viewport();
    const QPoint at = FView->visualRect(longCell).center();
    QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &help);
    QTRY_COMPARE(QToolTip::text(), kLongName);

    const QPoint atShort = FView->visualRect(shortCell).center();
    QHelpEvent helpShort(QEvent::ToolTip, atShort, viewport->mapToGlobal(atShort));
    QApplication::sendEvent(viewport, &helpShort);
    QTRY_VERIFY(QToolTip::text().isEmpty());
}

QTEST_MAIN(tst_VirtualTreeView)
#include "tst_VirtualTreeView.moc"
