/*
 * Drives TVirtualTreeAdapter and the Qt model it exposes. Before each test, init builds a fresh
 * sortable adapter with three columns and attaches a QAbstractItemModelTester that fails the test
 * on any breach of the model contract; cleanup drops the tester before the adapter. The load
 * helper fills rows the way the list loaders do, and column reads one cell back in display order.
 * The tests cover out-of-range reads and writes, row insertion and deletion, the comparison used
 * for sorting, header clicks, stable sorting, focus tracking, batched change signals and status
 * colours.
 */
#include "grid/TVirtualTreeAdapter.h"

#include <QAbstractItemModelTester>
#include <QBrush>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Column c of every row, top to bottom.
QStringList column(const TVirtualTreeAdapter &adapter, int c)
{
    // Reads rows in display order, so after a sort the result shows the sorted order.
    QStringList texts;
    for (int row = 0; row < adapter.GetRowCount(); ++row)
        texts << adapter.GetCell(c, row);
    return texts;
}

// Loads rows the way the list loaders do: cell 0 the serial number, then the given cells.
void load(TVirtualTreeAdapter &adapter, const QList<QStringList> &rows)
{
    // Within one batch the whole load is announced at EndUpdate rather than cell by cell.
    adapter.BeginUpdate();
    adapter.Clear();
    adapter.AddRows(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        // The serial number records load order, which later tests read back to see where each row
        // went.
        adapter.SetCell(0, r, QString::number(r + 1));
        for (int c = 0; c < rows[r].size(); ++c)
            adapter.SetCell(c + 1, r, rows[r][c]);
    }
    adapter.EndUpdate();
}

// Fills only cell 2, the cell that compareRows asks CompareRows to compare.
TGridData rowWith(const QString &text)
{
    TGridData row;
    row.Cells[2] = text;
    return row;
}

// CompareRows may return any magnitude; this folds it to -1, 0 or 1, so 7 gives 1 - 0 = 1 and -3
// gives 0 - 1 = -1.
int sign(int v)
{
    return (v > 0) - (v < 0);
}

} // namespace

class tst_GridAdapter : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void modelStaysConsistentThroughOperations();
    void readingOutsideTheRowsGivesNothing_data();
    void readingOutsideTheRowsGivesNothing();
    void writingOutsideTheRowsChangesNothing_data();
    void writingOutsideTheRowsChangesNothing();
    void deleteRowMovesRowsUpWithTheirTexts();
    void insertRow_data();
    void insertRow();
    void addRows_data();
    void addRows();
    void compareRows_data();
    void compareRows();
    void isNumberText_data();
    void isNumberText();
    void headerClicksFlipTheDirection();
    void headerClicksThatDoNotSort_data();
    void headerClicksThatDoNotSort();
    void sortKeepsTheOrderOfEqualRows();
    void appendedRowGoesToTheBottomOfASortedList();
    void clearColumnsResetsTheSortAndKeepsRows();
    void focusedRowFollowsItsRecord();
    void batchAnnouncesCellsOnceAtTheOutermostEnd();
    void statusColours_data();
    void statusColours();

private:
    std::unique_ptr<TVirtualTreeAdapter> FAdapter;
    std::unique_ptr<QAbstractItemModelTester> FTester;
};

