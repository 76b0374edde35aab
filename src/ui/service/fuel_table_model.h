#pragma once
// The fuel types grid's model over the window's working copy: the four
// columns with their header texts, centred cells, the editor's text and the
// text taken back. A text that does not convert leaves the cell as it was.

#include "model/fuel_table.h"

#include <QAbstractTableModel>

class TFuelTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TFuelTableModel(QObject* parent = nullptr) : QAbstractTableModel(parent) { }

    const TFuelTable& Table() const { return m_table; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    void Load(const TFuelsInfo& fuels);
    void SetFormatDigits(QStringView digits);
    // Rows as the list's operations leave them; each returns the row to go
    // to (for Delete the row that takes the deleted one's place).
    int Add();
    int Delete(int row);
    int MoveUp(int row);
    int MoveDown(int row);

private:
    TFuelTable m_table;
};
