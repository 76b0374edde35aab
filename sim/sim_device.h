#pragma once
// The simulated controller's content: registers with typed values, generic
// tables, identity and session settings, the extension modules behind it and
// its transfer mode. TSimDeviceState is the plain value;
// TSimDevice guards one behind a mutex, since tests change it while a
// transport thread answers from it.

#include "protocol/block_cipher.h"
#include "protocol/register_address.h"
#include "sim/sim_journal_state.h"
#include "sim/sim_module.h"
#include "sim/sim_register.h"
#include "sim/sim_transfer.h"
#include "sim/sim_values.h"

#include <QMap>
#include <mutex>
#include <QString>
#include <QVariantList>
#include <optional>
#include <utility>

struct TSimDeviceState {
    QString Name = QStringLiteral("Kelvo-740");
    qint32 Id = 0;             // device ID; 0: none
    quint64 NetAddress = 1;    // network address (kind 2 requests)
    int Baud = 19200;          // line rate of the serial transports
    int PacketSize = 200;      // bytes, answered to the session start
    bool OldController = false; // does not know the session start
    // Protected mode: the key passwords are derived and sealed with, the key
    // of the device's password (zero: none), and whether plain requests are
    // refused.
    TCipherKey MasterKey = kDefaultMasterKey;
    TCipherKey PasswordKey;
    bool Protected = false;
    QMap<QString, TSimRegister> Registers;          // by SimRegKey
    QMap<qint32, QMap<qint32, TSimRecord>> Tables;  // table -> record -> fields
    TSimJournals Journals;                          // sim_journals.h
    QMap<quint64, TSimModule> Modules;              // extension modules by ID
    TSimModuleLink ModuleLink;                      // a request forwarded to a module
    TSimTransfer Transfer;                          // command 43
};

class TSimDevice : public TSimRegisterStore {
public:
    TSimDevice() = default;
    explicit TSimDevice(const TSimDeviceState& state) : m_state(state) {}
    TSimDevice(const TSimDevice&) = delete;
    TSimDevice& operator=(const TSimDevice&) = delete;

    void Assign(const TSimDeviceState& state);
    TSimDeviceState State() const;

    // --- registers; addresses as text ("565.-16.1"). A bad address, type,
    // value or code throws ESimError.
    void SetRegister(const TSimRegister& reg);
    void SetRegister(const QString& addr, quint8 type, const QVariantList& values);
    void SetRegisterStatus(const QString& addr, const QString& status);
    void SetWriteError(const QString& addr, const QString& code);
    void SetWriteOnly(const QString& addr, bool on);
    bool RemoveRegister(const QString& addr);
    std::optional<TSimRegister> Register(const QString& addr) const;
    std::optional<TSimRegister> Register(const TRegAddress& addr) const;
    // The register's values; empty when there is no such register.
    QVariantList Values(const QString& addr) const;

    // --- what the register commands do
    TSimRead Read(const TRegAddress& addr) const override;
    QString CheckWrite(const TRegAddress& addr, quint8* type) const override;
    int MaxChars(const TRegAddress& addr) const override;
    void ApplyWrite(const TRegAddress& addr, const QVariantList& values) override;

    // --- tables of command 6
    void SetTableRecord(qint32 table, qint32 record, const TSimRecord& fields);
    std::optional<TSimRecord> TableRecord(qint32 table, qint32 record) const;

    // --- identity and session
    QString Name() const;
    void SetName(const QString& name);
    qint32 Id() const;
    void SetId(qint32 id);
    quint64 NetAddress() const;
    void SetNetAddress(quint64 address);
    int Baud() const;
    void SetBaud(int baud);
    int PacketSize() const;
    void SetPacketSize(int bytes);
    bool OldController() const;
    void SetOldController(bool on);

    // --- protected mode
    TCipherKey MasterKey() const;
    TCipherKey CipherKey() const;
    void SetCipherKey(const TCipherKey& key);
    bool Protected() const;
    void SetProtected(bool on);
    // The session value of the secure session; 0 when none is set up (or
    // it has lapsed).
    quint32 SecureSession() const;
    void SetSecureSession(quint32 session);

    // --- journals (sim_journals.h): f runs on them under the device's lock,
    // so it must not call back into the device.
    template <class F> auto WithJournals(F&& f)
    {
        std::unique_lock lock(m_mutex);
        return f(m_state.Journals);
    }

    // Runs f on the state under the lock, for the parts of the model that
    // keep their operations beside it (modules, transfer mode). f must not
    // call back into this object.
    template <class F>
    decltype(auto) Edit(F&& f)
    {
        std::unique_lock lock(m_mutex);
        return f(m_state);
    }
    template <class F>
    decltype(auto) Inspect(F&& f) const
    {
        std::unique_lock lock(m_mutex);
        return f(std::as_const(m_state));
    }

private:
    TSimRegister* Find(const QString& addr);

    mutable std::mutex m_mutex;
    TSimDeviceState m_state;
    quint32 m_session = 0;
};
