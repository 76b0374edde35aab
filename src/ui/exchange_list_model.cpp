/*
 * Shows the exchange view's lines as list rows without copying them. The model keeps only a row
 * count and fetches each line from the view when data asks for it. Refresh must be called to catch
 * up with the view's count: growth becomes appended rows, shrinking a full reset. A clearing done
 * elsewhere arrives queued and goes through Cleared, which resets to the view's count at that
 * moment.
 */
#include "ui/exchange_list_model.h"

#include "trace/exchange_view.h"

#include <QColor>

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
    // A flat list: only the invisible root has rows.
    return parent.isValid() ? 0 : m_count;
}

QString TExchangeListModel::Line(int row) const
{
    return m_view.ViewLine(row);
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
    // The view can already hold more lines than the model has announced; rows past m_count are not
    // served until Refresh.
    if (!index.isValid() || index.row() >= m_count)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return Line(index.row());
    case Qt::ForegroundRole:
        // Comment lines get the colour (0,128,0); every other line keeps the view's default
        // colour.
        return IsCommentLine(Line(index.row())) ? QVariant(kCommentColor) : QVariant();
    default:
        return {};
    }
}

void TExchangeListModel::Refresh()
{
    const int count = m_view.ViewLineCount();
    // With m_count 100 and 130 lines in the view, rows 100 to 129 are inserted. With 20 lines, the
    // model resets to 20 rows.
    if (count == m_count)
        return;
    if (count < m_count) {
        beginResetModel();
        m_count = count;
        endResetModel();
        return;
    }
    beginInsertRows(QModelIndex(), m_count, count - 1);
    m_count = count;
    endInsertRows();
}

void TExchangeListModel::Clear()
{
    m_view.ClearView();
    // The rows are reset here at once, without waiting for the queued cleared signal.
    Cleared();
}

void TExchangeListModel::Cleared()
{
    // Lines may have come after the clearing: every row is asked for again.
    beginResetModel();
    m_count = m_view.ViewLineCount();
    endResetModel();
}
