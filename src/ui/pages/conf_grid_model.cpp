/*
 * Shows the configuration record as a table with a fixed kMaxSides rows. Only sides below the
 * capped side count, and hoses below their side's capped hose count, are live cells; all other
 * cells get no flags and empty data. Hose() decides whether a cell is a live hose, and flags, data
 * and setData all build on it. setData writes into the window's record in place, but only where
 * flags allow an edit. DiffersRole compares each field with the reference record, so the yellow
 * marks follow every edit.
 */
#include "ui/pages/conf_grid_model.h"

#include <algorithm>

namespace {

// Caps the record's side count at kMaxSides, the row count, so a larger count still uses just the
// rows the grid has.
int UsedSides(const TConfRec& conf)
{
    return std::min<int>(conf.sideCount, kMaxSides);
}

// Caps a side's hose count at kMaxSideHoses, the number of hose columns.
int UsedHoses(const TConfSideRec& side)
{
    return std::min<int>(side.nozzleCnt, kMaxSideHoses);
}

} // namespace

TConfGridModel::TConfGridModel(TConfRec& conf, const TConfRec& reference, QObject* parent)
    : QAbstractTableModel(parent)
    , m_conf(conf)
    , m_ref(reference)
{
}

int TConfGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kMaxSides;
}

int TConfGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

// Null for an invalid index, the address or count column, an unused row, or a hose past its side's
// count. For example, column colFirstHose + 2 is hose 2 and is returned only when the side has at
// least 3 hoses.
const TConfHoseRec* TConfGridModel::Hose(const QModelIndex& index) const
{
    if (!index.isValid() || !IsHoseColumn(index.column()) || index.row() >= UsedSides(m_conf))
        return nullptr;
    const TConfSideRec& side = m_conf.Sides[size_t(index.row())];
    const int hose = index.column() - colFirstHose;
    return hose < UsedHoses(side) ? &side.Nozzles[size_t(hose)] : nullptr;
}

// Compares the whole hose record with the record's operator==. There is no range check here:
// callers pass a side and hose that Hose() has already accepted.
bool TConfGridModel::HoseDiffers(int side, int hose) const
{
    return !(m_conf.Sides[size_t(side)].Nozzles[size_t(hose)] == m_ref.Sides[size_t(side)].Nozzles[size_t(hose)]);
}

// Unused cells are not even selectable. The hose count column is never editable, and the side
// address is editable only while the record allows it.
Qt::ItemFlags TConfGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= UsedSides(m_conf))
        return Qt::NoItemFlags;
    const bool editable = (index.column() == colSideAddr && m_conf.allowSideAddr) || Hose(index) != nullptr;
    return editable ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable : Qt::NoItemFlags;
}

QVariant TConfGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int row = index.row();
    const bool sideUsed = row < UsedSides(m_conf);
    const TConfSideRec& side = m_conf.Sides[size_t(row)];

    // Answered before the column branches, so every column gets its spoken text.
    if (role == Qt::AccessibleTextRole)
        return AccessibleText(index);

    if (index.column() == colSideAddr) {
        // A side address that the record does not allow reads as unused, so it shows nothing and
        // never counts as changed.
        const bool used = sideUsed && m_conf.allowSideAddr;
        switch (role) {
        case UsedRole:
            return used;
        case Qt::DisplayRole:
        case Qt::EditRole:
        case AddrRole:
            return used ? QVariant(int(side.addr)) : QVariant();
        case DiffersRole:
            return used && side.addr != m_ref.Sides[size_t(row)].addr;
        default:
            return {};
        }
    }
    if (index.column() == colHoseCount) {
        switch (role) {
        case UsedRole:
            return sideUsed;
        case Qt::DisplayRole:
            // Shows the raw hose count, even when it is above the number of hose columns.
            return sideUsed ? QVariant(int(side.nozzleCnt)) : QVariant();
        default:
            return {};
        }
    }

    const TConfHoseRec* hose = Hose(index);
    switch (role) {
    case UsedRole:
        return hose != nullptr;
    case Qt::DisplayRole:
        // Two lines in one string, address above and fuel below, which is how the delegate splits
        // the cell.
        return hose ? QVariant(QStringLiteral("%1\n%2").arg(hose->addr).arg(FuelShortName(hose->fuel))) : QVariant();
    case AddrRole:
        return hose ? QVariant(int(hose->addr)) : QVariant();
    case FuelRole:
        return hose ? QVariant(int(hose->fuel)) : QVariant();
    case TankRole:
        return hose ? QVariant(int(hose->Tank)) : QVariant();
    case ActiveRole:
        return hose ? QVariant(hose->active) : QVariant();
    case DiffersRole:
        // The column offset from colFirstHose is the hose number, the same index that Hose() used.
        return hose && HoseDiffers(row, index.column() - colFirstHose);
    default:
        return {};
    }
}

