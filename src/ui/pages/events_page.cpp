/*
 * Builds the event journal page. Query() turns the radio choice, the two end boxes and pickers,
 * and the count into a journal query. "Read" sends the query as a new read and "Continue" sends it
 * as a continuation. The book's signals drive the rest: ContinueChanged shows or hides "Continue",
 * and EventsChanged refreshes the list and the diagnostics box. UpdateControls keeps the enabled
 * states consistent with the chosen mode and the link state after every toggle.
 */
#include "ui/pages/events_page.h"

#include "ui/pages/journal_models.h"
#include "ui/pages/journal_view.h"
#include "workbench/workbench.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// The diagnostics pane's starting height in the splitter; its minimum is half of it, 44 with
// integer division.
constexpr int kDiagnosticsHeight = 89;

// Pickers start at the current time and show seconds, with a calendar popup for the date.
QDateTimeEdit* NewPicker(const QString& name, QWidget* parent)
{
    auto* picker = new QDateTimeEdit(QDateTime::currentDateTime(), parent);
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    picker->setAccessibleName(name);
    return picker;
}

} // namespace

TEventsPage::TEventsPage(TWorkbench& bench, bool inHouse)
    : m_bench(bench)
    , m_inHouse(inHouse)
    , m_list(new TJournalView(new TEventListModel(bench.Journals().EventStore(), bench.Journals().Events(), this), QStringLiteral("Журнал событий"), this))
    , m_all(new QRadioButton(QStringLiteral("Все записи"), this))
    , m_interval(new QRadioButton(QStringLiteral("За временной интервал"), this))
    , m_lastN(new QRadioButton(QStringLiteral("Последние N записей"), this))
    , m_fromSet(new QCheckBox(QStringLiteral("с"), this))
    , m_toSet(new QCheckBox(QStringLiteral("по"), this))
    , m_from(NewPicker(QStringLiteral("Начало интервала"), this))
    , m_to(NewPicker(QStringLiteral("Конец интервала"), this))
    , m_count(new QSpinBox(this))
    , m_read(new QPushButton(QStringLiteral("Считать журнал"), this))
    , m_continue(new QPushButton(QStringLiteral("Продолжить"), this))
    , m_diagnostics(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("tsEvents"));
    m_list->setObjectName(QStringLiteral("lvEvents"));
    m_read->setObjectName(QStringLiteral("bbReadEvents"));
    m_continue->setObjectName(QStringLiteral("bbContinueEvents"));
    m_diagnostics->setObjectName(QStringLiteral("mmDiagnostics"));
    m_diagnostics->setAccessibleName(QStringLiteral("Проверка номеров записей"));
    m_diagnostics->setReadOnly(true);
    // Read-only, yet Ctrl+A and the keys select: the numbers are copied out.
    m_diagnostics->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_diagnostics->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_diagnostics->setMinimumHeight(kDiagnosticsHeight / 2);
    // Hidden until ShowDiagnostics finds gap lines in in-house mode.
    m_diagnostics->hide();
    m_fromSet->setChecked(true);
    m_toSet->setChecked(true);
    // At least one record and at most kMaxCount, starting at kDefaultCount (50).
    m_count->setRange(1, kMaxCount);
    m_count->setValue(kDefaultCount);
    m_count->setAccessibleName(QStringLiteral("Число последних записей"));
    // Shown only when the book reports that a read broke off and can continue.
    m_continue->hide();
    // The window opens on the interval, both ends at now.
    m_interval->setChecked(true);

    QHeaderView* header = m_list->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->resizeSection(TEventOrder::ecNumber, 80);
    // Wide enough for a full date and time in the font in use, plus 16 pixels of margin.
    header->resizeSection(TEventOrder::ecMoment, header->fontMetrics().horizontalAdvance(QStringLiteral("00.00.0000 00:00:00")) + 16);
    header->resizeSection(TEventOrder::ecEvent, 220);
    header->setStretchLastSection(true);
    // Header clicks go to Sort, which lets the book reorder the records and then shows the result.
    m_list->OnHeaderClick([this](int column) { Sort(column); });

    auto* choice = new QGroupBox(QStringLiteral("Считать"), this);
    // The three choices share one exclusive group, so checking one unchecks the others.
    auto* group = new QButtonGroup(choice);
    auto* grid = new QGridLayout(choice);
    for (QRadioButton* b : {m_all, m_interval, m_lastN})
        group->addButton(b);
    // The ends of the interval under each other: the page stays narrow.
    grid->addWidget(m_all, 0, 0);
    grid->addWidget(m_interval, 1, 0);
    grid->addWidget(m_fromSet, 1, 1);
    grid->addWidget(m_from, 1, 2);
    grid->addWidget(m_toSet, 2, 1);
    grid->addWidget(m_to, 2, 2);
    grid->addWidget(m_lastN, 3, 0);
    grid->addWidget(m_count, 3, 2);
    // The empty fourth column takes the spare width, so the controls keep their sizes on the left.
    grid->setColumnStretch(3, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_read);
    buttons->addWidget(m_continue);
    buttons->addStretch(1);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(m_list);
    splitter->addWidget(m_diagnostics);
    splitter->setStretchFactor(0, 1);
    // Neither pane can be dragged to zero; the list takes the extra height.
    splitter->setChildrenCollapsible(false);
    splitter->setSizes({400, kDiagnosticsHeight});

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(choice);
    layout->addWidget(splitter, 1);
    layout->addLayout(buttons);

    TJournalBook& book = bench.Journals();
    // The same query is sent for both buttons; only the continue flag differs.
    connect(m_read, &QPushButton::clicked, this, [this] { m_bench.Journals().ReadEvents(Query(), false); });
    connect(m_continue, &QPushButton::clicked, this, [this] { m_bench.Journals().ReadEvents(Query(), true); });
    connect(&book, &TJournalBook::ContinueChanged, m_continue, &QWidget::setVisible);
    auto* model = static_cast<TJournalModel*>(m_list->model());
    // Connected before ShowDiagnostics, so the list refreshes first when the events change.
    connect(&book, &TJournalBook::EventsChanged, model, &TJournalModel::Refresh);
    connect(&book, &TJournalBook::EventsChanged, this, &TEventsPage::ShowDiagnostics);
    // A radio switch toggles two buttons, and each toggle reruns UpdateControls.
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{m_all, m_interval, m_lastN, m_fromSet, m_toSet})
        connect(b, &QAbstractButton::toggled, this, &TEventsPage::UpdateControls);
    connect(&bench, &TWorkbench::LinkStateChanged, this, &TEventsPage::UpdateControls);
    UpdateControls();
}

