#pragma once
// The terminal page's list: a view of the process-wide exchange list that
// holds no lines of its own, only a count, and asks the list for line N when
// it is drawn, so that a hundred thousand lines cost nothing but their count.

#include <QAbstractListModel>

class TExchangeView;

class TExchangeListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit TExchangeListModel(TExchangeView& view, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // Takes the list's count: new lines are appended rows.
    void Refresh();
    // Empties the exchange list and the rows.
    void Clear();
    QString Line(int row) const;

    // Comment and event lines (a blank, "#", "*" or "e" first) are green.
    static bool IsCommentLine(const QString& line);

private:
    void Cleared();

    TExchangeView& m_view;
    int m_count = 0;
};