// Runs before each test, so every test starts from an empty three-column adapter.
void tst_GridAdapter::init()
{
    // true makes the adapter sortable; headerClicksThatDoNotSort builds one with false.
    FAdapter = std::make_unique<TVirtualTreeAdapter>(true);
    FTester = std::make_unique<QAbstractItemModelTester>(
        FAdapter->Model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    FAdapter->BeginUpdate();
    FAdapter->ClearColumns();
    FAdapter->AddColumn(QStringLiteral("序号"), 70, true);
    FAdapter->AddColumn(QStringLiteral("ID"), 80, false);
    FAdapter->AddColumn(QStringLiteral("计划名称"), 150, true);
    FAdapter->EndUpdate();
}

void tst_GridAdapter::cleanup()
{
    // The tester goes before the adapter whose model it watches.
    FTester.reset();
    FAdapter.reset();
}

void tst_GridAdapter::modelStaysConsistentThroughOperations()
{
    TVirtualTreeAdapter &a = *FAdapter;
    QAbstractItemModel *model = a.Model();
    QCOMPARE(model->columnCount(), 3);
    QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("计划名称"));

    // Cell 1 holds 7, 3, 5 and cell 2 holds b, a, c, so model column 2 of row 1 shows a.
    load(a, {{"7", "b"}, {"3", "a"}, {"5", "c"}});
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(model->index(1, 2).data().toString(), QStringLiteral("a"));
    QCOMPARE(model->index(1, 2).data(Qt::ToolTipRole).toString(), QStringLiteral("a"));
    QVERIFY(!(model->flags(model->index(0, 0)) & Qt::ItemIsEditable));

    // The first click sorts descending and by number, giving 7, 5, 3.
    a.HeaderClick(1, Qt::LeftButton);
    QCOMPARE(column(a, 1), (QStringList{"7", "5", "3"}));
    a.SetCell(2, 0, QStringLiteral("x"));
    QCOMPARE(model->index(0, 2).data().toString(), QStringLiteral("x"));
    // Cell 1 after each step: 7,5,3,'','' then 7,3,'','' then, inside the batch, 7,3,'',9 then
    // 3,'',9 then 3,'',9,''. Nothing re-sorts on writes or additions, so the 9 stays where it was
    // written.
    a.AddRows(2);
    a.DeleteRow(1);
    // Deletes and additions inside an open, nested batch let the tester check that the deferred
    // announcement names only rows that exist.
    a.BeginUpdate();
    a.SetCell(1, 3, QStringLiteral("9"));
    a.DeleteRow(0);
    a.AddRows(1);
    a.BeginUpdate();
    a.SetCell(2, 3, QStringLiteral("late"));
    a.EndUpdate();
    a.EndUpdate();
    QCOMPARE(model->rowCount(), 4);
    QCOMPARE(column(a, 1), (QStringList{"3", "", "9", ""}));
    QCOMPARE(model->index(3, 2).data().toString(), QStringLiteral("late"));

    // Columns declared again while rows are there: the rows stay.
    a.BeginUpdate();
    // Redeclaring columns keeps the rows and their cells: model column 1 of row 0 still shows 3.
    a.ClearColumns();
    a.AddColumn(QStringLiteral("序号"), 70, true);
    a.AddColumn(QStringLiteral("ID"), 80, false);
    a.EndUpdate();
    QCOMPARE(model->columnCount(), 2);
    QCOMPARE(model->rowCount(), 4);
    QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("3"));

    // Clearing an empty list and clicking a header with no rows must leave the tester silent.
    a.Clear();
    QCOMPARE(model->rowCount(), 0);
    a.Clear();
    a.HeaderClick(0, Qt::LeftButton);
}

void tst_GridAdapter::readingOutsideTheRowsGivesNothing_data()
{
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("row");
    // Cells run from 0 to 50, so 51 is just past the last; row 3 equals the count of the three
    // loaded rows.
    QTest::addRow("column 51") << 51 << 0;
    QTest::addRow("column -1") << -1 << 0;
    QTest::addRow("row count") << 1 << 3;
    QTest::addRow("row -1") << 1 << -1;
    QTest::addRow("far row") << 1 << 1000;
}

void tst_GridAdapter::readingOutsideTheRowsGivesNothing()
{
    QFETCH(int, col);
    QFETCH(int, row);
    load(*FAdapter, {{"1", "a"}, {"2", "b"}, {"3", "c"}});
    QCOMPARE(FAdapter->GetCell(col, row), QString());
    // For column 51 or -1 the row itself exists, so GetRow is expected to return null only where
    // the column is in range and the row is not.
    if (col >= 0 && col <= 50)
        QVERIFY(!FAdapter->GetRow(row));
}

void tst_GridAdapter::writingOutsideTheRowsChangesNothing_data()
{
    // Uses the same out-of-range positions as the reading test.
    readingOutsideTheRowsGivesNothing_data();
}

