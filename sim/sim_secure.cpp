/*
 * Runs the simulated controller's protected mode. Command 99 without arguments hands out a session
 * value. With a stamp and a ciphertext it decrypts the inner request under the device's key and
 * session, then answers its commands through the caller's answerer while the sealed answer still
 * fits. It encrypts that answer under the same key with a new session value. Nothing changes on
 * the device until the answer's Commit runs; it installs the new session, then carries out the
 * answered inner commands in order.
 */
#include "sim/sim_secure.h"

#include "protocol/command_args.h"
#include "protocol/cp1251.h"
#include "protocol/crypt.h"
#include "protocol/frame.h"
#include "protocol/kh_address.h"
#include "protocol/kh_command.h"
#include "protocol/kh_parser.h"
#include "sim/sim_commands.h"
#include "sim/sim_device.h"
#include "sim/sim_error.h"

#include <QJsonObject>
#include <QRandomGenerator>

#include <vector>

namespace {

// Room to build an inner answer in before its sealed size is checked.
constexpr int kInnerBuildNibbles = 1024;

// Session values stay within what the tool reads as a 32-bit integer.
quint32 NewSession()
{
    // The upper bound is exclusive, so values run from 1 to 0x7FFFFFFE; 0 never comes out, which
    // keeps a new session apart from the 0 that SimSecureRequest reads as no session.
    return quint32(QRandomGenerator::global()->bounded(1, 0x7FFFFFFF));
}

// Bytes of an inner packet once closed and sealed: end nibble(s), zero
// padding to 6 modulo 8, the CRC.
int SealedSize(const TkhParser& inner)
{
    // Nibbles used are the build room less the reserve and what is still free. Example: 40 nibbles
    // close to 21 bytes; with 2 CRC bytes that makes 23, rounded up to 24.
    const int nibbles = kInnerBuildNibbles - TkhParser::kReserveNibbles - inner.Room();
    const int closed = nibbles / 2 + 1;
    return (closed + 2 + 7) / 8 * 8;
}

TSimAnswer SecureError(const QString& code)
{
    return TSimAnswer(99).Add(TSimArg::OfError(code));
}

TSimAnswer StartSession(TSimDevice& device)
{
    const quint32 session = NewSession();
    TSimAnswer answer(99);
    answer.Add(TSimArg::Of(vtInt64, qint64(session)));
    // The session becomes the device's only when Commit runs; until then the old one, possibly 0,
    // stays in force.
    answer.Commit = [&device, session] { device.SetSecureSession(session); };
    return answer;
}

// The inner request's commands, or none when the packet does not decrypt to
// a valid CRC under the device's key and session.
std::optional<QByteArray> OpenRequest(const TSimDevice& device, quint32 stamp, const QByteArray& cipher)
{
    const TCipherKey key = device.CipherKey();
    if (key.IsZero())
        return std::nullopt;
    const auto plain = DecryptPacket(key, stamp, device.SecureSession(), cipher);
    // A CRC-16/Modbus over data followed by its own CRC comes out 0, so anything else means a
    // wrong key, session or stamp, or damaged ciphertext; the two CRC bytes are then cut off.
    if (!plain || Crc16Modbus(*plain) != 0)
        return std::nullopt;
    return plain->left(plain->size() - 2);
}

} // namespace

TSimAnswer SimSecureRequest(TkhCommand& command, TSimDevice& device, const TSimInnerAnswerer& answerInner,
                            int maxSealedBytes, bool breakSeal)
{
    const TArgPtr first = command.NextArg();
    // A missing or empty first argument asks for a new session, whatever session was set before.
    if (!first || first->Kind() == TArgKind::Missed)
        return StartSession(device);
    qint64 stamp = 0;
    const TArgPtr second = command.NextArg();
    // The stamp must fit an unsigned 32-bit value, since the cipher takes it as a quint32.
    if (!command.GetInt64(first.get(), stamp) || stamp < 0 || stamp > 0xFFFFFFFFll || !second ||
        second->Kind() != TArgKind::String)
        return SecureError(kSimBadArgument);
    if (device.SecureSession() == 0)
        return SecureError(kSimNoSession);
    // The answer goes out under the key the request came in with, even when
    // the request changes the password.
    const TCipherKey key = device.CipherKey();
    const auto request = OpenRequest(device, quint32(stamp), static_cast<const TkhString*>(second.get())->Bytes);
    if (!request)
        return SecureError(kSimBadPassword);

    TkhParser reader;
    reader.Init(*request, TkhParser::pmInner, 0);
    reader.SetPositioned();
    TkhParser inner;
    inner.Init(QByteArray(), TkhParser::pmInner, kInnerBuildNibbles);
    // PutSimAnswer adds here the Commit of each inner answer that fitted; they run only inside the
    // outer Commit, after the new session is set.
    std::vector<std::function<void()>> commits;
    int written = 0;
    while (auto c = reader.NextCommand()) {
        const TSimAnswer a = answerInner(*c);
        // As in a plain answer: what does not fit is neither answered nor
        // carried out, and the tool asks again. A controller falling silent
        // inside the envelope simply ends the answer there.
        const TSimPut put = PutSimAnswer(
            inner, a, [maxSealedBytes](const TkhParser& built) { return SealedSize(built) <= maxSealedBytes; }, commits,
            written);
        if (put != TSimPut::Done)
            break;
    }
    // What fitted is closed even when the loop stopped early, so the envelope may answer fewer
    // commands than the request held.
    inner.Finish(true);
    QByteArray sealed = inner.Bytes();
    if (breakSeal)
        sealed[0] = char(sealed[0] ^ 0x01);
    const quint32 session = NewSession();
    const auto cipher = EncryptPacket(key, quint32(stamp), session, sealed);

    TSimAnswer answer(99);
    answer.Add(TSimArg::Of(vtInt64, qint64(session)));
    answer.Add(TSimArg::Of(vtString, *cipher));
    answer.Commit = [&device, session, commits] {
        device.SetSecureSession(session);
        for (const auto& commit : commits)
            commit();
    };
    return answer;
}

