/*
 * Wraps one extension-module register read or write as a batch action over the driver's module
 * channel. After each read, callAfter checks the record's code and stops the batch when
 * EndsModuleSeries matches, so later reads never run and keep Answered false.
 */
#include "operations/module_actions.h"

#include "driver/kelvo_driver.h"
#include "protocol/error_meaning.h"

namespace {

QString OrDefault(const QString& caption, const char* def)
{
    return caption.isEmpty() ? QString::fromUtf8(def) : caption;
}

} // namespace

bool EndsModuleSeries(const QString& errText)
{
    return IsProtectedModeCode(errText) || IsSessionLapseCode(errText) || IsNoLinkText(errText);
}

TActionReadModReg::TActionReadModReg(const TRegAddress& addr, const QString& caption, const QVariant& item,
                                     quint64 moduleId)
    : TAction(OrDefault(caption, "Чтение параметра модуля расширения")), Reg(addr, vtReal), Item(item),
      ModuleId(moduleId)
{
}

bool TActionReadModReg::Execute()
{
    const bool read = Driver()->Modules().ModReadReg(Reg, ModuleId, Caption);
    // Set only after ModReadReg returns; if it raises, Answered stays false.
    Answered = true;
    return read;
}

bool TActionReadModReg::callAfter()
{
    return !EndsModuleSeries(Reg.ErrText);
}

TActionWriteModReg::TActionWriteModReg(const TRegRec& reg, const QString& caption, const QVariant& item,
                                       quint64 moduleId)
    : TAction(OrDefault(caption, "Запись параметра модуля расширения")), Reg(reg), Item(item), ModuleId(moduleId)
{
    // Mode 4 is forced here, whatever mode the given record had.
    Reg.AddrMode = amCurrent;
}

bool TActionWriteModReg::Execute()
{
    return Driver()->Modules().ModWriteReg(Reg, ModuleId, Caption);
}
