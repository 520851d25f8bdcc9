/*
 * Holds one list's rows as owned TGridData records and serves them to Qt views as a flat table.
 * The column count comes from FColumns; the texts come from each row's fixed cells. Every change
 * goes through a method that emits the matching model signal. Inside a BeginUpdate/EndUpdate
 * batch, SetCell only widens the FDirtyFirst..FDirtyLast range. Row insertion, removal and sorting
 * shift that range with the rows, and EndUpdate repaints it in one dataChanged. Sorting is a
 * stable merge sort that also moves the persistent indexes.
 */
#include "grid/TGridModel.h"

#include "GHelper/Sqlite/PlanRecords.h"

#include <QBrush>
#include <QVarLengthArray>

#include <cstring>
#include <numeric>

namespace {

using Digits = QVarLengthArray<char, 64>;

// The sign of a - b rounded to the nearest integer (ties to even) for two texts that pass
// IsNumberText. Worked out on the decimal digits, so long numbers keep every digit.
int compareNumbers(QStringView a, QStringView b)
{
    // Whole holds the digits before the point with leading zeros dropped; Fraction holds the
    // digits after it and is empty when there is no point.
    struct Parts
    {
        QStringView Whole, Fraction;
    };
    auto split = [](QStringView text) {
        const qsizetype dot = text.indexOf(u'.');
        Parts p{dot < 0 ? text : text.left(dot), dot < 0 ? QStringView() : text.mid(dot + 1)};
        // Dropping leading zeros lets "007" and "7" line up. Missing trailing fraction digits are
        // filled with 0 below, so trailing zeros need no stripping.
        while (!p.Whole.isEmpty() && p.Whole.front() == u'0')
            p.Whole = p.Whole.mid(1);
        return p;
    };
    const Parts pa = split(a), pb = split(b);
    // Example: a = "12.5" and b = "3.75" give wholeLen 2 and fracLen 2. Their digits become
    // 1,2,5,0 and 0,3,7,5.
    const qsizetype wholeLen = std::max(pa.Whole.size(), pb.Whole.size());
    const qsizetype fracLen = std::max(pa.Fraction.size(), pb.Fraction.size());
    // Both numbers as digit strings of one length with the point at wholeLen.
    auto digits = [&](const Parts &p) {
        Digits d(wholeLen + fracLen, 0);
        for (qsizetype i = 0; i < p.Whole.size(); ++i)
            d[wholeLen - p.Whole.size() + i] = char(p.Whole[i].unicode() - u'0');
        for (qsizetype i = 0; i < p.Fraction.size(); ++i)
            d[wholeLen + i] = char(p.Fraction[i].unicode() - u'0');
        return d;
    };
    Digits da = digits(pa), db = digits(pb);
    // Each byte holds a digit value from 0 to 9 and the point sits at the same place in both
    // strings, so memcmp orders them by value. For 1250 against 0375, a is larger and sign is 1.
    const int order = std::memcmp(da.data(), db.data(), da.size());
    if (order == 0)
        return 0;
    const int sign = order < 0 ? -1 : 1;
    if (fracLen == 0)
        return sign; // whole numbers that differ differ by at least 1
    // The larger number goes first, so the subtraction never ends with a leftover borrow.
    if (sign < 0)
        std::swap(da, db);
    // da - db, then against one half: the difference rounds to 0 exactly when it is <= 0.5.
    int borrow = 0;
    // Subtracts right to left in place, carrying the borrow: 1250 - 0375 leaves 0875, which is
    // 8.75.
    for (qsizetype i = da.size() - 1; i >= 0; --i) {
        int d = da[i] - db[i] - borrow;
        borrow = d < 0;
        da[i] = char(d + (borrow ? 10 : 0));
    }
    // Builds 0.5 in the same layout: all zeros, with 5 as the first fraction digit. 0875 is above
    // 0050, so sign is returned. For "1.2" and "1.4" the difference 0020 is not above it, so they
    // compare equal.
    Digits half(da.size(), 0);
    half[wholeLen] = 5;
    return std::memcmp(da.data(), half.data(), da.size()) > 0 ? sign : 0;
}

// Only the ASCII letters fold (to upper case); everything else compares by UTF-16 code unit.
int compareText(QStringView a, QStringView b)
{
    // Subtracting 32 maps a..z onto A..Z. For "abc" against "ABD" the first difference is C
    // against D, giving -1.
    auto fold = [](char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; };
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t ca = fold(a[i].unicode()), cb = fold(b[i].unicode());
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    // When one text is a prefix of the other, the shorter one sorts first: "ab" before "abc".
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

QVariant statusColour(TStatusColours colours, const QString &text)
{
    // Function-local statics: each status text is fetched once, on the first call, and kept for
    // the rest of the run.
    static const QString enabled = PlanStatusText(PlanStatus::Enabled);
    static const QString disabled = PlanStatusText(PlanStatus::Disabled);
    static const QString playing = PlanStatusText(PlanStatus::Playing);
    static const QString waiting = PlanStatusText(PlanStatus::Waiting);
    static const QString failed = PlanStatusText(PlanStatus::PlayFailed);
    static const QString notPlayed = PlanStatusText(PlanStatus::NotPlayed);
    static const QString interrupted = PlanStatusText(PlanStatus::Interrupted);
    static const QString shutdownFailed = PlanStatusText(PlanStatus::ShutdownFailed);
    static const QString restartFailed = PlanStatusText(PlanStatus::RestartFailed);
    static const QString abortFailed = PlanStatusText(PlanStatus::AbortFailed);

    // None, and any text not listed, fall through to an empty QVariant, which leaves the view's
    // default colour.
    switch (colours) {
    case TStatusColours::None:
        break;
    case TStatusColours::PlanStatus:
        if (text == enabled)
            return QBrush(QColor(0, 128, 0));
        if (text == disabled)
            return QBrush(QColor(255, 0, 0));
        break;
    case TStatusColours::QueueStatus:
        if (text == playing)
            return QBrush(QColor(0, 128, 0));
        if (text == waiting)
            return QBrush(QColor(0, 0, 255));
        if (text == failed || text == notPlayed || text == interrupted || text == shutdownFailed
            || text == restartFailed || text == abortFailed)
            return QBrush(QColor(255, 0, 0));
        break;
    }
    return {};
}

} // namespace

TGridModel::TGridModel(QObject *parent)
    : QAbstractTableModel(parent)
{}

TGridModel::~TGridModel() = default;

int TGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : RowCount();
}

int TGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(FColumns.size());
}

QVariant TGridModel::data(const QModelIndex &index, int role) const
{
    // checkIndex rejects indexes of other models and those outside rowCount/columnCount, so
    // FRows[index.row()] below stays in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int column = index.column();
    // Columns past the CellCount stored cells have no storage. They display an empty string and
    // answer no other role.
    if (column >= TGridData::CellCount)
        return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    const QString &text = FRows[index.row()]->Cells[column];
    // Notes apply only in FNotesColumn. Elsewhere note is cend without a hash lookup, so noted is
    // false.
    const auto note = column == FNotesColumn ? FCellNotes.constFind(text) : FCellNotes.cend();
    const bool noted = note != FCellNotes.cend();
    switch (role) {
    case Qt::DisplayRole:
        return text;
    case Qt::ToolTipRole:
        return noted ? *note : text;
    case Qt::ForegroundRole:
        // A noted cell's red takes precedence over the status colour.
        return noted ? QVariant(QBrush(QColor(255, 0, 0))) : statusColour(FStatusColours, text);
    default:
        return {};
    }
}

QVariant TGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0
        || section >= FColumns.size())
        return {};
    return FColumns[section].Caption;
}

Qt::ItemFlags TGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // No ItemIsEditable flag, so cell texts change only through SetCell.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

TGridData *TGridModel::Row(int ARow) const
{
    if (ARow < 0 || ARow >= RowCount())
        return nullptr;
    return FRows[ARow].get();
}

void TGridModel::AppendRows(int ACount)
{
    if (ACount <= 0)
        return;
    const int first = RowCount();
    // The range covers the appended rows: 5 rows plus 3 gives 5..7. The dirty range needs no shift
    // because nothing after it moves.
    beginInsertRows({}, first, first + ACount - 1);
    FRows.reserve(FRows.size() + ACount);
    for (int i = 0; i < ACount; ++i)
        FRows.push_back(std::make_unique<TGridData>());
    endInsertRows();
}

void TGridModel::InsertRow(int ARow)
{
    if (ARow < 0 || ARow > RowCount())
        return;
    beginInsertRows({}, ARow, ARow);
    FRows.insert(FRows.begin() + ARow, std::make_unique<TGridData>());
    endInsertRows();
    // Example: with dirty rows 3..6, an insert at 5 gives 3..7 and an insert at 2 gives 4..7.
    if (FDirtyFirst <= FDirtyLast) {
        // The changed rows from there moved down with the rest.
        if (FDirtyFirst >= ARow)
            ++FDirtyFirst;
        if (FDirtyLast >= ARow)
            ++FDirtyLast;
    }
}

