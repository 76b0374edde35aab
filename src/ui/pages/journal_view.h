#pragma once
// The table view the journal pages share: a row per record at a fixed
// height (so that a long journal scrolls without measuring rows), whole rows
// selected, nothing edited, rows shaded alternately, and the header's clicks
// handed to the page, which sorts through the journal book.

#include <QTableView>

#include <functional>

class QAbstractItemModel;

class TJournalView : public QTableView {
    Q_OBJECT
public:
    TJournalView(QAbstractItemModel* model, const QString& accessibleName, QWidget* parent = nullptr);

    // A click on a column's header.
    void OnHeaderClick(std::function<void(int column)> sort);
    // What the rows in view need of a column's width.
    int ContentWidth(int column) const { return sizeHintForColumn(column); }
    // The header's arrow; column -1 hides it.
    void ShowSort(int column, Qt::SortOrder order);
};
