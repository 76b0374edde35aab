/*
 * A stable sort by code, so points with equal codes keep their relative order.
 */
#include "model/tarir_data.h"

#include <algorithm>

void SortByCode(TTarirData& table)
{
    std::stable_sort(table.begin(), table.end(),
                     [](const TTarirPoint& a, const TTarirPoint& b) { return a.Code < b.Code; });
}
