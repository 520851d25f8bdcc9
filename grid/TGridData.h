#pragma once

#include <QString>

#include <array>

// The record of one grid row: cell N is shown in the column with index N.
struct TGridData
{
    static constexpr int CellCount = 51;
    std::array<QString, CellCount> Cells;
};