void TGridModel::RemoveRow(int ARow)
{
    if (!Row(ARow))
        return;
    beginRemoveRows({}, ARow, ARow);
    FRows.erase(FRows.begin() + ARow);
    endRemoveRows();
    // The comparison is strict for FDirtyFirst, because removing that row moves the next one into
    // its place. With dirty rows 3..6, removing 3 gives 3..5 and removing 7 changes nothing. With
    // 3..3, removing 3 gives 3..2, which is empty.
    if (FDirtyFirst <= FDirtyLast) {
        // The changed rows below the removed one moved up with it.
        if (FDirtyFirst > ARow)
            --FDirtyFirst;
        if (FDirtyLast >= ARow)
            --FDirtyLast;
    }
}

void TGridModel::RemoveAllRows()
{
    if (FRows.empty())
        return;
    // One reset instead of a removal: views drop their row state at once, fast for any count.
    beginResetModel();
    FRows.clear();
    endResetModel();
    FDirtyFirst = 0;
    FDirtyLast = -1;
}

// After the swap, rows holds the old records. They are destroyed when the parameter goes out of
// scope, after endResetModel.
void TGridModel::ResetRows(std::vector<std::unique_ptr<TGridData>> rows)
{
    beginResetModel();
    FRows.swap(rows);
    endResetModel();
    FDirtyFirst = 0;
    FDirtyLast = -1;
}

void TGridModel::SetCell(int ACol, int ARow, const QString &value)
{
    TGridData *row = Row(ARow);
    if (!row || ACol < 0 || ACol >= TGridData::CellCount)
        return;
    row->Cells[ACol] = value;
    // A column index of columnCount or more has no view index, so the text is kept without any
    // signal.
    if (ACol >= columnCount())
        return; // stored, never shown
    // Within a batch, rows 8 and then 2 widen the range to 2..8. The rows between them are
    // repainted too.
    if (InBatch()) {
        if (FDirtyFirst > FDirtyLast) {
            FDirtyFirst = FDirtyLast = ARow;
        } else {
            FDirtyFirst = std::min(FDirtyFirst, ARow);
            FDirtyLast = std::max(FDirtyLast, ARow);
        }
        return;
    }
    const QModelIndex cell = index(ARow, ACol);
    emit dataChanged(cell, cell);
}

std::vector<int> TGridModel::SortRows(int AColumn, Qt::SortOrder AOrder)
{
    const int count = RowCount();
    // order[i] is the former index of the row that goes to position i.
    std::vector<int> order(count);
    std::iota(order.begin(), order.end(), 0);
    auto before = [&](int a, int b) {
        const int c = CompareRows(*FRows[a], *FRows[b], AColumn);
        return AOrder == Qt::AscendingOrder ? c < 0 : c > 0;
    };
    // A bottom-up merge sort of our own: the comparison is not a strict weak order (1.2 equals
    // 1.4 and 1.4 equals 1.8, yet 1.2 comes before 1.8), which the standard algorithms are
    // not allowed to be given. A merge never reads outside its runs whatever it is told.
    std::vector<int> buffer(count);
    // Each pass merges neighbouring runs of width from order into buffer, then swaps the two
    // vectors. For 5 rows, width 1 merges (0,1),(2,3),(4); width 2 merges (0-1,2-3),(4); width 4
    // merges (0-3,4).
    for (int width = 1; width < count; width *= 2) {
        for (int lo = 0; lo < count; lo += 2 * width) {
            const int mid = std::min(lo + width, count);
            const int hi = std::min(lo + 2 * width, count);
            int i = lo, j = mid, k = lo;
            while (i < mid && j < hi)
                buffer[k++] = before(order[j], order[i]) ? order[j++] : order[i++];
            while (i < mid)
                buffer[k++] = order[i++];
            while (j < hi)
                buffer[k++] = order[j++];
        }
        order.swap(buffer);
    }

    // newIndex inverts order: order {2,0,1} gives newIndex {1,2,0}.
    std::vector<int> newIndex(count);
    for (int i = 0; i < count; ++i)
        newIndex[order[i]] = i;

    // Between the two layout signals, persistent indexes such as a view's current and selected
    // cells move to their rows' new positions, so the selection follows the record.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex &p : from)
        to.append(index(newIndex[p.row()], p.column()));
    changePersistentIndexList(from, to);

    std::vector<std::unique_ptr<TGridData>> sorted(count);
    for (int i = 0; i < count; ++i)
        sorted[i] = std::move(FRows[order[i]]);
    FRows.swap(sorted);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);

    if (FDirtyFirst <= FDirtyLast) {
        // Rows changed in an open batch are now scattered; repaint them all at its end.
        FDirtyFirst = 0;
        FDirtyLast = count - 1;
    }
    // The adapter uses this to carry its focused row to the new position.
    return newIndex;
}

