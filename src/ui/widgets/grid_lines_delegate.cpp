/*
 * Paints each item as usual, then draws its bottom and right edges in the palette's Midlight
 * colour, saving and restoring the painter's state around them.
 */
#include "ui/widgets/grid_lines_delegate.h"

#include <QPainter>

void TGridLinesDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    const QRect r = option.rect;
    painter->save();
    painter->setPen(option.palette.color(QPalette::Midlight));
    painter->drawLine(r.bottomLeft(), r.bottomRight());
    painter->drawLine(r.topRight(), r.bottomRight());
    painter->restore();
}
