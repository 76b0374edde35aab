#pragma once
// The simulated controller's fuel types. They live in its registers, as on
// a controller: 761 price format, 762 number of fuels, and by fuel (index
// field 26, 1-based) 758 code, 760 price, 759 name. The controller has
// kSimFuelSlots places; those past the count hold code 0, price 0 and an
// empty name, so that a longer list can be written over plain register
// writes. The first fuel is also reached with every index field 0.

#include "model/fuels_info.h"
#include "protocol/register_address.h"

class QJsonValue;
class TSimDevice;
class TSimProfileReader;
struct TSimDeviceState;

constexpr int kSimFuelSlots = 16;
// The longest fuel name the controller keeps; a longer one is refused ("3").
constexpr int kSimFuelNameChars = 32;

enum TSimFuelRegister : qint32 {
    sfCode = 758,
    sfName = 759,
    sfPrice = 760,
    sfPriceFormat = 761,
    sfCount = 762,
};

// 758, 759, 760 of fuel n (1-based).
TRegAddress SimFuelAddress(qint32 code, int fuel);

// Replaces the fuel registers. Throws ESimError for more fuels than places
// or a name code page 1251 cannot carry or the controller cannot keep.
void SetSimFuels(TSimDevice& device, const TFuelsInfo& fuels);
void SetSimFuels(TSimDeviceState& state, const TFuelsInfo& fuels);
// What the registers hold now (the count kept within the places).
TFuelsInfo SimFuelsOf(const TSimDevice& device);

// The profile's "fuels": {"priceFormat": N, "list": [{"code", "price", "name"}]}.
void ApplySimFuelsProfile(const QJsonValue& value, const TSimProfileReader& r, TSimDeviceState& state);
