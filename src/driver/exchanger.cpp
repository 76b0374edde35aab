/*
 * Sends driver requests and checks their answers. BuildRequest starts a frame in m_main, or an
 * inner packet in m_inner when secure mode is on, and hands it back for the caller's commands.
 * Exchange then closes the request and sends it through Transact or SecureExchange, and
 * CheckAnswer and Reader give access to the answer. StartFrame records the address and the nibble,
 * so that Renew can rebuild the same request under the next nibble. The session mark and the
 * batch's error text are shared through m_session and m_batch.
 */
#include "driver/exchanger.h"

#include "channels/kelvo_canal.h"
#include "driver/running_batch.h"
#include "protocol/error_meaning.h"
#include "protocol/exceptions.h"
#include "protocol/secure_envelope.h"
#include "trace/exchange_view.h"

#include <QThread>

namespace {

// Pause before a request is repeated after a sequence mismatch.
constexpr int kMismatchPauseMs = 500;
// This pseudo-code marks a sequence mismatch; Transact compares against it to decide on a resend.
const QString kSyncErr = QStringLiteral("SyncErr");

} // namespace

TExchanger::TExchanger(TSession& session, TDestination& destination, TRunningBatch& batch, const TErrorTexts& texts)
    : m_session(session), m_destination(destination), m_batch(batch), m_texts(texts)
{
}

TkhParser& TExchanger::BuildRequest(int addrMode, bool advance)
{
    // The nibble comes from the current bit, which then flips only for a new request (advance
    // true).
    StartFrame(m_destination.AddressFor(addrMode), m_seqBit ? nbMinus : nbPlus);
    if (advance)
        m_seqBit = !m_seqBit;
    // The secure choice is fixed for this request, so Exchange, CheckAnswer and Reader agree even
    // if m_secureOn changes before the answer arrives.
    m_secureRequest = m_secureOn;
    if (!m_secureRequest)
        return m_main;
    // The inner packet's capacity comes from the room left in the outer frame, through
    // SecureInnerSize.
    m_inner.Init(QByteArray(), TkhParser::pmInner, SecureInnerSize(m_main.Room()));
    m_innerClosed = false;
    return m_inner;
}

// Builds a throwaway frame with the same capacity and address, so m_main, m_inner and m_seqBit are
// left untouched.
bool TExchanger::FitsEmptyRequest(int addrMode, const std::function<bool(TkhParser&)>& add) const
{
    TkhParser frame;
    frame.Init(QByteArray(), TkhParser::pmFrame, 2 * m_session.PacketSize());
    frame.WriteAddress(m_destination.AddressFor(addrMode));
    frame.WriteSeq(false);
    if (!m_secureOn)
        return add(frame);
    TkhParser inner;
    inner.Init(QByteArray(), TkhParser::pmInner, SecureInnerSize(frame.Room()));
    return add(inner);
}

void TExchanger::StartFrame(const TkhAddress& address, int seq)
{
    m_main.Init(QByteArray(), TkhParser::pmFrame, 2 * m_session.PacketSize());
    m_main.WriteAddress(address);
    m_main.WriteSeq(seq == nbMinus);
    m_requestAddress = address;
    m_requestSeq = seq;
}

bool TExchanger::Exchange(const QString& caption)
{
    if (m_secureRequest)
        return SecureExchange(caption);
    m_main.Finish();
    m_request = m_main.Bytes();
    return Transact(caption);
}

bool TExchanger::Renew(const QString& caption)
{
    // The stored address is reused under the current bit's nibble, and the bit then flips, so the
    // controller sees a new request rather than a repeat.
    StartFrame(m_requestAddress, m_seqBit ? nbMinus : nbPlus);
    m_seqBit = !m_seqBit;
    if (m_secureRequest)
        return SecureExchange(caption);
    // The same capacity as the request had: its commands fit again.
    m_main.AddCommandsOf(m_request);
    m_main.Finish();
    m_request = m_main.Bytes();
    return Transact(caption);
}

bool TExchanger::Transact(const QString& caption)
{
    if (!m_channel)
        throw ENoLinkException(kNoLinkText);
    for (int mismatches = 0;;) {
        QByteArray answer;
        const bool received = m_channel->Exchange(m_request, answer, caption);
        if (!received)
            throw ENoLinkException(kNoLinkText);
        m_session.MarkStarted();
        m_main.SetSource(answer);
        QString& code = m_answerCode;
        code.clear();
        // Transact always checks the outer frame, with the sequence check; in secure mode the
        // inner answer is checked separately.
        if (CheckReader(m_main, true, code))
            return true;
        if (code == kSyncErr) {
            if (++mismatches < 2) {
                LogEvent(QStringLiteral("Рассинхронизация пакетов. Выполняем повторный запрос"));
                QThread::msleep(kMismatchPauseMs);
                continue;
            }
            LogEvent(QStringLiteral("Рассинхронизация пакетов. Прерываем операцию"));
            throw EKelvoException(QStringLiteral("Рассинхронизация пакетов"));
        }
        if (IsProtectedModeCode(code))
            throw EKelvoException(QStringLiteral("Устройство находится в защищенном режиме. Введите пароль"));
        // A lapsed session is marked, the batch's error text is cleared and the call returns true,
        // leaving the code in m_answerCode for the caller.
        if (IsSessionLapseCode(code)) {
            m_session.MarkLapsed();
            m_batch.SetListError(QString());
        }
        // The caller's own check finds and reports the code.
        return true;
    }
}

bool TExchanger::CheckAnswer(QString& code)
{
    return m_secureRequest ? CheckReader(m_innerAnswer, false, code) : CheckReader(m_main, true, code);
}

bool TExchanger::CheckReader(TkhParser& reader, bool frame, QString& code)
{
    // A frame reader is rewound to its start so that the nibble can be read; an inner answer has
    // no nibble and is only reset to its first command.
    if (frame)
        reader.ResetReaderToStart();
    else
        reader.ResetReader();
    bool ok = true;
    if (frame && reader.ReadSeq() != m_requestSeq) {
        code = kSyncErr;
        ok = false;
    } else {
        while (ok) {
            const auto cmd = reader.NextCommand();
            if (!cmd)
                break;
            while (const TArgPtr arg = cmd->NextArg()) {
                if (arg->Kind() != TArgKind::ErrCode)
                    continue;
                code = static_cast<const TkhErrCode*>(arg.get())->Text();
                if (!IsSessionLapseCode(code))
                    m_batch.AddListError(StepErrorText(m_batch.CurrentCaption(), cmd->Code(), code));
                ok = false;
                break;
            }
        }
    }
    reader.ResetReader();
    // The code is cleared on success, so m_answerCode is empty when the answer has no error.
    if (ok)
        code.clear();
    return ok;
}

QString TExchanger::StepErrorText(const QString& caption, qint32 command, const QString& code) const
{
    return QStringLiteral("На шаге \"%1\" произошла ошибка: %2").arg(caption, ErrorText(command, code));
}

void TExchanger::LogComment(const QString& text)
{
    // Without a channel, log text is dropped.
    if (m_channel)
        m_channel->LogComment(text);
}

void TExchanger::LogEvent(const QString& text)
{
    if (m_channel)
        m_channel->LogMessage(text);
}
