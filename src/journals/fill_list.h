#pragma once
// The fill journal as its list shows it and the report writes it: ten
// columns of texts worked out from the store's fills on demand, in an order
// the user sorts by a column. The list keeps only an index over the store.

#include "model/html_report.h"

#include <vector>

class TLocalDB;
struct TFillRec;

class TFillList : public TReportTable {
public:
    enum TColumn {
        fcNumber,
        fcMoment,
        fcVolume,
        fcFuel,
        fcCard,
        fcTotaliser,
        fcSideHose,
        fcOrderId,
        fcTank,
        fcCard2,
        kColumnCount
    };

    // The store must outlive the list; after it changes, Reset or Clear.
    explicit TFillList(const TLocalDB& db) : m_db(db) {}

    static QString ColumnCaption(int column);

    // A row per stored fill in store order, then the current sort.
    void Reset();
    void Clear() { m_rows.clear(); }
    int Count() const { return int(m_rows.size()); }
    const TFillRec& Fill(int row) const;
    // "" is the row number from 1, whatever the order.
    QString Text(int row, int column) const;

    // Moments by time, "Отпущено" by the volume, the totaliser as a number,
    // "Сторона - рукав" as text, the rest as integers (texts that are not
    // numbers after them, by text). Equal rows keep their order.
    void Sort(int column, bool ascending);
    int SortColumn() const { return m_sortColumn; } // -1: store order
    bool Ascending() const { return m_ascending; }

    // --- the report's view
    QString Title() const override { return QStringLiteral("Журнал наливов"); }
    int ColumnCount() const override { return kColumnCount; }
    bool IsExported(int) const override { return true; }
    QString Caption(int column) const override { return ColumnCaption(column); }
    int GroupCount() const override { return 1; }
    QString GroupCaption(int) const override { return kDefaultGroup; }
    int RowCount(int) const override { return Count(); }
    QString Cell(int, int row, int column) const override { return Text(row, column); }
    bool IsGrey(int, int) const override { return false; }
    QString Align(int column) const override;

private:
    void ApplySort();

    const TLocalDB& m_db;
    std::vector<qint32> m_rows; // store positions
    int m_sortColumn = -1;
    bool m_ascending = true;
};

// The fuel a fill shows: the short name of its wallet's code (8 bits), or of
// its own fuel type when it has no wallet or the wallet's code is 255.
QString FillFuelText(const TLocalDB& db, const TFillRec& fill);
// The volume in litres and, when measured, the mass: "10,50 л (7,77 кг)".
QString FillVolumeText(const TFillRec& fill);
