#pragma once
// Command 19, the device information: the request every dialling controller
// is greeted with, and what it says of itself in the answer.

#include <QByteArray>
#include <QString>

#include <optional>

// Command 19 to A00 with sequence nibble 10: D0 07 00 A1 9D 5C 9F.
QByteArray DeviceInfoRequest();

struct TDeviceInfo {
    QString Name;
    quint32 Id = 0;
};

// The name and ID of a frame whose first command is 19 with a string and
// then an integer (0 .. 2^32-1); none for any other bytes.
std::optional<TDeviceInfo> ParseDeviceInfo(const QByteArray& frame);
