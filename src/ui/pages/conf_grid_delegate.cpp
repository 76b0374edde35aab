/*
 * HoseCellLayout splits a hose cell into a left strip, holding a check box and, when tanks exist,
 * a tank box, and an upper and a lower half on the right. The painter, the editor geometry and the
 * grid's hit test all use it. The delegate paints unused cells flat, the side address and hose
 * count as bold centred numbers, and hose cells with a check box, a tank label, the address and
 * the fuel. Cells whose DiffersRole is set are painted yellow. The editor is a digits-only line
 * edit that stores each edit at once. Which role it reads and writes follows the grid's edit half.
 */
#include "ui/pages/conf_grid_delegate.h"

#include "model/conf_rec.h"
#include "ui/pages/conf_grid.h"
#include "ui/pages/conf_grid_model.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QStyleOptionButton>

namespace {

constexpr int kBox = 16;         // the check box and the tank box
constexpr int kMinStripWidth = 18;
const QColor kDiffers = QColor(255, 255, 0);
const QColor kFuelColor = QColor(0, 128, 0);
const QColor kTankColor = QColor(0, 0, 255);

QFont Bold(QFont font)
{
    font.setBold(true);
    return font;
}

} // namespace

// Worked example: a cell at (0,0), 80 by 40, with a strip of 18 and tanks in use. The check box is
// at (1,2), 16 by 16. The tank box is at (1,23), 16 by 16, because bottom() is 39. The upper half
// is (18,0) 62 by 20 and the lower half (18,20) 62 by 20. Without tanks the check box is centred
// at y 12 and Tank stays an empty QRect.
THoseCellLayout HoseCellLayout(const QRect& cell, bool tanksUsed, const QFontMetrics& metrics)
{
    THoseCellLayout l;
    // Wide enough for "E" and a two-digit tank number in the font in use.
    const int strip = std::max(kMinStripWidth, metrics.horizontalAdvance(QStringLiteral("E88")) + 4);
    l.Strip = QRect(cell.left(), cell.top(), strip, cell.height());
    const int checkTop = tanksUsed ? cell.top() + 2 : cell.top() + (cell.height() - kBox) / 2;
    l.Check = QRect(cell.left() + (strip - kBox) / 2, checkTop, kBox, kBox);
    if (tanksUsed)
        l.Tank = QRect(cell.left() + 1, cell.bottom() - kBox, strip - 2, kBox);
    const int half = cell.height() / 2;
    l.Upper = QRect(cell.left() + strip, cell.top(), cell.width() - strip, half);
    l.Lower = QRect(cell.left() + strip, cell.top() + half, cell.width() - strip, cell.height() - half);
    return l;
}

TConfGridDelegate::TConfGridDelegate(TConfGrid* grid)
    : QStyledItemDelegate(grid)
    , m_grid(grid)
{
}

// Drawing is clipped to the cell and the painter is restored at the end. The order is background,
// then a 2 px highlight frame when the cell is selected, then a focus frame only on an editable
// cell. In hose columns the focus frame shrinks to the half that digits will edit.
void TConfGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Cells that cannot be selected still show their numbers in full colour.
    QPalette palette = option.palette;
    palette.setCurrentColorGroup(m_grid->isEnabled() ? QPalette::Active : QPalette::Disabled);
    const QRect cell = option.rect;
    const int column = index.column();
    painter->save();
    painter->setClipRect(cell);

    // A cell whose UsedRole is false gets only the button fill, with no number and no frames other
    // than selection or focus.
    if (!index.data(TConfGridModel::UsedRole).toBool()) {
        painter->fillRect(cell, palette.button());
    } else if (column == TConfGridModel::colHoseCount || column == TConfGridModel::colSideAddr) {
        const bool differs = index.data(TConfGridModel::DiffersRole).toBool();
        // The hose count column always takes the button colour. The side address turns yellow when
        // it differs and uses the base colour otherwise.
        const QBrush back = column == TConfGridModel::colHoseCount ? palette.button()
                            : differs                               ? QBrush(kDiffers)
                                                                    : palette.base();
        painter->fillRect(cell, back);
        painter->setFont(Bold(option.font));
        painter->setPen(palette.color(QPalette::Text));
        painter->drawText(cell, Qt::AlignCenter, index.data(Qt::DisplayRole).toString());
    } else {
        PaintHose(painter, option, index);
    }

    if (option.state & QStyle::State_Selected) {
        painter->setPen(QPen(palette.color(QPalette::Highlight), 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(cell.adjusted(1, 1, -1, -1));
    }
    if ((option.state & QStyle::State_HasFocus) && (index.flags() & Qt::ItemIsEditable)) {
        // The dotted frame says which half digits will go to.
        QStyleOptionFocusRect focus;
        focus.initFrom(option.widget);
        focus.rect = cell.adjusted(2, 2, -2, -2);
        if (TConfGridModel::IsHoseColumn(column)) {
            const auto layout = HoseCellLayout(cell, m_grid->GridModel()->TankCount() > 0, option.fontMetrics);
            focus.rect = (m_grid->EditHalf() == TConfGrid::ehFuel ? layout.Lower : layout.Upper).adjusted(1, 1, -2, -1);
        }
        QApplication::style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, option.widget);
    }
    painter->restore();
}

