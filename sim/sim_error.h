#pragma once
// The simulator's own failures: a bad profile, a bad register address or
// value handed to the device model, a pseudo-terminal that cannot be made.

#include "protocol/exceptions.h"

class ESimError : public EKelvoException {
public:
    using EKelvoException::EKelvoException;
};
