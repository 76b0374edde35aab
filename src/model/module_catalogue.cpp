/*
 * Holds the fixed parameter tables of the two module types the tool configures, plus lookups that
 * name module types and group headers and give per-element counts. BuildModuleCatalogue picks a
 * table by type and appends its rows through AddParamRows, passing inHouse along for the rows
 * marked InHouse. ModuleTypeName, ModuleGroupTitle and ModuleElements map a number straight to a
 * result and share no state. Group numbers in the tables, pgDevice, pgTank and pgKey, are the ones
 * ModuleGroupTitle names. Limits and defaults in the rows are stored for display; the module does
 * its own checking.
 */
#include "model/module_catalogue.h"
#include "model/param_rows.h"

namespace {

// Limits are the modules' own; the tool keeps them with the parameters but
// leaves the checking to the module.
const TParamRow kKeyboardParams[] = {
    {.Reg = 367, .Group = pgDevice, .Form = fIntegerRO, .Name = "Версия ПО"},
    {.Reg = 724, .Group = pgDevice, .Form = fInteger, .Name = "Предел обнаружения нажатия", .Default = 4, .Min = 0, .Max = 255},
    {.Reg = 725, .Group = pgDevice, .Form = fReal, .Name = "Компенсация отрицательного дрейфа, с", .Default = 4.0, .Min = 0.2, .Max = 25.4, .Decimals = 1},
    {.Reg = 726, .Group = pgDevice, .Form = fReal, .Name = "Компенсация положительного дрейфа, с", .Default = 1.0, .Min = 0.2, .Max = 25.4, .Decimals = 1},
    {.Reg = 727, .Group = pgDevice, .Form = fReal, .Name = "Выдержка при удерживании до перекалибровки, с", .Default = 0, .Min = 0, .Max = 51.0, .Decimals = 1},
    {.Reg = 728, .Group = pgDevice, .Form = fReal, .Name = "Время удержания дрейфа, с", .Default = 4.0, .Min = 0, .Max = 51.0, .Decimals = 1},
    {.Reg = 729, .Group = pgDevice, .Form = fInteger, .Name = "Порог перекалибровки", .Default = 1, .Min = 0, .Max = 4},
    {.Reg = 812, .Group = pgDevice, .Form = fInteger, .Name = "*** Время выдержки прикосновения, мс", .Default = 130, .Min = 65, .Max = 260, .InHouse = true},
    {.Reg = 813, .Group = pgDevice, .Form = fInteger, .Name = "*** Максимальное время залипания, с", .Default = 4, .Min = 2, .Max = 48, .InHouse = true},
    {.Reg = 721, .Group = pgKey, .Form = fInteger, .Name = "Порог обнаружения", .Default = 10, .Min = 3, .Max = 255},
    {.Reg = 722, .Group = pgKey, .Form = fInteger, .Name = "Гистерезис", .Default = 3, .Min = 0, .Max = 3},
    {.Reg = 723, .Group = pgKey, .Form = fInteger, .Name = "Группа примыкающих ключей", .Default = 0, .Min = 0, .Max = 7},
    {.Reg = 814, .Group = pgKey, .Form = fInteger, .Name = "*** Соотношение токов светодиодов", .Default = 4, .Min = 1, .Max = 8, .InHouse = true},
    {.Reg = 816, .Group = pgKey, .Form = fInteger, .Name = "*** Минимальное приращение", .Default = 40, .Min = 4, .Max = 512, .InHouse = true},
    {.Reg = 817, .Group = pgKey, .Form = fReal, .Name = "*** Минимальная скорость приближения", .Default = 8.0, .Min = 1.0, .Max = 200.0, .Decimals = 1, .InHouse = true},
    {.Reg = 818, .Group = pgKey, .Form = fReal, .Name = "*** Минимальное торможение", .Default = 10.0, .Min = 1.0, .Max = 200.0, .Decimals = 1, .InHouse = true},
    {.Reg = 819, .Group = pgKey, .Form = fReal, .Name = "*** Максимальная скорость в зоне прикосновения", .Default = 1.0, .Min = 1.0, .Max = 200.0, .Decimals = 1, .InHouse = true},
    {.Reg = 820, .Group = pgKey, .Form = fReal, .Name = "*** Максимальные колебания сигнала в зоне прикосновения", .Default = 12.0, .Min = 1.0, .Max = 200.0, .Decimals = 1, .InHouse = true},
};

// Apart from the gauge's address and its level unit, these rows are read-only readings. The
// address range 1..12 matches the 12 gauges ModuleElements gives for this type.
const TParamRow kGaugeParams[] = {
    {.Reg = 53, .Group = pgDevice, .Form = fIntegerRO, .Name = "Номер релиза"},
    {.Reg = 55, .Group = pgDevice, .Form = fIntegerRO, .Name = "Вариант проекта"},
    {.Reg = 113, .Group = pgDevice, .Form = fIntegerRO, .Name = "Счетчик обновлений ПО"},
    {.Reg = 367, .Group = pgDevice, .Form = fIntegerRO, .Name = "Версия ПО"},
    {.Reg = 668, .Group = pgDevice, .Form = fIntegerRO, .Name = "*** Остаток стека", .InHouse = true},
    {.Reg = 618, .Group = pgTank, .Form = fInteger, .Name = "Адрес уровнемера", .Min = 1, .Max = 12},
    {.Reg = 619, .Group = pgTank, .Form = fList, .Name = "Единица измерения уровня", .Items = R"~("метры";"миллиметры")~"},
    {.Reg = 620, .Group = pgTank, .Form = fRealRO, .Name = "Уровень основного поплавка в емкости, м", .Decimals = 3},
    {.Reg = 621, .Group = pgTank, .Form = fRealRO, .Name = "Средняя температура в емкости, С", .Decimals = 3},
    {.Reg = 622, .Group = pgTank, .Form = fRealRO, .Name = "Общий объем топлива в емкости, л", .Decimals = 3},
    {.Reg = 623, .Group = pgTank, .Form = fRealRO, .Name = "Масса топлива в емкости, кг", .Decimals = 3},
    {.Reg = 624, .Group = pgTank, .Form = fRealRO, .Name = "Объем основного продукта в емкости, л", .Decimals = 3},
    {.Reg = 625, .Group = pgTank, .Form = fRealRO, .Name = "Уровень подтоварной жидкости в емкоcти, м", .Decimals = 3},
    {.Reg = 676, .Group = pgTank, .Form = fRealRO, .Name = "Плотность топлива в емкости, кг/м3", .Decimals = 2},
};

// The designations of types 1..4.
const char* const kDesignations[] = {"520", "530", "540", "550"};

} // namespace

