#pragma once
// The controller's fuel types: read into a TFuelsInfo, written back from
// one. Registers 761 (price format) and 762 (count), then per fuel 758
// code, 760 price and 759 name with the fuel's position in index field 26.

#include "driver/action.h"
#include "model/fuels_info.h"
#include "protocol/register_address.h"

// More fuel types than this is a broken answer, not a list to size.
constexpr int kMaxFuels = 999;

class TActionFuelsRead : public TAction {
public:
    TActionFuelsRead();
    // Registers the controller refuses leave their fuels with code 0, price 0
    // and the name "0"; the driver's message is in the batch's error text.
    bool Execute() override;

    TFuelsInfo Fuels;
};

class TActionFuelsWrite : public TAction {
public:
    explicit TActionFuelsWrite(const TFuelsInfo& fuels);
    bool Execute() override;

    const TFuelsInfo Fuels;
};

// The address of 758, 759 or 760 for the fuel at position (1-based).
TRegAddress FuelRegAddress(qint32 code, int position);
