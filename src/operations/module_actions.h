#pragma once
// One register of an extension module, read or written through the
// controller (command 64). The extension-device window queues one read per
// module parameter: a protected controller, a lapsed session or a lost link
// ends the whole series at the first read that meets it.

#include "driver/action.h"
#include "protocol/records.h"

#include <QVariant>

class TActionReadModReg : public TAction {
public:
    // No caption: "Чтение параметра модуля расширения". The record reads
    // every value by its own kind (ValType starts as a real).
    TActionReadModReg(const TRegAddress& addr, const QString& caption, const QVariant& item, quint64 moduleId);
    bool Execute() override;
    // False (the batch stops) on class 16 or 15 or a lost link.
    bool callAfter() override;

    TRegRec Reg;
    const QVariant Item; // the window's, not used here
    const quint64 ModuleId;
    // The read got through: Reg holds the value or the reason. False for a
    // read that raised or never ran because the series ended before it.
    bool Answered = false;
};

class TActionWriteModReg : public TAction {
public:
    // The record's address, value type and values; its addressing mode
    // becomes 4. No caption: "Запись параметра модуля расширения".
    TActionWriteModReg(const TRegRec& reg, const QString& caption, const QVariant& item, quint64 moduleId);
    bool Execute() override;

    TRegRec Reg;
    const QVariant Item;
    const quint64 ModuleId;
};

// Class 16 or 15, or no link at all: what ends a series of module requests.
bool EndsModuleSeries(const QString& errText);
