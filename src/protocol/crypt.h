#pragma once
// Secure mode's packet cipher: the key in force, a pending new key, and the
// stamp and session that make every packet's key stream different. The
// password itself is never kept: only the key derived from it.

#include "protocol/block_cipher.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

// The packet cipher without state, as both ends of the link use it. The
// last 8 bytes are sealed under the key, stamp and session, then the whole
// packet runs through cipher feedback from (stamp, session). Both need at
// least 8 bytes; std::nullopt otherwise.
std::optional<QByteArray> EncryptPacket(const TCipherKey& key, quint32 stamp, quint32 session, QByteArray plain);
std::optional<QByteArray> DecryptPacket(const TCipherKey& key, quint32 stamp, quint32 session, QByteArray cipher);

// Seconds from 30 December 1899 00:00 to the given local wall-clock time,
// modulo 2^32.
quint32 CryptStampOf(const QDateTime& local);

class TCrypt {
public:
    // The local time; tests give a clock of their own.
    using TClock = std::function<QDateTime()>;

    explicit TCrypt(const TCipherKey& master = kDefaultMasterKey);

    void SetMasterKey(const TCipherKey& master) { m_master = master; }
    void SetClock(TClock clock) { m_clock = std::move(clock); }

    // Key and pending key become the password's key. False, and nothing
    // changed, when the text holds a character the controller's code page
    // lacks: it could not be typed into the controller the same way.
    bool SetPassword(const QString& text);
    // The pending key becomes the new password's key; returns it sealed under
    // the master key, as the controller takes it. Empty on the same failure
    // as SetPassword.
    QByteArray PrepareNewPassword(const QString& text);
    void AdoptNewKey() { m_key = m_savedKey; }
    void DiscardNewKey() { m_savedKey = m_key; }
    void ClearKey() { m_key = {}; }
    void ResetSession()
    {
        m_stamp = 0;
        m_session = 0;
    }

    bool HasNoKey() const { return m_key.IsZero(); }
    bool NeedsSession() const { return m_session == 0; }
    bool CanCrypt() const { return !HasNoKey() && !NeedsSession(); }

    void SetSession(quint32 session) { m_session = session; }
    quint32 Session() const { return m_session; }
    quint32 Stamp() const { return m_stamp; }

    // Stamps the packet with the clock and encrypts it. Fails without a key
    // or a session, or for fewer than 8 bytes.
    std::optional<QByteArray> Encrypt(const QByteArray& plain);
    // Under the stamp of the last encrypted request and the session in force.
    std::optional<QByteArray> Decrypt(const QByteArray& cipher) const;

private:
    TCipherKey m_master;
    TCipherKey m_key;
    TCipherKey m_savedKey;
    quint32 m_stamp = 0;
    quint32 m_session = 0;
    TClock m_clock;
};
