/*
 * Builds a packet cipher and its key state on the block cipher. EncryptPacket and DecryptPacket
 * are stateless inverses, and CryptStampOf turns the clock into a stamp. TCrypt holds the master,
 * active and pending keys plus the stamp and session. Encrypt records the stamp it used, so
 * Decrypt of an answer works only under the stamp of the latest Encrypt and the same session.
 */
#include "protocol/crypt.h"

#include "protocol/cp1251.h"

namespace {

// The last 8 bytes are bound to the stamp and the session, so that a packet
// replayed under another session no longer decrypts to a valid CRC.
TCipherBlock SealWords(quint32 stamp, quint32 session)
{
    return {~stamp, ~session};
}

} // namespace

std::optional<QByteArray> EncryptPacket(const TCipherKey& key, quint32 stamp, quint32 session, QByteArray plain)
{
    if (plain.size() < 8)
        return std::nullopt;
    char* last = plain.data() + plain.size() - 8;
    const TCipherBlock words = BlockOf(last);
    const TCipherBlock seal = SealWords(stamp, session);
    // The last block is XORed with the seal and then encrypted. DecryptPacket decrypts it and then
    // XORs, which is the mirror order.
    const QByteArray sealed = BlockBytes(EncryptBlock(key, {words.N1 ^ seal.N1, words.N2 ^ seal.N2}));
    std::copy_n(sealed.constData(), 8, last);
    CfbEncrypt(key, {stamp, session}, plain);
    return plain;
}

std::optional<QByteArray> DecryptPacket(const TCipherKey& key, quint32 stamp, quint32 session, QByteArray cipher)
{
    if (cipher.size() < 8)
        return std::nullopt;
    // Undoing the feedback pass first exposes the sealed last block for the block decryption.
    CfbDecrypt(key, {stamp, session}, cipher);
    char* last = cipher.data() + cipher.size() - 8;
    const TCipherBlock words = DecryptBlock(key, BlockOf(last));
    const TCipherBlock seal = SealWords(stamp, session);
    const QByteArray unsealed = BlockBytes({words.N1 ^ seal.N1, words.N2 ^ seal.N2});
    std::copy_n(unsealed.constData(), 8, last);
    return cipher;
}

quint32 CryptStampOf(const QDateTime& local)
{
    // Wall-clock fields, not an instant: the controller counts local time
    // the same way, and a daylight-saving change must not shift the stamp.
    const qint64 days = QDate(1899, 12, 30).daysTo(local.date());
    // One day and 01:00:30 gives 86400 + 3630 = 90030. Milliseconds are dropped by the integer
    // division.
    const qint64 seconds = days * 86400 + local.time().msecsSinceStartOfDay() / 1000;
    return static_cast<quint32>(seconds);
}

TCrypt::TCrypt(const TCipherKey& master) : m_master(master), m_clock([] { return QDateTime::currentDateTime(); }) {}

bool TCrypt::SetPassword(const QString& text)
{
    QByteArray bytes;
    if (!TryToCp1251(text, bytes))
        return false;
    // Both keys are set, so AdoptNewKey and DiscardNewKey change nothing until a new password is
    // prepared.
    m_key = m_savedKey = PasswordKey(bytes, m_master);
    return true;
}

QByteArray TCrypt::PrepareNewPassword(const QString& text)
{
    QByteArray bytes;
    if (!TryToCp1251(text, bytes))
        return QByteArray();
    m_savedKey = PasswordKey(bytes, m_master);
    // Only the pending key changes. Encrypt keeps using m_key until AdoptNewKey.
    return BlockBytes(EncryptBlock(m_master, {m_savedKey.K0, m_savedKey.K1}));
}

std::optional<QByteArray> TCrypt::Encrypt(const QByteArray& plain)
{
    if (!CanCrypt() || plain.size() < 8)
        return std::nullopt;
    // A fresh stamp is taken for each request and kept for decrypting its answer.
    m_stamp = CryptStampOf(m_clock());
    return EncryptPacket(m_key, m_stamp, m_session, plain);
}

std::optional<QByteArray> TCrypt::Decrypt(const QByteArray& cipher) const
{
    if (!CanCrypt())
        return std::nullopt;
    return DecryptPacket(m_key, m_stamp, m_session, cipher);
}
