/*
 * Maps grid cells to table points, three code-value pairs to a row. For example, row 2, column 5
 * is point 2 × 3 + 5 / 2 = 8, and it shows the value because the column is odd.
 */
#include "model/tarir_grid.h"

#include "model/decimal_text.h"

int TarirGridRows(qsizetype points)
{
    return int((points + kTarirGridPairs - 1) / kTarirGridPairs);
}

qsizetype TarirGridPoint(int row, int column)
{
    if (row < 0 || column < 0 || column >= kTarirGridColumns)
        return -1;
    return qsizetype(row) * kTarirGridPairs + column / 2;
}

QString TarirGridText(const TTarirData& table, int row, int column)
{
    const qsizetype i = TarirGridPoint(row, column);
    if (i < 0 || i >= table.size())
        return QString();
    const TTarirPoint& p = table[i];
    return IsTarirCodeColumn(column) ? QString::number(p.Code) : DecimalText(p.Value.Raw, 4, u'.');
}