void tst_GridAdapter::writingOutsideTheRowsChangesNothing()
{
    QFETCH(int, col);
    QFETCH(int, row);
    load(*FAdapter, {{"1", "a"}, {"2", "b"}, {"3", "c"}});
    // A rejected write must not announce any change.
    QSignalSpy changed(FAdapter->Model(), &QAbstractItemModel::dataChanged);
    FAdapter->SetCell(col, row, QStringLiteral("new"));
    QCOMPARE(FAdapter->GetRowCount(), 3);
    QCOMPARE(changed.count(), 0);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < TGridData::CellCount; ++c)
            QVERIFY(FAdapter->GetRow(r)->Cells[c] != QStringLiteral("new"));
    // The last cell is still an ordinary cell.
    FAdapter->SetCell(50, 2, QStringLiteral("kept"));
    QCOMPARE(FAdapter->GetCell(50, 2), QStringLiteral("kept"));
}

void tst_GridAdapter::deleteRowMovesRowsUpWithTheirTexts()
{
    load(*FAdapter, {{"11", "a"}, {"12", "b"}, {"13", "c"}});
    // Both indexes fall outside rows 0 to 2, so nothing is deleted.
    FAdapter->DeleteRow(-1);
    FAdapter->DeleteRow(3);
    QCOMPARE(FAdapter->GetRowCount(), 3);

    FAdapter->DeleteRow(0);
    QCOMPARE(column(*FAdapter, 0), (QStringList{"2", "3"})); // nothing renumbers
    QCOMPARE(column(*FAdapter, 1), (QStringList{"12", "13"}));
}

void tst_GridAdapter::insertRow_data()
{
    QTest::addColumn<int>("at");
    QTest::addColumn<QStringList>("names"); // afterwards, top to bottom
    QTest::addColumn<int>("focused");       // the row the focus is on afterwards
    // The focus starts on "c" (row 2); a cell of "b" (row 1) changes in the same batch.
    QTest::addRow("at the top") << 0 << QStringList{"", "a", "b", "c"} << 3;
    QTest::addRow("just above the focus") << 2 << QStringList{"a", "b", "", "c"} << 3;
    QTest::addRow("at the bottom") << 3 << QStringList{"a", "b", "c", ""} << 2;
    QTest::addRow("past the bottom") << 4 << QStringList{"a", "b", "c"} << 2;
    QTest::addRow("negative") << -1 << QStringList{"a", "b", "c"} << 2;
}

// The rows below move down with their texts, the focus stays with its row, and a batch still
// announces the cell it changed where that cell now is.
void tst_GridAdapter::insertRow()
{
    QFETCH(int, at);
    QFETCH(QStringList, names);
    QFETCH(int, focused);
    TVirtualTreeAdapter &a = *FAdapter;
    // Cell 1 holds 11, 12, 13; the two clicks sort descending and then ascending, leaving a, b, c
    // in load order.
    load(a, {{"11", "a"}, {"12", "b"}, {"13", "c"}});
    a.HeaderClick(1, Qt::LeftButton); // sorted: an inserted row still goes where it is put
    a.HeaderClick(1, Qt::LeftButton);
    a.SetFocusedRow(2);
    QSignalSpy changed(a.Model(), &QAbstractItemModel::dataChanged);

    a.BeginUpdate();
    // Writing the text b already holds still counts: even where nothing is inserted, exactly one
    // dataChanged arrives.
    a.SetCell(2, 1, QStringLiteral("b"));
    a.InsertRow(at);
    a.EndUpdate();

    QCOMPARE(column(a, 2), names);
    QCOMPARE(a.GetFocusedRow(), focused);
    // The announced range must cover b's row after the insert, for example row 2 when inserting at
    // the top.
    const int b = int(names.indexOf(QStringLiteral("b")));
    QCOMPARE(changed.count(), 1);
    QVERIFY(changed.at(0).at(0).toModelIndex().row() <= b);
    QVERIFY(changed.at(0).at(1).toModelIndex().row() >= b);
}

void tst_GridAdapter::addRows_data()
{
    QTest::addColumn<int>("count");
    QTest::addRow("none") << 0;
    QTest::addRow("negative") << -2;
    QTest::addRow("three") << 3;
}

