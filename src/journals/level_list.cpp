/*
 * Keeps the store positions of type-13 events and formats their cells on demand through a
 * TEventView of that type. Reset rebuilds the rows and applies the chosen sort again, and Sort
 * records the column and direction, then reorders. Text and Point read the record at a row's
 * position, so the store must not change between those calls.
 */
#include "journals/level_list.h"

#include "journals/event_types.h"
#include "journals/journal_text.h"
#include "journals/local_db.h"

#include <algorithm>
#include <limits>

namespace {

constexpr quint8 kLevelType = 13;

// The gauge fields of a measurement follow its tank (field 0).
int GaugeField(int column)
{
    // lcLevel maps to field 1, so lcTemperature (4) gives field 2 and lcWaterLevel (8) gives field
    // 6.
    return column - TLevelList::lcLevel + 1;
}

const TEventType& LevelType()
{
    // Looked up once, on the first call, and dereferenced without a null check, so EventType must
    // know type 13.
    static const TEventType* type = EventType(kLevelType);
    return *type;
}

} // namespace

QString TLevelList::ColumnCaption(int column)
{
    static const char* const captions[kColumnCount] = {"ID",
                                                       "Дата и время",
                                                       "Емкость",
                                                       "Уровень осн. поплавка, м",
                                                       "Ср. темп., С",
                                                       "Общ. объем, м3",
                                                       "Масса, т",
                                                       "Объем осн. прод., м3",
                                                       "Уровень подтов. жидкости, м"};
    // A column out of range gets an empty caption.
    return column >= 0 && column < kColumnCount ? QString::fromUtf8(captions[column]) : QString();
}

void TLevelList::Reset(const TLocalDB& db)
{
    m_rows.clear();
    for (int i = 0; i < db.EventCount(); ++i)
        if (db.Event(i)->Type == kLevelType)
            m_rows.push_back(i);
    ApplySort(db);
}

QString TLevelList::Text(const TLocalDB& db, int row, int column) const
{
    const TEventRec& e = *db.Event(Position(row));
    const TEventView v(e, LevelType());
    switch (column) {
    case lcId:
        return QString::number(e.Number);
    case lcMoment:
        return PackedMomentText(e.Moment);
    case lcTank:
        return v.Int(0);
    default:
        // The columns after the tank are the gauge amounts; an unknown column gives an empty text.
        return column > lcTank && column < kColumnCount ? v.Amount(GaugeField(column)) : QString();
    }
}

TLevelPoint TLevelList::Point(const TLocalDB& db, int row) const
{
    const TEventRec& e = *db.Event(Position(row));
    const TEventView v(e, LevelType());
    const int level = GaugeField(lcLevel);
    const int volume = GaugeField(lcTotalVolume);
    TLevelPoint p;
    p.Moment = e.Moment;
    p.HasTank = v.Has(0);
    p.Tank = p.HasTank ? v.Num(0) : 0;
    p.HasLevel = v.Has(level);
    p.Level = p.HasLevel ? v.Num(level) : 0;
    p.HasVolume = v.Has(volume);
    p.Volume = p.HasVolume ? v.Num(volume) : 0;
    return p;
}

void TLevelList::Sort(const TLocalDB& db, int column, bool ascending)
{
    // A column out of range turns sorting off, and ApplySort then leaves the current row order as
    // it is.
    m_column = column >= 0 && column < kColumnCount ? column : -1;
    m_ascending = ascending;
    ApplySort(db);
}

void TLevelList::ApplySort(const TLocalDB& db)
{
    if (m_column < 0)
        return;
    const TEventType& type = LevelType();
    const auto key = [&](qint32 position) -> qint64 {
        const TEventRec& e = *db.Event(position);
        const TEventView v(e, type);
        switch (m_column) {
        case lcId:
            return e.Number;
        case lcMoment:
            return e.Moment;
        case lcTank:
            return v.Num(0);
        default: {
            const int field = GaugeField(m_column);
            // A missing amount keys as the smallest qint64, so it sorts before every present
            // amount when ascending and after them when descending.
            return v.Has(field) ? v.Num(field) : std::numeric_limits<qint64>::min();
        }
        }
    };
    // Each key is worked out once per row, not on every comparison, and stable_sort keeps rows
    // with equal keys in their previous order.
    std::vector<std::pair<qint64, qint32>> keyed;
    keyed.reserve(m_rows.size());
    for (qint32 p : m_rows)
        keyed.emplace_back(key(p), p);
    const bool ascending = m_ascending;
    std::stable_sort(keyed.begin(), keyed.end(), [ascending](const auto& a, const auto& b) {
        return ascending ? a.first < b.first : b.first < a.first;
    });
    for (size_t i = 0; i < keyed.size(); ++i)
        m_rows[i] = keyed[i].second;
}
