/*
 * Shows the process-wide exchange list in a one-column table and sends typed commands as a
 * terminal batch through the workbench. New lines can arrive on the driver thread, so the page
 * only marks a refresh as pending and does the refresh on the main thread, where RefreshCount
 * reloads the model, widens the column to the longest line and follows the end of the list. The
 * context menu, the key filter and the double click all read lines back from the model by row.
 * Saving writes the whole view in CP1251 with CRLF line ends.
 */
#include "ui/pages/terminal_page.h"

#include "model/param.h"
#include "operations/terminal_action.h"
#include "protocol/cp1251.h"
#include "trace/exchange_view.h"
#include "ui/pages/exchange_list_model.h"
#include "ui/dialogs/command_view.h"
#include "ui/widgets/message_boxes.h"
#include "workbench/status_report.h"
#include "workbench/status_text.h"
#include "workbench/workbench.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>

#include <algorithm>

namespace {

// A comment line stays readable on the selection colour.
class TLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // A comment line selected in the list keeps a grey text instead of the style's highlighted
        // text colour.
        if (TExchangeListModel::IsCommentLine(option->text))
            option->palette.setColor(QPalette::HighlightedText, QColor(192, 192, 192));
    }
};

// Beyond the widest line, so that its last character is never cut.
constexpr int kLineMargin = 7;

} // namespace

// Each widget is created with the page as its parent, so Qt deletes them with the page.
TTerminalPage::TTerminalPage(TWorkbench& bench, TfLineView& commandView)
    : m_bench(bench)
    , m_commandView(commandView)
    , m_model(new TExchangeListModel(TExchangeView::Instance(), this))
    , m_list(new QTableView(this))
    , m_command(new QLineEdit(this))
    , m_send(new QPushButton(QStringLiteral("Отправить"), this))
    , m_help(new QToolButton(this))
    , m_menu(new QMenu(this))
{
    setObjectName(QStringLiteral("tsTerminal"));

    m_list->setObjectName(QStringLiteral("lbTerminal"));
    m_list->setAccessibleName(QStringLiteral("Обмен с устройством"));
    m_list->setModel(m_model);
    // The delegate is parented to the list, so it lives as long as the view that uses it.
    m_list->setItemDelegate(new TLineDelegate(m_list));
    m_list->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setShowGrid(false);
    m_list->setWordWrap(false);
    m_list->setTextElideMode(Qt::ElideNone);
    m_list->horizontalHeader()->hide();
    m_list->verticalHeader()->hide();
    m_list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows are fixed at one font line plus two pixels, so every row has the same height whatever
    // its text.
    m_list->verticalHeader()->setDefaultSectionSize(m_list->fontMetrics().lineSpacing() + 2);
    // The only column is sized by FitLineWidth, not by the header. With ScrollPerPixel, a line
    // wider than the view scrolls smoothly sideways.
    m_list->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // The filter lets the page refit the column on resize and take the copy keys.
    m_list->installEventFilter(this);
    connect(m_list, &QTableView::customContextMenuRequested, this, [this](const QPoint& at) {
        // The items are enabled or disabled from the current selection and line count just before
        // the menu opens.
        UpdateMenu();
        m_menu->popup(m_list->viewport()->mapToGlobal(at));
    });
    connect(m_list, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        m_commandView.ShowLine(m_model->Line(index.row()));
    });

    m_menu->setObjectName(QStringLiteral("pmTerminal"));
    // These two get no page slot: selectAll belongs to the view, and CopySelection is const, so it
    // cannot be passed as the non-const member pointer that MenuAction takes.
    m_selectAll = MenuAction(QStringLiteral("Выделить все"), nullptr);
    connect(m_selectAll, &QAction::triggered, m_list, &QTableView::selectAll);
    m_copy = MenuAction(QStringLiteral("Копировать"), nullptr);
    connect(m_copy, &QAction::triggered, this, [this] { CopySelection(); });
    m_save = MenuAction(QStringLiteral("Сохранить в файл..."), &TTerminalPage::SaveToFile);
    m_clear = MenuAction(QStringLiteral("Очистить"), &TTerminalPage::ClearLines);

    m_help->setObjectName(QStringLiteral("bHelp"));
    m_help->setIcon(style()->standardIcon(QStyle::SP_MessageBoxQuestion));
    m_help->setToolTip(QStringLiteral("Синтаксис команд"));
    m_help->setAccessibleName(m_help->toolTip());
    connect(m_help, &QToolButton::clicked, this, [] { ShowInfoBox(HelpText()); });

    m_command->setObjectName(QStringLiteral("eCommand"));
    m_command->setAccessibleName(QStringLiteral("Команда"));
    m_command->setFont(m_list->font());
    m_send->setObjectName(QStringLiteral("bbSend"));
    connect(m_send, &QPushButton::clicked, this, &TTerminalPage::Send);
    connect(m_command, &QLineEdit::returnPressed, this, &TTerminalPage::Send);

    auto* layout = new QGridLayout(this);
    layout->addWidget(m_list, 0, 0, 1, 3);
    layout->addWidget(m_help, 1, 0);
    layout->addWidget(m_command, 1, 1);
    layout->addWidget(m_send, 1, 2);

    // A finished batch refreshes too, so lines from the page's own command show even without a
    // linesAdded burst.
    connect(&bench, &TWorkbench::BatchEnded, this, &TTerminalPage::RefreshCount);
    // Lines are added on the driver thread: the first of a burst asks the
    // main thread for one refresh, the rest find it pending.
    connect(&TExchangeView::Instance(), &TExchangeView::linesAdded, this, [this] {
        // exchange returns the old flag. Only the call that turns it from false to true posts the
        // refresh, and later lines in the same burst see true and post nothing.
        if (!m_refreshPending.exchange(true))
            QMetaObject::invokeMethod(this, &TTerminalPage::RefreshCount, Qt::QueuedConnection);
    }, Qt::DirectConnection);
    // The list starts with whatever the exchange list already holds.
    RefreshCount();
}