void tst_GridAdapter::addRows()
{
    QFETCH(int, count);
    QSignalSpy inserted(FAdapter->Model(), &QAbstractItemModel::rowsInserted);
    FAdapter->AddRows(count);
    // Zero and negative counts add nothing and send no rowsInserted; three rows arrive in a single
    // rowsInserted.
    const int expected = std::max(count, 0);
    QCOMPARE(FAdapter->GetRowCount(), expected);
    QCOMPARE(inserted.count(), expected > 0 ? 1 : 0);
    for (int r = 0; r < expected; ++r)
        for (const QString &cell : FAdapter->GetRow(r)->Cells)
            QVERIFY(cell.isEmpty());
}

// Number texts compare by value with the fraction rounded: 1.2 equals 1.4 and 1.5 equals 1, but
// 1.51 and 3.50000000000000000001 exceed their whole part. All digits count, since the two
// 21-digit values would be equal as doubles. Other texts compare by code unit after ASCII is
// folded to upper case.
void tst_GridAdapter::compareRows_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("expected");
    QTest::addRow("case-blind") << "abc"
                                << "ABC" << 0;
    QTest::addRow("9 before 10") << "9"
                                 << "10" << -1;
    // One side is not a number, so both compare as text, and 1 (0x31) sorts below a.
    QTest::addRow("number against text as text") << "10"
                                                 << "abc" << -1;
    QTest::addRow("1.2 equals 1.4") << "1.2"
                                    << "1.4" << 0;
    QTest::addRow("half rounds to even 0") << "1.5"
                                           << "1" << 0;
    QTest::addRow("just over half") << "1.51"
                                    << "1" << 1;
    QTest::addRow("one and a half rounds to 2") << "1"
                                                << "2.5" << -1;
    QTest::addRow("leading zeros") << "007"
                                   << "7" << 0;
    QTest::addRow("beyond double precision") << "123456789012345678901"
                                             << "123456789012345678902" << -1;
    QTest::addRow("long fraction under half") << "3.49999999999999999999"
                                              << "3" << 0;
    QTest::addRow("long fraction over half") << "3.50000000000000000001"
                                             << "3" << 1;
    QTest::addRow("prefix first") << "ab"
                                  << "abc" << -1;
    // Folding to upper case gives A_ against AB, and _ (0x5F) is above B (0x42); folding to lower
    // would put _ below b (0x62).
    QTest::addRow("folds to upper case") << "a_"
                                         << "aB" << 1;
    // é is U+00E9 and É is U+00C9, so unfolded é is greater.
    QTest::addRow("no folding beyond ASCII") << "é"
                                             << "É" << 1;
    QTest::addRow("times as text") << "08:00:00"
                                   << "10:00:00" << -1;
    // 启 is U+542F and 禁 is U+7981, so the enabled text sorts first.
    QTest::addRow("status texts by code unit") << "已启用"
                                               << "已禁用" << -1;
    QTest::addRow("both empty") << ""
                                << "" << 0;
    // The empty text is not a number, so it compares as text and comes first.
    QTest::addRow("empty first") << ""
                                 << "0" << -1;
}

void tst_GridAdapter::compareRows()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, expected);
    QCOMPARE(sign(TGridModel::CompareRows(rowWith(a), rowWith(b), 2)), expected);
    // Swapping the sides must flip the sign, which makes the order antisymmetric.
    QCOMPARE(sign(TGridModel::CompareRows(rowWith(b), rowWith(a), 2)), -expected);
}

// Only ASCII digits, with at most one dot that has digits on both sides, count as a number: no
// sign, blank, bare dot, colon, dash or full-width digit.
void tst_GridAdapter::isNumberText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("number");
    QTest::addRow("10") << "10" << true;
    QTest::addRow("007") << "007" << true;
    QTest::addRow("3.5") << "3.5" << true;
    QTest::addRow("-5") << "-5" << false;
    QTest::addRow("leading blank") << " 5" << false;
    QTest::addRow(".5") << ".5" << false;
    QTest::addRow("5.") << "5." << false;
    QTest::addRow("1.2.3") << "1.2.3" << false;
    QTest::addRow("time") << "08:00:00" << false;
    QTest::addRow("date") << "2015-04-16" << false;
    QTest::addRow("empty") << "" << false;
    QTest::addRow("full-width digit") << "５" << false;
}

