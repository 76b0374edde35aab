/*
 * Presents the window's TFuelTable as a flat four-column table. Display and editor text come from
 * the table cell by cell, and edits go through TFuelTable::SetText, whose non-empty result means
 * the text was refused. Changes to the row set are wrapped in the matching reset, insert or remove
 * notifications. Changes that only shift values, such as numbers after a delete, swapped rows or
 * prices after a new format, are signalled with dataChanged over just the rows and columns
 * affected.
 */
#include "ui/service/fuel_table_model.h"

namespace {

// One header per column, indexed by the fc column constants; headerData reads it only for sections
// 0 to fcColumns - 1.
const char* const kHeaders[fcColumns] = {"№", "Код", "Название", "Цена, руб./л"};

} // namespace

int TFuelTableModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: an index that is valid as a parent has no children.
    return parent.isValid() ? 0 : m_table.Count();
}

int TFuelTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : fcColumns;
}

QVariant TFuelTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return m_table.Text(index.row(), index.column());
    case Qt::EditRole:
        return m_table.EditText(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    default:
        return QVariant();
    }
}

QVariant TFuelTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < fcColumns)
        return QString::fromUtf8(kHeaders[section]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TFuelTableModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // The number column stays read-only and every other column becomes editable.
    if (index.isValid() && index.column() != fcNumber)
        f |= Qt::ItemIsEditable;
    return f;
}

bool TFuelTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    // A refused text is dropped without a word: the cell shows its value again.
    const bool taken = m_table.SetText(index.row(), index.column(), value.toString()).isEmpty();
    // dataChanged is sent even for a refused text, so the view repaints the cell with its kept
    // value.
    emit dataChanged(index, index);
    return taken;
}

void TFuelTableModel::Load(const TFuelsInfo& fuels)
{
    // A full reset, since the loaded table may have any number of rows.
    beginResetModel();
    m_table.Load(fuels);
    endResetModel();
}

void TFuelTableModel::SetFormatDigits(QStringView digits)
{
    m_table.SetFormatDigits(digits);
    // Only the price column is repainted. The guard avoids building an index for row -1 when the
    // table is empty.
    if (m_table.Count() > 0)
        emit dataChanged(index(0, fcPrice), index(m_table.Count() - 1, fcPrice));
}

int TFuelTableModel::Add()
{
    // A new row always goes at the end, so its index is the old count.
    const int row = m_table.Count();
    beginInsertRows(QModelIndex(), row, row);
    m_table.Add();
    endInsertRows();
    return row;
}

int TFuelTableModel::Delete(int row)
{
    // For an out-of-range row the table is left untouched and the row is returned as given.
    if (row < 0 || row >= m_table.Count())
        return row;
    beginRemoveRows(QModelIndex(), row, row);
    m_table.Delete(row);
    endRemoveRows();
    // The numbers below it went down by one.
    if (row < m_table.Count())
        emit dataChanged(index(row, fcNumber), index(m_table.Count() - 1, fcNumber));
    // With 3 rows, deleting row 1 returns 1 and deleting row 2 returns qMin(2, 1) = 1; deleting
    // the only row returns -1.
    return qMin(row, m_table.Count() - 1);
}

int TFuelTableModel::MoveUp(int row)
{
    const int to = m_table.MoveUp(row);
    // When the table reports a move, rows to through row are repainted in every column, covering
    // both rows that traded places.
    if (to != row)
        emit dataChanged(index(to, 0), index(row, fcColumns - 1));
    return to;
}

int TFuelTableModel::MoveDown(int row)
{
    const int to = m_table.MoveDown(row);
    if (to != row)
        emit dataChanged(index(row, 0), index(to, fcColumns - 1));
    return to;
}
