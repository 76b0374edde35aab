/*
 * Shows TNotifySettings as a table: one row per event, the caption in column 0, then one column
 * per recipient flag. The model holds a reference to the settings, so it edits them directly.
 * Cells are read straight from the settings on each request. A flag equal to kFlagUnsupported has
 * no check state and is neither checkable nor editable. setData and the delegate both switch a
 * flag through Toggle, which asks the settings to switch it and signals the change only if they
 * did.
 */
#include "ui/pages/notify_grid_model.h"

#include "model/notify_settings.h"

#include <QColor>
#include <QFont>

namespace {

// Shared by unsupported caption cells and unsupported flag cells, so a greyed-out row reads as
// one.
const QColor kUnsupportedBack(238, 238, 238);
const QColor kUnsupportedText(128, 128, 128);

} // namespace

// Ties the column count to the settings' recipient count, so Flag's index into Flags stays inside
// the array.
static_assert(TNotifyGridModel::kColumnCount == TNotifyGridModel::colFirstRecipient + kNotifyRecipients);

TNotifyGridModel::TNotifyGridModel(TNotifySettings& settings, QObject* parent)
    : QAbstractTableModel(parent)
    , m_settings(settings)
{
}

int TNotifyGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_settings.Events.size());
}

int TNotifyGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

int TNotifyGridModel::Flag(const QModelIndex& index) const
{
    // Expects a valid row and a flag column and checks neither. Column 1 reads Flags[0], the
    // journal.
    return m_settings.Events[index.row()].Flags[size_t(index.column() - colFirstRecipient)];
}

Qt::ItemFlags TNotifyGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Caption cells and unsupported flags stay enabled and selectable, so focus can still land on
    // them, but they are not checkable.
    if (IsFlagColumn(index.column()) && Flag(index) != kFlagUnsupported)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant TNotifyGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const TNotifyRec& event = m_settings.Events[index.row()];
    if (index.column() == colEvent) {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return event.Caption;
        case Qt::AccessibleTextRole:
            // Screen readers hear that an unsupported event is unsupported; sighted users get the
            // grey.
            return event.Supported() ? event.Caption : event.Caption + QStringLiteral(", не поддерживается");
        case Qt::BackgroundRole:
            return event.Supported() ? QColor(Qt::white) : kUnsupportedBack;
        case Qt::ForegroundRole:
            return event.Supported() ? QColor(Qt::black) : kUnsupportedText;
        default:
            return {};
        }
    }
    // From here the column is a flag column, because the caption column has already returned.
    const int flag = Flag(index);
    switch (role) {
    case FlagRole:
        return flag;
    case Qt::CheckStateRole:
        if (flag == kFlagUnsupported)
            return {};
        // Any value other than kFlagUnsupported and kFlagOn shows as unchecked.
        return flag == kFlagOn ? Qt::Checked : Qt::Unchecked;
    case Qt::AccessibleTextRole:
        return flag == kFlagUnsupported ? QStringLiteral("не поддерживается")
               : flag == kFlagOn       ? QStringLiteral("да")
                                       : QStringLiteral("нет");
    case Qt::BackgroundRole:
        return flag == kFlagUnsupported ? kUnsupportedBack : QColor(Qt::white);
    default:
        return {};
    }
}

bool TNotifyGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole || !(flags(index) & Qt::ItemIsUserCheckable))
        return false;
    const bool on = value.value<Qt::CheckState>() == Qt::Checked;
    // Asking for the state the flag already has succeeds without a change or a signal.
    if (on == (Flag(index) == kFlagOn))
        return true;
    return Toggle(index);
}

bool TNotifyGridModel::Toggle(const QModelIndex& index)
{
    if (!index.isValid() || !IsFlagColumn(index.column()))
        return false;
    // The settings decide whether the flag can switch. A refusal emits nothing.
    if (!m_settings.Toggle(index.row(), index.column() - colFirstRecipient))
        return false;
    // Names the roles that changed, so the view repaints the box and updates the accessible text.
    emit dataChanged(index, index, {Qt::CheckStateRole, FlagRole, Qt::AccessibleTextRole});
    return true;
}

QVariant TNotifyGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::FontRole) {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    if (section == colEvent)
        return QStringLiteral("Уведомление о событиях");
    if (section == colFirstRecipient)
        return QStringLiteral("Журнал");
    // Column 2 is "Тел. 1" and column 4 is "Тел. 3".
    return QStringLiteral("Тел. %1").arg(section - colFirstRecipient);
}

void TNotifyGridModel::Refresh()
{
    // On an empty grid index(-1, …) would be invalid, so nothing is emitted. Only rows that exist
    // are repainted; no rows are inserted or removed here.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}
