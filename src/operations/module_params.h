#pragma once
// A module's parameters as the extension-device window reads and writes
// them: the register address of a parameter for the chosen element (key or
// gauge), what a read does to the parameter, the record a write sends, and
// the checks made on an edited text before anything is sent.

#include "model/param.h"
#include "protocol/records.h"

#include <optional>

class TActionReadModReg;

// Messages of a module register are those of command 64.
constexpr qint32 kModuleCommandCode = 64;

inline const QString kBadParamValueText = QStringLiteral("Введено некорректное значение параметра");
inline const QString kNoModuleText = QStringLiteral("Не выбрано дополнительное устройство");

// The parameter's register, thirty fields of 1, and element in the field of
// the parameter's group: none for the device's own parameters, 16 for a
// gauge's, 24 for a key's, 3 for a module's.
TRegAddress ModuleParamAddress(const TParam& param, qint32 element);

// How a parameter came out of a read.
enum class TModReadOutcome {
    Fresh,    // Value and PendingValue hold what was read
    Status,   // not supported or temporarily unavailable: StatusText says so
    Failed,   // another code: the parameter is left as it was
    NotRead,  // the read raised or never ran: the parameter shows no value
};
// Takes the read into param and says how it came out.
TModReadOutcome TakeModuleRead(TParam& param, const TActionReadModReg& read);

// The value an edited text stands for, or none when it does not convert
// (an empty text included).
std::optional<TValueEx> ParseModuleEdit(const TParam& param, const QString& text);

// The pending value equals the value read: as many elements, numbers equal
// as numbers (the module answers an integer as a real), others equal.
bool PendingSameAsValue(const TParam& param);
// "Новое значение совпадает со старым. Все равно записать?" with both values.
QString SameValueQuestion(const TParam& param);

// The record that writes param's PendingValue for element: mode 4, the
// parameter's KindCode.
TRegRec ModuleWriteRec(const TParam& param, qint32 element);
