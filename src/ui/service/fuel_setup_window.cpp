/*
 * Builds the fuel types dialog, which has a price-format field, a grid over a TFuelTableModel
 * working copy, row tool buttons and Close, Read and Write buttons. Read and Write both go through
 * Exchange. It refuses while the driver is busy; otherwise, after the workbench's device
 * identification, it runs a batch holding either a fuels-write or a fuels-read action. A finished
 * read reaches ReadEnded through a zero-delay timer, which loads the model, refreshes the format
 * field and enables Write. Row operations return a row for GoTo to select, and FitNameColumn gives
 * the name column whatever width the three fixed columns leave, redone on every resize and show.
 */
#include "ui/service/fuel_setup_window.h"

#include "driver/kelvo_driver.h"
#include "operations/fuel_actions.h"
#include "protocol/exceptions.h"
#include "ui/service/fuel_table_model.h"
#include "ui/widgets/message_boxes.h"
#include "workbench/workbench.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The original's column widths; the name column takes what is left.
constexpr int kNumberWidth = 34;
constexpr int kCodeWidth = 64;
constexpr int kPriceWidth = 80;
// Pixel height of every grid row, set as the vertical header's default section size.
constexpr int kRowHeight = 22;

} // namespace

// The model is parented to the dialog, so it is deleted with it; the closing ShowFormat makes the
// format field match the model's digits before any read.
TfFuelSetup::TfFuelSetup(TWorkbench& bench, QWidget* parent) : QDialog(parent), m_bench(bench), m_model(new TFuelTableModel(this))
{
    setObjectName(QStringLiteral("fFuelSetup"));
    setWindowTitle(QStringLiteral("Настройка видов топлива"));
    setModal(false);

    auto* formatLabel = new QLabel(QStringLiteral("Формат цены"), this);
    meFormat = new QLineEdit(this);
    meFormat->setObjectName(QStringLiteral("meFormat"));
    meFormat->setAccessibleName(formatLabel->text());
    formatLabel->setBuddy(meFormat);
    // Two digits, a blank counting as 0.
    meFormat->setInputMask(QStringLiteral("9 - 9;_"));
    // Wide enough for the masked text "0 - 0" with 16 pixels to spare.
    meFormat->setMaximumWidth(meFormat->fontMetrics().horizontalAdvance(QStringLiteral("0 - 0")) + 16);
    // textEdited fires only on the user's edits, not on setText, so the ShowFormat call inside
    // FormatEdited does not fire it again.
    connect(meFormat, &QLineEdit::textEdited, this, &TfFuelSetup::FormatEdited);

    // Makes an auto-raised tool button whose tooltip doubles as its accessible name, with an icon
    // from the current style's standard set.
    const auto tool = [this](const char* name, const QString& hint, QStyle::StandardPixmap icon) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(hint);
        b->setAccessibleName(hint);
        b->setIcon(style()->standardIcon(icon));
        b->setAutoRaise(true);
        return b;
    };
    sbAdd = tool("sbAdd", QStringLiteral("Вставить строку"), QStyle::SP_FileDialogNewFolder);
    sbDel = tool("sbDel", QStringLiteral("Удалить строку"), QStyle::SP_TrashIcon);
    sbDown = tool("sbDown", QStringLiteral("Переместить строку вниз"), QStyle::SP_ArrowDown);
    sbUp = tool("sbUp", QStringLiteral("Переместить строку вверх"), QStyle::SP_ArrowUp);

    sgFuels = new QTableView(this);
    sgFuels->setObjectName(QStringLiteral("sgFuels"));
    sgFuels->setAccessibleName(QStringLiteral("Виды топлива"));
    sgFuels->setModel(m_model);
    sgFuels->verticalHeader()->hide();
    sgFuels->verticalHeader()->setDefaultSectionSize(kRowHeight);
    sgFuels->setSelectionMode(QAbstractItemView::SingleSelection);
    // Any click or key starts editing a cell; the number column is kept out by the model's flags.
    sgFuels->setEditTriggers(QAbstractItemView::AllEditTriggers);
    // No horizontal bar because FitNameColumn fills the viewport; an always-shown vertical bar
    // keeps the viewport width FitNameColumn reads the same whether or not the rows overflow.
    sgFuels->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sgFuels->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    sgFuels->setColumnWidth(fcNumber, kNumberWidth);
    sgFuels->setColumnWidth(fcCode, kCodeWidth);
    sgFuels->setColumnWidth(fcPrice, kPriceWidth);

    const auto button = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        // With autoDefault off, Enter in the grid editor or the format field presses none of the
        // buttons.
        b->setAutoDefault(false);
        return b;
    };
    bClose = button("bClose", QStringLiteral("Закрыть"));
    bRead = button("bRead", QStringLiteral("Считать"));
    bWrite = button("bWrite", QStringLiteral("Записать"));
    // Until a read the working copy is no controller's table: writing it
    // would wipe the controller's.
    bWrite->setEnabled(false);

    connect(bClose, &QPushButton::clicked, this, &QDialog::close);
    connect(bRead, &QPushButton::clicked, this, &TfFuelSetup::Read);
    connect(bWrite, &QPushButton::clicked, this, &TfFuelSetup::Write);
    // Add appends one row and returns its index; the cursor goes to that row's code cell and focus
    // to the grid, so typing starts editing there.
    connect(sbAdd, &QToolButton::clicked, this, [this] {
        GoTo(m_model->Add(), fcCode);
        sgFuels->setFocus();
    });
    // Delete returns the row now in the deleted one's place, or the new last row; with 3 rows,
    // deleting row 2 returns 1, and deleting the only row returns -1, which GoTo treats as nothing
    // to select.
    connect(sbDel, &QToolButton::clicked, this,
            [this] { GoTo(m_model->Delete(sgFuels->currentIndex().row()), sgFuels->currentIndex().column()); });
    // The cursor follows the moved row and keeps its column.
    connect(sbUp, &QToolButton::clicked, this,
            [this] { GoTo(m_model->MoveUp(sgFuels->currentIndex().row()), sgFuels->currentIndex().column()); });
    connect(sbDown, &QToolButton::clicked, this,
            [this] { GoTo(m_model->MoveDown(sgFuels->currentIndex().row()), sgFuels->currentIndex().column()); });

    auto* top = new QHBoxLayout;
    top->addWidget(formatLabel);
    top->addWidget(meFormat);
    top->addStretch();
    for (QToolButton* b : {sbAdd, sbDel, sbDown, sbUp})
        top->addWidget(b);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(bClose);
    bottom->addStretch();
    bottom->addWidget(bRead);
    bottom->addWidget(bWrite);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(sgFuels);
    layout->addLayout(bottom);
    resize(471, 275);
    ShowFormat();
}

