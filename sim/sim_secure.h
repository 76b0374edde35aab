#pragma once
// The simulated controller's protected mode: secure sessions through command
// 99, encrypted requests and answers, and the password change through
// register 499. The cipher is the tool's own; the keys are the device's.

#include "sim/sim_answer.h"

#include <QJsonValue>
#include <QString>

#include <functional>

class TkhCommand;
struct TkhAddress;
class TSimDevice;
struct TSimDeviceState;

// The register a new password is written to, sealed under the master key.
inline constexpr int kSimPasswordRegister = 499;

// Codes of the secure envelope: a session that is not set up (or has
// lapsed), and a request that does not decrypt under the device's key.
inline const QString kSimNoSession = QStringLiteral("4");
inline const QString kSimBadPassword = QStringLiteral("7");

// Answers one inner command the way the engine answers a plain one.
using TSimInnerAnswerer = std::function<TSimAnswer(TkhCommand& command)>;

// Command 99. Without arguments it sets up a session; with a stamp and a
// ciphertext it decrypts the inner request, answers its commands through
// answerInner as far as maxSealedBytes of sealed inner answer allow, and
// answers with a new session value and the encrypted inner answer. The
// Commit starts the new session and carries out the inner commands.
// breakSeal spoils the inner answer's CRC (a fault).
TSimAnswer SimSecureRequest(TkhCommand& command, TSimDevice& device, const TSimInnerAnswerer& answerInner,
                            int maxSealedBytes, bool breakSeal = false);

// The largest sealed inner answer that, with the longest session value,
// still fits an answer frame of the engine's size from this address.
int SimMaxSealedAnswer(const TkhAddress& own, bool seqSet, int maxFrameBytes);

// A handler of command 2 that takes register 499 itself and leaves every
// other register to writes.
using TSimWriteHandler = std::function<TSimAnswer(TkhCommand& command, TSimDevice& device)>;
TSimWriteHandler SimWithPasswordRegister(TSimWriteHandler writes);

// The "secure" object of a profile: {"masterKey": "16 hex digits",
// "password": "text", "protected": true}. Throws ESimError naming the place.
void ApplySimSecureProfile(const QJsonValue& value, const QString& origin, TSimDeviceState& state);
