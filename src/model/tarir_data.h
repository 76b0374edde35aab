#pragma once
// A tank calibration table: the level codes a level gauge measures and the
// volume each stands for. Plain values, copied freely.

#include "protocol/value_types.h"

#include <QList>

struct TTarirPoint {
    qint32 Code = 0;  // the level as the module reports it
    TCurrency Value;  // the volume for that code, four decimals

    friend bool operator==(const TTarirPoint&, const TTarirPoint&) = default;
};

using TTarirData = QList<TTarirPoint>;

// Ascending by code; points with equal codes keep their order.
void SortByCode(TTarirData& table);
