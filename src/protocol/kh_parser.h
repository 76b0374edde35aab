#pragma once
// Builds one request (a frame or an inner packet) and reads one received
// packet. Plain value code: no I/O, the caller sends and receives the bytes.

#include "protocol/command_args.h"
#include "protocol/kh_address.h"
#include "protocol/kh_command.h"

#include <QByteArray>
#include <QDateTime>
#include <QVariant>
#include <memory>
#include <optional>

class TkhParser {
public:
    enum TMode { pmFrame = 0, pmInner = 2 };
    enum TState { psEmpty, psAddressed, psReady, psInCommand, psClosed };

    // Nibbles kept back from the capacity for the end nibbles and the CRC.
    static constexpr int kReserveNibbles = 7;
    // The length header of a frame.
    static constexpr int kHeaderNibbles = 4;
    // The packet size in bytes until a session start agrees on another.
    static constexpr int kDefaultPacketBytes = 200;

    TkhParser() { Init(QByteArray(), pmFrame, 2 * kDefaultPacketBytes); }
    // The writer points into the target: a copy would write into the
    // original's buffer. Moving keeps the buffer and so stays valid.
    TkhParser(const TkhParser&) = delete;
    TkhParser& operator=(const TkhParser&) = delete;
    TkhParser(TkhParser&&) = default;
    TkhParser& operator=(TkhParser&&) = default;

    // size is the capacity in nibbles before the reserve (twice the packet
    // size in bytes). The reader is set on source, not yet positioned.
    void Init(const QByteArray& source, TMode mode, int size);

    // --- building ---
    bool WriteAddress(const TkhAddress& address);
    // Writes 10 (bit clear) or 11 (bit set); returns the flipped bit.
    bool WriteSeq(bool bit);
    bool BeginCommand(int code);
    bool AddArg(const TKhCommandArg& arg);
    bool AddInteger(qint64 value);
    bool AddCurrency(TCurrency value);
    bool AddReal(double value);
    bool AddDate(const QDateTime& value, bool dateOnly);
    // Throws when the text holds a character code page 1251 cannot carry.
    bool AddString(const QString& text);
    bool AddStringBytes(const QByteArray& bytes);
    bool AddBitField(const QString& text);
    bool AddSkip(int count = 1);
    bool AddRegAddr(const TRegAddress& address);
    bool AddRawPacket(const QByteArray& bytes);
    bool AddHexDigits(const QString& text);
    bool AddValue(const QVariant& value, quint8 type);
    // The commands of a finished frame (everything between its sequence
    // nibble and its end nibble), in state ready: the same request again
    // under another sequence nibble.
    bool AddCommandsOf(const QByteArray& frame);
    void RollbackCommand();
    void SaveState();
    void RestoreState();
    // End nibble(s), then for a frame the length header and CRC. An inner
    // packet with secure set is padded with zero bytes to 6 modulo 8 and
    // given a CRC over all of it, so that it fills whole cipher blocks.
    bool Finish(bool secure = false);
    // End nibble(s) only: the payload of another command.
    bool FinishInner();

    TState State() const { return m_state; }
    bool Overflowed() const { return m_overflow; }
    int Room() const { return m_capacity - m_writer.NibbleIndex(); }
    // Bytes from the start to the writer, a started byte counting as whole.
    int Size() const { return m_writer.UsedBytes(); }
    QByteArray Bytes() const { return m_target.left(Size()); }

    // --- reading ---
    // A new packet to read; the request being built is left alone.
    void SetSource(const QByteArray& source);
    // The first 10 or 11 nibble after the length header and before the end
    // nibble is the sequence nibble: returns it (10 or 11) and positions the
    // reader after it, or -1 when the frame has none.
    int ReadSeq();
    // For inner packets: no address and no sequence to pass over.
    void SetPositioned();
    // The next command, or none at the end of the packet.
    std::unique_ptr<TkhCommand> NextCommand();
    // Back to the first command of the same packet.
    void ResetReader();
    // Back before the address and sequence, as freshly received.
    void ResetReaderToStart() { SetSource(m_source); }
    const QByteArray& Source() const { return m_source; }

private:
    struct TBuildState {
        TBCDLocation writer;
        TState state = psEmpty;
        bool commandWritten = false;
        bool overflow = false;
    };
    bool AddWritten(bool ok);
    void SealInner();
    TBCDLocation WriterAt(int nibble) const;

    // building
    QByteArray m_target;
    TMode m_mode = pmFrame;
    int m_capacity = 0;
    TBCDLocation m_writer;
    TState m_state = psEmpty;
    bool m_commandWritten = false;
    bool m_overflow = false;
    TBuildState m_beforeCommand;
    struct TSavedState {
        TBuildState build;
        TBuildState beforeCommand;
        QByteArray target;
    };
    std::optional<TSavedState> m_saved;

    // reading
    QByteArray m_source;
    TBCDLocation m_reader;
    bool m_positioned = false;
    int m_readerStart = 0;
};
