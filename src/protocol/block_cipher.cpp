/*
 * Implements a 64-bit two-word Feistel cipher whose round adds a key word, substitutes each 4-bit
 * group and rotates left by 11, using per-byte lookup tables built at compile time. Cfb uses block
 * encryption as a keystream generator for both directions of cipher feedback, PasswordKey chains
 * block encryptions over a password's 8-byte groups, and the key text helpers convert between the
 * two key words and 16 hex digits.
 */
#include "protocol/block_cipher.h"

#include <QtEndian>

#include <array>

namespace {

// Row k substitutes the 4-bit group k of a word (bits 4k..4k+3): the
// parameter set id-GostR3411-94-TestParamSet (RFC 4357, OID 1.2.643.2.2.31.0).
constexpr quint8 kSBoxes[8][16] = {
    {4, 10, 9, 2, 13, 8, 0, 14, 6, 11, 1, 12, 7, 15, 5, 3},
    {14, 11, 4, 12, 6, 13, 15, 10, 2, 3, 8, 1, 0, 7, 5, 9},
    {5, 8, 1, 13, 10, 3, 4, 2, 14, 15, 12, 7, 6, 0, 9, 11},
    {7, 13, 10, 1, 0, 8, 9, 15, 14, 4, 6, 12, 11, 2, 5, 3},
    {6, 12, 7, 1, 5, 15, 13, 8, 4, 10, 9, 14, 0, 3, 11, 2},
    {4, 11, 10, 0, 7, 2, 1, 13, 3, 6, 8, 5, 9, 12, 15, 14},
    {13, 11, 4, 1, 3, 15, 5, 9, 0, 10, 14, 7, 6, 8, 2, 12},
    {1, 15, 13, 0, 5, 7, 10, 4, 9, 2, 3, 14, 6, 11, 8, 12},
};

constexpr quint32 RotateLeft11(quint32 x)
{
    return (x << 11) | (x >> 21);
}

// The round function byte by byte: table b maps byte b of the input through
// its two S-boxes, already shifted into place and rotated.
using TByteTables = std::array<std::array<quint32, 256>, 4>;

// Substitution works on separate 4-bit groups and rotation distributes over XOR, so XOR-ing the
// four per-byte results gives the same word as substituting and rotating the whole word.
constexpr TByteTables MakeByteTables()
{
    TByteTables t{};
    for (int b = 0; b < 4; ++b)
        for (quint32 v = 0; v < 256; ++v) {
            const quint32 low = kSBoxes[2 * b][v & 0x0F];
            const quint32 high = kSBoxes[2 * b + 1][v >> 4];
            t[b][v] = RotateLeft11((low | (high << 4)) << (8 * b));
        }
    return t;
}

constexpr TByteTables kByteTables = MakeByteTables();

inline quint32 Round(quint32 x)
{
    return kByteTables[0][x & 0xFF] ^ kByteTables[1][(x >> 8) & 0xFF] ^ kByteTables[2][(x >> 16) & 0xFF] ^
           kByteTables[3][x >> 24];
}

// The register starts as the IV; each 8-byte block's keystream is the encryption of the register,
// which is then refilled with the ciphertext bytes, the output when encrypting and the input when
// decrypting, so both directions feed back the same bytes.
void Cfb(const TCipherKey& key, TCipherBlock iv, QByteArray& data, bool encrypt)
{
    char reg[8];
    qToLittleEndian(iv.N1, reg);
    qToLittleEndian(iv.N2, reg + 4);
    char* p = data.data();
    for (qsizetype at = 0; at < data.size(); at += 8) {
        const TCipherBlock gamma = EncryptBlock(key, BlockOf(reg));
        char stream[8];
        qToLittleEndian(gamma.N1, stream);
        qToLittleEndian(gamma.N2, stream + 4);
        const qsizetype n = std::min<qsizetype>(8, data.size() - at);
        for (qsizetype i = 0; i < n; ++i) {
            const char in = p[at + i];
            const char out = char(in ^ stream[i]);
            p[at + i] = out;
            reg[i] = encrypt ? out : in;
        }
    }
}

} // namespace

TCipherBlock EncryptBlock(const TCipherKey& key, TCipherBlock block)
{
    quint32 n1 = block.N1;
    quint32 n2 = block.N2;
    // Eight half-rounds: K0 and K1 alternate for six, then K1 and K0 for the last two; the halves
    // come back swapped.
    for (int i = 0; i < 3; ++i) {
        n2 ^= Round(n1 + key.K0);
        n1 ^= Round(n2 + key.K1);
    }
    n2 ^= Round(n1 + key.K1);
    n1 ^= Round(n2 + key.K0);
    return {n2, n1};
}

TCipherBlock DecryptBlock(const TCipherKey& key, TCipherBlock block)
{
    // Starts from the swapped halves and runs the half-rounds in reverse key order, undoing each
    // XOR in turn.
    quint32 a = block.N2;
    quint32 c = block.N1;
    a ^= Round(c + key.K0);
    c ^= Round(a + key.K1);
    for (int i = 0; i < 3; ++i) {
        a ^= Round(c + key.K1);
        c ^= Round(a + key.K0);
    }
    return {a, c};
}

QByteArray BlockBytes(TCipherBlock block)
{
    QByteArray bytes(8, '\0');
    qToLittleEndian(block.N1, bytes.data());
    qToLittleEndian(block.N2, bytes.data() + 4);
    return bytes;
}

TCipherBlock BlockOf(const char* bytes)
{
    return {qFromLittleEndian<quint32>(bytes), qFromLittleEndian<quint32>(bytes + 4)};
}

void CfbEncrypt(const TCipherKey& key, TCipherBlock iv, QByteArray& data)
{
    Cfb(key, iv, data, true);
}

void CfbDecrypt(const TCipherKey& key, TCipherBlock iv, QByteArray& data)
{
    Cfb(key, iv, data, false);
}

TCipherKey PasswordKey(const QByteArray& text, const TCipherKey& master)
{
    // The state starts at zero, so text of eight bytes or fewer gives the encryption of its
    // zero-padded block under the master key: "abc" is taken as "abc" and five zero bytes.
    TCipherBlock state;
    for (qsizetype at = 0; at < text.size(); at += 8) {
        char group[8] = {};
        std::copy_n(text.constData() + at, std::min<qsizetype>(8, text.size() - at), group);
        const TCipherBlock words = BlockOf(group);
        state = EncryptBlock(master, {state.N1 ^ words.N1, state.N2 ^ words.N2});
    }
    return {state.N1, state.N2};
}

bool ParseCipherKey(const QString& text, TCipherKey& key)
{
    const QString digits = text.trimmed();
    if (digits.size() != 16)
        return false;
    bool ok0 = false;
    bool ok1 = false;
    // toUInt would take a sign or a "0x"; only digits are a key.
    for (QChar ch : digits) {
        const char16_t c = ch.unicode();
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f')))
            return false;
    }
    const quint32 k0 = digits.left(8).toUInt(&ok0, 16);
    const quint32 k1 = digits.mid(8).toUInt(&ok1, 16);
    if (!ok0 || !ok1)
        return false;
    key = {k0, k1};
    return true;
}

QString CipherKeyText(const TCipherKey& key)
{
    // Each word is zero-padded to 8 digits and upper-cased, so {1, 0xAB} gives 00000001000000AB,
    // which ParseCipherKey reads back.
    return QStringLiteral("%1%2").arg(key.K0, 8, 16, QLatin1Char('0')).arg(key.K1, 8, 16, QLatin1Char('0')).toUpper();
}