// The check box is always drawn as enabled, whatever state the grid is in, and its state comes
// from ActiveRole. The blue tank label "E" plus the number appears only while the model has tanks.
// The address is drawn in the upper half in text colour, and the fuel's short name in the lower
// half in green.
void TConfGridDelegate::PaintHose(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QPalette palette = option.palette;
    palette.setCurrentColorGroup(m_grid->isEnabled() ? QPalette::Active : QPalette::Disabled);
    const QRect cell = option.rect;
    const bool tanksUsed = m_grid->GridModel()->TankCount() > 0;
    const auto layout = HoseCellLayout(cell, tanksUsed, option.fontMetrics);

    painter->fillRect(cell, index.data(TConfGridModel::DiffersRole).toBool() ? QBrush(kDiffers) : palette.base());

    QStyleOptionButton check;
    check.initFrom(option.widget);
    check.rect = layout.Check;
    check.state = QStyle::State_Enabled |
                  (index.data(TConfGridModel::ActiveRole).toBool() ? QStyle::State_On : QStyle::State_Off);
    QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &check, painter, option.widget);

    if (tanksUsed) {
        painter->setPen(kTankColor);
        painter->drawText(layout.Tank, Qt::AlignCenter,
                          QStringLiteral("E%1").arg(index.data(TConfGridModel::TankRole).toInt()));
    }
    painter->setPen(palette.color(QPalette::Text));
    painter->drawText(layout.Upper, Qt::AlignCenter, QString::number(index.data(TConfGridModel::AddrRole).toInt()));
    painter->setPen(kFuelColor);
    painter->drawText(layout.Lower, Qt::AlignCenter, FuelShortName(index.data(TConfGridModel::FuelRole).toInt()));
}

// The fuel role is used only in hose columns with the fuel half chosen. The side address and the
// hose count always edit through AddrRole, whatever half is set.
int TConfGridDelegate::EditRole(const QModelIndex& index) const
{
    if (TConfGridModel::IsHoseColumn(index.column()) && m_grid->EditHalf() == TConfGrid::ehFuel)
        return TConfGridModel::FuelRole;
    return TConfGridModel::AddrRole;
}

// The filter is installed on each editor so that Tab and space reach the grid instead of the line
// edit. The last editor made is remembered in m_editor for ReloadEditor. textEdited fires only on
// user typing, not on setText, so a reload does not commit a value.
QWidget* TConfGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    auto* editor = new QLineEdit(parent);
    editor->setObjectName(QStringLiteral("ConfCellEditor"));
    editor->setFrame(false);
    editor->setAlignment(Qt::AlignCenter);
    if (index.column() == TConfGridModel::colSideAddr)
        editor->setFont(Bold(option.font));
    // Digits only; nine of them still read as an integer.
    editor->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), editor));
    editor->installEventFilter(const_cast<TConfGridDelegate*>(this));
    editor->setAccessibleName(m_grid->model()->headerData(index.column(), Qt::Horizontal, Qt::DisplayRole).toString());
    // Every number typed is stored at once, so the yellow mark follows the typing.
    auto* self = const_cast<TConfGridDelegate*>(this);
    connect(editor, &QLineEdit::textEdited, self, [self, editor] { emit self->commitData(editor); });
    m_editor = editor;
    return editor;
}

void TConfGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* edit = static_cast<QLineEdit*>(editor);
    const int value = index.data(EditRole(index)).toInt();
    // The model's echo of a number just typed must not rewrite the typing
    // (300 is kept as 44 but stays 300 in the editor).
    bool ok = false;
    // Worked example: the user types 300 and the model keeps 44. quint8(300) is 44, which equals
    // the value, so "300" stays in the editor. An empty editor fails the parse, so the model's
    // value is loaded and selected when the editor opens. A digit that opened the editor then
    // replaces that selection.
    const qint64 typed = edit->text().toLongLong(&ok);
    if (ok && quint8(typed) == value)
        return;
    edit->setText(QString::number(value));
    edit->selectAll();
}

// Text that fails to parse, such as an empty editor, stores nothing. Otherwise the 64-bit number
// goes to the model unchanged, and the model decides what to keep.
void TConfGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    bool ok = false;
    const qint64 value = static_cast<QLineEdit*>(editor)->text().toLongLong(&ok);
    if (ok)
        model->setData(index, value, EditRole(index));
}

// Hose editors sit over the chosen half with the same inset as the focus frame, so they cover the
// dotted frame exactly. Other editors fill the cell less 2 px on each side.
void TConfGridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!TConfGridModel::IsHoseColumn(index.column())) {
        editor->setGeometry(option.rect.adjusted(2, 2, -2, -2));
        return;
    }
    const auto layout = HoseCellLayout(option.rect, m_grid->GridModel()->TankCount() > 0, option.fontMetrics);
    editor->setGeometry((m_grid->EditHalf() == TConfGrid::ehFuel ? layout.Lower : layout.Upper).adjusted(1, 1, -2, -1));
}

// Unlike setEditorData, this always rewrites the text, because after a half switch the old text
// belongs to the other role. The grid calls it only while an editor is open.
void TConfGridDelegate::ReloadEditor(const QModelIndex& index)
{
    if (!m_editor)
        return;
    m_editor->setText(QString::number(index.data(EditRole(index)).toInt()));
    m_editor->selectAll();
}

// Only key presses on the current editor are intercepted. Tab and Backtab switch halves and are
// consumed, so the base filter never commits and moves to the next cell. Space toggles the hose's
// flag instead of reaching the digits-only edit.
bool TConfGridDelegate::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && watched == m_editor) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            m_grid->ToggleEditHalf();
            return true;
        }
        if (key->key() == Qt::Key_Space) {
            m_grid->ToggleActive();
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}