// A null slot adds the item unconnected, leaving the caller to connect it.
QAction* TTerminalPage::MenuAction(const QString& text, void (TTerminalPage::*slot)())
{
    QAction* action = m_menu->addAction(text);
    if (slot)
        connect(action, &QAction::triggered, this, slot);
    return action;
}

void TTerminalPage::RefreshCount()
{
    // The flag is cleared before the reload, so a line added during the refresh posts another one
    // rather than being lost.
    m_refreshPending = false;
    QScrollBar* bar = m_list->verticalScrollBar();
    // A list scrolled to its end follows the new lines.
    const bool atEnd = bar->value() == bar->maximum();
    m_model->Refresh();
    FitLineWidth();
    if (atEnd)
        m_list->scrollToBottom();
}

void TTerminalPage::FitLineWidth()
{
    // The width comes from the longest line in characters times the width of '0' in the fixed
    // font, plus the margin. For example, 80 characters at 8 px give 80*8+7 = 647. In a 500 px
    // viewport the column is then 647, and in a 900 px viewport it is 900.
    const int widest = TExchangeView::Instance().ViewMaxLineLength() *
                           m_list->fontMetrics().horizontalAdvance(QLatin1Char('0')) +
                       kLineMargin;
    const int width = std::max(widest, m_list->viewport()->width());
    // The column is reset only on a real change, since each change would relayout the view.
    if (m_list->columnWidth(0) != width)
        m_list->setColumnWidth(0, width);
}

void TTerminalPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Catches up with lines and viewport size that changed while the page was hidden.
    RefreshCount();
}