bool TConfGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // The flags check is the only guard for the writes below: it rejects unused rows, hoses past
    // the count and a side address that is not allowed.
    if (!(flags(index) & Qt::ItemIsEditable))
        return false;
    TConfSideRec& side = m_conf.Sides[size_t(index.row())];
    if (index.column() == colSideAddr) {
        if (role != Qt::EditRole && role != AddrRole)
            return false;
        // Goes through a 64-bit integer and truncates to 8 bits. 300 becomes 44 (300 − 256), and
        // −1 becomes 255.
        side.addr = quint8(value.toLongLong());
    } else {
        TConfHoseRec& hose = side.Nozzles[size_t(index.column() - colFirstHose)];
        switch (role) {
        // A plain edit on a hose cell writes the address; the other fields need their own roles.
        case Qt::EditRole:
        case AddrRole:
            hose.addr = quint8(value.toLongLong());
            break;
        case FuelRole:
            hose.fuel = quint8(value.toLongLong());
            break;
        case TankRole:
            hose.Tank = quint8(value.toLongLong());
            break;
        case ActiveRole:
            hose.active = value.toBool();
            break;
        default:
            return false;
        }
    }
    // Only this cell is signalled; its DiffersRole is computed again when it is redrawn.
    emit dataChanged(index, index);
    return true;
}

QVariant TConfGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    // Sides and hoses are numbered from 1 for the user. Section colFirstHose is "hose 1", and the
    // count column is caught before the hose case.
    if (orientation == Qt::Vertical)
        return QStringLiteral("Сторона %1").arg(section + 1);
    if (section == colSideAddr)
        return QStringLiteral("Адрес");
    if (section == colHoseCount)
        return QStringLiteral("Кол-во");
    return QStringLiteral("Рукав %1").arg(section - colFirstHose + 1);
}

QString TConfGridModel::AccessibleText(const QModelIndex& index) const
{
    // What a screen reader says for a cell: the fields the painting shows.
    if (!data(index, UsedRole).toBool())
        return QString();
    const TConfSideRec& side = m_conf.Sides[size_t(index.row())];
    // The count column has no DiffersRole, so it never gets the "changed" suffix.
    const QString changed = data(index, DiffersRole).toBool() ? QStringLiteral(", изменено") : QString();
    if (index.column() == colSideAddr)
        return QString::number(side.addr) + changed;
    if (index.column() == colHoseCount)
        return QString::number(side.nozzleCnt);
    // Cannot be null here: on a hose column, UsedRole is true only when Hose() returned a record.
    const TConfHoseRec& hose = *Hose(index);
    QString text = QStringLiteral("адрес %1, топливо %2").arg(hose.addr).arg(FuelShortName(hose.fuel));
    // The tank is spoken only when the configuration uses tanks, just as the delegate draws the
    // tank box only then.
    if (m_conf.TankCount > 0)
        text += QStringLiteral(", емкость %1").arg(hose.Tank);
    text += hose.active ? QStringLiteral(", используется") : QStringLiteral(", не используется");
    return text + changed;
}

void TConfGridModel::Refresh()
{
    // Not a reset: the grid keeps its current cell and an open editor.
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// Steps through the used sides in row order and returns hose 1 of the first side whose count is
// above zero.
QModelIndex TConfGridModel::FirstHoseCell() const
{
    for (int s = 0; s < UsedSides(m_conf); ++s)
        if (m_conf.Sides[size_t(s)].nozzleCnt > 0)
            return index(s, colFirstHose);
    return {};
}
