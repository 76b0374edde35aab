#pragma once
// The simulated controller's request engine: one received request frame in,
// what the controller puts on the line out. Plain code without I/O; the
// transports carry the bytes and do the waiting.

#include "sim/sim_answer.h"
#include "sim/sim_device.h"
#include "sim/sim_faults.h"

#include <QByteArray>
#include <QHash>
#include <mutex>
#include <functional>

class TkhCommand;
struct TkhAddress;

// What one request makes the controller send.
struct TSimReply {
    // The request sent back by an echoing adapter: goes out at once.
    QByteArray Echo;
    // What goes out after DelayMs: garbage, then the answer (possibly
    // corrupted or replaced by an overlong stream).
    QByteArray Wire;
    // The answer frame as built, before any fault; empty when the request
    // gets none (bad frame, another device, broadcast without answer).
    QByteArray Answer;
    // The answer is built but not sent.
    bool Dropped = false;
    // Wait this long before sending Wire.
    int DelayMs = 0;
};

struct TSimCounters {
    qint64 RequestsReceived = 0;  // every frame handed in
    qint64 RequestsBad = 0;       // failed the frame check or the address
    qint64 RequestsForOthers = 0; // addressed to another device
    qint64 RequestsPassedOn = 0;  // not answered in transfer mode
    qint64 AnswersSent = 0;
    qint64 AnswersDropped = 0;
    qint64 BytesIn = 0;
    qint64 BytesOut = 0; // echo, garbage and answers
    qint64 SecureSessions = 0; // command 99 without arguments
    qint64 SecureRequests = 0; // command 99 carrying an inner request
    qint64 RequestsRepeated = 0; // answered again, not carried out again
    QByteArray LastRequest;
    QByteArray LastAnswer; // as built, before faults
};

class TSimEngine {
public:
    // Reads the command's arguments and says what the controller answers.
    using THandler = std::function<TSimAnswer(TkhCommand& command, TSimDevice& device)>;

    // A receiving channel takes at most 255 bytes.
    static constexpr int kMaxAnswerBytes = 255;

    TSimEngine();
    explicit TSimEngine(const TSimDeviceState& state);
    TSimEngine(const TSimEngine&) = delete;
    TSimEngine& operator=(const TSimEngine&) = delete;

    TSimDevice& Device() { return m_device; }
    TSimFaults& Faults() { return m_faults; }

    // Teaches the controller a command or replaces how it answers one.
    // Commands without a handler are answered with code 2.
    void SetHandler(int code, THandler handler);

    // Safe from any thread; requests are handled one at a time.
    TSimReply Handle(const QByteArray& request);

    TSimCounters Counters() const;
    void ResetCounters();

private:
    // secure: the command came inside a secure envelope. maxSealed bounds
    // the sealed inner answer of an envelope.
    TSimAnswer Answer(TkhCommand& command, const TSimFaults::TRequestPlan& plan, bool secure, int maxSealed);
    // The answer built (reply.Answer) onto the line as the faults due make it.
    void PutOnLine(TSimReply& reply, const TkhAddress& own, const TSimFaults::TAnswerPlan& faults);

    TSimDevice m_device;
    TSimFaults m_faults;
    mutable std::mutex m_mutex; // handlers and counters
    QHash<int, THandler> m_handlers;
    TSimCounters m_counters;
    // The last request for this controller and the answer built for it
    // (none when it got none).
    QByteArray m_previousRequest;
    QByteArray m_previousAnswer;
};

// A command's answer made of its code (and, for register commands, the
// address it was asked for) and an error code.
TSimAnswer SimErrorAnswer(TkhCommand& command, const QString& code);
