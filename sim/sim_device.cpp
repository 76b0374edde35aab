/*
 * Implements TSimDevice so that every read or change of the device's state happens under m_mutex,
 * letting tests edit the device while a transport thread answers from it. The register and table
 * setters check values before taking the lock, so input that fails changes nothing. The secure
 * session value lives in m_session, outside TSimDeviceState, so State() does not carry it and
 * Assign clears it.
 */
#include "sim/sim_device.h"

#include "sim/sim_error.h"

#include <mutex>

void TSimDevice::Assign(const TSimDeviceState& state)
{
    std::unique_lock lock(m_mutex);
    m_state = state;
    // A new state starts with no secure session, because the session value is not part of the
    // state being copied in.
    m_session = 0;
}

TSimDeviceState TSimDevice::State() const
{
    std::unique_lock lock(m_mutex);
    return m_state;
}

// Callers must already hold m_mutex. The pointer points into the register map and is usable only
// while that lock is held and the map is unchanged. A missing register throws, and the caller's
// lock is released as the exception unwinds.
TSimRegister* TSimDevice::Find(const QString& addr)
{
    const QString key = SimRegKey(SimRegAddress(addr));
    auto it = m_state.Registers.find(key);
    if (it == m_state.Registers.end())
        throw ESimError(QStringLiteral("no register %1").arg(addr));
    return &it.value();
}

void TSimDevice::SetRegister(const TSimRegister& reg)
{
    // The register is checked before locking, so a bad one throws with the device untouched.
    // insert replaces any register under the same key.
    const TSimRegister checked = CheckedSimRegister(reg);
    std::unique_lock lock(m_mutex);
    m_state.Registers.insert(SimRegKey(checked.Addr), checked);
}

void TSimDevice::SetRegister(const QString& addr, quint8 type, const QVariantList& values)
{
    TSimRegister reg;
    reg.Addr = SimRegAddress(addr);
    reg.Type = type;
    reg.Values = values;
    SetRegister(reg);
}

void TSimDevice::SetRegisterStatus(const QString& addr, const QString& status)
{
    // An empty status clears the register's status. Any other status must have a canonical error
    // code, or the call throws before the lock is taken.
    const QString code = status.isEmpty() ? QString() : CanonicalErrorCode(status);
    if (!status.isEmpty() && code.isEmpty())
        throw ESimError(QStringLiteral("\"%1\" is not an error code the wire can carry").arg(status));
    std::unique_lock lock(m_mutex);
    Find(addr)->Status = code;
}

void TSimDevice::SetWriteError(const QString& addr, const QString& code)
{
    const QString c = code.isEmpty() ? QString() : CanonicalErrorCode(code);
    if (!code.isEmpty() && c.isEmpty())
        throw ESimError(QStringLiteral("\"%1\" is not an error code the wire can carry").arg(code));
    std::unique_lock lock(m_mutex);
    Find(addr)->WriteError = c;
}

void TSimDevice::SetWriteOnly(const QString& addr, bool on)
{
    std::unique_lock lock(m_mutex);
    Find(addr)->WriteOnly = on;
}

bool TSimDevice::RemoveRegister(const QString& addr)
{
    const QString key = SimRegKey(SimRegAddress(addr));
    std::unique_lock lock(m_mutex);
    // True only when a register with that key existed and was removed.
    return m_state.Registers.remove(key) > 0;
}

std::optional<TSimRegister> TSimDevice::Register(const QString& addr) const
{
    // The lock is left to the TRegAddress overload, which takes it itself.
    return Register(SimRegAddress(addr));
}

std::optional<TSimRegister> TSimDevice::Register(const TRegAddress& addr) const
{
    const QString key = SimRegKey(addr);
    std::unique_lock lock(m_mutex);
    const auto it = m_state.Registers.constFind(key);
    if (it == m_state.Registers.cend())
        return std::nullopt;
    return *it;
}

QVariantList TSimDevice::Values(const QString& addr) const
{
    const auto reg = Register(addr);
    // An empty list comes back both for a missing register and for one holding no values, so
    // callers that must tell these apart use Register.
    return reg ? reg->Values : QVariantList();
}

TSimRead TSimDevice::Read(const TRegAddress& addr) const
{
    // The lock is held for the whole store helper, so a read never sees a write half applied.
    std::unique_lock lock(m_mutex);
    return SimReadRegisterOf(m_state.Registers, addr);
}

QString TSimDevice::CheckWrite(const TRegAddress& addr, quint8* type) const
{
    std::unique_lock lock(m_mutex);
    return SimCheckWriteOf(m_state.Registers, addr, type);
}

int TSimDevice::MaxChars(const TRegAddress& addr) const
{
    std::unique_lock lock(m_mutex);
    return SimMaxCharsOf(m_state.Registers, addr);
}

