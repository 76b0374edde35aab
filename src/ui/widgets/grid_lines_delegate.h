#pragma once
// Items drawn as usual, with a thin line under and to the right of each cell:
// the grid lines of a report list or tree, which QTreeView does not draw.

#include <QStyledItemDelegate>

class TGridLinesDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