void tst_GridAdapter::isNumberText()
{
    QFETCH(QString, text);
    QFETCH(bool, number);
    QCOMPARE(TGridModel::IsNumberText(text), number);
}

void tst_GridAdapter::headerClicksFlipTheDirection()
{
    TVirtualTreeAdapter &a = *FAdapter;
    load(a, {{"1", "b"},
             {"2", "c"},
             {"3", "a"},
             {"4", "d"},
             {"5", "e"},
             {"6", "f"},
             {"7", "g"},
             {"8", "h"},
             {"9", "i"},
             {"10", "j"}});
    // No column is sorted after a load.
    QCOMPARE(a.SortColumn(), -1);
    QSignalSpy sortChanged(&a, &TVirtualTreeAdapter::SortChanged);

    // The serial numbers sort as numbers, so 10 comes first, where text order would put 9 above
    // it.
    a.HeaderClick(0, Qt::LeftButton);
    QCOMPARE(a.SortColumn(), 0);
    QCOMPARE(a.SortDirection(), Qt::DescendingOrder);
    QCOMPARE(column(a, 0).mid(0, 3), (QStringList{"10", "9", "8"}));

    a.HeaderClick(0, Qt::LeftButton);
    QCOMPARE(a.SortDirection(), Qt::AscendingOrder);
    QCOMPARE(column(a, 0).mid(0, 3), (QStringList{"1", "2", "3"}));

    // Another column flips too: after ascending it sorts descending.
    a.HeaderClick(2, Qt::LeftButton);
    QCOMPARE(a.SortColumn(), 2);
    QCOMPARE(a.SortDirection(), Qt::DescendingOrder);
    QCOMPARE(column(a, 2).mid(0, 3), (QStringList{"j", "i", "h"}));
    // One SortChanged is sent per click.
    QCOMPARE(sortChanged.count(), 3);
}

void tst_GridAdapter::headerClicksThatDoNotSort_data()
{
    QTest::addColumn<bool>("sortable");
    QTest::addColumn<int>("column");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addRow("right button") << true << 0 << Qt::RightButton;
    QTest::addRow("middle button") << true << 0 << Qt::MiddleButton;
    // -1 stands for a click beside the headers, and 3 is one past the three columns.
    QTest::addRow("empty header area") << true << -1 << Qt::LeftButton;
    QTest::addRow("past the last column") << true << 3 << Qt::LeftButton;
    QTest::addRow("not sortable") << false << 0 << Qt::LeftButton;
}

void tst_GridAdapter::headerClicksThatDoNotSort()
{
    QFETCH(bool, sortable);
    QFETCH(int, column);
    QFETCH(Qt::MouseButton, button);
    TVirtualTreeAdapter a(sortable);
    a.AddColumn(QStringLiteral("序号"), 70, true);
    a.AddColumn(QStringLiteral("ID"), 80, false);
    a.AddColumn(QStringLiteral("名称"), 80, false);
    load(a, {{"1"}, {"3"}, {"2"}});

    a.HeaderClick(column, button);
    QCOMPARE(a.SortColumn(), -1);
    // The :: reaches the helper function, which the local column variable hides.
    QCOMPARE(::column(a, 1), (QStringList{"1", "3", "2"}));
    // Nor does it count as a flip: the next real click still sorts descending.
    if (sortable) {
        // Sorts descending: 3, 2, 1.
        a.HeaderClick(1, Qt::LeftButton);
        QCOMPARE(::column(a, 1), (QStringList{"3", "2", "1"}));
    }
}

