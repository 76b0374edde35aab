#include "ui/pages/fills_page.h"

#include "ui/pages/journal_models.h"
#include "ui/pages/journal_view.h"
#include "workbench/journal_book.h"
#include "workbench/workbench.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

TFillsPage::TFillsPage(TWorkbench& bench)
    : m_bench(bench)
    , m_list(new TJournalView(new TFillListModel(bench.Journals().Fills(), this), QStringLiteral("Журнал наливов"), this))
    , m_read(new QPushButton(QStringLiteral("Считать журнал"), this))
{
    setObjectName(QStringLiteral("tsFills"));
    m_list->setObjectName(QStringLiteral("lvFills"));
    m_read->setObjectName(QStringLiteral("bbReadFills"));

    // Two lines for the hose column's caption; the four wide columns share
    // what the others leave.
    QHeaderView* header = m_list->horizontalHeader();
    header->setMinimumHeight(2 * header->fontMetrics().lineSpacing() + 8);
    header->setDefaultAlignment(Qt::AlignCenter);
    for (int column = 0; column < TFillList::kColumnCount; ++column) {
        const bool wide = column == TFillList::fcVolume || column == TFillList::fcCard ||
                          column == TFillList::fcTotaliser || column == TFillList::fcCard2;
        header->setSectionResizeMode(column, wide ? QHeaderView::Stretch : QHeaderView::Interactive);
    }
    header->resizeSection(TFillList::fcNumber, 40);
    header->resizeSection(TFillList::fcMoment, header->fontMetrics().horizontalAdvance(QStringLiteral("00.00.0000 00:00:00")) + 16);
    m_list->OnHeaderClick([this](int column) { Sort(column); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_read);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);

    auto* model = static_cast<TJournalModel*>(m_list->model());
    connect(&bench.Journals(), &TJournalBook::FillsChanged, model, &TJournalModel::Refresh);
    connect(m_read, &QPushButton::clicked, &bench.Journals(), &TJournalBook::ReadFills);
    const auto update = [this] { m_read->setEnabled(m_bench.LinkOpen()); };
    connect(&bench, &TWorkbench::LinkStateChanged, this, update);
    update();
}

void TFillsPage::Sort(int column)
{
    const TFillList& fills = m_bench.Journals().Fills();
    const bool ascending = column == fills.SortColumn() ? !fills.Ascending() : true;
    m_bench.Journals().SortFills(column, ascending);
    m_list->ShowSort(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}