// For example, type 2 gives "Kelvo-530", type 3 gives "Серия Kelvo-540", and type 7 gives "Тип 7".
QString ModuleTypeName(qint32 type)
{
    // This check keeps type - 1 inside the four-entry kDesignations.
    if (type < 1 || type > 4)
        return QStringLiteral("Тип %1").arg(type);
    const QString name = QStringLiteral("Kelvo-") + QLatin1String(kDesignations[type - 1]);
    return type == mtKeyboard ? QStringLiteral("Серия ") + name : name;
}

// The list is appended to, not cleared. A type other than the keyboard or the gauge adds nothing.
void BuildModuleCatalogue(TParamList& list, qint32 type, bool inHouse)
{
    if (type == mtKeyboard)
        AddParamRows(list, kKeyboardParams, inHouse);
    else if (type == mtGauge)
        AddParamRows(list, kGaugeParams, inHouse);
}

// Each title keeps its leading blank. An unknown group number falls back to a numbered title, for
// example " Параметры группы 12".
QString ModuleGroupTitle(int group)
{
    switch (group) {
    case pgDevice:
        return QStringLiteral(" Параметры устройства");
    case pgTank:
        return QStringLiteral(" Параметры уровнемера");
    case pgKey:
        return QStringLiteral(" Параметры кнопки");
    default:
        return QStringLiteral(" Параметры группы %1").arg(group);
    }
}

// A keyboard has 16 keys and a gauge interface has 12 gauges. Any other type gets nullopt, so
// callers must check before using Label or Count.
std::optional<TModuleElements> ModuleElements(qint32 type)
{
    if (type == mtKeyboard)
        return TModuleElements{QStringLiteral("№ клавиши"), 16};
    if (type == mtGauge)
        return TModuleElements{QStringLiteral("№ уровнемера"), 12};
    return std::nullopt;
}
