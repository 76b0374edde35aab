/*
 * Tree view for the parameters page. It turns keys and clicks into actions on the model's roles:
 * it copies row text, clears the changed mark, and emits the page's request signals. Hit-testing
 * uses the same geometry as painting: the info icon is placed by the delegate's CentredIcon, and
 * the changed mark sits at the left of the number column. Editing in place is off, so the page
 * acts only on the signals. The view works through model() and role data, so it behaves the same
 * when a proxy sits in between.
 */
#include "ui/pages/param_tree.h"

#include "ui/pages/param_model.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

constexpr int kIconSize = 16;

// Puts the "Инфо" icon in the middle of its column.
class TParamRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        if (index.column() == TParamModel::colInfo && index.data(TParamModel::HasInfoRole).toBool())
            TParamModel::InfoIcon().paint(painter, CentredIcon(option.rect));
    }

    static QRect CentredIcon(const QRect& cell)
    {
        // For a 100×20 cell at the origin, center() is (49, 9), which gives x = 49 − 8 + 1 = 42
        // and y = 2: a 16×16 box from (42, 2).
        return QRect(cell.center().x() - kIconSize / 2 + 1, cell.center().y() - kIconSize / 2 + 1, kIconSize, kIconSize);
    }
};

bool Whole(const QKeyEvent* key)
{
    // Exactly Ctrl+Shift; any extra modifier fails the test.
    return key->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier);
}

} // namespace

TParamTree::TParamTree(QWidget* parent)
    : QTreeView(parent)
{
    setObjectName(QStringLiteral("vstParams"));
    setAccessibleName(QStringLiteral("Список параметров"));
    // The view owns the delegate.
    setItemDelegate(new TParamRowDelegate(this));
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    setEditTriggers(NoEditTriggers);
    setUniformRowHeights(true);
    setIconSize(QSize(kIconSize, kIconSize));
    setExpandsOnDoubleClick(true);
    // Tracking delivers mouseMoveEvent without a button held, which the cursor change over the
    // icons depends on.
    setMouseTracking(true);
}

QRect TParamTree::ChangedMarkRect(const QModelIndex& index) const
{
    const QRect cell = visualRect(index.siblingAtColumn(TParamModel::colNumber));
    // The mark is taken to start one pixel past the style's focus-frame margin, centred vertically
    // in the same way as the info icon.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    return QRect(cell.left() + margin, cell.center().y() - kIconSize / 2 + 1, kIconSize, kIconSize);
}

QRect TParamTree::InfoIconRect(const QModelIndex& index) const
{
    return TParamRowDelegate::CentredIcon(visualRect(index.siblingAtColumn(TParamModel::colInfo)));
}

bool TParamTree::OnIcon(const QModelIndex& index, const QPoint& at) const
{
    // Group rows carry no icons.
    if (!index.isValid() || index.data(TParamModel::IsGroupRole).toBool())
        return false;
    if (index.data(TParamModel::ChangedRole).toBool() && ChangedMarkRect(index).contains(at))
        return true;
    return index.data(TParamModel::HasInfoRole).toBool() && InfoIconRect(index).contains(at);
}

// With whole set, the result is "code<TAB>name<TAB>value"; otherwise it is the value alone.
QString TParamTree::CopyText(const QModelIndex& index, bool whole)
{
    const QString value = index.siblingAtColumn(TParamModel::colValue).data().toString();
    if (!whole)
        return value;
    return index.siblingAtColumn(TParamModel::colCode).data().toString() + QLatin1Char('\t') +
           index.siblingAtColumn(TParamModel::colName).data().toString() + QLatin1Char('\t') + value;
}

void TParamTree::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex current = currentIndex();
    const bool entry = current.isValid() && !current.data(TParamModel::IsGroupRole).toBool();
    const bool copyKey = event->key() == Qt::Key_C || event->key() == Qt::Key_Insert;
    const Qt::KeyboardModifiers mods = event->modifiers();
    // Ctrl+C or Ctrl+Insert copies the value; with Shift added, the whole row is copied. The key
    // is not passed on.
    if (entry && copyKey && (mods == Qt::ControlModifier || Whole(event))) {
        QApplication::clipboard()->setText(CopyText(current, Whole(event)));
        return;
    }
    if (entry && event->key() == Qt::Key_Space && mods == Qt::NoModifier) {
        // Space clears the changed mark through setData, so the change goes through any proxy to
        // TParamModel.
        model()->setData(current, false, TParamModel::ChangedRole);
        return;
    }
    QTreeView::keyPressEvent(event);
}

void TParamTree::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const QModelIndex index = indexAt(at);
    const bool entry = index.isValid() && !index.data(TParamModel::IsGroupRole).toBool();
    // A right-click never reaches QTreeView, so it changes no selection on its own.
    if (entry && event->button() == Qt::RightButton) {
        // The page decides whether the row gets selected.
        emit EditRequested(index);
        return;
    }
    if (entry && event->button() == Qt::LeftButton) {
        // A click on the mark clears it and a click on the info icon asks for the description;
        // both still reach the base class, so the row is selected as well.
        if (index.data(TParamModel::ChangedRole).toBool() && ChangedMarkRect(index).contains(at))
            model()->setData(index, false, TParamModel::ChangedRole);
        else if (index.data(TParamModel::HasInfoRole).toBool() && InfoIconRect(index).contains(at))
            emit DescriptionRequested(index);
    }
    QTreeView::mousePressEvent(event);
}

void TParamTree::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // Double-clicking an entry reads it and skips the base class; group rows still go to
    // QTreeView, which expands or collapses them.
    if (event->button() == Qt::LeftButton && index.isValid() && !index.data(TParamModel::IsGroupRole).toBool()) {
        emit ReadRequested(index);
        return;
    }
    QTreeView::mouseDoubleClickEvent(event);
}

void TParamTree::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    // The cursor is set again on every move: a pointing hand over an icon, the arrow anywhere
    // else.
    viewport()->setCursor(OnIcon(indexAt(at), at) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QTreeView::mouseMoveEvent(event);
}