bool TTerminalPage::eventFilter(QObject* watched, QEvent* event)
{
    // The column never gets narrower than the viewport, so selecting a row paints it across the
    // whole visible width.
    if (watched == m_list && event->type() == QEvent::Resize)
        FitLineWidth();
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The C key, or Insert held with exactly Ctrl, copies the selection. Returning true keeps
        // the key from the view's own handling.
        if (key->key() == Qt::Key_C || (key->key() == Qt::Key_Insert && key->modifiers() == Qt::ControlModifier)) {
            CopySelection();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QString TTerminalPage::SelectedText() const
{
    // Whole ranges, not indexes: a selection of every line stays cheap.
    QList<QPair<int, int>> ranges;
    // Each selection range is one block of rows, top to bottom.
    for (const QItemSelectionRange& r : m_list->selectionModel()->selection())
        ranges << qMakePair(r.top(), r.bottom());
    // Sorting by top puts the lines in list order whatever order the ranges were selected in.
    std::sort(ranges.begin(), ranges.end());
    QStringList lines;
    int next = 0; // the first row not taken yet
    for (const auto& [top, bottom] : ranges) {
        // Overlapping ranges are not copied twice. With (5,9) then (7,12), the first takes rows 5
        // to 9 and sets next to 10, so the second starts at max(7,10) = 10. The kMaxCopiedLines
        // limit counts over all ranges together.
        for (int row = std::max(top, next); row <= bottom && lines.size() < kMaxCopiedLines; ++row)
            lines << m_model->Line(row);
        next = std::max(next, bottom + 1);
    }
    // trimmed strips whitespace only from the start and end of the whole text, not from each line.
    return lines.join(QStringLiteral("\r\n")).trimmed();
}

void TTerminalPage::CopySelection() const
{
    if (!m_list->selectionModel()->hasSelection())
        return;
    // SelectedText is not called at all without a selection, so the clipboard keeps its old
    // content.
    QApplication::clipboard()->setText(SelectedText());
}

void TTerminalPage::UpdateMenu()
{
    // Select all, save and clear need at least one line. Copy needs a selection.
    const bool hasLines = m_model->rowCount() > 0;
    m_copy->setEnabled(m_list->selectionModel()->hasSelection());
    m_selectAll->setEnabled(hasLines);
    m_save->setEnabled(hasLines);
    m_clear->setEnabled(hasLines);
}

void TTerminalPage::ClearLines()
{
    m_model->Clear();
    // Clearing empties the lines, so the column falls back to the viewport width.
    FitLineWidth();
}

QString TTerminalPage::ProposedFileName(const QDateTime& now)
{
    // The name follows the current locale's date and time format, so its shape differs between
    // locales.
    QString name = QLocale().toString(now, DateTimeFormat(QLocale()));
    // A date written with slashes would name folders.
    name.replace(QLatin1Char(':'), QLatin1Char(' ')).replace(QLatin1Char('/'), QLatin1Char('.'));
    return name + QStringLiteral(".log");
}

void TTerminalPage::SaveToFile()
{
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QStringLiteral("Лог-файлы (*.log)"));
    dialog.setDefaultSuffix(QStringLiteral("log"));
    dialog.selectFile(ProposedFileName(QDateTime::currentDateTime()));
    // A cancelled dialog or an empty selection writes nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    if (!SaveLines(dialog.selectedFiles().constFirst()))
        ShowWarningBox(QStringLiteral("Не удалось сохранить лог в файл"));
}

bool TTerminalPage::SaveLines(const QString& path) const
{
    // QSaveFile writes to a temporary file and replaces the target only in commit. A failed write
    // therefore leaves any existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (const QString& line : TExchangeView::Instance().ViewLines())
        file.write(ToCp1251(line) + "\r\n");
    // Write errors surface here as false.
    return file.commit();
}

void TTerminalPage::Send()
{
    auto batch = m_bench.NewBatch();
    batch->Add<TActionTerminal>(m_command->text());
    // The handler runs when the batch ends, with an empty errText on success.
    m_bench.RunBatchWithProgress(std::move(batch), QStringLiteral("Команда с терминала..."), [this](const QString& errText) {
        RefreshCount();
        // After a command the last line becomes the only current row, scrolled into view, so the
        // answer is visible.
        if (m_model->rowCount() > 0) {
            m_list->clearSelection();
            m_list->setCurrentIndex(m_model->index(m_model->rowCount() - 1, 0));
            m_list->scrollToBottom();
        }
        if (!errText.isEmpty())
            m_bench.Status().ShowError(kErrorPrefix + errText.trimmed());
        else
            m_bench.Status().ShowStatus(QStringLiteral("Команда подана"));
    });
}

QString TTerminalPage::HelpText()
{
    // The empty QString becomes a blank line between the two parts of the help.
    return QStringList{
        QStringLiteral("Адресация:"),
        QStringLiteral("  A0 - широковещательный без ответа"),
        QStringLiteral("  A00 - широковещательный с ответом"),
        QStringLiteral("  A<n> - сетевой адрес логического устройства"),
        QStringLiteral("  A0<n>(+<m>) - ID-номер физ. устр-ва и порядковый номер логического"),
        QStringLiteral("---"),
        QStringLiteral("C<n> - команда"),
        QStringLiteral("R<n.n.n...> - регистр"),
        QStringLiteral("<n|n.n> - число"),
        QStringLiteral("0xn|$n - hex-число"),
        QStringLiteral("dd.mm.yy - дата"),
        QStringLiteral("dd.mm.yy_hh:mm:ss - дата и время"),
        QStringLiteral("'s' - строка"),
        QStringLiteral("\"xxXXxxXX\" - hex-строка"),
        QStringLiteral("b(0|1) - бинарные данные"),
        QString(),
        QStringLiteral("m<n> - пропуск n аргументов"),
        QStringLiteral("пример: C10 R20.1 10.5 150 0x200 $200 20.26.05 'wfwefwefwfw' b01001010"),
    }.join(QLatin1Char('\n'));
}
