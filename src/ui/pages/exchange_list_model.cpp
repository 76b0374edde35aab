#include "ui/pages/exchange_list_model.h"

#include "trace/exchange_view.h"

#include <QColor>

#include <algorithm>

namespace {

const QColor kCommentColor(0, 128, 0);

} // namespace

TExchangeListModel::TExchangeListModel(TExchangeView& view, QObject* parent)
    : QAbstractListModel(parent)
    , m_view(view)
{
    // Emptied by another window: the rows that are left are other lines.
    connect(&view, &TExchangeView::cleared, this, &TExchangeListModel::Cleared, Qt::QueuedConnection);
}

int TExchangeListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_end - m_first;
}

QString TExchangeListModel::Line(int row) const
{
    return m_view.ViewLine(m_first + row);
}

bool TExchangeListModel::IsCommentLine(const QString& line)
{
    if (line.isEmpty())
        return false;
    const QChar first = line.at(0);
    return first == QLatin1Char(' ') || first == QLatin1Char('#') || first == QLatin1Char('*') ||
           first == QLatin1Char('e');
}

QVariant TExchangeListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return Line(index.row());
    case Qt::ForegroundRole:
        return IsCommentLine(Line(index.row())) ? QVariant(kCommentColor) : QVariant();
    default:
        return {};
    }
}

void TExchangeListModel::Refresh()
{
    // Lines may come and go between the two reads: a first line past the
    // end read before it means every row is gone.
    const int end = m_view.ViewLineCount();
    const int first = std::min(m_view.ViewFirstLine(), end);
    if (end < m_end || first < m_first) {
        // Cleared since the last look, and the cleared signal not yet here.
        Cleared();
        return;
    }
    const int dropped = std::min(first, m_end) - m_first;
    if (dropped > 0) {
        beginRemoveRows(QModelIndex(), 0, dropped - 1);
        m_first += dropped;
        endRemoveRows();
    }
    // Every row gone and more lines dropped than there were rows: no rows
    // to tell of, the numbering simply moves on.
    if (m_first == m_end && first > m_end)
        m_first = m_end = first;
    if (end > m_end) {
        beginInsertRows(QModelIndex(), rowCount(), rowCount() + (end - m_end) - 1);
        m_end = end;
        endInsertRows();
    }
}

void TExchangeListModel::Clear()
{
    m_view.ClearView();
    Cleared();
}

void TExchangeListModel::Cleared()
{
    // Lines may have come after the clearing: every row is asked for again.
    beginResetModel();
    m_end = m_view.ViewLineCount();
    m_first = std::min(m_view.ViewFirstLine(), m_end);
    endResetModel();
}
