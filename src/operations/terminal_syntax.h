#pragma once
// The terminal's request syntax: one typed line becomes a list of commands
// with typed arguments and, optionally, the packet address to send them to.
//
//   A0 A00 A12 A0123+2     packet address
//   C10                    a new command with code 10
//   R565.-16.1             register address        m / m3    skipped argument(s)
//   b0101                  bit field               'text'    string as typed
//   "41 42"                string of hex bytes     $1F 0x1F  integer
//   20.06.05  20.06.05_12:30:00  150  10.5          date, date-time, integer, real

#include "protocol/records.h"
#include "protocol/kh_address.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct TTerminalRequest {
    std::optional<TkhAddress> Address;
    QList<TCmdRec> Commands;
};

// Splits a line into tokens: quoted tokens run to their closing quote (to the
// end of the line when it is missing); spaces inside double quotes vanish.
QStringList TerminalTokens(const QString& line);

// Throws EKelvoException with "Некорректный формат запроса", "Не указана
// команда" or "Некорректный адрес регистра: " and the address text.
TTerminalRequest ParseTerminalLine(const QString& line);
