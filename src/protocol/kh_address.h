#pragma once
// The destination address at the head of a request frame.

#include "protocol/bcd_location.h"

#include <QString>
#include <optional>

// How a request is addressed: the driver turns the mode into the address at
// the head of the frame from its device ID and logical number.
enum TAddrMode : quint8 {
    amBroadcast = 0,       // every device, and none answers
    amBroadcastAnswer = 1, // every device, with an answer
    amNetwork = 2,         // the device ID as a network address
    amDeviceLogical = 3,   // the device ID and the logical number
    amCurrent = 4,         // the current destination (see TDestination)
};

struct TkhAddress {
    enum TKind : quint8 {
        akBroadcast = 0,       // "A0": nobody answers
        akBroadcastAnswer = 1, // "A00"
        akNetwork = 2,         // "A"n
        akDeviceId = 3,        // "A0"n or "A0"n"+"m
        akNone = 5,            // nothing written
    };

    quint8 Kind = akBroadcastAnswer;
    quint64 N = 0; // network address or device ID
    quint64 M = 0; // logical device number

    static TkhAddress Broadcast() { return {akBroadcast, 0, 0}; }
    static TkhAddress BroadcastAnswer() { return {akBroadcastAnswer, 0, 0}; }
    static TkhAddress Network(quint64 n) { return {akNetwork, n, 0}; }
    static TkhAddress DeviceId(quint64 n, quint64 m = 0) { return {akDeviceId, n, m}; }

    // "A0", "A00", "A12", "A0123", "A0123+2" (the letter in either case).
    static std::optional<TkhAddress> FromText(const QString& text);
    QString Text() const;

    // Needs room for every nibble; a network address or device ID has at
    // most 10 digits and a logical number at most 3.
    bool WriteTo(TBCDLocation& loc, int room) const;

    friend bool operator==(const TkhAddress&, const TkhAddress&) = default;
};
