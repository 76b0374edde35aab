#pragma once
// The terminal page's list: a view of the process-wide exchange list that
// holds no lines of its own, only the numbers of its first and last lines,
// and asks the list for line N when it is drawn, so that a hundred thousand
// lines cost nothing but their count. Lines the list drops as too old are
// rows removed from the top.

#include <QAbstractListModel>

class TExchangeView;

class TExchangeListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit TExchangeListModel(TExchangeView& view, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // Follows the list: lines it dropped are removed rows, new lines are
    // appended rows.
    void Refresh();
    // Empties the exchange list and the rows.
    void Clear();
    QString Line(int row) const;

    // Comment and event lines (a blank, "#", "*" or "e" first) are green.
    static bool IsCommentLine(const QString& line);

private:
    void Cleared();

    TExchangeView& m_view;
    int m_first = 0; // the list's number of row 0
    int m_end = 0;   // the number of the line after the last row
};
