/*
 * Sets the journal table view up once, in the constructor: fixed-height rows, whole-row extended
 * selection, no editing and a clickable header without a sort arrow. OnHeaderClick routes header
 * clicks to the page's callback, and ShowSort shows or hides the arrow afterwards.
 */
#include "ui/pages/journal_view.h"

#include <QHeaderView>

TJournalView::TJournalView(QAbstractItemModel* model, const QString& accessibleName, QWidget* parent)
    : QTableView(parent)
{
    setModel(model);
    setAccessibleName(accessibleName);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(true);
    setWordWrap(false);
    setShowGrid(true);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Every row is one line plus 6 px. The height is fixed, so the view never has to measure rows.
    verticalHeader()->setDefaultSectionSize(fontMetrics().lineSpacing() + 6);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    // The arrow stays hidden until the page calls ShowSort after a sort.
    horizontalHeader()->setSortIndicatorShown(false);
}

void TJournalView::OnHeaderClick(std::function<void(int column)> sort)
{
    // The callback is moved into the lambda. Each call adds another connection, so calling this
    // twice runs both callbacks on one click.
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [sort = std::move(sort)](int column) { sort(column); });
}

void TJournalView::ShowSort(int column, Qt::SortOrder order)
{
    // A negative column hides the arrow and leaves the indicator's section untouched.
    horizontalHeader()->setSortIndicatorShown(column >= 0);
    if (column >= 0)
        horizontalHeader()->setSortIndicator(column, order);
}