void tst_GridAdapter::sortKeepsTheOrderOfEqualRows()
{
    TVirtualTreeAdapter &a = *FAdapter;
    // Cell 1 holds numbers that compare equal in groups; cell 0 keeps the load order.
    load(a, {{"1.2", "x"}, {"5"}, {"1.4"}, {"ABC"}, {"5.3"}, {"abc"}, {"1.1"}});
    a.HeaderClick(1, Qt::LeftButton); // descending
    // Rows group by rounded value: 1.2, 1.4 and 1.1 (rows 1, 3, 7) equal 1; 5 and 5.3 (rows 2, 5)
    // equal 5; ABC and abc (rows 4, 6) are equal text and sort above the numbers, since 5 is below
    // A. Each group keeps load order in both directions.
    QCOMPARE(column(a, 0), (QStringList{"4", "6", "2", "5", "1", "3", "7"}));
    a.HeaderClick(1, Qt::LeftButton); // ascending
    QCOMPARE(column(a, 0), (QStringList{"1", "3", "7", "2", "5", "4", "6"}));
}

void tst_GridAdapter::appendedRowGoesToTheBottomOfASortedList()
{
    TVirtualTreeAdapter &a = *FAdapter;
    load(a, {{"20"}, {"30"}, {"10"}});
    a.HeaderClick(1, Qt::LeftButton);
    QCOMPARE(column(a, 1), (QStringList{"30", "20", "10"}));

    a.BeginUpdate();
    a.AddRows(1);
    a.SetCell(0, a.GetRowCount() - 1, QStringLiteral("4"));
    a.SetCell(1, a.GetRowCount() - 1, QStringLiteral("99"));
    a.EndUpdate();
    // Appended rows are not sorted in, so 99 stays last although the list sorts descending.
    QCOMPARE(column(a, 1), (QStringList{"30", "20", "10", "99"}));
}

void tst_GridAdapter::clearColumnsResetsTheSortAndKeepsRows()
{
    TVirtualTreeAdapter &a = *FAdapter;
    load(a, {{"20", "b"}, {"30", "a"}, {"10", "c"}});
    a.HeaderClick(1, Qt::LeftButton);
    QSignalSpy columnsChanged(&a, &TVirtualTreeAdapter::ColumnsChanged);

    a.ClearColumns();
    QCOMPARE(a.SortColumn(), -1);
    QCOMPARE(a.Columns().size(), 0);
    QCOMPARE(a.Model()->columnCount(), 0);
    QCOMPARE(columnsChanged.count(), 1);
    // The rows keep their sorted order rather than returning to load order, and their cells stay
    // readable even with no columns.
    QCOMPARE(column(a, 1), (QStringList{"30", "20", "10"}));
    QCOMPARE(column(a, 2), (QStringList{"a", "b", "c"}));
    QCOMPARE(a.GetRowCount(), 3);
}

void tst_GridAdapter::focusedRowFollowsItsRecord()
{
    TVirtualTreeAdapter &a = *FAdapter;
    load(a, {{"b"}, {"d"}, {"a"}, {"c"}, {"e"}});
    QSignalSpy focus(&a, &TVirtualTreeAdapter::FocusedRowChanged);
    auto focusedName = [&] { return a.GetCell(1, a.GetFocusedRow()); };

    // Row 5 does not exist, so the focus stays -1 and, being unchanged, sends no signal.
    a.SetFocusedRow(5);
    QCOMPARE(a.GetFocusedRow(), -1);
    a.SetFocusedRow(3);
    QCOMPARE(focusedName(), QStringLiteral("c"));

    a.HeaderClick(1, Qt::LeftButton); // e d c b a
    QCOMPARE(a.GetFocusedRow(), 2);
    QCOMPARE(focusedName(), QStringLiteral("c"));

    a.DeleteRow(0); // a row above
    QCOMPARE(a.GetFocusedRow(), 1);
    QCOMPARE(focusedName(), QStringLiteral("c"));
    a.DeleteRow(2); // a row below
    QCOMPARE(a.GetFocusedRow(), 1);

    a.DeleteRow(1); // the focused row itself
    QCOMPARE(a.GetFocusedRow(), -1);

    a.SetFocusedRow(0);
    a.Clear();
    QCOMPARE(a.GetFocusedRow(), -1);

    // One signal per real change: SetFocusedRow(3), the sort, the delete above, the delete of the
    // focused row, SetFocusedRow(0) and Clear; the delete below sends none.
    const QList<int> expected{3, 2, 1, -1, 0, -1};
    QCOMPARE(focus.count(), int(expected.size()));
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(focus.at(i).at(0).toInt(), expected[i]);
}

