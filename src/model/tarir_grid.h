#pragma once
// A calibration table laid out for the screen: three points to a row, each
// as a "Код" and a "Значение" column, row by row.

#include "model/tarir_data.h"

#include <QString>

constexpr int kTarirGridPairs = 3;
constexpr int kTarirGridColumns = 2 * kTarirGridPairs;

// ceil(points / 3).
int TarirGridRows(qsizetype points);
// The point a cell shows: 3 × row + column / 2; -1 outside the grid.
qsizetype TarirGridPoint(int row, int column);
inline bool IsTarirCodeColumn(int column)
{
    return column % 2 == 0;
}
// The code in decimal, or the value with "." and no trailing zeros; blank
// past the last point.
QString TarirGridText(const TTarirData& table, int row, int column);
