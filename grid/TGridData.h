#pragma once

#include <QString>

#include <cstddef>
#include <iterator>
#include <vector>

// The cells of one grid row: CellCount of them as the grid sees them, stored only up to the last
// one written. A plan fills its first 13, and 100,000 rows of 51 texts each would hold 120 MB of
// empty ones.
class TGridCells
{
public:
    static constexpr int Count = 51;

    const QString &operator[](int AIndex) const
    {
        Q_ASSERT(AIndex >= 0 && AIndex < Count);
        return std::size_t(AIndex) < FStored.size() ? FStored[std::size_t(AIndex)] : Empty();
    }
    QString &operator[](int AIndex)
    {
        Q_ASSERT(AIndex >= 0 && AIndex < Count);
        if (std::size_t(AIndex) >= FStored.size())
            FStored.resize(std::size_t(AIndex) + 1);
        return FStored[std::size_t(AIndex)];
    }
    static constexpr int size() { return Count; }

    // All Count cells, the empty ones beyond the stored included.
    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = QString;
        using difference_type = std::ptrdiff_t;
        using pointer = const QString *;
        using reference = const QString &;

        const_iterator() = default;
        const_iterator(const TGridCells *ACells, int AIndex)
            : FCells(ACells)
            , FIndex(AIndex)
        {}
        reference operator*() const { return (*FCells)[FIndex]; }
        pointer operator->() const { return &(*FCells)[FIndex]; }
        const_iterator &operator++()
        {
            ++FIndex;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator was = *this;
            ++FIndex;
            return was;
        }
        bool operator==(const const_iterator &AOther) const = default;

    private:
        const TGridCells *FCells = nullptr;
        int FIndex = 0;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, Count}; }

private:
    static const QString &Empty()
    {
        static const QString empty;
        return empty;
    }

    std::vector<QString> FStored;
};

// The record of one grid row: cell N is shown in the column with index N.
struct TGridData
{
    static constexpr int CellCount = TGridCells::Count;
    TGridCells Cells;
};
