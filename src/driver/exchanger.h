#pragma once
// The exchange procedure: builds a request for an addressing mode, sends it
// through the channel, checks the answer's sequence nibble and error codes,
// and hands the answer to whoever reads it. It owns the builders, the request
// bytes and the sequence bit; the operations on top of it (registers,
// tables, commands) only add commands and read answers.

#include "driver/destination.h"
#include "driver/session.h"
#include "protocol/error_codes.h"
#include "protocol/kh_parser.h"

#include <QString>

class TKelvoCanal;
class TRunningBatch;

class TExchanger {
public:
    TExchanger(TSession& session, TDestination& destination, TRunningBatch& batch, const TErrorTexts& texts);

    // Main thread, while no batch runs.
    void SetChannel(TKelvoCanal* channel) { m_channel = channel; }
    TKelvoCanal* Channel() const { return m_channel; }

    // --- driver thread
    // Starts a new request for the addressing mode and returns the builder
    // to add its commands to. advance flips the sequence bit (every request
    // but a repeat does).
    TkhParser& BuildRequest(int addrMode, bool advance = true);
    // Closes the request, sends it and waits for the answer. Raises
    // ENoLinkException without an answer, "Рассинхронизация пакетов" on a
    // second sequence mismatch and the protected-mode text on class 16. A
    // lapsed session (class 15) is marked and left to the caller's check.
    bool Exchange(const QString& caption);
    // Sends the request of the last Exchange again, the same bytes (a busy
    // controller is asked again this way).
    bool Resend(const QString& caption);
    // True when the answer carries no error code; code receives the first one
    // ("SyncErr" for a sequence mismatch). Every code but class 15 adds the
    // step message to the batch's error text. The reader then stands at the
    // answer's first command again.
    bool CheckAnswer(QString& code);
    // The answer to read.
    TkhParser& Reader() { return m_main; }

    QString ErrorText(qint32 command, const QString& text) const { return m_texts.ErrorText(command, text); }
    // "На шаге "caption" произошла ошибка: " and the code's message.
    QString StepErrorText(const QString& caption, qint32 command, const QString& code) const;
    // A comment entry and a message line in the channel's exchange log.
    void LogComment(const QString& text);
    void LogEvent(const QString& text);

    TSession& Session() { return m_session; }
    TRunningBatch& Batch() { return m_batch; }

private:
    bool Transact(const QString& caption);

    TSession& m_session;
    TDestination& m_destination;
    TRunningBatch& m_batch;
    const TErrorTexts& m_texts;
    TKelvoCanal* m_channel = nullptr;

    TkhParser m_main;
    QByteArray m_request;
    bool m_seqBit = false;
    int m_requestSeq = nbPlus;
};
