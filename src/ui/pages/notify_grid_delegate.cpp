/*
 * Paints the notification grid's cells entirely itself, without the base class: the model's
 * background, the caption column as wrapped text, and flag cells as a style check box only when
 * the model gives a check state, then the focus frame. sizeHint measures with the same margins and
 * text flags that paint uses, so rows fit what is drawn. editorEvent turns a left click on the
 * box, or the space bar, into the model's Toggle instead of going through setData.
 */
#include "ui/pages/notify_grid_delegate.h"

#include "ui/pages/notify_grid_model.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

namespace {

// Shared by paint and sizeHint, so the measured height matches the drawn text.
constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap;

QRect CaptionRect(const QRect& cell)
{
    const int m = TNotifyGridDelegate::kCaptionMargin;
    // A 5 px margin on each side: a 100 by 40 cell leaves a 90 by 30 text area.
    return cell.adjusted(m, m, -m, -m);
}

} // namespace

QRect TNotifyGridDelegate::CheckBoxRect(const QRect& cell)
{
    // Centres the 16 px box: a 64 by 30 cell at the origin puts it at (24, 7).
    return QRect(cell.left() + (cell.width() - kBox) / 2, cell.top() + (cell.height() - kBox) / 2, kBox, kBox);
}

void TNotifyGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QRect cell = option.rect;
    painter->save();
    // Clipping keeps wrapped text or the style's drawing from spilling into neighbouring cells.
    painter->setClipRect(cell);
    // The background is filled first, so unsupported cells show the model's grey under or instead
    // of their content.
    painter->fillRect(cell, index.data(Qt::BackgroundRole).value<QColor>());

    if (index.column() == TNotifyGridModel::colEvent) {
        painter->setFont(option.font);
        painter->setPen(index.data(Qt::ForegroundRole).value<QColor>());
        painter->drawText(CaptionRect(cell), kTextFlags, index.data(Qt::DisplayRole).toString());
    } else if (const QVariant state = index.data(Qt::CheckStateRole); state.isValid()) {
        QStyleOptionButton check;
        check.initFrom(option.widget);
        check.rect = CheckBoxRect(cell);
        // The box follows the view's enabled state. The checked state is read from the model's
        // role, not from the option.
        check.state = (option.state & QStyle::State_Enabled) ? QStyle::State_Enabled : QStyle::State_None;
        check.state |= state.value<Qt::CheckState>() == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
        // Without a widget the application's style draws the box.
        QStyle* style = option.widget ? option.widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &check, painter, option.widget);
    }

    // The cell the space bar works on.
    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.initFrom(option.widget);
        focus.rect = cell.adjusted(1, 1, -1, -1);
        QStyle* style = option.widget ? option.widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, option.widget);
    }
    painter->restore();
}

QSize TNotifyGridDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Flag cells are a fixed 26 by 26: the box plus both margins.
    if (index.column() != TNotifyGridModel::colEvent)
        return QSize(kBox + 2 * kCaptionMargin, kBox + 2 * kCaptionMargin);
    // The view hands the column's width in option.rect when it sizes rows.
    const QRect text = CaptionRect(QRect(0, 0, std::max(option.rect.width(), 4 * kBox), 0x7fff));
    const QRect needed = option.fontMetrics.boundingRect(text, kTextFlags, index.data(Qt::DisplayRole).toString());
    // The height is at least the box's, so a caption row is never shorter than its flag cells.
    return QSize(needed.width() + 2 * kCaptionMargin, std::max(needed.height(), kBox) + 2 * kCaptionMargin);
}

bool TNotifyGridDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                      const QModelIndex& index)
{
    auto* grid = qobject_cast<TNotifyGridModel*>(model);
    // Only checkable cells are handled, which means only supported flags. The caption column and
    // unsupported flags fall through with false.
    if (!grid || !(index.flags() & Qt::ItemIsUserCheckable))
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The hit area is one pixel larger than the box on every side, 18 by 18. A click elsewhere
        // in the cell only selects.
        if (mouse->button() != Qt::LeftButton || !CheckBoxRect(option.rect).adjusted(-1, -1, 1, 1).contains(mouse->position().toPoint()))
            return false;
        // The press only selects; the release switches, as a check box does.
        if (event->type() == QEvent::MouseButtonRelease)
            grid->Toggle(index);
        // The press is passed on, so the view still makes the cell current. Release and double
        // click are consumed, and only the release toggles.
        return event->type() != QEvent::MouseButtonPress;
    }
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Space && key != Qt::Key_Select)
            return false;
        // Space or Select switches the cell that has the focus.
        grid->Toggle(index);
        return true;
    }
    default:
        return false;
    }
}
