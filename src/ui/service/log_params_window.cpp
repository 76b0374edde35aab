/*
 * Shows the controller's TLogLevels through a two-column model that is reset on each change. A
 * click on a row or the context menu key opens a menu of the level names plus "Применить ко всем",
 * whose actions work on the row stored in m_menuRow. Reading and writing go through Exchange,
 * which refuses while the driver is busy, waits for the workbench's device identification and runs
 * one batch; the outcome goes to a status label that a single-shot timer clears. Each
 * non-spontaneous show queues ReadAll, and both columns are kept at half the viewport width.
 */
#include "ui/service/log_params_window.h"

#include "driver/kelvo_driver.h"
#include "operations/register_actions.h"
#include "protocol/exceptions.h"
#include "ui/widgets/grid_lines_delegate.h"
#include "ui/widgets/message_boxes.h"
#include "workbench/workbench.h"

#include <QAbstractTableModel>
#include <QCursor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

// The two columns over the levels the window edits.
class TLogLevelsModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // A flat list with one row per subsystem and no children.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : Levels.Count(); }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || role != Qt::DisplayRole)
            return QVariant();
        // Column 0 holds the subsystem's shown name and column 1 its level text; every other role
        // is empty.
        return index.column() == 0 ? Levels.ShownName(index.row()) : Levels.LevelText(index.row());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return QVariant();
        return section == 0 ? QStringLiteral("Подсистема") : QStringLiteral("Уровень");
    }
    // Every change goes through here: the view shows it whole.
    template <class F> void Change(F change)
    {
        // A reset rather than dataChanged, so Clear and Load can change the row count without
        // further signals; the view's selection is dropped each time.
        beginResetModel();
        change(Levels);
        endResetModel();
    }

    TLogLevels Levels;
};

