/*
 * Presents the window's calibration table through Qt's model interface. Row count, column count
 * and cell text come from the tarir_grid helpers; this model only adds background, alignment and
 * header texts.
 */
#include "ui/service/tarir_grid_model.h"

#include "model/tarir_grid.h"

#include <QApplication>
#include <QPalette>

// Keeps a reference, not a copy: the table must outlive the model, and its changes show only after
// Refresh.
TTarirGridModel::TTarirGridModel(const TTarirData& table, QObject* parent)
    : QAbstractTableModel(parent)
    , m_table(table)
{
}

void TTarirGridModel::Refresh()
{
    // An empty reset pair makes attached views ask again for all counts and data, since the model
    // caches nothing.
    beginResetModel();
    endResetModel();
}

int TTarirGridModel::rowCount(const QModelIndex& parent) const
{
    // The model is flat: a valid parent index has no children.
    return parent.isValid() ? 0 : TarirGridRows(m_table.size());
}

int TTarirGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kTarirGridColumns;
}

QVariant TTarirGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return TarirGridText(m_table, index.row(), index.column());
    case Qt::BackgroundRole:
        // The codes stand out like headers, the values are what is read.
        if (IsTarirCodeColumn(index.column()))
            return QApplication::palette().button();
        return {};
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    default:
        return {};
    }
}

QVariant TTarirGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= kTarirGridColumns)
        return {};
    if (role == Qt::DisplayRole)
        return IsTarirCodeColumn(section) ? QStringLiteral("Код") : QStringLiteral("Значение");
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
}
