#pragma once
// The extension-device window's arbitrary request: any register of the
// module, named by its address text ("620.-15.2"), read by its own kind and
// written back under the kind the read found. The checks here come before
// anything is sent; each raises the text the window shows.

#include "protocol/records.h"

#include <optional>

inline const QString kReadBeforeWriteText = QStringLiteral("Считайте параметр перед записью");

// The address a typed text names. Raises "Указан некорректный адрес
// регистра (text)" for a text that is not one (or one the wire cannot carry).
TRegAddress ModuleAddressFromText(const QString& text);

// The last read that got a value: where, and the value type it came as.
struct TModuleRandomRead {
    TRegAddress Addr = DefaultRegAddress();
    quint8 Type = vtReal;
};

// The value as the tab shows it: the elements joined by one blank.
QString ModuleRandomValueText(const TRegRec& reg);

// The record that writes valueText to the register addrText names, under
// the type of the last read of that same register. Raises, in this order:
// the address message; "Считайте параметр перед записью" without such a
// read; "Введено некорректное число" for a real that does not read (the
// separator is "," when the text has one, "." otherwise);
// "Неподдерживаемый тип параметра (n)" for a type other than 4 and 7.
TRegRec ModuleRandomWriteRec(const QString& addrText, const QString& valueText,
                             const std::optional<TModuleRandomRead>& last);
