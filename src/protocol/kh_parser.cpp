/*
 * Builds an outgoing packet in a fixed-size nibble buffer and reads commands from a received one.
 * Writing moves through states: psEmpty waits for an address in frame mode, psAddressed waits for
 * the sequence nibble, psReady waits for a command, psInCommand takes arguments, and psClosed
 * follows Finish. A failed write sets a sticky overflow flag that blocks further writes until
 * RollbackCommand returns to the snapshot BeginCommand took. SaveState and RestoreState keep a
 * separate copy of the buffer for a wider undo. Reading starts where ReadSeq finds the sequence
 * nibble, and NextCommand cuts the source into commands at skip-0 separators.
 */
#include "protocol/kh_parser.h"

#include "protocol/command_spans.h"
#include "protocol/cp1251.h"
#include "protocol/exceptions.h"
#include "protocol/frame.h"
#include "protocol/value_encoding.h"

#include <cmath>

namespace {

// Gives -1 for any character that is not a hex digit, and AddHexDigits treats that as failure.
int HexNibble(QChar ch)
{
    const ushort c = ch.unicode();
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

TCurrency ToCurrency(const QVariant& v, bool& ok)
{
    // A value that already holds a TCurrency is taken as is; anything else goes through double.
    if (v.canConvert<TCurrency>() && v.metaType() == QMetaType::fromType<TCurrency>()) {
        ok = true;
        return v.value<TCurrency>();
    }
    const double d = v.toDouble(&ok);
    // Infinities, NaN and magnitudes of 9.2e14 or more are refused.
    ok = ok && std::isfinite(d) && std::fabs(d) < 9.2e14;
    return ok ? TCurrency::FromDouble(d) : TCurrency{};
}

} // namespace

TBCDLocation TkhParser::WriterAt(int nibble) const
{
    // The target never reallocates after Init, so the pointer stays valid.
    auto* data = reinterpret_cast<quint8*>(const_cast<char*>(m_target.constData()));
    return TBCDLocation(data, static_cast<int>(m_target.size()), nibble);
}

void TkhParser::Init(const QByteArray& source, TMode mode, int size)
{
    m_mode = mode;
    // The capacity keeps kReserveNibbles back for the closing nibbles, and any size below that
    // gives 0.
    m_capacity = std::max(0, size - kReserveNibbles);
    // Room for the capacity, the end nibbles and the CRC.
    m_target = QByteArray((size + 1) / 2 + 4, '\0');
    // Detaching makes sure writes through WriterAt never reach a copy that shares the data.
    m_target.detach();
    // Frame mode leaves four nibbles, the two header bytes, for Finish; packet mode has no address
    // and starts ready.
    m_writer = WriterAt(mode == pmFrame ? 4 : 0);
    m_state = mode == pmFrame ? psEmpty : psReady;
    m_commandWritten = false;
    m_overflow = false;
    m_saved.reset();

    SetSource(source);
}

void TkhParser::SetSource(const QByteArray& source)
{
    m_source = source;
    m_readerStart = 0;
    m_reader = TBCDLocation(reinterpret_cast<const quint8*>(m_source.constData()), static_cast<int>(m_source.size()));
    m_positioned = false;
}

bool TkhParser::WriteAddress(const TkhAddress& address)
{
    if (m_state != psEmpty)
        return false;
    // WriteTo moves m_writer only when the whole address fits, so on failure the state stays
    // psEmpty.
    if (!address.WriteTo(m_writer, Room()))
        return false;
    m_state = psAddressed;
    return true;
}

bool TkhParser::WriteSeq(bool bit)
{
    // In frame mode the address may be left out: the sequence nibble can follow psEmpty directly.
    if (m_state == psEmpty)
        m_state = psAddressed;
    // Returns the bit for the next packet: the flipped bit on success, the same bit when nothing
    // was written. A set bit is written as minus, a clear one as plus.
    if (m_state != psAddressed || Room() < 1)
        return bit;
    m_writer.PutNext(bit ? nbMinus : nbPlus);
    m_state = psReady;
    return !bit;
}

bool TkhParser::BeginCommand(int code)
{
    if ((m_state != psReady && m_state != psInCommand) || m_overflow)
        return false;
    // The snapshot is taken before anything is written, so a rollback undoes this command and all
    // its arguments.
    m_beforeCommand = {m_writer, m_state, m_commandWritten, m_overflow};
    TBCDLocation w = m_writer;
    int room = Room();
    // Later commands are preceded by the skip-0 separator that NextCommand looks for; three
    // nibbles are needed for the pair and at least one code digit.
    if (m_commandWritten) {
        if (room < 3) {
            m_overflow = true;
            return false;
        }
        w.PutNext(nbSkip);
        w.PutNext(0);
        room -= 2;
    }
    // The code gets at most five digits within the room left; a negative code or no room is an
    // overflow, and nothing is committed to m_writer.
    if (code < 0 || w.WriteNumber(std::min(5, room), static_cast<quint64>(code)) == 0) {
        m_overflow = true;
        m_state = psInCommand; // so that the caller can roll back
        return false;
    }
    m_writer = w;
    m_state = psInCommand;
    m_commandWritten = true;
    return true;
}

bool TkhParser::AddWritten(bool ok)
{
    // The flag stays set, and every add and BeginCommand refuses, until RollbackCommand clears it.
    if (!ok)
        m_overflow = true;
    return ok;
}

bool TkhParser::AddArg(const TKhCommandArg& arg)
{
    if (m_state != psInCommand || m_overflow)
        return false;
    return AddWritten(arg.WriteTo(m_writer, Room()));
}

bool TkhParser::AddInteger(qint64 value)
{
    return AddArg(TkhNumber::FromInteger(value));
}

bool TkhParser::AddCurrency(TCurrency value)
{
    return AddArg(TkhNumber::FromCurrency(value));
}

bool TkhParser::AddReal(double value)
{
    TkhNumber n;
    // A real that TkhNumber cannot represent is counted as an overflow as well.
    if (!TkhNumber::FromReal(value, n))
        return AddWritten(false);
    return AddArg(n);
}

bool TkhParser::AddDate(const QDateTime& value, bool dateOnly)
{
    // The wire has two digits for the year: another century would come back
    // as a different date.
    if (!value.isValid() || value.date().year() < kFirstWireYear || value.date().year() > kLastWireYear)
        return AddWritten(false);
    const QDate d = value.date();
    const QTime t = value.time();
    // The order is day, month, two-digit year, hour, minute, second; dateOnly sends the first
    // three, as GetDate and GetDateTime read them back.
    const int parts[6] = {d.day(), d.month(), d.year() % 100, t.hour(), t.minute(), t.second()};
    for (int i = 0; i < (dateOnly ? 3 : 6); ++i)
        if (!AddInteger(parts[i]))
            return false;
    return true;
}

bool TkhParser::AddString(const QString& text)
{
    return AddStringBytes(ToCp1251(text));
}

bool TkhParser::AddStringBytes(const QByteArray& bytes)
{
    return AddArg(TkhString(bytes));
}

bool TkhParser::AddBitField(const QString& text)
{
    return AddArg(TkhBitField(text));
}

bool TkhParser::AddSkip(int count)
{
    return AddArg(TkhMissedArg(count));
}

bool TkhParser::AddRegAddr(const TRegAddress& address)
{
    return AddArg(TkhRegAddr(address));
}

bool TkhParser::AddRawPacket(const QByteArray& bytes)
{
    if (m_state != psInCommand || m_overflow)
        return false;
    // Raw bytes carry no room check of their own; the capacity still bounds
    // them so that the end nibble and the CRC always fit.
    TBCDLocation w = m_writer;
    int room = Room();
    for (char ch : bytes) {
        const auto b = static_cast<quint8>(ch);
        for (int nib : {b >> 4, b & 0x0F}) {
            // Each byte gives two nibbles, the high one first, and every nibble uses one unit of
            // room.
            if (room-- < 1)
                return AddWritten(false);
            w.PutNext(nib);
            // An end nibble within the bytes stops the copy right after it; the remaining bytes
            // are dropped, and the call still succeeds.
            if (nib == nbEnd) {
                m_writer = w;
                return true;
            }
        }
    }
    m_writer = w;
    return true;
}

bool TkhParser::AddHexDigits(const QString& text)
{
    if (m_state != psInCommand || m_overflow)
        return false;
    TBCDLocation w = m_writer;
    int room = Room();
    for (QChar ch : text) {
        const int nib = HexNibble(ch);
        // One bad character fails the whole call without moving m_writer: "1A" writes nibbles 1
        // and 10, while "1G" writes nothing.
        if (nib < 0 || room-- < 1)
            return AddWritten(false);
        w.PutNext(nib);
        if (nib == nbEnd)
            break;
    }
    m_writer = w;
    return true;
}

bool TkhParser::AddCommandsOf(const QByteArray& frame)
{
    if (m_state != psReady || m_overflow)
        return false;
    // The nibbles from the first span's start to the last span's end are copied verbatim,
    // separators between commands included.
    const QList<TNibbleSpan> spans = CommandSpans(frame, true);
    if (spans.isEmpty())
        return true;
    const int from = spans.first().From;
    const int to = spans.last().To;
    // The room is checked for the whole range before copying, so the copy is all or nothing.
    if (to - from > Room())
        return AddWritten(false);
    m_beforeCommand = {m_writer, m_state, m_commandWritten, m_overflow};
    TBCDLocation r(reinterpret_cast<const quint8*>(frame.constData()), static_cast<int>(frame.size()), from);
    for (int i = from; i < to; ++i)
        m_writer.PutNext(r.Next());
    m_state = psInCommand;
    m_commandWritten = true;
    return true;
}

bool TkhParser::AddValue(const QVariant& value, quint8 type)
{
    bool ok = true;
    switch (type) {
    case vtByte:
    case vtInteger:
    case vtInt64: {
        const qint64 v = value.toLongLong(&ok);
        return ok ? AddInteger(v) : AddWritten(false);
    }
    case vtCurrency: {
        const TCurrency c = ToCurrency(value, ok);
        return ok ? AddCurrency(c) : AddWritten(false);
    }
    case vtReal: {
        const double d = value.toDouble(&ok);
        return ok ? AddReal(d) : AddWritten(false);
    }
    case vtDate:
    case vtDateTime:
        // vtDate sends only the day, month and year parts.
        return AddDate(value.toDateTime(), type == vtDate);
    case vtString:
        // A QByteArray is sent as its bytes; any other value is turned into text and encoded as
        // cp1251.
        if (value.metaType() == QMetaType::fromType<QByteArray>())
            return AddStringBytes(value.toByteArray());
        return AddString(value.toString());
    case vtBitField:
        return AddBitField(value.toString());
    case vtSkip: {
        // A null value means one skipped argument.
        const int n = value.isNull() ? 1 : value.toInt(&ok);
        return ok ? AddSkip(n) : AddWritten(false);
    }
    case vtRawPacket:
        return AddRawPacket(value.metaType() == QMetaType::fromType<QByteArray>() ? value.toByteArray()
                                                                                  : ToCp1251(value.toString()));
    case vtHexDigits:
        return AddHexDigits(value.toString());
    default:
        // An unknown type code gives false without setting overflow.
        return false;
    }
}

void TkhParser::RollbackCommand()
{
    if (m_state != psInCommand)
        return;
    m_writer = m_beforeCommand.writer;
    m_state = m_beforeCommand.state;
    m_commandWritten = m_beforeCommand.commandWritten;
    // The failed command is undone, so overflow is cleared; the snapshot never holds a set flag,
    // since BeginCommand refuses while it is set.
    m_overflow = false;
}

void TkhParser::SaveState()
{
    m_saved.emplace(TSavedState{{m_writer, m_state, m_commandWritten, m_overflow}, m_beforeCommand, m_target});
    // Without the detach the saved copy would share bytes with m_target and see later writes made
    // through the const_cast pointer.
    m_saved->target.detach();
}

void TkhParser::RestoreState()
{
    if (!m_saved)
        throw EKelvoException(QStringLiteral("Попытка восстановить парсер из пустой копии"));
    m_target = m_saved->target;
    // The restored buffer gets its own bytes before writers point into it.
    m_target.detach();
    // Both cursors must point into the restored buffer, not the one it replaced.
    m_writer = WriterAt(m_saved->build.writer.NibbleIndex());
    m_state = m_saved->build.state;
    m_commandWritten = m_saved->build.commandWritten;
    m_overflow = m_saved->build.overflow;
    m_beforeCommand = m_saved->beforeCommand;
    m_beforeCommand.writer = WriterAt(m_saved->beforeCommand.writer.NibbleIndex());
    m_saved.reset();
}

bool TkhParser::FinishInner()
{
    if (m_state != psReady && m_state != psInCommand)
        return false;
    m_writer.PutNext(nbEnd);
    if (!m_writer.Half())
        m_writer.PutNext(nbEnd);
    m_state = psClosed;
    return true;
}

bool TkhParser::Finish(bool secure)
{
    if (!FinishInner())
        return false;
    if (m_mode != pmFrame) {
        if (secure)
            SealInner();
        return true;
    }
    // n is the whole frame's size with its two CRC bytes; the header encodes it as CheckFrame
    // reads it: n = 123 gives 0xD1 0x23.
    const int n = Size() + 2;
    auto* data = reinterpret_cast<quint8*>(m_target.data());
    data[0] = static_cast<quint8>(0xD0 + (n / 100) % 10);
    data[1] = static_cast<quint8>(((n / 10) % 10) * 16 + n % 10);
    // The CRC covers everything before it and is stored low byte first, so the CRC over the whole
    // frame comes to 0.
    const quint16 crc = Crc16Modbus(m_target.constData(), n - 2);
    data[n - 2] = static_cast<quint8>(crc & 0xFF);
    data[n - 1] = static_cast<quint8>(crc >> 8);
    // The writer now stands past the frame's last byte.
    m_writer = WriterAt(2 * n);
    return true;
}

void TkhParser::SealInner()
{
    QByteArray packet = Bytes();
    // Zero bytes are added until the size is 6 more than a multiple of 8, so with the CRC the
    // packet fills whole 8-byte blocks: 13 bytes pad to 14 and seal to 16.
    while (packet.size() % 8 != 6)
        packet.append('\0');
    const quint16 crc = Crc16Modbus(packet);
    packet.append(static_cast<char>(crc & 0xFF));
    packet.append(static_cast<char>(crc >> 8));
    // Padding and CRC may run past the room kept for a plain packet.
    m_target = packet;
    m_target.detach();
    m_writer = WriterAt(2 * static_cast<int>(packet.size()));
}

int TkhParser::ReadSeq()
{
    // Past the length header; the end nibble ends the search, so that the
    // CRC bytes are never taken for a sequence nibble.
    TBCDLocation r(reinterpret_cast<const quint8*>(m_source.constData()), static_cast<int>(m_source.size()),
                   kHeaderNibbles);
    while (!r.PastEnd()) {
        const int n = r.Next();
        if (n == nbEnd) {
            // The reader steps back onto the end nibble, so NextCommand sees it at once and
            // returns null.
            r.Back(); // commands read from here find the end at once
            break;
        }
        if (n == nbPlus || n == nbMinus) {
            m_reader = r;
            m_readerStart = r.NibbleIndex();
            m_positioned = true;
            // The reader stands just past the sign nibble, where the first command begins; the
            // nibble found is returned, and -1 when there is none.
            return n;
        }
    }
    m_reader = r;
    m_readerStart = r.NibbleIndex();
    m_positioned = true;
    return -1;
}

void TkhParser::SetPositioned()
{
    m_positioned = true;
    m_readerStart = m_reader.NibbleIndex();
}

std::unique_ptr<TkhCommand> TkhParser::NextCommand()
{
    // The first call finds the sequence nibble by itself.
    if (!m_positioned)
        ReadSeq();
    if (m_reader.Peek() == nbEnd)
        return nullptr;
    // The command gets its own reference to the source bytes, so it stays valid after SetSource
    // replaces them.
    auto cmd = std::make_unique<TkhCommand>(m_source, m_reader.NibbleIndex());
    // Past this command: just after the next skip-0 pair, or onto the end.
    while (!m_reader.PastEnd()) {
        const int n = m_reader.Peek();
        if (n == nbEnd)
            break;
        m_reader.Next();
        // A skip followed by 0 is the separator BeginCommand writes; the reader stops just past
        // it, on the next command's code.
        if (n == nbSkip && m_reader.Peek() == 0) {
            m_reader.Next();
            break;
        }
    }
    return cmd;
}

void TkhParser::ResetReader()
{
    // Goes back to the first command recorded by ReadSeq or SetPositioned, so the commands can be
    // read again.
    m_reader = TBCDLocation(reinterpret_cast<const quint8*>(m_source.constData()), static_cast<int>(m_source.size()),
                            m_readerStart);
}