void TSimDevice::ApplyWrite(const TRegAddress& addr, const QVariantList& values)
{
    std::unique_lock lock(m_mutex);
    SimApplyWriteTo(m_state.Registers, addr, values);
    // The control-system speed is the speed of the line this request came on.
    if (SimRegKey(addr) == SimRegKey(SimRegAddress(QStringLiteral("452"))) && values.value(0).toInt() > 0)
        m_state.Baud = values.value(0).toInt();
}

void TSimDevice::SetTableRecord(qint32 table, qint32 record, const TSimRecord& fields)
{
    // Each field is normalised into a copy, and the first field that does not fit throws before
    // anything is stored. A record is therefore stored whole or not at all, and it replaces any
    // earlier record with the same number.
    TSimRecord checked;
    for (int i = 0; i < fields.size(); ++i) {
        TSimValue f{fields[i].Type, QVariant()};
        if (!IsFieldValueType(f.Type) || !NormaliseSimValue(f.Type, fields[i].Value, f.Value))
            throw ESimError(QStringLiteral("table %1 record %2: field %3 does not fit type %4")
                                .arg(table)
                                .arg(record)
                                .arg(i)
                                .arg(fields[i].Type));
        checked.append(f);
    }
    std::unique_lock lock(m_mutex);
    // operator[] creates the table on its first record.
    m_state.Tables[table].insert(record, checked);
}

std::optional<TSimRecord> TSimDevice::TableRecord(qint32 table, qint32 record) const
{
    std::unique_lock lock(m_mutex);
    const auto t = m_state.Tables.constFind(table);
    // No record comes back both when the table is missing and when the record is missing.
    if (t == m_state.Tables.cend())
        return std::nullopt;
    const auto r = t->constFind(record);
    if (r == t->cend())
        return std::nullopt;
    return *r;
}

QString TSimDevice::Name() const
{
    std::unique_lock lock(m_mutex);
    return m_state.Name;
}

void TSimDevice::SetName(const QString& name)
{
    QVariant checked;
    // The check only proves the name can be carried. The name is stored as given, and the
    // normalised value is dropped.
    if (!NormaliseSimValue(vtString, name, checked))
        throw ESimError(QStringLiteral("the device name \"%1\" holds a character code page 1251 cannot carry").arg(name));
    std::unique_lock lock(m_mutex);
    m_state.Name = name;
}

qint32 TSimDevice::Id() const
{
    std::unique_lock lock(m_mutex);
    return m_state.Id;
}

void TSimDevice::SetId(qint32 id)
{
    std::unique_lock lock(m_mutex);
    m_state.Id = id;
}

quint64 TSimDevice::NetAddress() const
{
    std::unique_lock lock(m_mutex);
    return m_state.NetAddress;
}

void TSimDevice::SetNetAddress(quint64 address)
{
    std::unique_lock lock(m_mutex);
    m_state.NetAddress = address;
}

int TSimDevice::Baud() const
{
    std::unique_lock lock(m_mutex);
    return m_state.Baud;
}

void TSimDevice::SetBaud(int baud)
{
    std::unique_lock lock(m_mutex);
    m_state.Baud = baud;
}

int TSimDevice::PacketSize() const
{
    std::unique_lock lock(m_mutex);
    return m_state.PacketSize;
}

void TSimDevice::SetPacketSize(int bytes)
{
    std::unique_lock lock(m_mutex);
    m_state.PacketSize = bytes;
}

bool TSimDevice::OldController() const
{
    std::unique_lock lock(m_mutex);
    return m_state.OldController;
}

void TSimDevice::SetOldController(bool on)
{
    std::unique_lock lock(m_mutex);
    m_state.OldController = on;
}

TCipherKey TSimDevice::MasterKey() const
{
    std::unique_lock lock(m_mutex);
    return m_state.MasterKey;
}

TCipherKey TSimDevice::CipherKey() const
{
    std::unique_lock lock(m_mutex);
    // The cipher key is the key of the device's password, kept apart from the master key.
    return m_state.PasswordKey;
}

void TSimDevice::SetCipherKey(const TCipherKey& key)
{
    std::unique_lock lock(m_mutex);
    m_state.PasswordKey = key;
}

bool TSimDevice::Protected() const
{
    std::unique_lock lock(m_mutex);
    return m_state.Protected;
}

void TSimDevice::SetProtected(bool on)
{
    std::unique_lock lock(m_mutex);
    m_state.Protected = on;
}

quint32 TSimDevice::SecureSession() const
{
    std::unique_lock lock(m_mutex);
    // The value set by SetSecureSession, or 0 when none is set or after Assign.
    return m_session;
}

void TSimDevice::SetSecureSession(quint32 session)
{
    std::unique_lock lock(m_mutex);
    m_session = session;
}