void tst_GridAdapter::batchAnnouncesCellsOnceAtTheOutermostEnd()
{
    TVirtualTreeAdapter &a = *FAdapter;
    a.AddRows(5);
    QSignalSpy changed(a.Model(), &QAbstractItemModel::dataChanged);

    // Outside a batch each write is announced at once, for that cell alone.
    a.SetCell(2, 1, QStringLiteral("one"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex(), a.Model()->index(1, 2));
    changed.clear();

    a.BeginUpdate();
    a.BeginUpdate();
    a.SetCell(1, 3, QStringLiteral("x"));
    a.SetCell(1, 1, QStringLiteral("y"));
    // Closing the inner batch announces nothing; only the outermost EndUpdate does.
    a.EndUpdate();
    a.SetCell(1, 2, QStringLiteral("z"));
    // Cell 10 is not a model column, so its row 4 stays out of the announced range.
    a.SetCell(10, 4, QStringLiteral("not shown"));
    QCOMPARE(changed.count(), 0);
    a.EndUpdate();
    QCOMPARE(changed.count(), 1);
    // A single range covers rows 1 to 3 and every model column from 0 to 2.
    QCOMPARE(changed.at(0).at(0).toModelIndex(), a.Model()->index(1, 0));
    QCOMPARE(changed.at(0).at(1).toModelIndex(), a.Model()->index(3, 2));

    // An unmatched EndUpdate does not open a batch the other way.
    a.EndUpdate();
    a.SetCell(1, 0, QStringLiteral("w"));
    // The count rises from 1 to 2 because this write is announced immediately.
    QCOMPARE(changed.count(), 2);
}

void tst_GridAdapter::statusColours_data()
{
    QTest::addColumn<TStatusColours>("colours");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("colour"); // invalid: the list's default colour
    const auto plan = TStatusColours::PlanStatus;
    const auto queue = TStatusColours::QueueStatus;
    // Plan lists colour only the two plan states, and only when the whole text matches.
    QTest::addRow("enabled") << plan << "已启用" << QColor(0, 128, 0);
    QTest::addRow("disabled") << plan << "已禁用" << QColor(255, 0, 0);
    QTest::addRow("only the whole text") << plan << "已启用 " << QColor();
    QTest::addRow("queue states not in plan lists") << plan << "正在播放" << QColor();
    // Queue lists colour playing, waiting, failed and not played; completed keeps the default
    // colour.
    QTest::addRow("playing") << queue << "正在播放" << QColor(0, 128, 0);
    QTest::addRow("waiting") << queue << "等待播放" << QColor(0, 0, 255);
    QTest::addRow("failed") << queue << "播放失败" << QColor(255, 0, 0);
    QTest::addRow("not played") << queue << "未播放" << QColor(255, 0, 0);
    QTest::addRow("completed") << queue << "成功完成" << QColor();
    QTest::addRow("plan states not in the queue") << queue << "已启用" << QColor();
    QTest::addRow("plain list") << TStatusColours::None << "已启用" << QColor();
}

void tst_GridAdapter::statusColours()
{
    QFETCH(TStatusColours, colours);
    QFETCH(QString, text);
    QFETCH(QColor, colour);
    FAdapter->SetStatusColours(colours);
    FAdapter->AddRows(1);
    // Any column: a plan named like a status is painted like one.
    FAdapter->SetCell(2, 0, text);
    const QVariant foreground = FAdapter->Model()->index(0, 2).data(Qt::ForegroundRole);
    // An invalid colour means the model returns no ForegroundRole data at all.
    if (!colour.isValid())
        QVERIFY(!foreground.isValid());
    else
        QCOMPARE(foreground.value<QBrush>().color(), colour);
}

// Runs without a GUI application object.
QTEST_GUILESS_MAIN(tst_GridAdapter)
#include "tst_GridAdapter.moc"
