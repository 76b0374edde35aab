#pragma once
// One event of the controller's event journal as the store keeps it: a fixed
// header and a few typed slots whose meaning the event's type gives (see
// event_types.h). One flat record per event, without a variant per field, so
// that a journal of a hundred thousand events stays small.

#include <QString>

#include <array>
#include <memory>
#include <vector>

constexpr int kEventNumSlots = 11;
constexpr int kEventTextSlots = 3;
constexpr quint8 kNoFailedField = 0xFF;

struct TEventRec {
    // Identifier given by the controller, or record number + 1 (table read).
    qint32 Number = 0;
    quint8 Type = 0;
    // The type's field whose read failed first; its message is the event's
    // parse error text.
    quint8 FailedField = kNoFailedField;
    // Bit i: field i of the type was read or took its default.
    quint16 Present = 0;
    qint64 Moment = 0; // PackMoment
    // Numeric fields in the order of the type's fields: integers, amounts
    // (value × 10000), fuel codes, moments (PackMoment).
    std::array<qint64, kEventNumSlots> Num{};
    // Card and text fields in the order of the type's fields.
    std::array<QString, kEventTextSlots> Text;
};

// Events in blocks of a fixed size: appending never moves what is stored and
// never holds more than one block of slack, however long the journal grows.
class TEventList {
public:
    static constexpr int kBlock = 4096;

    int Count() const { return m_count; }
    const TEventRec& operator[](int i) const { return m_blocks[size_t(i / kBlock)][size_t(i % kBlock)]; }
    void Append(TEventRec rec)
    {
        if (m_count % kBlock == 0)
            m_blocks.push_back(std::make_unique<TEventRec[]>(kBlock));
        m_blocks.back()[size_t(m_count % kBlock)] = std::move(rec);
        ++m_count;
    }
    void Clear()
    {
        m_blocks.clear();
        m_count = 0;
    }

private:
    std::vector<std::unique_ptr<TEventRec[]>> m_blocks;
    int m_count = 0;
};