TJournalBook::TEventQuery TEventsPage::Query() const
{
    TJournalBook::TEventQuery q;
    // All or last-N when that button is checked; otherwise the interval.
    q.Choice = m_all->isChecked() ? TJournalBook::ecAll
               : m_lastN->isChecked() ? TJournalBook::ecLast
                                      : TJournalBook::ecInterval;
    // An unchecked end leaves that bound as the query's default. The count is always filled in,
    // even when it is not used.
    if (m_fromSet->isChecked())
        q.From = m_from->dateTime();
    if (m_toSet->isChecked())
        q.To = m_to->dateTime();
    q.Count = m_count->value();
    return q;
}

void TEventsPage::Sort(int column)
{
    TJournalBook& book = m_bench.Journals();
    book.SortEvents(column);
    const bool second = book.Events().SecondDirection();
    // Moments come newest first in the first direction.
    const bool descending = (column == TEventOrder::ecMoment) != second;
    // Shows the book's sort column rather than the clicked one, so the arrow matches what the book
    // actually did.
    m_list->ShowSort(book.Events().Column(), descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void TEventsPage::ShowDiagnostics()
{
    const QStringList& lines = m_bench.Journals().GapLines();
    m_diagnostics->setPlainText(lines.join(QLatin1Char('\n')));
    // The text is always replaced, but the box is shown only in in-house mode and only when there
    // are gap lines.
    m_diagnostics->setVisible(m_inHouse && !lines.isEmpty());
}

void TEventsPage::UpdateControls()
{
    // The end boxes work only for the interval choice, and each picker works only while its box is
    // also checked.
    const bool interval = m_interval->isChecked();
    m_fromSet->setEnabled(interval);
    m_toSet->setEnabled(interval);
    m_from->setEnabled(interval && m_fromSet->isChecked());
    m_to->setEnabled(interval && m_toSet->isChecked());
    m_count->setEnabled(m_lastN->isChecked());
    const bool open = m_bench.LinkOpen();
    m_read->setEnabled(open);
    // Only the enabled state depends on the link; whether "Continue" is visible is up to the book.
    m_continue->setEnabled(open);
}
