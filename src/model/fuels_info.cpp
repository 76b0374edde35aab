/*
 * Bounds-checked list edits for TFuelsInfo. Out-of-range positions are ignored instead of reaching
 * QList, whose index operations require valid positions.
 */
#include "model/fuels_info.h"

#include <algorithm>

void TFuelsInfo::SetCount(int count)
{
    Fuels.resize(std::max(count, 0));
}

int TFuelsInfo::Append()
{
    Fuels.append(TFuelInfo());
    return Count() - 1;
}

void TFuelsInfo::Delete(int pos)
{
    if (pos >= 0 && pos < Count())
        Fuels.removeAt(pos);
}

void TFuelsInfo::Move(int from, int to)
{
    if (from == to || from < 0 || to < 0 || from >= Count() || to >= Count())
        return;
    Fuels.move(from, to);
}
