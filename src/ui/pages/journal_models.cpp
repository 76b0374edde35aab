/*
 * Table models behind the journal pages. Each of the three answers a view's cell request by asking
 * the list it references: the fill list directly, the event order mapped onto the local store, or
 * the level list with the store handed in. Nothing is cached per row. The models hold only
 * references, so the lists and the store must outlive them. Event rows also get a text colour and
 * a small round icon by event type, and each type's icon is painted once and then reused.
 */
#include "ui/pages/journal_models.h"

#include "journals/event_types.h"
#include "journals/journal_text.h"
#include "journals/event_order.h"
#include "journals/fill_list.h"
#include "journals/level_list.h"
#include "journals/local_db.h"

#include <QColor>
#include <QHash>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

namespace {

// Only the horizontal header's display and accessible text get the caption. Vertical headers and
// every other role get an empty variant, so the view keeps its own defaults for them.
QVariant HorizontalCaption(const QString& caption, Qt::Orientation orientation, int role)
{
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
        return {};
    return caption;
}

// A round mark in the type's colour: every type shows its own at a glance.
QIcon TypeIcon(int type)
{
    // The static cache is shared by every model and every call, so each type's icon is painted
    // once and the same icon is returned from then on.
    static QHash<int, QIcon> icons;
    auto found = icons.constFind(type);
    if (found != icons.constEnd())
        return *found;
    // A 12 by 12 transparent pixmap holding a 10 px circle inset by one pixel, which leaves a
    // pixel of air around it for antialiasing.
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = TEventListModel::TypeColor(type);
    // A type with no colour of its own, where TypeColor returns an invalid colour, is drawn gray
    // rather than with an invalid brush.
    painter.setBrush(color.isValid() ? color : QColor(Qt::gray));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(1, 1, 10, 10);
    painter.end();
    // insert returns an iterator to the stored icon, so the cached copy is the one returned.
    return *icons.insert(type, QIcon(pixmap));
}

} // namespace

// ---------------------------------------------------------------- fills

TFillListModel::TFillListModel(const TFillList& fills, QObject* parent) : TJournalModel(parent), m_fills(fills) {}

int TFillListModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: any valid parent has no children.
    return parent.isValid() ? 0 : m_fills.Count();
}

int TFillListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : TFillList::kColumnCount;
}

QVariant TFillListModel::data(const QModelIndex& index, int role) const
{
    // A row at or past the list's current count yields nothing, for example an index a view still
    // holds from before the list shrank.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return m_fills.Text(index.row(), index.column());
    case Qt::TextAlignmentRole:
        // The list names each column's alignment as text. Only "right" right-aligns; any other
        // value aligns left. Both are centred vertically.
        return m_fills.Align(index.column()) == QLatin1String("right") ? int(Qt::AlignRight | Qt::AlignVCenter)
                                                                    : int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant TFillListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The hose column's caption takes two lines.
    return HorizontalCaption(TFillList::ColumnCaption(section).replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
                             orientation, role);
}

// ---------------------------------------------------------------- events

TEventListModel::TEventListModel(const TLocalDB& store, const TEventOrder& order, QObject* parent)
    : TJournalModel(parent), m_store(store), m_order(order)
{
}

// Keyed by TEventOrder's column ids. An unknown column gets an empty caption.
QString TEventListModel::ColumnCaption(int column)
{
    switch (column) {
    case TEventOrder::ecNumber:
        return QStringLiteral("№");
    case TEventOrder::ecMoment:
        return QStringLiteral("Дата и время");
    case TEventOrder::ecEvent:
        return QStringLiteral("Событие");
    case TEventOrder::ecInfo:
        return QStringLiteral("Описание");
    default:
        return {};
    }
}

// The default is an invalid colour, which callers test for to mean "no colour of its own".
QColor TEventListModel::TypeColor(int type)
{
    switch (type) {
    case 1:
        return QColor(Qt::darkGreen);
    case 2:
        return QColor(Qt::blue);
    case 3:
        return QColor(Qt::red);
    case 4:
        return QColor(255, 153, 51);
    default:
        return {};
    }
}

int TEventListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_order.Count();
}

int TEventListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : TEventOrder::kColumnCount;
}

QVariant TEventListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    // The view's row is mapped through the order to a position in the store, so sorting only
    // reorders the order and never touches the stored events. The event is dereferenced at once,
    // so every row below the order's Count is expected to map to a stored event.
    const int position = m_order.Position(index.row());
    const TEventRec& event = *m_store.Event(position);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        switch (index.column()) {
        case TEventOrder::ecNumber:
            // The shown number comes from the store position, not the view row, so it stays with
            // its event after a sort.
            return QString::number(EventShownNumber(m_store, position));
        case TEventOrder::ecMoment:
            return PackedMomentText(event.Moment);
        case TEventOrder::ecEvent:
            return EventName(event);
        case TEventOrder::ecInfo:
            return EventInfo(event);
        default:
            return {};
        }
    case Qt::ForegroundRole: {
        const QColor color = TypeColor(event.Type);
        // No colour means an empty variant, so the view uses its palette's text colour.
        return color.isValid() ? QVariant(color) : QVariant();
    }
    case Qt::DecorationRole:
        // Only the number column carries the type icon.
        return index.column() == TEventOrder::ecNumber ? QVariant(TypeIcon(event.Type)) : QVariant();
    default:
        return {};
    }
}

QVariant TEventListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return HorizontalCaption(ColumnCaption(section), orientation, role);
}

// ---------------------------------------------------------------- measurements

TLevelListModel::TLevelListModel(const TLocalDB& store, const TLevelList& levels, QObject* parent)
    : TJournalModel(parent), m_store(store), m_levels(levels)
{
}

int TLevelListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_levels.Count();
}

int TLevelListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : TLevelList::kColumnCount;
}

QVariant TLevelListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return m_levels.Text(m_store, index.row(), index.column());
    // Columns after lcTank are right-aligned. lcTank and the columns before it return no
    // alignment, so they keep the view's default.
    if (role == Qt::TextAlignmentRole && index.column() > TLevelList::lcTank)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant TLevelListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return HorizontalCaption(TLevelList::ColumnCaption(section), orientation, role);
}
