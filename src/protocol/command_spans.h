#pragma once
// Where the commands of a packet lie, nibble by nibble: for code that copies
// or hides whole commands and arguments rather than reading their values.

#include <QByteArray>
#include <QList>

// Nibbles [From, To) of a packet.
struct TNibbleSpan {
    int From = 0;
    int To = 0;

    friend bool operator==(const TNibbleSpan&, const TNibbleSpan&) = default;
};

// The commands of a frame (after its header, address and sequence nibble) or
// of an inner packet (from its first nibble), each without the skip-0 pair
// that separates it from the next; the end nibble, or the end of the bytes,
// ends the last. A frame without a sequence nibble has no commands.
QList<TNibbleSpan> CommandSpans(const QByteArray& packet, bool frame);

// The nibbles of the spans, in order, as a packet of commands separated by
// skip-0 pairs and closed by the end nibble (twice when it would fill only
// half a byte). Spans that are empty are left out.
QByteArray JoinCommands(const QList<QPair<QByteArray, TNibbleSpan>>& pieces);
