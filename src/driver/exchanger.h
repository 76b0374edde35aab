#pragma once
// The exchange procedure: builds a request for an addressing mode, sends it
// through the channel, checks the answer's sequence nibble and error codes,
// and hands the answer to whoever reads it. It owns the builders, the request
// bytes and the sequence bit; the operations on top of it (registers,
// tables, commands) only add commands and read answers. In secure mode a
// request's commands go into an inner packet that travels encrypted in
// command 99, and the answer read is the inner answer (secure_exchange.cpp).

#include "driver/destination.h"
#include "driver/session.h"
#include "protocol/crypt.h"
#include "protocol/error_codes.h"
#include "protocol/kh_parser.h"

#include <QString>

#include <atomic>
#include <functional>

class TKelvoCanal;
class TRunningBatch;

class TExchanger {
public:
    TExchanger(TSession& session, TDestination& destination, TRunningBatch& batch, const TErrorTexts& texts);

    // Main thread, while no batch runs.
    void SetChannel(TKelvoCanal* channel) { m_channel = channel; }
    TKelvoCanal* Channel() const { return m_channel; }
    // Secure mode: every request is encrypted with the cipher's key. The
    // cipher is the driver thread's while a batch runs.
    void SetSecure(bool on) { m_secureOn = on; }
    bool Secure() const { return m_secureOn; }
    TCrypt& Crypt() { return m_crypt; }
    const TCrypt& Crypt() const { return m_crypt; }

    // --- driver thread
    // Starts a new request for the addressing mode and returns the builder
    // to add its commands to (the inner packet's in secure mode). advance
    // flips the sequence bit (every request but a repeat does).
    TkhParser& BuildRequest(int addrMode, bool advance = true);
    // Whether what add writes fits into an empty request for the addressing
    // mode (the inner packet's room in secure mode); nothing is sent and
    // the sequence bit stays.
    bool FitsEmptyRequest(int addrMode, const std::function<bool(TkhParser&)>& add) const;
    // Closes the request, sends it and waits for the answer. Raises
    // ENoLinkException without an answer, "Рассинхронизация пакетов" on a
    // second sequence mismatch and the protected-mode text on class 16. A
    // lapsed session (class 15) is marked and left to the caller's check.
    // In secure mode also the texts of the envelope: a rejected session is
    // set up again once, then "Пароль неверен" or "Команда не может быть
    // выполнена в данной ситуации"; an answer that does not decrypt counts
    // as none.
    bool Exchange(const QString& caption);
    // Sends the request of the last Exchange again as a new request: the
    // same commands under the next sequence nibble (a busy controller is
    // asked again this way; the same nibble would make it a repeat, which a
    // controller answers with its last answer). In secure mode the same
    // inner packet, encrypted for the session in force.
    bool Renew(const QString& caption);
    // True when the answer carries no error code; code receives the first one
    // ("SyncErr" for a sequence mismatch). Every code but class 15 adds the
    // step message to the batch's error text. The reader then stands at the
    // answer's first command again.
    bool CheckAnswer(QString& code);
    // The answer to read: the inner answer in secure mode.
    TkhParser& Reader() { return m_secureRequest ? m_innerAnswer : m_main; }

    QString ErrorText(qint32 command, const QString& text) const { return m_texts.ErrorText(command, text); }
    // "На шаге "caption" произошла ошибка: " and the code's message.
    QString StepErrorText(const QString& caption, qint32 command, const QString& code) const;
    // A comment entry and a message line in the channel's exchange log.
    void LogComment(const QString& text);
    void LogEvent(const QString& text);

    TSession& Session() { return m_session; }
    TRunningBatch& Batch() { return m_batch; }

private:
    // The main builder with the address and the sequence nibble seq.
    void StartFrame(const TkhAddress& address, int seq);
    bool Transact(const QString& caption);
    bool CheckReader(TkhParser& reader, bool frame, QString& code);
    // --- secure_exchange.cpp
    bool SecureExchange(const QString& caption);
    // Sets up a secure session; the error text, empty on success.
    QString StartSecureSession();

    TSession& m_session;
    TDestination& m_destination;
    TRunningBatch& m_batch;
    const TErrorTexts& m_texts;
    TKelvoCanal* m_channel = nullptr;

    TkhParser m_main;
    QByteArray m_request;
    bool m_seqBit = false;
    int m_requestSeq = nbPlus;
    TkhAddress m_requestAddress;
    // The first error code of the last answer (its frame), empty when none.
    QString m_answerCode;

    std::atomic<bool> m_secureOn{false};
    TCrypt m_crypt;
    // The request being built (and its answer) goes through the envelope.
    bool m_secureRequest = false;
    TkhParser m_inner;
    bool m_innerClosed = false;
    TkhParser m_innerAnswer;
};
