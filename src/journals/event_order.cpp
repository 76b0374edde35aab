#include "journals/event_order.h"

#include "journals/event_types.h"
#include "journals/local_db.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstring>
#include <numeric>

namespace {

// Sorts rows (store positions) so that first(a, b) holds for every a before
// b, or the reverse of it in the second direction; equal rows keep store
// order either way.
template <class TFirst>
void SortRows(std::vector<qint32>& rows, bool second, TFirst first)
{
    if (second)
        std::stable_sort(rows.begin(), rows.end(), [&first](qint32 a, qint32 b) { return first(b, a); });
    else
        std::stable_sort(rows.begin(), rows.end(), first);
}

// The text case-folded and in UTF-8, whose byte order is the order of its
// characters. Latin and Cyrillic letters, nearly all there is in these
// texts, are folded here; the rest as Qt folds them.
void AppendFoldedUtf8(const QString& text, QByteArray& out)
{
    const qsizetype start = out.size();
    out.resize(start + 3 * text.size()); // a UTF-16 unit gives at most 3 bytes
    char* p = out.data() + start;
    const QChar* c = text.constData();
    const QChar* end = c + text.size();
    for (; c != end; ++c) {
        char32_t u = c->unicode();
        if (u >= 'A' && u <= 'Z')
            u += 0x20;
        else if (u >= 0x0410 && u <= 0x042F)
            u += 0x20;
        else if (u >= 0x0400 && u <= 0x040F)
            u += 0x50;
        else if (c->isHighSurrogate() && c + 1 != end && c[1].isLowSurrogate()) {
            u = QChar::surrogateToUcs4(c[0], c[1]);
            ++c;
        } else if (u >= 0x80)
            u = QChar::toCaseFolded(u);
        if (u < 0x80) {
            *p++ = char(u);
        } else if (u < 0x800) {
            *p++ = char(0xC0 | (u >> 6));
            *p++ = char(0x80 | (u & 0x3F));
        } else if (u < 0x10000) {
            *p++ = char(0xE0 | (u >> 12));
            *p++ = char(0x80 | ((u >> 6) & 0x3F));
            *p++ = char(0x80 | (u & 0x3F));
        } else {
            // Two units, four bytes.
            *p++ = char(0xF0 | (u >> 18));
            *p++ = char(0x80 | ((u >> 12) & 0x3F));
            *p++ = char(0x80 | ((u >> 6) & 0x3F));
            *p++ = char(0x80 | (u & 0x3F));
        }
    }
    out.resize(p - out.constData());
}

} // namespace

qint64 EventShownNumber(const TLocalDB& db, int position)
{
    const qint32 number = db.Event(position)->Number;
    return number != 0 ? number : qint64(position) + 1;
}

void TEventOrder::Click(int column)
{
    if (column == m_column) {
        m_second = !m_second;
    } else {
        m_column = column >= 0 && column < kColumnCount ? column : -1;
        m_second = false;
    }
}

void TEventOrder::Unsort()
{
    m_column = -1;
    m_second = false;
}

void TEventOrder::Apply(const TLocalDB& db)
{
    const int count = db.EventCount();
    m_rows.resize(static_cast<size_t>(count));
    std::iota(m_rows.begin(), m_rows.end(), 0);
    if (m_column < 0)
        return;

    // Keys worked out once, not in every comparison: the info texts above
    // all cost far more to make than to compare.
    std::vector<qint64> moments(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        moments[size_t(i)] = db.Event(i)->Moment;
    const auto newer = [&moments](qint32 a, qint32 b) { return moments[size_t(a)] > moments[size_t(b)]; };

    switch (m_column) {
    case ecNumber: {
        std::vector<qint64> numbers(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            const qint32 n = db.Event(i)->Number;
            numbers[size_t(i)] = n != 0 ? n : i;
        }
        SortRows(m_rows, m_second, [&numbers](qint32 a, qint32 b) { return numbers[size_t(a)] < numbers[size_t(b)]; });
        break;
    }
    case ecMoment:
        SortRows(m_rows, m_second, newer);
        break;
    case ecEvent: {
        std::vector<quint8> types(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            types[size_t(i)] = db.Event(i)->Type;
        SortRows(m_rows, m_second, [&types, &newer](qint32 a, qint32 b) {
            if (types[size_t(a)] != types[size_t(b)])
                return types[size_t(a)] < types[size_t(b)];
            return newer(a, b);
        });
        break;
    }
    case ecInfo: {
        // The case-folded texts as UTF-8 in one buffer, each with its first
        // eight bytes as a number: byte order is the texts' order, most
        // comparisons end at the number, and the rest compare contiguous
        // memory instead of a hundred thousand strings of their own.
        struct TKey {
            quint64 Head = 0;
            quint32 Offset = 0;
            quint32 Length = 0;
        };
        std::vector<TKey> keys(static_cast<size_t>(count));
        QByteArray texts;
        texts.reserve(qsizetype(count) * 128);
        for (int i = 0; i < count; ++i) {
            TKey& key = keys[size_t(i)];
            key.Offset = quint32(texts.size());
            AppendFoldedUtf8(EventInfo(*db.Event(i)), texts);
            key.Length = quint32(texts.size()) - key.Offset;
            for (quint32 b = 0; b < 8; ++b)
                key.Head = key.Head << 8 | (b < key.Length ? quint8(texts[qsizetype(key.Offset + b)]) : 0);
        }
        const char* bytes = texts.constData();
        SortRows(m_rows, m_second, [&keys, bytes, &newer](qint32 a, qint32 b) {
            const TKey& x = keys[size_t(a)];
            const TKey& y = keys[size_t(b)];
            if (x.Head != y.Head)
                return x.Head < y.Head;
            const int c = std::memcmp(bytes + x.Offset, bytes + y.Offset, std::min(x.Length, y.Length));
            if (c != 0)
                return c < 0;
            if (x.Length != y.Length)
                return x.Length < y.Length;
            return newer(a, b);
        });
        break;
    }
    default: break;
    }
}