int SimMaxSealedAnswer(const TkhAddress& own, bool seqSet, int maxFrameBytes)
{
    // Tries sizes from 248 down in steps of 8, each in a real frame with the session at
    // 0x7FFFFFFF, and keeps the first that fits. Example: 248 and 240 too long, 232 fits, so 232;
    // if nothing down to 16 fits, 8 comes back unchecked.
    for (int sealed = 248; sealed > 8; sealed -= 8) {
        TkhParser p;
        p.Init(QByteArray(), TkhParser::pmFrame, 4096);
        p.WriteAddress(own);
        p.WriteSeq(seqSet);
        p.BeginCommand(99);
        p.AddInteger(0x7FFFFFFF);
        p.AddStringBytes(QByteArray(sealed, '\0'));
        p.Finish();
        if (p.Bytes().size() <= maxFrameBytes)
            return sealed;
    }
    return 8;
}

TSimWriteHandler SimWithPasswordRegister(TSimWriteHandler writes)
{
    return [writes](TkhCommand& command, TSimDevice& device) {
        // Arguments are read from a copy, so for any other register writes gets the command with
        // nothing read yet.
        TkhCommand peek = command;
        const TArgPtr addr = peek.NextArg();
        if (!addr || addr->Kind() != TArgKind::RegAddr ||
            static_cast<const TkhRegAddr*>(addr.get())->Addr[0] != kSimPasswordRegister)
            return writes(command, device);

        TSimAnswer answer(command.Code());
        const TRegAddress& at = static_cast<const TkhRegAddr*>(addr.get())->Addr;
        answer.Add(TSimArg::OfAddress(at));
        // A test may have the register refuse writes.
        if (const auto reg = device.Register(at); reg && !reg->WriteError.isEmpty())
            return answer.Add(TSimArg::OfError(reg->WriteError));
        const TArgPtr value = peek.NextArg();
        if (!value || value->Kind() != TArgKind::String)
            return answer.Add(TSimArg::OfError(kSimBadArgument));
        const QByteArray sealed = static_cast<const TkhString*>(value.get())->Bytes;
        // A new key comes as one 8-byte block; its two decrypted halves become the key's two
        // parts.
        if (sealed.size() != 8)
            return answer.Add(TSimArg::OfError(kSimBadArgument));
        const TCipherBlock opened = DecryptBlock(device.MasterKey(), BlockOf(sealed.constData()));
        const TCipherKey key{opened.N1, opened.N2};
        // The zero key would leave the controller without a password.
        if (key.IsZero())
            return answer.Add(TSimArg::OfError(kSimBadArgument));
        // The key is replaced only when Commit runs, after this answer is built.
        answer.Commit = [&device, key] { device.SetCipherKey(key); };
        return answer;
    };
}

void ApplySimSecureProfile(const QJsonValue& value, const QString& origin, TSimDeviceState& state)
{
    auto fail = [&origin](const QString& where, const QString& what) {
        throw ESimError(QStringLiteral("%1: %2: %3").arg(origin, where, what));
    };
    if (!value.isObject())
        fail(QStringLiteral("secure"), QStringLiteral("expected an object"));
    const QJsonObject obj = value.toObject();
    const QStringList known = {QStringLiteral("masterKey"), QStringLiteral("password"), QStringLiteral("protected"),
                               QStringLiteral("comment")};
    // Any key outside the list fails the whole profile; "comment" is accepted and otherwise
    // ignored.
    for (const QString& k : obj.keys())
        if (!known.contains(k))
            fail(QStringLiteral("secure"),
                 QStringLiteral("unknown key \"%1\" (known: %2)").arg(k, known.join(QStringLiteral(", "))));
    if (obj.contains(QStringLiteral("masterKey"))) {
        const QJsonValue v = obj.value(QStringLiteral("masterKey"));
        if (!v.isString() || !ParseCipherKey(v.toString(), state.MasterKey))
            fail(QStringLiteral("secure.masterKey"), QStringLiteral("expected 16 hexadecimal digits"));
    }
    // Comes after masterKey because the password key is derived with state.MasterKey: a profile
    // setting both uses its own master key, one setting only the password uses the key the state
    // already held.
    if (obj.contains(QStringLiteral("password"))) {
        const QJsonValue v = obj.value(QStringLiteral("password"));
        QByteArray bytes;
        if (!v.isString() || !TryToCp1251(v.toString(), bytes))
            fail(QStringLiteral("secure.password"), QStringLiteral("expected a string of characters code page 1251 holds"));
        state.PasswordKey = PasswordKey(bytes, state.MasterKey);
    }
    if (obj.contains(QStringLiteral("protected"))) {
        const QJsonValue v = obj.value(QStringLiteral("protected"));
        if (!v.isBool())
            fail(QStringLiteral("secure.protected"), QStringLiteral("expected true or false"));
        state.Protected = v.toBool();
    }
}
