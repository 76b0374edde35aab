/*
 * Builds the fill journal page: the fill list, its header and one read button. Reading goes
 * straight to the journal book, whose FillsChanged signal refreshes the model and then refits the
 * columns. Sorting toggles direction on the same column and starts ascending on a new one. Column
 * widths are refitted after each change and on every resize: narrow columns fit their content, and
 * four wide columns share the spare width.
 */
#include "ui/pages/fills_page.h"

#include "ui/pages/journal_models.h"
#include "ui/pages/journal_view.h"
#include "workbench/journal_book.h"
#include "workbench/workbench.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

TFillsPage::TFillsPage(TWorkbench& bench)
    : m_bench(bench)
    , m_list(new TJournalView(new TFillListModel(bench.Journals().Fills(), this), QStringLiteral("Журнал наливов"), this))
    , m_read(new QPushButton(QStringLiteral("Считать журнал"), this))
{
    setObjectName(QStringLiteral("tsFills"));
    m_list->setObjectName(QStringLiteral("lvFills"));
    m_read->setObjectName(QStringLiteral("bbReadFills"));

    // Two lines for the hose column's caption.
    QHeaderView* header = m_list->horizontalHeader();
    // Two text lines plus 8 pixels, so the two-line hose caption fits.
    header->setMinimumHeight(2 * header->fontMetrics().lineSpacing() + 8);
    header->setDefaultAlignment(Qt::AlignCenter);
    header->setSectionResizeMode(QHeaderView::Interactive);
    m_list->OnHeaderClick([this](int column) { Sort(column); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_read);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);

    auto* model = static_cast<TJournalModel*>(m_list->model());
    connect(&bench.Journals(), &TJournalBook::FillsChanged, model, &TJournalModel::Refresh);
    connect(&bench.Journals(), &TJournalBook::FillsChanged, this, &TFillsPage::FitColumns);
    connect(m_read, &QPushButton::clicked, &bench.Journals(), &TJournalBook::ReadFills);
    // The read button follows the link state, both at start and on every change.
    const auto update = [this] { m_read->setEnabled(m_bench.LinkOpen()); };
    connect(&bench, &TWorkbench::LinkStateChanged, this, update);
    update();
    FitColumns();
}

namespace {

// These four columns share the width that is left once the narrow columns fit.
bool IsWide(int column)
{
    return column == TFillList::fcVolume || column == TFillList::fcCard || column == TFillList::fcTotaliser ||
           column == TFillList::fcCard2;
}

} // namespace

void TFillsPage::resizeEvent(QResizeEvent* event)
{
    // The base class handles the resize first; then the wide columns are fitted to the new
    // viewport width.
    QWidget::resizeEvent(event);
    FitColumns();
}

void TFillsPage::FitColumns()
{
    QHeaderView* header = m_list->horizontalHeader();
    int narrow = 0;
    for (int column = 0; column < TFillList::kColumnCount; ++column) {
        if (IsWide(column))
            continue;
        // The rows in view and the caption.
        const int width = std::max(m_list->ContentWidth(column), header->sectionSizeHint(column));
        header->resizeSection(column, width);
        narrow += width;
    }
    // Divided by 4, one share per wide column. For example, a viewport of 1000 with narrow columns
    // of 600 gives each wide column 100. When the narrow columns overflow, the share is 0.
    const int share = std::max(0, m_list->viewport()->width() - narrow) / 4;
    for (int column = 0; column < TFillList::kColumnCount; ++column)
        if (IsWide(column))
            header->resizeSection(column, std::max({share, m_list->ContentWidth(column), header->sectionSizeHint(column)}));
}

void TFillsPage::Sort(int column)
{
    const TFillList& fills = m_bench.Journals().Fills();
    // Clicking the current sort column flips its direction; clicking any other column starts
    // ascending.
    const bool ascending = column == fills.SortColumn() ? !fills.Ascending() : true;
    m_bench.Journals().SortFills(column, ascending);
    m_list->ShowSort(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}
