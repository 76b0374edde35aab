#pragma once
// Paints the notification grid's cells and switches its flags: an event's
// caption word-wrapped inside a small margin, a recipient's flag as a centred
// check box. A click on the box (give or take a pixel) or the space bar
// switches a supported flag.

#include <QStyledItemDelegate>

class TNotifyGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kBox = 16;
    static constexpr int kCaptionMargin = 5;

    using QStyledItemDelegate::QStyledItemDelegate;

    // Where a flag cell's check box lies.
    static QRect CheckBoxRect(const QRect& cell);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The caption's height wrapped to the column's width.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
};
