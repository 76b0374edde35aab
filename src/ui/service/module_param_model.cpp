/*
 * Turns a flat parameter list into a two-level tree. Rebuild groups list positions under each
 * group's title, keeping the order in which the groups first appear. index and parent store a
 * row's group in the internal id (group position + 1, with 0 for a header), and data and flags
 * reach the TParam behind a row through Param. setData never changes a parameter; it raises
 * ValueEdited with the text. The delegate opens a drop-down for list parameters and a line edit
 * otherwise, writes back only when something was typed or picked, and hands bare Up/Down from a
 * closed drop-down to the enclosing view.
 */
#include "ui/service/module_param_model.h"

#include "model/module_catalogue.h"
#include "model/param.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>

namespace {

// The internal id of a parameter row: its group's position + 1; 0 marks a header.
constexpr quintptr kHeaderId = 0;
// A drop-down editor's mark that an item was picked.
constexpr const char* kPicked = "picked";

} // namespace

TModParamModel::TModParamModel(TParamList& params, QObject* parent)
    : QAbstractItemModel(parent)
    , m_params(params)
{
}

void TModParamModel::Rebuild()
{
    // A full reset rather than row inserts, because group positions and rows are rebuilt from
    // scratch and every index a view holds becomes stale.
    beginResetModel();
    m_groups.clear();
    for (int i = 0; i < m_params.Count(); ++i) {
        const QString title = ModuleGroupTitle(m_params.Items(i)->Group);
        // A linear search by title keeps groups in first-seen order. For example, items 0, 1 and 2
        // in groups A, B and A give A:[0,2] and B:[1].
        auto it = std::find_if(m_groups.begin(), m_groups.end(), [&title](const TGroupRows& g) { return g.Title == title; });
        if (it == m_groups.end())
            it = m_groups.insert(m_groups.end(), TGroupRows{title, {}});
        // Positions are stored, not pointers, so every lookup goes back through m_params, and the
        // list must not be refilled without a following Rebuild.
        it->Params.push_back(i);
    }
    endResetModel();
}

void TModParamModel::ValuesChanged()
{
    // Only the value column of parameter rows is signalled; code, name and header cells are not.
    for (size_t g = 0; g < m_groups.size(); ++g) {
        const QModelIndex header = index(int(g), 0);
        const int last = int(m_groups[g].Params.size()) - 1;
        // An empty group would give last = -1 and an inverted range, so it is skipped.
        if (last >= 0)
            emit dataChanged(index(0, colValue, header), index(last, colValue, header));
    }
}

TParam* TModParamModel::Param(const QModelIndex& index) const
{
    if (!index.isValid() || index.internalId() == kHeaderId)
        return nullptr;
    // internalId - 1 is the group's position. For example, id 3 selects group 2, and the row then
    // picks the list position out of that group's Params.
    const TGroupRows& group = m_groups[index.internalId() - 1];
    return m_params.Items(group.Params[index.row()]);
}

QModelIndex TModParamModel::IndexOf(const TParam* param, int column) const
{
    // A linear scan over every row; a parameter that is not in the tree gives an invalid index.
    for (size_t g = 0; g < m_groups.size(); ++g)
        for (size_t r = 0; r < m_groups[g].Params.size(); ++r)
            if (m_params.Items(m_groups[g].Params[r]) == param)
                return createIndex(int(r), column, quintptr(g + 1));
    return {};
}

QList<TParam*> TModParamModel::Params() const
{
    QList<TParam*> params;
    for (const TGroupRows& g : m_groups)
        for (int i : g.Params)
            params << m_params.Items(i);
    return params;
}

QModelIndex TModParamModel::index(int row, int column, const QModelIndex& parent) const
{
    if (!hasIndex(row, column, parent))
        return {};
    if (!parent.isValid())
        return createIndex(row, column, kHeaderId);
    // A child's id is its header's row + 1, so header row 0 gives id 1 and never collides with
    // kHeaderId.
    return createIndex(row, column, quintptr(parent.row() + 1));
}

QModelIndex TModParamModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == kHeaderId)
        return {};
    // Headers always sit in column 0, which matches what index() creates for top-level rows.
    return createIndex(int(child.internalId() - 1), 0, kHeaderId);
}

int TModParamModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return int(m_groups.size());
    // Only column 0 of a header has children; other header columns and all parameter rows report
    // none, so the tree stays two levels deep.
    if (parent.internalId() == kHeaderId && parent.column() == 0)
        return int(m_groups[parent.row()].Params.size());
    return 0;
}

int TModParamModel::columnCount(const QModelIndex&) const
{
    return kColumnCount;
}

