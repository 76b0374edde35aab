/*
 * Builds the measurements page: the list over a level model, the last-N controls, the read button,
 * and a chart in a vertical splitter. The chart stays hidden until the first successful read. When
 * the journal book reports that the levels changed, the model resets and the chart is redrawn,
 * except when the change came from a sort. The current row picks which tank the chart highlights.
 * The read button follows the link state.
 */
#include "ui/pages/levels_page.h"

#include "ui/pages/journal_models.h"
#include "ui/pages/journal_view.h"
#include "ui/pages/tank_history_chart.h"
#include "workbench/journal_book.h"
#include "workbench/workbench.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QVBoxLayout>

TLevelsPage::TLevelsPage(TWorkbench& bench)
    : m_bench(bench)
    , m_list(new TJournalView(new TLevelListModel(bench.Journals().EventStore(), bench.Journals().Levels(), this), QStringLiteral("Измерения"), this))
    , m_last(new QCheckBox(QStringLiteral("Последние"), this))
    , m_count(new QSpinBox(this))
    , m_read(new QPushButton(QStringLiteral("Считать журнал"), this))
    , m_chart(new TTankHistoryChart(this))
{
    setObjectName(QStringLiteral("tsLevels"));
    m_list->setObjectName(QStringLiteral("lvLevels"));
    m_last->setObjectName(QStringLiteral("cbLastLevels"));
    m_count->setObjectName(QStringLiteral("seLevelCount"));
    m_read->setObjectName(QStringLiteral("bbReadLevels"));
    // Starts as "the last 50", with the count allowed from 1 to 1000.
    m_last->setChecked(true);
    m_count->setRange(1, kMaxCount);
    m_count->setValue(kDefaultCount);
    m_count->setAccessibleName(QStringLiteral("Число последних записей"));
    auto* records = new QLabel(QStringLiteral("записей"), this);

    QHeaderView* header = m_list->horizontalHeader();
    header->setDefaultAlignment(Qt::AlignCenter);
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Columns fit their contents and the last one takes any width left over.
    header->setStretchLastSection(true);
    m_list->OnHeaderClick([this](int column) { Sort(column); });

    auto* controls = new QHBoxLayout;
    controls->addWidget(m_last);
    controls->addWidget(m_count);
    controls->addWidget(records);
    controls->addSpacing(16);
    controls->addWidget(m_read);
    controls->addStretch(1);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->setObjectName(QStringLiteral("spLevels"));
    split->setChildrenCollapsible(false);
    split->addWidget(m_list);
    split->addWidget(m_chart);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    m_chart->hide();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(split, 1);
    layout->addLayout(controls);

    auto* model = static_cast<TJournalModel*>(m_list->model());
    // Connected before the page's own handler. Qt calls slots in connection order, so the view
    // already shows the new rows when LevelsChanged redraws and reads the current row.
    connect(&bench.Journals(), &TJournalBook::LevelsChanged, model, &TJournalModel::Refresh);
    connect(&bench.Journals(), &TJournalBook::LevelsChanged, this, &TLevelsPage::LevelsChanged);
    connect(&bench.Journals(), &TJournalBook::LevelsReadEnded, this, [this, split](bool succeeded) {
        // A failed read, or a chart that is already shown, leaves the splitter alone. The user's
        // split is set only the first time.
        if (!succeeded || m_chart->isVisibleTo(this))
            return;
        // First shown: two fifths of the height, whatever the list asked for.
        const int height = split->height();
        m_chart->show();
        // For a height of 500 the chart gets 200 and the list 300. Taking the list as the
        // remainder keeps the sum exact despite integer division: 501 gives 200 and 301.
        split->setSizes({height - height * 2 / 5, height * 2 / 5});
    });
    connect(m_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { RowChosen(current.row()); });
    // Unchecking "Последние" disables the count box. The box starts enabled because the check box
    // starts checked.
    connect(m_last, &QCheckBox::toggled, m_count, &QWidget::setEnabled);
    connect(m_read, &QPushButton::clicked, this,
            [this] { m_bench.Journals().ReadLevels(m_last->isChecked() ? m_count->value() : 0); });
    // Run once now and again on every change of link state.
    const auto update = [this] { m_read->setEnabled(m_bench.LinkOpen()); };
    connect(&bench, &TWorkbench::LinkStateChanged, this, update);
    update();
}

void TLevelsPage::Sort(int column)
{
    const TLevelList& levels = m_bench.Journals().Levels();
    // A click on the sorted column flips its direction. A click on any other column starts
    // ascending, so clicking column 2 twice gives ascending, then descending.
    const bool ascending = column == levels.SortColumn() ? !levels.Ascending() : true;
    // The flag is raised only while SortLevels runs, so only a LevelsChanged emitted inside that
    // call skips the chart redraw.
    m_sorting = true;
    m_bench.Journals().SortLevels(column, ascending);
    m_sorting = false;
    m_list->ShowSort(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void TLevelsPage::LevelsChanged()
{
    if (m_sorting)
        return;
    m_chart->Show(m_bench.Journals().EventStore(), m_bench.Journals().Levels());
    // After new data the current row may hold another measurement, so the highlight is worked out
    // again.
    RowChosen(m_list->currentIndex().row());
}

void TLevelsPage::RowChosen(int row)
{
    const TLevelList& levels = m_bench.Journals().Levels();
    // No current row (-1) or a row past the end sends 0, the same value used for a point without a
    // tank.
    if (row < 0 || row >= levels.Count()) {
        m_chart->Highlight(0);
        return;
    }
    const TLevelPoint point = levels.Point(m_bench.Journals().EventStore(), row);
    m_chart->Highlight(point.HasTank ? point.Tank : 0);
}
