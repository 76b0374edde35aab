#pragma once
// Register addresses and error codes share one shape: 31 signed components,
// where anything below 2 is a default component.

#include <QString>
#include <array>
#include <optional>

constexpr int kAddrComponents = 31;
// A component on the wire has at most five digits.
constexpr qint32 kMaxAddrComponent = 99999;
using TRegAddress = std::array<qint32, kAddrComponents>;

// An address with every component default (1).
TRegAddress DefaultRegAddress();
// Register number n with components 1..30 set to 0 (the "register number alone" form).
TRegAddress RegAddressOf(qint32 reg);

inline bool IsDefaultComponent(qint32 c) { return c < 2; }

// "565.-16.1": parts are integers; -k skips k components, others set the next
// one. None for a text the wire cannot carry: a component above 99999, a
// skip beyond the 31st component.
std::optional<TRegAddress> ParseRegAddrText(const QString& text);
// Components up to the last one that is 2 or more, component 0 always written.
QString RegAddrText(const TRegAddress& addr);
// Same joining rule for error codes: "5", "4.5", "3.10.2".
QString ErrCodeText(const TRegAddress& code);
