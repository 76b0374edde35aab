// The secure branch of the exchange procedure: the request's commands travel
// as an inner packet, closed with a CRC and encrypted into command 99; the
// answer's 99 brings the next session value and the encrypted inner answer.
// A controller that rejects the session (4, 7) gets one new session set-up
// and the same inner packet again; the batch's error text is cleared for it.

#include "driver/exchanger.h"

#include "channels/kelvo_canal.h"
#include "driver/running_batch.h"
#include "protocol/command_spans.h"
#include "protocol/error_meaning.h"
#include "protocol/exceptions.h"
#include "protocol/secure_envelope.h"
#include "trace/exchange_view.h"

namespace {

constexpr int kEnvelopeCommand = 99;

// The inner request shown under every send of one secure round.
class TInnerTrace {
public:
    TInnerTrace(TKelvoCanal* channel, const QByteArray& inner) : m_channel(channel)
    {
        if (m_channel)
            m_channel->SetShownInner(inner);
    }
    ~TInnerTrace()
    {
        if (m_channel)
            m_channel->SetShownInner(QByteArray());
    }

private:
    TKelvoCanal* m_channel;
};

} // namespace

bool TExchanger::SecureExchange(const QString& caption)
{
    if (!m_innerClosed) {
        m_inner.Finish(true);
        m_innerClosed = true;
    }
    // Nothing of an earlier answer may be read as this one's.
    m_innerAnswer.Init(QByteArray(), TkhParser::pmInner, 0);
    m_innerAnswer.SetPositioned();
    // A failed set-up's code is raised as the error: its step message is
    // not added besides.
    const QString errorsBefore = m_batch.ListError();

    for (bool retried = false;;) {
        if (m_crypt.NeedsSession()) {
            const QString error = StartSecureSession();
            if (error == kNoLinkText)
                throw ENoLinkException(error);
            if (!error.isEmpty()) {
                // The error (a code is shown with its message) once, not
                // also as the step's message.
                m_batch.SetListError(errorsBefore);
                throw EKelvoException(error);
            }
        }
        const auto cipher = m_crypt.Encrypt(m_inner.Bytes());
        if (!cipher)
            throw EKelvoException(QStringLiteral("Ошибка при шифровании пакета"));
        if (!m_main.BeginCommand(kEnvelopeCommand) || !m_main.AddInteger(m_crypt.Stamp()) ||
            !m_main.AddStringBytes(*cipher))
            throw EKelvoException(QStringLiteral("Ошибка при формировании зашифрованного пакета"));
        m_main.Finish();
        m_request = m_main.Bytes();
        {
            const TInnerTrace trace(m_channel, m_inner.Bytes());
            Transact(caption);
        }
        const QString code = m_answerCode;
        if (code.isEmpty())
            break;
        if (!IsSecureRefusalCode(code)) {
            // Whoever reads the inner answer finds the envelope's code.
            const QByteArray outer = m_main.Source();
            QList<QPair<QByteArray, TNibbleSpan>> pieces;
            for (const TNibbleSpan& span : CommandSpans(outer, true))
                pieces.append({outer, span});
            m_innerAnswer.SetSource(JoinCommands(pieces));
            m_innerAnswer.SetPositioned();
            AddViewLine(QStringLiteral("<<"), m_innerAnswer.Source());
            return true;
        }
        // The second refusal keeps its step message before the text.
        if (retried)
            throw EKelvoException(IsWrongPasswordCode(code) ? QStringLiteral("Пароль неверен")
                                                   : QStringLiteral("Команда не может быть выполнена в данной ситуации"));
        m_batch.SetListError(QString());
        retried = true;
        m_crypt.ResetSession();
        TkhAddress address = m_requestAddress;
        address.M = 0;
        StartFrame(address, m_seqBit ? nbMinus : nbPlus);
        m_seqBit = !m_seqBit;
    }

    const auto inner = UnwrapSecureAnswer(m_main.Source(), m_crypt);
    if (!inner) {
        // The next request sets up a session of its own.
        m_crypt.ResetSession();
        LogEvent(QStringLiteral("Зашифрованный ответ не прошел проверку контрольной суммы"));
        throw ENoLinkException(kNoLinkText);
    }
    m_innerAnswer.SetSource(*inner);
    m_innerAnswer.SetPositioned();
    AddViewLine(QStringLiteral("<<"), *inner);
    QString code;
    if (!CheckReader(m_innerAnswer, false, code) && IsSessionLapseCode(code)) {
        m_session.MarkLapsed();
        m_batch.SetListError(QString());
        return false;
    }
    return true;
}

QString TExchanger::StartSecureSession()
{
    try {
        TkhParser setup;
        setup.Init(QByteArray(), TkhParser::pmFrame, 2 * m_session.PacketSize());
        const quint32 id = m_destination.DeviceId();
        setup.WriteAddress(id != 0 ? TkhAddress::DeviceId(id) : TkhAddress::BroadcastAnswer());
        // The previous request's nibble: the bit is not advanced.
        setup.WriteSeq(m_seqBit);
        setup.BeginCommand(kEnvelopeCommand);
        setup.Finish();
        QByteArray answer;
        if (!m_channel || !m_channel->Exchange(setup.Bytes(), answer, QStringLiteral("Установка соединения")))
            return kNoLinkText;
        // Any valid answer counts as a session with the controller.
        m_session.MarkStarted();
        TkhParser reader;
        reader.Init(answer, TkhParser::pmFrame, 0);
        reader.ReadSeq();
        reader.SetPositioned();
        QString code;
        if (!CheckReader(reader, false, code))
            return code;
        qint64 session = 0;
        const auto command = reader.NextCommand();
        if (!command || !command->GetInt64(session))
            return QStringLiteral("Ошибка при разборе ответа");
        m_crypt.SetSession(static_cast<quint32>(session));
        return QString();
    } catch (const EKelvoException& e) {
        return QStringLiteral("Ошибка при установлении защищенного соединения: ") + e.Message();
    }
}
