#pragma once
// The tank measurements as their list shows them: the store's events of
// type 13, nine columns of texts worked out on demand, in store order until
// a column is chosen. The list keeps only store positions.

#include <QString>

#include <vector>

class TLocalDB;

// The numbers of one measurement a chart draws.
struct TLevelPoint {
    qint64 Moment = 0; // PackMoment
    bool HasTank = false;
    qint64 Tank = 0;
    bool HasLevel = false;
    qint64 Level = 0; // main float, value × 10000
    bool HasVolume = false;
    qint64 Volume = 0; // total, value × 10000
};

class TLevelList {
public:
    enum TColumn {
        lcId,
        lcMoment,
        lcTank,
        lcLevel,
        lcTemperature,
        lcTotalVolume,
        lcMass,
        lcProductVolume,
        lcWaterLevel,
        kColumnCount
    };

    static QString ColumnCaption(int column);

    // Every measurement of the store, then the current sort. The store must
    // stay as it is until the next Reset or Clear.
    void Reset(const TLocalDB& db);
    void Clear() { m_rows.clear(); }
    int Count() const { return int(m_rows.size()); }
    int Position(int row) const { return m_rows[size_t(row)]; }
    // An amount the record lacks is "-".
    QString Text(const TLocalDB& db, int row, int column) const;

    TLevelPoint Point(const TLocalDB& db, int row) const;

    // The ID, the tank and the amounts as numbers (a missing amount before
    // every other), the moment by time; equal rows keep store order.
    void Sort(const TLocalDB& db, int column, bool ascending);
    int SortColumn() const { return m_column; } // -1: store order
    bool Ascending() const { return m_ascending; }

private:
    void ApplySort(const TLocalDB& db);

    std::vector<qint32> m_rows;
    int m_column = -1;
    bool m_ascending = true;
};
