#pragma once
// The controller's 64-bit block cipher, its cipher feedback mode and the key
// of a password. Plain value code shared by the tool and the simulator.
// Words are little-endian in bytes: a block's first word is bytes 0..3.

#include <QByteArray>
#include <QString>

struct TCipherKey {
    quint32 K0 = 0;
    quint32 K1 = 0;

    // The zero key stands for "no key".
    bool IsZero() const { return K0 == 0 && K1 == 0; }
    friend bool operator==(const TCipherKey&, const TCipherKey&) = default;
};

struct TCipherBlock {
    quint32 N1 = 0;
    quint32 N2 = 0;

    friend bool operator==(const TCipherBlock&, const TCipherBlock&) = default;
};

// The key the controllers' firmware shares with the tool for deriving keys
// from passwords and sealing a new password. Only the fallback for an absent
// setting: the key in force is read from the settings.
inline constexpr TCipherKey kDefaultMasterKey{0x3A7C91E5u, 0xD24B608Fu};

TCipherBlock EncryptBlock(const TCipherKey& key, TCipherBlock block);
TCipherBlock DecryptBlock(const TCipherKey& key, TCipherBlock block);

// 8 bytes, first word first, each little-endian; and back.
QByteArray BlockBytes(TCipherBlock block);
TCipherBlock BlockOf(const char* bytes);

// 64-bit cipher feedback from the initial value iv, in place; a last block
// shorter than 8 bytes is allowed.
void CfbEncrypt(const TCipherKey& key, TCipherBlock iv, QByteArray& data);
void CfbDecrypt(const TCipherKey& key, TCipherBlock iv, QByteArray& data);

// The key of a password given as bytes: a chained encryption of its 8-byte
// groups under the master key. Empty text gives the zero key.
TCipherKey PasswordKey(const QByteArray& text, const TCipherKey& master);

// A key written as 16 hexadecimal digits, K0 then K1, each most significant
// digit first ("0123456789ABCDEF" is K0 = 01234567, K1 = 89ABCDEF). Blanks
// around the digits are allowed, nothing else.
bool ParseCipherKey(const QString& text, TCipherKey& key);
QString CipherKeyText(const TCipherKey& key);