void TfFuelSetup::Read()
{
    Exchange(false);
}

void TfFuelSetup::Write()
{
    Exchange(true);
}

void TfFuelSetup::Exchange(bool write)
{
    // While the driver is busy, only the box with EDriverBusy's message appears and nothing is
    // queued.
    if (m_bench.Driver().IsBusy()) {
        ShowWarningBox(EDriverBusy().Message());
        return;
    }
    // The copy goes now: edits while the identification runs are not written.
    const TFuelsInfo fuels = m_model->Table().Fuels();
    // The lambda captures fuels by value, so the batch built later works from this snapshot.
    m_bench.WithDeviceId([this, write, fuels] {
        auto batch = m_bench.NewBatch();
        if (write) {
            batch->Add<TActionFuelsWrite>(fuels);
            // After a write, the working copy and the Write button stay as they are; only a box
            // reports the outcome.
            m_bench.RunBatch(std::move(batch), [this](const QString& errText) {
                // The driver waits for this handler: the boxes come after it.
                QTimer::singleShot(0, this, [errText] {
                    if (errText.isEmpty())
                        ShowInfoBox(QStringLiteral("Параметры видов топлива записаны в устройство"));
                    else
                        ShowWarningBox(errText.trimmed());
                });
            });
            return;
        }
        // Add returns the action kept in the batch. The handler copies read->Fuels into the queued
        // call at once, so the deferred ReadEnded does not depend on the action still existing.
        auto* read = batch->Add<TActionFuelsRead>();
        m_bench.RunBatch(std::move(batch), [this, read](const QString& errText) {
            QTimer::singleShot(0, this, [this, errText, fuels = read->Fuels] { ReadEnded(errText, fuels); });
        });
    });
}

// A failed read leaves the working copy and the Write button untouched. A successful one replaces
// the table, enables Write and puts the cursor on the first code cell; for an empty table GoTo
// only refits.
void TfFuelSetup::ReadEnded(const QString& errText, const TFuelsInfo& fuels)
{
    if (!errText.isEmpty()) {
        ShowWarningBox(errText.trimmed());
        return;
    }
    m_model->Load(fuels);
    ShowFormat();
    bWrite->setEnabled(true);
    GoTo(0, fcCode);
}

void TfFuelSetup::ShowFormat()
{
    const QString digits = m_model->Table().FormatDigits();
    // The two format digits are shown around " - ", for example "23" as "2 - 3", which is the
    // layout the "9 - 9" mask expects.
    meFormat->setText(digits.left(1) + QStringLiteral(" - ") + digits.mid(1));
}

void TfFuelSetup::FormatEdited()
{
    // The displayed text keeps the blanks in their places.
    const QString text = meFormat->displayText();
    const int cursor = meFormat->cursorPosition();
    // Positions 0 and 4 are the two digit slots of "d - d". Anything else there, such as the
    // mask's "_" blank, becomes a space, so "3 - _" sets the digits "3 ".
    const auto digit = [&text](int at) { return at < text.size() && text[at].isDigit() ? text[at] : QChar(u' '); };
    m_model->SetFormatDigits(QString(digit(0)) + digit(4));
    // A format of 0 shows as "0 - 0".
    ShowFormat();
    // setText in ShowFormat moves the cursor to the end; restoring it lets typing continue in
    // place.
    meFormat->setCursorPosition(cursor);
}

void TfFuelSetup::GoTo(int row, int column)
{
    // An out-of-range row, such as -1 after the last row is deleted, selects nothing but still
    // refits the name column.
    if (row < 0 || row >= m_model->rowCount()) {
        FitNameColumn();
        return;
    }
    // Columns before fcCode, including -1 when there is no current cell, become fcCode, so the
    // cursor never lands on the read-only number column.
    const QModelIndex index = m_model->index(row, qMax(column, int(fcCode)));
    sgFuels->setCurrentIndex(index);
    sgFuels->scrollTo(index);
    FitNameColumn();
}

void TfFuelSetup::FitNameColumn()
{
    // For example, a viewport 430 pixels wide leaves 430 - 34 - 64 - 80 = 252 for the name. At 200
    // pixels the result, 22, is raised to the 64 floor, and the overflow is cut off because the
    // horizontal bar is off.
    const int rest = sgFuels->viewport()->width() - sgFuels->columnWidth(fcNumber) - sgFuels->columnWidth(fcCode) -
        sgFuels->columnWidth(fcPrice);
    sgFuels->setColumnWidth(fcName, qMax(rest, kCodeWidth));
}

void TfFuelSetup::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The viewport width changes with the window, so the name column is refitted after the base
    // handling.
    FitNameColumn();
}

void TfFuelSetup::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The viewport has its real size only once the dialog is shown, so the name column is fitted
    // again here.
    FitNameColumn();
}
