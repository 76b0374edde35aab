/*
 * Builds a two-level tree once, in the constructor, from the TParamList: group rows on top,
 * entries beneath them. A group index carries internal id 0. An entry index carries its group row
 * plus one, and parent() uses that id to find the entry's group. The display state of each entry
 * lives in m_rows at the entry's catalogue position, reached through m_positions, which is keyed
 * by the TParam pointer. The setters emit dataChanged for the whole row only when something shown
 * has changed. No rows are ever inserted or removed, so the tree stays as the list was when the
 * model was built.
 */
#include "ui/pages/param_model.h"

#include "model/param.h"

#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QStyle>
#include <QApplication>

#include <map>

namespace {

// For example, an entry with internal id 3 belongs to group row 2.
constexpr quintptr kGroupId = 0; // internal id of group rows; entries carry group row + 1
constexpr int kIconSize = 16;
const QColor kReadOnlyColor(0, 128, 0);
const QColor kWriteOnlyColor(0, 0, 255);

// The entries follow the order of TColumn; colNumber has no caption.
const char* const kHeaders[TParamModel::kColumnCount] = {"", "Код", "Параметр", "Значение", "Инфо"};

} // namespace

TParamModel::TParamModel(TParamList& list, const THasHelp& hasHelp, QObject* parent)
    : QAbstractItemModel(parent)
    , m_list(list)
{
    // std::map keeps the groups in ascending order, and ascending i keeps each group's entries in
    // catalogue order.
    std::map<int, std::vector<int>> byGroup;
    for (int i = 0; i < list.Count(); ++i)
        byGroup[list.Items(i)->Group].push_back(i);
    // Sized to the whole list so that m_rows can be indexed by catalogue position.
    m_rows.resize(size_t(list.Count()));
    for (auto& [group, positions] : byGroup) {
        const int groupRow = int(m_groups.size());
        for (size_t row = 0; row < positions.size(); ++row) {
            TParam* p = list.Items(positions[row]);
            TRowState& state = m_rows[size_t(positions[row])];
            state.GroupRow = groupRow;
            state.Row = int(row);
            // An empty hasHelp function is checked before it is called and counts as "no
            // description".
            state.HasInfo = hasHelp && hasHelp(p->Code);
            m_positions.insert(p, positions[row]);
        }
        // Positions is moved only after the loop has finished using it.
        m_groups.push_back({group, std::move(positions)});
    }
}

QModelIndex TParamModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column < 0 || column >= kColumnCount || row < 0)
        return {};
    // Top-level rows exist only for groups; an entry index has a non-zero id, so it never has
    // children.
    if (!parent.isValid())
        return row < int(m_groups.size()) ? createIndex(row, column, kGroupId) : QModelIndex();
    if (parent.internalId() != kGroupId)
        return {};
    const int groupRow = parent.row();
    if (row >= int(m_groups[size_t(groupRow)].Positions.size()))
        return {};
    return createIndex(row, column, quintptr(groupRow) + 1);
}

QModelIndex TParamModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == kGroupId)
        return {};
    // The id is turned back into the group row: an id of 3 gives group row 2, column 0.
    return createIndex(int(child.internalId() - 1), 0, kGroupId);
}

int TParamModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return int(m_groups.size());
    // Only column 0 of a group row has children, which is what QTreeView expects.
    if (parent.internalId() != kGroupId || parent.column() != 0)
        return 0;
    return int(m_groups[size_t(parent.row())].Positions.size());
}

int TParamModel::columnCount(const QModelIndex&) const
{
    return kColumnCount;
}

TParam* TParamModel::Param(const QModelIndex& index) const
{
    if (!index.isValid() || index.internalId() == kGroupId)
        return nullptr;
    const TGroupRows& group = m_groups[size_t(index.internalId() - 1)];
    return m_list.Items(group.Positions[size_t(index.row())]);
}

// Null for a parameter the constructor did not register.
const TParamModel::TRowState* TParamModel::State(const TParam* param) const
{
    const auto it = m_positions.constFind(param);
    return it == m_positions.constEnd() ? nullptr : &m_rows[size_t(*it)];
}

QModelIndex TParamModel::IndexOf(const TParam* param, int column) const
{
    const TRowState* state = State(param);
    // The index is built directly from the stored group row and row, without looking anything up
    // through parent().
    return state ? createIndex(state->Row, column, quintptr(state->GroupRow) + 1) : QModelIndex();
}

Qt::ItemFlags TParamModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

QVariant TParamModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (index.internalId() == kGroupId)
        return GroupData(index.row(), index, role);
    const TParam* p = Param(index);
    // Every entry index maps to a parameter the constructor registered, so State cannot be null
    // here.
    return EntryData(*p, *State(p), index.column(), role);
}