TfLogParams::TfLogParams(TWorkbench& bench, QWidget* parent)
    : QDialog(parent, Qt::Window), m_bench(bench), m_model(new TLogLevelsModel(this))
{
    setObjectName(QStringLiteral("fLogParams"));
    setWindowTitle(QStringLiteral("Параметры логирования"));
    setModal(false);
    setMinimumSize(400, 250);

    ListView1 = new QTreeView(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setAccessibleName(QStringLiteral("Подсистемы и уровни логирования"));
    ListView1->setModel(m_model);
    ListView1->setRootIsDecorated(false);
    ListView1->setAllColumnsShowFocus(true);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Cells are never edited in place; levels change only through the menu.
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
    ListView1->setItemDelegate(new TGridLinesDelegate(ListView1));
    QFont bold = ListView1->header()->font();
    bold.setBold(true);
    ListView1->header()->setFont(bold);
    // With the last section not stretched, the two widths HalveColumns sets hold exactly.
    ListView1->header()->setStretchLastSection(false);
    // A click (on release) or the context menu key opens the level menu for the row.
    connect(ListView1, &QTreeView::clicked, this,
            [this](const QModelIndex& index) { OpenLevelMenu(index.row(), QCursor::pos()); });
    connect(ListView1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // A context request over a row uses that row. Otherwise, as when the menu key is pressed
        // over empty space, it uses the current row, and nothing opens when neither exists. The
        // position is in viewport coordinates, hence the mapping.
        const QModelIndex index = ListView1->indexAt(at).isValid() ? ListView1->indexAt(at) : ListView1->currentIndex();
        if (index.isValid())
            OpenLevelMenu(index.row(), ListView1->viewport()->mapToGlobal(at));
    });

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // One action per kLogLevelNames entry, each carrying its own level value.
    for (const TLogLevelName& level : kLogLevelNames) {
        QAction* a = PopupMenu1->addAction(QString::fromLatin1(level.Name));
        connect(a, &QAction::triggered, this, [this, l = level.Level] {
            // The row is checked again because the list may have been cleared or reloaded since
            // the menu opened.
            if (m_menuRow >= 0 && m_menuRow < m_model->Levels.Count())
                m_model->Change([this, l](TLogLevels& levels) { levels.Choose(m_menuRow, l); });
        });
        LevelActions << a;
    }
    PopupMenu1->addSeparator();
    // Copies the stored row's level to every subsystem.
    N2 = PopupMenu1->addAction(QStringLiteral("Применить ко всем"), this, [this] {
        if (m_menuRow >= 0 && m_menuRow < m_model->Levels.Count())
            m_model->Change([this](TLogLevels& levels) { levels.ApplyToAll(m_menuRow); });
    });

    auto* mark = new QLabel(QStringLiteral("* - несохраненные параметры"), this);
    Button1 = new QPushButton(QStringLiteral("Считать все"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setAutoDefault(false);
    Button2 = new QPushButton(QStringLiteral("Записать все"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setAutoDefault(false);
    connect(Button1, &QPushButton::clicked, this, &TfLogParams::ReadAll);
    connect(Button2, &QPushButton::clicked, this, &TfLogParams::WriteAll);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("StatusBar1"));
    m_status->setAccessibleName(QStringLiteral("Состояние"));
    m_status->setFrameShape(QFrame::StyledPanel);
    m_status->setFrameShadow(QFrame::Sunken);
    m_status->setMinimumHeight(m_status->fontMetrics().height() + 6);
    // The timer is restarted by each ShowStatus, so a message stays kStatusClearMs (5000 ms) after
    // the latest one.
    m_statusClear = new QTimer(this);
    m_statusClear->setSingleShot(true);
    m_statusClear->setInterval(kStatusClearMs);
    connect(m_statusClear, &QTimer::timeout, m_status, &QLabel::clear);

    auto* strip = new QHBoxLayout;
    strip->addWidget(mark);
    strip->addStretch();
    strip->addWidget(Button1);
    strip->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ListView1);
    layout->addLayout(strip);
    layout->addWidget(m_status);
    resize(436, 316);
}

const TLogLevels& TfLogParams::Levels() const
{
    return m_model->Levels;
}

QString TfLogParams::StatusText() const
{
    return m_status->text();
}

void TfLogParams::OpenLevelMenu(int row, const QPoint& at)
{
    if (row < 0 || row >= m_model->Levels.Count())
        return;
    m_menuRow = row;
    // popup does not block; the chosen action runs later against m_menuRow.
    PopupMenu1->popup(at);
}

void TfLogParams::ReadAll()
{
    Exchange(false);
}

void TfLogParams::WriteAll()
{
    // With no subsystems listed, as after a failed read, the write does nothing and shows no
    // message.
    if (m_model->Levels.Count() == 0)
        return;
    Exchange(true);
}

void TfLogParams::Exchange(bool write)
{
    // While the driver is busy, only the box with EDriverBusy's message appears and nothing is
    // queued.
    if (m_bench.Driver().IsBusy()) {
        ShowWarningBox(EDriverBusy().Message());
        return;
    }
    m_bench.WithDeviceId([this, write] {
        if (write) {
            // The choices as they stand when the write starts.
            const TRegArray regs = m_model->Levels.WriteRegs();
            auto batch = m_bench.NewBatch(LogParamsWriteCaption());
            // The same caption labels both the batch and its register-write action.
            batch->Add<TActionWriteRegs>(regs, false, LogParamsWriteCaption());
            m_bench.RunBatch(std::move(batch), [this](const QString& errText) {
                if (!errText.isEmpty()) {
                    ShowStatus(errText.trimmed());
                    return;
                }
                // Only after a successful write are the levels marked as written and the view
                // reset.
                m_model->Change([](TLogLevels& levels) { levels.Written(); });
                ShowStatus(QStringLiteral("Параметры записаны"));
            });
            return;
        }
        auto batch = m_bench.NewBatch(LogParamsReadCaption());
        auto* read = batch->Add<TActionReadLogParams>(LogParamsReadCaption());
        m_bench.RunBatch(std::move(batch), [this, read](const QString& errText) {
            // The list is cleared whatever the outcome, so a failed read leaves it empty and
            // WriteAll does nothing until a read succeeds.
            m_model->Change([&](TLogLevels& levels) {
                levels.Clear();
                if (errText.isEmpty())
                    levels.Load(read->Subsystems);
            });
            ShowStatus(errText.isEmpty() ? QStringLiteral("Параметры считаны") : errText.trimmed());
        });
    });
}

void TfLogParams::ShowStatus(const QString& text)
{
    m_status->setText(text);
    m_statusClear->start();
}

void TfLogParams::HalveColumns()
{
    // Each column gets half the viewport width, so a 401-pixel viewport gives two columns of 200.
    const int half = ListView1->viewport()->width() / 2;
    ListView1->setColumnWidth(0, half);
    ListView1->setColumnWidth(1, half);
}

void TfLogParams::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    HalveColumns();
    // Every showing reads afresh: unwritten choices go.
    if (!event->spontaneous())
        QTimer::singleShot(0, this, &TfLogParams::ReadAll);
}

void TfLogParams::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    HalveColumns();
}
