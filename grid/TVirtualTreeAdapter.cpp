#include "grid/TVirtualTreeAdapter.h"

#include "grid/TGridModel.h"

#include <QScopedValueRollback>
#include <QVarLengthArray>

namespace {

using Digits = QVarLengthArray<char, 64>;

// The sign of a - b rounded to the nearest integer (ties to even) for two texts that pass
// IsNumberText. Worked out on the decimal digits, so long numbers keep every digit.
int compareNumbers(QStringView a, QStringView b)
{
    struct Parts
    {
        QStringView Whole, Fraction;
    };
    auto split = [](QStringView text) {
        const qsizetype dot = text.indexOf(u'.');
        Parts p{dot < 0 ? text : text.left(dot), dot < 0 ? QStringView() : text.mid(dot + 1)};
        while (!p.Whole.isEmpty() && p.Whole.front() == u'0')
            p.Whole = p.Whole.mid(1);
        return p;
    };
    const Parts pa = split(a), pb = split(b);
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
    const int order = std::memcmp(da.data(), db.data(), da.size());
    if (order == 0)
        return 0;
    const int sign = order < 0 ? -1 : 1;
    if (fracLen == 0)
        return sign; // whole numbers that differ differ by at least 1
    if (sign < 0)
        std::swap(da, db);
    // da - db, then against one half: the difference rounds to 0 exactly when it is <= 0.5.
    int borrow = 0;
    for (qsizetype i = da.size() - 1; i >= 0; --i) {
        int d = da[i] - db[i] - borrow;
        borrow = d < 0;
        da[i] = char(d + (borrow ? 10 : 0));
    }
    Digits half(da.size(), 0);
    half[wholeLen] = 5;
    return std::memcmp(da.data(), half.data(), da.size()) > 0 ? sign : 0;
}

// Only the ASCII letters fold (to upper case); everything else compares by UTF-16 code unit.
int compareText(QStringView a, QStringView b)
{
    auto fold = [](char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; };
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t ca = fold(a[i].unicode()), cb = fold(b[i].unicode());
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

} // namespace

TVirtualTreeAdapter::TVirtualTreeAdapter(bool ASortable, QObject *parent)
    : QObject(parent)
    , FSortable(ASortable)
    , FModel(std::make_unique<TGridModel>(*this))
{}

TVirtualTreeAdapter::~TVirtualTreeAdapter() = default;

QAbstractItemModel *TVirtualTreeAdapter::Model() const
{
    return FModel.get();
}

int TVirtualTreeAdapter::GetRowCount() const
{
    return FModel->RowCount();
}

void TVirtualTreeAdapter::AddRows(int ACount)
{
    FModel->AppendRows(ACount);
}

QString TVirtualTreeAdapter::GetCell(int ACol, int ARow) const
{
    const TGridData *row = GetRow(ARow);
    if (!row || ACol < 0 || ACol >= TGridData::CellCount)
        return {};
    return row->Cells[ACol];
}

void TVirtualTreeAdapter::SetCell(int ACol, int ARow, const QString &value)
{
    FModel->SetCell(ACol, ARow, value);
}

void TVirtualTreeAdapter::DeleteRow(int ARow)
{
    if (!FModel->Row(ARow))
        return;
    const int previous = FFocusedRow;
    if (FFocusedRow == ARow)
        FFocusedRow = -1;
    else if (FFocusedRow > ARow)
        --FFocusedRow;
    {
        QScopedValueRollback moving(FMovingRows, true);
        FModel->RemoveRow(ARow);
    }
    if (FFocusedRow != previous)
        emit FocusedRowChanged(FFocusedRow);
}

TGridData *TVirtualTreeAdapter::GetRow(int ARow)
{
    return FModel->Row(ARow);
}

const TGridData *TVirtualTreeAdapter::GetRow(int ARow) const
{
    return FModel->Row(ARow);
}

void TVirtualTreeAdapter::Clear()
{
    const int previous = FFocusedRow;
    FFocusedRow = -1;
    {
        QScopedValueRollback moving(FMovingRows, true);
        FModel->RemoveAllRows();
    }
    if (previous != -1)
        emit FocusedRowChanged(-1);
}

void TVirtualTreeAdapter::BeginUpdate()
{
    FModel->BeginUpdate();
}

void TVirtualTreeAdapter::EndUpdate()
{
    if (FModel->EndUpdate() && FColumnsChangedInBatch) {
        FColumnsChangedInBatch = false;
        emit ColumnsChanged();
    }
}

void TVirtualTreeAdapter::SetFocusedRow(int ARow)
{
    if (FMovingRows)
        return;
    if (ARow < 0 || ARow >= GetRowCount())
        ARow = -1;
    if (ARow == FFocusedRow)
        return;
    FFocusedRow = ARow;
    emit FocusedRowChanged(ARow);
}

void TVirtualTreeAdapter::AddColumn(const QString &ACaption, int AWidth, bool AVisible)
{
    {
        QScopedValueRollback moving(FMovingRows, true);
        FModel->AppendColumn(ACaption, AWidth, AVisible);
    }
    if (FModel->InBatch())
        FColumnsChangedInBatch = true;
    else
        emit ColumnsChanged();
}

void TVirtualTreeAdapter::ClearColumns()
{
    {
        // A view loses its current cell with the columns; the focused row stays.
        QScopedValueRollback moving(FMovingRows, true);
        FModel->RemoveAllColumns();
    }
    if (FSortColumn != -1) {
        FSortColumn = -1;
        emit SortChanged(FSortColumn, FSortDirection);
    }
    if (FModel->InBatch())
        FColumnsChangedInBatch = true;
    else
        emit ColumnsChanged();
}

void TVirtualTreeAdapter::HeaderClick(int AColumn, Qt::MouseButton AButton)
{
    if (!FSortable || AButton != Qt::LeftButton || AColumn < 0 || AColumn >= FColumns.size())
        return;
    FSortColumn = AColumn;
    FSortDirection =
        FSortDirection == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    const int previous = FFocusedRow;
    {
        QScopedValueRollback moving(FMovingRows, true);
        const std::vector<int> newIndex = FModel->SortRows(FSortColumn, FSortDirection);
        if (FFocusedRow >= 0)
            FFocusedRow = newIndex[FFocusedRow];
    }
    emit SortChanged(FSortColumn, FSortDirection);
    if (FFocusedRow != previous)
        emit FocusedRowChanged(FFocusedRow);
}

void TVirtualTreeAdapter::SetStatusColours(TStatusColours colours)
{
    if (colours == FStatusColours)
        return;
    FStatusColours = colours;
    const int rows = GetRowCount(), columns = FModel->columnCount();
    if (rows > 0 && columns > 0)
        emit FModel->dataChanged(FModel->index(0, 0), FModel->index(rows - 1, columns - 1),
                                 {Qt::ForegroundRole});
}

int TVirtualTreeAdapter::CompareRows(const TGridData &A, const TGridData &B, int AColumn)
{
    if (AColumn < 0 || AColumn >= TGridData::CellCount)
        return 0;
    const QString &a = A.Cells[AColumn];
    const QString &b = B.Cells[AColumn];
    if (IsNumberText(a) && IsNumberText(b))
        return compareNumbers(a, b);
    return compareText(a, b);
}

bool TVirtualTreeAdapter::IsNumberText(const QString &text)
{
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