void TGridModel::AppendColumn(const QString &ACaption, int AWidth, bool AVisible)
{
    // The new column goes last. Rows already hold cells up to CellCount, so any text stored for
    // this index shows at once.
    const int column = columnCount();
    beginInsertColumns({}, column, column);
    FColumns.append(TGridColumn{ACaption, AWidth, AVisible});
    endInsertColumns();
}

void TGridModel::RemoveAllColumns()
{
    const int count = columnCount();
    if (count == 0)
        return;
    beginRemoveColumns({}, 0, count - 1);
    // Only the column descriptions go; every row's cell texts stay stored.
    FColumns.clear();
    endRemoveColumns();
}

void TGridModel::BeginUpdate()
{
    // A nesting depth, so inner Begin/End pairs do not end the outer batch.
    ++FBatchDepth;
}

bool TGridModel::EndUpdate()
{
    // An EndUpdate with no open batch does nothing and reports false.
    if (FBatchDepth == 0)
        return false;
    if (--FBatchDepth > 0)
        return false;
    // The range is clamped to the last row so the index never points past the end.
    const int last = std::min(FDirtyLast, RowCount() - 1);
    const int columns = columnCount();
    // One signal covers every column of the dirty rows, for the three roles that data answers.
    if (FDirtyFirst <= last && columns > 0)
        emit dataChanged(index(FDirtyFirst, 0), index(last, columns - 1),
                         {Qt::DisplayRole, Qt::ToolTipRole, Qt::ForegroundRole});
    // The range is left empty for the next batch.
    FDirtyFirst = 0;
    FDirtyLast = -1;
    return true;
}

void TGridModel::SetStatusColours(TStatusColours colours)
{
    if (colours == FStatusColours)
        return;
    FStatusColours = colours;
    const int rows = RowCount(), columns = columnCount();
    // Only ForegroundRole is announced, because no text changed.
    if (rows > 0 && columns > 0)
        emit dataChanged(index(0, 0), index(rows - 1, columns - 1), {Qt::ForegroundRole});
}

void TGridModel::SetCellNotes(int column, QHash<QString, QString> notes)
{
    if (column == FNotesColumn && notes == FCellNotes)
        return;
    const int before = FNotesColumn;
    FNotesColumn = column;
    FCellNotes = std::move(notes);
    const int rows = RowCount(), columns = columnCount();
    // Both the old and the new column are repainted, so old marks vanish and new ones appear. A
    // column of -1 is skipped.
    for (int c : {before, column})
        if (rows > 0 && c >= 0 && c < columns)
            emit dataChanged(index(0, c), index(rows - 1, c),
                             {Qt::ForegroundRole, Qt::ToolTipRole});
}

int TGridModel::CompareRows(const TGridData &A, const TGridData &B, int AColumn)
{
    // An out-of-range column makes all rows equal, so a sort keeps the current order.
    if (AColumn < 0 || AColumn >= TGridData::CellCount)
        return 0;
    const QString &a = A.Cells[AColumn];
    const QString &b = B.Cells[AColumn];
    // A mixed pair compares as text: "10" against "abc" puts '1' before 'A'.
    if (IsNumberText(a) && IsNumberText(b))
        return compareNumbers(a, b);
    return compareText(a, b);
}

bool TGridModel::IsNumberText(const QString &text)
{
    // No sign, no exponent, and no leading or trailing point. "12" and "0.5" pass; ".5", "5.",
    // "-1" and "1.2.3" fail.
    if (text.isEmpty() || text.front() == u'.' || text.back() == u'.')
        return false;
    int points = 0;
    for (QChar c : text) {
        if (c == u'.') {
            if (++points > 1)
                return false;
        } else if (c < u'0' || c > u'9') {
            return false;
        }
    }
    return true;
}
