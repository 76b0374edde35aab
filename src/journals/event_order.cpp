#include "journals/event_order.h"

#include "journals/event_types.h"
#include "journals/local_db.h"

#include <QString>

#include <algorithm>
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
        std::vector<QString> infos(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            infos[size_t(i)] = EventInfo(*db.Event(i)).toCaseFolded();
        SortRows(m_rows, m_second, [&infos, &newer](qint32 a, qint32 b) {
            const int c = infos[size_t(a)].compare(infos[size_t(b)]);
            return c != 0 ? c < 0 : newer(a, b);
        });
        break;
    }
    default: break;
    }
}
