#pragma once
// Whether a value can be written under a value type code, and in the user's
// words why not. Input is checked with this before anything is sent, so
// that a value the wire cannot carry is refused as that value's error and is
// never silently changed into another one.

#include <QString>
#include <QVariant>

// The years a date on the wire can carry: two digits, 2000 added.
constexpr int kFirstWireYear = 2000;
constexpr int kLastWireYear = 2099;

// Empty when the value can be written under type.
QString ValueWriteError(const QVariant& value, quint8 type);
