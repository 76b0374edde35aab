#pragma once
// The event list's order: an index of store positions, in store order until
// a column is chosen, then sorted by it. The store itself never moves, and
// the index is all the list keeps per row.

#include <QtGlobal>

#include <vector>

class TLocalDB;

class TEventOrder {
public:
    enum TColumn { ecNumber, ecMoment, ecEvent, ecInfo, kColumnCount };

    // A column's header was clicked: that column in its first direction, or
    // the other direction when it was the sort column already.
    void Click(int column);
    // Store order again, no sort column.
    void Unsort();
    // Every stored event, sorted by the current column; after every read.
    void Apply(const TLocalDB& db);
    void Clear() { m_rows.clear(); }

    int Count() const { return int(m_rows.size()); }
    // The store position of a row.
    int Position(int row) const { return m_rows[size_t(row)]; }
    int Column() const { return m_column; } // -1: store order
    bool SecondDirection() const { return m_second; }

private:
    std::vector<qint32> m_rows;
    int m_column = -1;
    bool m_second = false;
};

// The record number the list shows: the event's number, or its store
// position + 1 when the number is 0.
qint64 EventShownNumber(const TLocalDB& db, int position);
