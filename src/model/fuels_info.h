#pragma once
// The controller's fuel types: code, price and name of each, and the one
// price format of them all. A plain value with the editing operations the
// fuel types window needs; copying it copies every entry.

#include "protocol/value_types.h"

#include <QList>
#include <QString>

struct TFuelInfo {
    qint32 Code = 0;
    TCurrency Price;
    QString Name;

    friend bool operator==(const TFuelInfo&, const TFuelInfo&) = default;
};

class TFuelsInfo {
public:
    qint32 PriceFormat = 0; // the controller's own encoding, passed through
    QList<TFuelInfo> Fuels; // in the controller's order

    int Count() const { return int(Fuels.size()); }
    // Grows with empty entries or cuts from the end; below 0 counts as 0.
    void SetCount(int count);
    // An empty entry at the end; returns its position.
    int Append();
    // A position outside the list does nothing.
    void Delete(int pos);
    // The entries between shift by one. Nothing happens when the positions
    // are equal or either is outside the list.
    void Move(int from, int to);

    friend bool operator==(const TFuelsInfo&, const TFuelsInfo&) = default;
};
