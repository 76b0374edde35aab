#pragma once
// The calibration table on show, three points to a row: "Код" and
// "Значение" columns in turn. Read-only; the table is owned by the window.

#include "model/tarir_data.h"

#include <QAbstractTableModel>

class TTarirGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TTarirGridModel(const TTarirData& table, QObject* parent = nullptr);

    // After the table was replaced.
    void Refresh();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const TTarirData& m_table;
};
