#pragma once
// What the tool knows of the extension modules behind the controller without
// asking them: the name of each module type, and the parameters of the two
// kinds it configures, the touch keyboard (type 3) and the level-gauge
// interface (type 4). Their parameters are catalogues of TParam like the
// main window's; a module of any other type has none.

#include "model/param_catalogue.h"

#include <optional>

enum TModuleType : qint32 {
    mtKeyboard = 3, // touch keyboard: parameters per key (group 9)
    mtGauge = 4,    // level-gauge interface: parameters per gauge (group 6), calibration tables
};

// "Kelvo-520" .. "Kelvo-550" for types 1..4, "Серия " before type 3's;
// "Тип N" for any other type.
QString ModuleTypeName(qint32 type);

// Appends the parameters of a module type in their order; the in-house rows
// only when inHouse is set. Nothing for a type without parameters.
void BuildModuleCatalogue(TParamList& list, qint32 type, bool inHouse);
inline void BuildModuleCatalogue(TParamList& list, qint32 type)
{
    BuildModuleCatalogue(list, type, InHouseMode());
}

// The header a group's parameters stand under in the module's tree:
// " Параметры устройства", " Параметры уровнемера", " Параметры кнопки",
// " Параметры группы N" for any other group.
QString ModuleGroupTitle(int group);

// The element a module's per-element parameters are for: its label and how
// many there are. None for types whose elements the tool does not know.
struct TModuleElements {
    QString Label; // "№ клавиши", "№ уровнемера"
    int Count = 1;
};
std::optional<TModuleElements> ModuleElements(qint32 type);

// Only a level gauge holds calibration tables.
inline bool HasCalibrationTables(qint32 type)
{
    return type == mtGauge;
}
