#pragma once
// The dispenser configuration as a grid: one row per side, the side address,
// hoses 1..8 and the hose count as columns. It edits the window's current
// configuration in place and compares every cell with the reference copy.

#include "model/conf_rec.h"

#include <QAbstractTableModel>

class TConfGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum TColumn { colSideAddr = 0, colFirstHose = 1, colHoseCount = colFirstHose + kMaxSideHoses, kColumnCount };
    enum TRole {
        // Hose cells: the four fields; side address cells: AddrRole.
        AddrRole = Qt::UserRole + 1,
        FuelRole,
        TankRole,
        ActiveRole,
        // The cell's value differs from the reference copy.
        DiffersRole,
        // The cell shows something (a side in use, a hose within its side's count).
        UsedRole,
    };

    TConfGridModel(TConfRec& conf, const TConfRec& reference, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // Numbers are stored as 8-bit values (300 becomes 44), as the record holds them.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The records changed as a whole (a read or a save): everything is redrawn.
    void Refresh();
    int TankCount() const { return m_conf.TankCount; }
    static bool IsHoseColumn(int column) { return column >= colFirstHose && column < colHoseCount; }
    // The hose cell of the first side that has hoses; invalid when none has.
    QModelIndex FirstHoseCell() const;

private:
    const TConfHoseRec* Hose(const QModelIndex& index) const;
    bool HoseDiffers(int side, int hose) const;
    QString AccessibleText(const QModelIndex& index) const;

    TConfRec& m_conf;
    const TConfRec& m_ref;
};