QVariant TModParamModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const TParam* param = Param(index);
    if (!param) {
        // The title is given only in the code column; the window spans that column across header
        // rows.
        if (role == Qt::DisplayRole && index.column() == colCode)
            return m_groups[index.row()].Title;
        if (role == Qt::FontRole) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        if (role == Qt::BackgroundRole)
            return QApplication::palette().button();
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case colCode:
            return param->Code;
        case colName:
            return param->Name;
        default:
            // A status text, when present, takes the place of the value, and flags then also
            // refuses editing.
            return param->StatusText.isEmpty() ? param->ValueText(4) : param->StatusText;
        }
    case Qt::EditRole:
        return index.column() == colValue ? param->ValueText(0) : QVariant();
    case Qt::ForegroundRole:
        if (param->Access == paReadOnly)
            return kReadOnlyColour;
        return {};
    case Qt::TextAlignmentRole:
        if (index.column() == colValue)
            return int(Qt::AlignCenter);
        return {};
    default:
        return {};
    }
}

bool TModParamModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    TParam* param = Param(index);
    // Checking flags here refuses read-only, status-bearing and non-value cells, even when setData
    // is called from outside a view.
    if (role != Qt::EditRole || !param || !(flags(index) & Qt::ItemIsEditable))
        return false;
    // Returns true although nothing is stored yet; the cell shows a new value only after the
    // receiver changes the parameter and calls ValuesChanged.
    emit ValueEdited(param, value.toString());
    return true;
}

QVariant TModParamModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const char* const kCaptions[kColumnCount] = {"Код", "Параметр", "Значение"};
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < kColumnCount)
        return QString::fromUtf8(kCaptions[section]);
    return {};
}

Qt::ItemFlags TModParamModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const TParam* param = Param(index);
    // All four conditions must hold; header rows fail at once because param is null.
    if (param && index.column() == colValue && param->Access != paReadOnly && param->StatusText.isEmpty())
        f |= Qt::ItemIsEditable;
    return f;
}

TModParamDelegate::TModParamDelegate(const TModParamModel& model, QObject* parent)
    : TGridLinesDelegate(parent)
    , m_model(model)
{
}

QWidget* TModParamDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const TParam* param = m_model.Param(index);
    if (param && param->Kind == pkList) {
        auto* box = new QComboBox(parent);
        box->setEditable(true);
        box->addItems(param->Items());
        box->lineEdit()->setMaxLength(kMaxEditChars);
        box->setAccessibleName(param->Name);
        // Picked from the list, even the item it had, the value is meant.
        connect(box, &QComboBox::activated, box, [box] { box->setProperty(kPicked, true); });
        return box;
    }
    auto* edit = new QLineEdit(parent);
    edit->setMaxLength(kMaxEditChars);
    if (param)
        edit->setAccessibleName(param->Name);
    return edit;
}

void TModParamDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const QString text = index.data(Qt::EditRole).toString();
    if (auto* box = qobject_cast<QComboBox*>(editor))
        box->setCurrentText(text);
    else if (auto* edit = qobject_cast<QLineEdit*>(editor))
        edit->setText(text);
}

void TModParamDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    // An editor the engineer only passed through (the tree opens one on
    // every writable row it moves to) writes nothing.
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        // An untouched drop-down writes nothing; picking any item, or typing a text different from
        // the current value, writes it.
        if (box->property(kPicked).toBool() || box->currentText() != index.data(Qt::EditRole).toString())
            model->setData(index, box->currentText(), Qt::EditRole);
    } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        // isModified turns true only through typing, not through the setText in setEditorData.
        if (edit->isModified())
            model->setData(index, edit->text(), Qt::EditRole);
    }
}

bool TModParamDelegate::eventFilter(QObject* object, QEvent* event)
{
    // Up and Down move the row from a closed drop-down as they do from a line
    // edit. The key goes to the tree once the drop-down's own handling is
    // over: moving the row closes this editor, which must not happen under it.
    auto* box = qobject_cast<QComboBox*>(object);
    // While the popup is open, Up and Down stay with it to move through its items.
    if (box && event->type() == QEvent::KeyPress && !box->view()->isVisible()) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) && key->modifiers() == Qt::NoModifier) {
            // Walks up the parents to the first item view, since the editor sits inside the view
            // rather than directly on it.
            for (QWidget* w = box->parentWidget(); w; w = w->parentWidget())
                if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
                    // Posting puts the key on the event queue, so the view moves the row, and
                    // closes this drop-down, only after this handler has returned.
                    QCoreApplication::postEvent(view, new QKeyEvent(QEvent::KeyPress, key->key(), Qt::NoModifier));
                    return true;
                }
        }
    }
    // All other events, and unhandled Up/Down, go to the base class filter.
    return TGridLinesDelegate::eventFilter(object, event);
}