QVariant TParamModel::GroupData(int groupRow, const QModelIndex& index, int role) const
{
    // IsGroupRole answers true in every column; the caption and bold font appear only in
    // colNumber.
    if (role == IsGroupRole)
        return true;
    if (index.column() != colNumber)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return GroupCaption(m_groups[size_t(groupRow)].Group);
    case Qt::FontRole: {
        QFont font = QGuiApplication::font();
        font.setBold(true);
        return font;
    }
    default:
        return {};
    }
}

QVariant TParamModel::EntryData(const TParam& param, const TRowState& state, int column, int role) const
{
    // These roles are answered the same way in every column, before the switch on column.
    switch (role) {
    case IsGroupRole:
        return false;
    case ChangedRole:
        return state.Changed;
    case HasInfoRole:
        return state.HasInfo;
    default:
        break;
    }
    switch (column) {
    case colNumber:
        if (role == Qt::DisplayRole)
            return state.Row + 1;
        if (role == Qt::DecorationRole && state.Changed)
            return ChangedIcon();
        if (role == Qt::AccessibleTextRole)
            return QString::number(state.Row + 1) + (state.Changed ? QStringLiteral(", изменен") : QString());
        return {};
    case colCode:
        return role == Qt::DisplayRole || role == Qt::AccessibleTextRole ? QVariant(param.Code) : QVariant();
    case colName:
        return role == Qt::DisplayRole || role == Qt::AccessibleTextRole ? QVariant(param.Name) : QVariant();
    case colValue:
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return state.Text;
        if (role == Qt::ForegroundRole) {
            // An unsupported status is greyed out whatever the access. Otherwise read-only values
            // are green and write-only values are blue.
            if (state.Text == kStatusUnsupported)
                return QApplication::palette().color(QPalette::Disabled, QPalette::Text);
            if (param.Access == paReadOnly)
                return kReadOnlyColor;
            if (param.Access == paWriteOnly)
                return kWriteOnlyColor;
        }
        return {};
    case colInfo:
        // The view paints the icon itself, centred.
        if (role == Qt::AccessibleTextRole)
            return state.HasInfo ? QStringLiteral("Инфо") : QString();
        if (role == Qt::ToolTipRole && state.HasInfo)
            return QStringLiteral("Описание параметра");
        return {};
    default:
        return {};
    }
}

bool TParamModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const TParam* p = Param(index);
    // Only the changed mark can be set; a group index has no parameter and is refused.
    if (!p || role != ChangedRole)
        return false;
    SetChanged(p, value.toBool());
    return true;
}

QVariant TParamModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount)
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return QString::fromUtf8(kHeaders[section]);
    return {};
}

QString TParamModel::RowText(const TParam* param) const
{
    const TRowState* state = State(param);
    return state ? state->Text : QString();
}

bool TParamModel::ShowsStatus(const TParam* param) const
{
    const TRowState* state = State(param);
    return state && state->Status;
}

void TParamModel::SetRowText(const TParam* param, const QString& text, bool status)
{
    const auto it = m_positions.constFind(param);
    if (it == m_positions.constEnd())
        return;
    TRowState& state = m_rows[size_t(*it)];
    // Status is stored even when the text is the same, but only a change of text triggers a
    // repaint.
    state.Status = status;
    if (state.Text == text)
        return;
    state.Text = text;
    RowChanged(param);
}

bool TParamModel::Changed(const TParam* param) const
{
    const TRowState* state = State(param);
    return state && state->Changed;
}

void TParamModel::SetChanged(const TParam* param, bool changed)
{
    const auto it = m_positions.constFind(param);
    // Nothing is emitted for an unknown parameter or when the mark is already in the requested
    // state.
    if (it == m_positions.constEnd() || m_rows[size_t(*it)].Changed == changed)
        return;
    m_rows[size_t(*it)].Changed = changed;
    RowChanged(param);
}

void TParamModel::RowChanged(const TParam* param)
{
    // The range runs from colNumber to the last column, so the whole row is repainted.
    emit dataChanged(IndexOf(param, colNumber), IndexOf(param, kColumnCount - 1));
}

QIcon TParamModel::ChangedIcon()
{
    // A pencil-coloured dot: changed here, not written yet.
    static const QIcon icon = [] {
        QPixmap pixmap(kIconSize, kIconSize);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(160, 80, 0), 1));
        painter.setBrush(QColor(255, 140, 0));
        painter.drawEllipse(QRectF(3.5, 3.5, 9, 9));
        return QIcon(pixmap);
    }();
    return icon;
}

QIcon TParamModel::InfoIcon()
{
    // The icon is fetched from the current style on every call.
    return QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation);
}
