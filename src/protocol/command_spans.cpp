/*
 * Finds command boundaries in a packet and rebuilds packets from them. CommandSpans walks a read
 * cursor and cuts nibble ranges at skip-0 pairs. JoinCommands copies chosen ranges out of their
 * own packets into one new stream.
 */
#include "protocol/command_spans.h"

#include "protocol/bcd_location.h"

namespace {

TBCDLocation ReaderOf(const QByteArray& bytes)
{
    return TBCDLocation(reinterpret_cast<const quint8*>(bytes.constData()), static_cast<int>(bytes.size()));
}

} // namespace

QList<TNibbleSpan> CommandSpans(const QByteArray& packet, bool frame)
{
    QList<TNibbleSpan> spans;
    TBCDLocation r = ReaderOf(packet);
    if (frame) {
        // The header is the end nibble and digits, the address digits and
        // markers: the first 10 or 11 is the sequence nibble.
        for (;;) {
            if (r.PastEnd())
                return spans;
            const int n = r.Next();
            if (n == nbPlus || n == nbMinus)
                break;
        }
    }
    int start = r.NibbleIndex();
    // Past the bytes the cursor reads the end nibble, so this ends.
    for (;;) {
        const int n = r.Peek();
        if (n == nbEnd) {
            if (r.NibbleIndex() > start)
                spans.append({start, r.NibbleIndex()});
            return spans;
        }
        r.Next();
        // A skip followed by 0 closes the command, and neither nibble of the pair belongs to a
        // span. Nibbles 3 4 skip 0 5 end give [0,2) and [4,5). A skip followed by any other nibble
        // stays inside the command.
        if (n == nbSkip && r.Peek() == 0) {
            if (r.NibbleIndex() - 1 > start)
                spans.append({start, r.NibbleIndex() - 1});
            r.Next();
            start = r.NibbleIndex();
        }
    }
}

QByteArray JoinCommands(const QList<QPair<QByteArray, TNibbleSpan>>& pieces)
{
    // Two nibbles per piece for a separator, plus two for the closing end nibbles. Two 3-nibble
    // pieces give 12 nibbles, so a 7-byte buffer.
    qsizetype nibbles = 2;
    for (const auto& [bytes, span] : pieces)
        nibbles += span.To - span.From + 2;
    QByteArray out((nibbles + 1) / 2 + 1, '\0');
    TBCDLocation w(reinterpret_cast<quint8*>(out.data()), static_cast<int>(out.size()));
    bool first = true;
    for (const auto& [bytes, span] : pieces) {
        if (span.To <= span.From)
            continue;
        if (!first) {
            w.PutNext(nbSkip);
            w.PutNext(0);
        }
        first = false;
        TBCDLocation r = ReaderOf(bytes);
        r.Skip(span.From);
        for (int i = span.From; i < span.To; ++i)
            w.PutNext(r.Next());
    }
    w.PutNext(nbEnd);
    if (!w.Half())
        w.PutNext(nbEnd);
    // The buffer is sized for the worst case, so only the bytes written are kept.
    out.truncate(w.UsedBytes());
    return out;
}
