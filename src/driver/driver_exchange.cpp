// The exchange procedure: building a request for an addressing mode, sending
// it, and checking the answer's sequence nibble and error codes.

#include "channels/kelvo_canal.h"
#include "driver/kelvo_driver.h"
#include "protocol/exceptions.h"

#include <QThread>

// Modes 0 to 3 map to fixed address kinds. Any other mode uses the explicit address when one is
// set, then the device id with the logical number when the id is nonzero, and otherwise the
// broadcast-answer address. For example, mode 4 with no explicit address and m_deviceId 0 gives
// BroadcastAnswer.
TkhAddress TKelvoDriver::AddressFor(int mode) const
{
    switch (mode) {
    case 0:
        return TkhAddress::Broadcast();
    case 1:
        return TkhAddress::BroadcastAnswer();
    case 2:
        return TkhAddress::Network(m_deviceId);
    case 3:
        return TkhAddress::DeviceId(m_deviceId, m_logicalNumber);
    default:
        if (m_explicitAddress)
            return *m_explicitAddress;
        if (m_deviceId != 0)
            return TkhAddress::DeviceId(m_deviceId, m_logicalNumber);
        return TkhAddress::BroadcastAnswer();
    }
}

TkhParser& TKelvoDriver::BuildRequest(int addrMode, bool advance)
{
    // Each request starts a fresh frame builder whose capacity is twice m_packetSize.
    m_main.Init(QByteArray(), TkhParser::pmFrame, 2 * m_packetSize);
    m_main.WriteAddress(AddressFor(addrMode));
    // The nibble this request carries is recorded here, before the bit can advance, because
    // CheckAnswer compares the answer's nibble with it.
    m_requestSeq = m_seqBit ? nbMinus : nbPlus;
    const bool flipped = m_main.WriteSeq(m_seqBit);
    // The bit returned by WriteSeq is kept only when advance is set, so a repeat built with
    // advance false leaves the next request on the same nibble.
    if (advance)
        m_seqBit = flipped;
    m_lastAddrMode = addrMode;
    return m_main;
}

bool TKelvoDriver::Exchange(const QString& caption)
{
    m_main.Finish();
    // The finished bytes are kept in m_request so that SendKept can send them again unchanged.
    m_request = m_main.Bytes();
    return SendKept(caption);
}

// Sends the request kept by the last Exchange again, as after a sequence
// mismatch or a busy controller.
bool TKelvoDriver::SendKept(const QString& caption)
{
    if (!m_channel)
        throw ENoLinkException(QStringLiteral("Нет связи с устройством"));
    // A sequence mismatch resends the same bytes. On the first SyncErr, mismatches becomes 1, the
    // loop waits 500 ms and resends; on a second one it becomes 2 and the exchange throws.
    for (int mismatches = 0;;) {
        QByteArray answer;
        if (!m_channel->Exchange(m_request, answer, caption))
            throw ENoLinkException(QStringLiteral("Нет связи с устройством"));
        // Any answer at all marks the session started; a class-15 code below clears the mark
        // again.
        m_sessionStarted = true;
        m_main.SetSource(answer);
        QString code;
        if (CheckAnswer(code))
            return true;
        if (code == QLatin1String("SyncErr")) {
            if (++mismatches < 2) {
                LogEvent(QStringLiteral("Рассинхронизация пакетов. Выполняем повторный запрос"));
                QThread::msleep(500);
                continue;
            }
            LogEvent(QStringLiteral("Рассинхронизация пакетов. Прерываем операцию"));
            throw EKelvoException(QStringLiteral("Рассинхронизация пакетов"));
        }
        if (InClass(code, 16))
            throw EKelvoException(QStringLiteral("Устройство находится в защищенном режиме. Введите пароль"));
        // A class-15 code clears the session mark and the batch's error text, yet still returns
        // true, just as any other code does.
        if (InClass(code, 15)) {
            m_sessionStarted = false;
            SetListError(QString());
        }
        // The caller's own check finds and reports the code.
        return true;
    }
}

bool TKelvoDriver::CheckAnswer(QString& code)
{
    TkhParser& reader = m_main;
    // The reader is rewound to the frame start so that ReadSeq sees the nibble; ResetReader at the
    // end leaves the reader ready for the caller's own reading.
    reader.ResetReaderToStart();
    const int seq = reader.ReadSeq();
    bool ok = true;
    if (seq != m_requestSeq) {
        code = QStringLiteral("SyncErr");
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
                // Class-15 codes are kept out of the batch's error text, because SendKept treats
                // them as a lapsed session.
                if (!InClass(code, 15))
                    AddListError(StepErrorText(CurrentCaption(), cmd->Code(), code));
                ok = false;
                // Only the first error code counts: the break leaves the argument loop, and ok
                // false ends the command loop.
                break;
            }
        }
    }
    reader.ResetReader();
    return ok;
}
