/*
 * Builds the sixteen slot reads of register 617 and turns their answers into the module list.
 * TakeModuleList walks the slots in order and keeps only the first message it meets, whether from
 * an error code or a malformed answer. That message is used only when no module came out and the
 * batch itself did not fail.
 */
#include "operations/module_list.h"

#include "driver/kelvo_driver.h"
#include "model/module_catalogue.h"
#include "operations/register_actions.h"

#include <cmath>

namespace {

constexpr int kSlotField = 3;
constexpr qint32 kListCommand = 1;
// A slot's answer quoted in a message is cut here.
constexpr int kMaxQuoted = 40;

// A number read by its own kind comes as a real; IDs of up to 15 digits are
// exact in one.
bool IsWhole(const QVariant& v, qint64 min, qint64 max, qint64& out)
{
    // Anything not held as a double, such as a text, is refused outright.
    if (v.metaType() != QMetaType::fromType<double>())
        return false;
    const double d = v.toDouble();
    // The negated range test also refuses NaN; for example, 12.0 passes as 12 and 12.5 fails the
    // floor test.
    if (!(d >= double(min) && d <= double(max)) || std::floor(d) != d)
        return false;
    out = qint64(d);
    return true;
}

QString Quoted(const QString& text)
{
    return text.size() <= kMaxQuoted ? text : text.left(kMaxQuoted) + QStringLiteral("...");
}

} // namespace

QString TModuleEntry::Text() const
{
    return QStringLiteral("ID: %1 (%2)").arg(Id).arg(ModuleTypeName(Type));
}

TRegArray ModuleListRegs()
{
    TRegArray regs;
    for (int slot = 1; slot <= kModuleListSlots; ++slot)
        regs << TRegRec(GroupRegAddress(kModuleListRegister, pgModule, slot), vtAnswerType);
    return regs;
}

TModuleList TakeModuleList(const TRegArray& slotRegs, const QString& batchError, const TKelvoDriver& driver)
{
    TModuleList list;
    QString firstError;
    for (const TRegRec& reg : slotRegs) {
        // The slot number sits in field 3, where ModuleListRegs placed it through the module
        // group's address position.
        const int slot = reg.Addr[kSlotField];
        if (!reg.ErrText.isEmpty()) {
            if (firstError.isEmpty())
                firstError = driver.ErrorText(kListCommand, reg.ErrText);
            continue;
        }
        qint64 id = 0;
        qint64 type = 0;
        if (!IsWhole(reg.Value.Item(0), 1, qint64(kMaxModuleId), id) ||
            !IsWhole(reg.Value.Item(1), INT32_MIN, INT32_MAX, type)) {
            if (firstError.isEmpty())
                firstError = QStringLiteral("Слот %1 списка дополнительных устройств: некорректный ответ \"%2\"")
                                 .arg(slot)
                                 .arg(Quoted(reg.Value.JoinText()));
            continue;
        }
        list.Entries << TModuleEntry{slot, quint64(id), qint32(type)};
    }
    // A batch failure takes precedence even when some slots did yield entries.
    if (!batchError.isEmpty())
        list.Error = batchError.trimmed();
    else if (list.Entries.isEmpty())
        list.Error = firstError;
    return list;
}
