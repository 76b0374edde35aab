#pragma once
// The destination address at the head of a request frame.

#include "protocol/bcd_location.h"

#include <QString>
#include <optional>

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
