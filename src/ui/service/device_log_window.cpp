/*
 * Reads the device's log through a workbench batch and shows it as text, with copy, save and clear
 * on a context menu. One button starts a read or, while one runs, aborts it. m_running holds the
 * running action between StartRead and ReadEnded. Byte counts arrive as progress notices while
 * reading. When the batch ends, the handler copies the log out of the local store and posts it to
 * the dialog, which replaces the buffer and shows the outcome in the status label.
 */
#include "ui/service/device_log_window.h"

#include "driver/kelvo_driver.h"
#include "journals/dev_log_text.h"
#include "journals/log_reader.h"
#include "model/whole_file.h"
#include "protocol/exceptions.h"
#include "ui/widgets/message_boxes.h"
#include "workbench/workbench.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateTime>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kAborted = QStringLiteral("Прервано пользователем");
// The bottom strip keeps at least this height, since the splitter may not collapse it.
constexpr int kStripMinHeight = 34;

} // namespace

Tf740Log::Tf740Log(TWorkbench& bench, QWidget* parent) : QDialog(parent, Qt::Window), m_bench(bench)
{
    setObjectName(QStringLiteral("f740Log"));
    setWindowTitle(QStringLiteral("Лог устройства"));
    setModal(false);

    Viewer = new QPlainTextEdit(this);
    Viewer->setObjectName(QStringLiteral("Viewer"));
    Viewer->setAccessibleName(QStringLiteral("Лог устройства"));
    Viewer->setReadOnly(true);
    Viewer->setLineWrapMode(QPlainTextEdit::NoWrap);
    Viewer->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    Viewer->setContextMenuPolicy(Qt::CustomContextMenu);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    pmiSelectAll = PopupMenu1->addAction(QStringLiteral("Выделить все"), Viewer, &QPlainTextEdit::selectAll);
    PopupMenu1->addSeparator();
    pmiCopy = PopupMenu1->addAction(QStringLiteral("Копировать"), this, [this] {
        // QTextCursor::selectedText joins lines with U+2029, which is replaced with '\n' before it
        // goes to the clipboard.
        QApplication::clipboard()->setText(Viewer->textCursor().selectedText().replace(QChar::ParagraphSeparator, u'\n'));
    });
    pmiSaveAll = PopupMenu1->addAction(QStringLiteral("Сохранить в файл..."), this, &Tf740Log::SaveToFile);
    PopupMenu1->addSeparator();
    // Clearing is just an empty buffer: the viewer is refilled from it.
    pmiClear = PopupMenu1->addAction(QStringLiteral("Очистить"), this, [this] { SetBuffer(QByteArray()); });
    connect(PopupMenu1, &QMenu::aboutToShow, this, &Tf740Log::UpdateMenu);
    connect(Viewer, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(Viewer->viewport()->mapToGlobal(at)); });

    auto* strip = new QWidget(this);
    strip->setMinimumHeight(kStripMinHeight);
    chLast = new QCheckBox(QStringLiteral("Последние"), strip);
    chLast->setObjectName(QStringLiteral("chLast"));
    chLast->setChecked(true);
    seCount = new QSpinBox(strip);
    seCount->setObjectName(QStringLiteral("seCount"));
    seCount->setAccessibleName(QStringLiteral("Последние, КБ"));
    seCount->setRange(1, kMaxKb);
    seCount->setValue(1);
    auto* kb = new QLabel(QStringLiteral("КБ"), strip);
    kb->setBuddy(seCount);
    lError = new QLabel(strip);
    lError->setObjectName(QStringLiteral("lError"));
    lError->setAccessibleName(QStringLiteral("Состояние"));
    lError->setFrameShape(QFrame::StyledPanel);
    lError->setFrameShadow(QFrame::Sunken);
    lError->setAlignment(Qt::AlignCenter);
    lError->setWordWrap(true);
    lError->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bRead = new QPushButton(QStringLiteral("Считать"), strip);
    bRead->setObjectName(QStringLiteral("bRead"));
    bRead->setAutoDefault(false);
    connect(bRead, &QPushButton::clicked, this, &Tf740Log::ReadOrStop);

    auto* stripLayout = new QHBoxLayout(strip);
    stripLayout->addWidget(chLast);
    stripLayout->addWidget(seCount);
    stripLayout->addWidget(kb);
    stripLayout->addWidget(lError, 1);
    stripLayout->addWidget(bRead);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(Viewer);
    splitter->addWidget(strip);
    splitter->setStretchFactor(0, 1);
    splitter->setChildrenCollapsible(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);
    resize(499, 374);

    // Posted from the driver's thread, handled here.
    connect(&m_progress, &TJournalProgress::Notice, this, [this](int notice, qint64 value) {
        // Notices are shown only while a read is running, so a late one cannot overwrite the final
        // outcome.
        if (notice == TJournalProgress::npLogBytes && Reading())
            lError->setText(QStringLiteral("Считано %1 байт").arg(value));
    });
}

void Tf740Log::ReadOrStop()
{
    if (m_running) {
        // Stop aborts the running action and forgets it. The button then starts a new read on its
        // next click.
        m_running->Abort();
        m_running = nullptr;
        return;
    }
    if (m_bench.Driver().IsBusy()) {
        ShowWarningBox(EDriverBusy().Message());
        return;
    }
    // Before a read the label is cleared and returns to the normal text colour.
    ShowOutcome(QString(), palette().color(QPalette::WindowText));
    // The read itself is started through WithDeviceId.
    m_bench.WithDeviceId([this] { StartRead(); });
}

void Tf740Log::StartRead()
{
    // With the box ticked, the start is the spin value negated, so 4 gives -4. Unticked, it is 0.
    const qint32 start = chLast->isChecked() ? -seCount->value() : 0;
    auto batch = m_bench.NewBatch();
    TAction* read = batch->Add<TActionReadLog>(&m_db, &m_progress, false, start);
    // If RunBatch refuses the batch, nothing changes: the button stays "Считать" and m_running
    // stays null.
    if (!m_bench.RunBatch(std::move(batch), [this](const QString& errText) {
            // The store is the driver's until the batch has ended: take it here.
            const QByteArray log = m_db.DevLog();
            QTimer::singleShot(0, this, [this, errText, log] {
                // The viewer gets DevLogShownBytes of the log, not the raw bytes, and this also
                // happens after an error.
                SetBuffer(DevLogShownBytes(log));
                ReadEnded(errText);
            });
        }))
        return;
    m_running = read;
    bRead->setText(QStringLiteral("Стоп"));
}

void Tf740Log::ReadEnded(const QString& errText)
{
    m_running = nullptr;
    bRead->setText(QStringLiteral("Считать"));
    // Whatever the error, what was read stays: it may be all there is of it.
    if (errText.trimmed().isEmpty())
        ShowOutcome(QStringLiteral("Лог успешно считан"), Qt::darkGreen);
    else
        ShowOutcome(errText.trimmed(), Qt::red);
}

void Tf740Log::ShowOutcome(const QString& text, const QColor& color)
{
    QPalette p = lError->palette();
    p.setColor(QPalette::WindowText, color);
    lError->setPalette(p);
    lError->setText(text);
    // A tooltip is set only for red text, so a long error that the label wraps can be read in
    // full.
    lError->setToolTip(color == Qt::red ? text : QString());
}

void Tf740Log::SetBuffer(const QByteArray& bytes)
{
    m_buffer = bytes;
    // The viewer always shows DevLogViewText of the buffer. Save and the menu checks use the
    // buffer itself.
    Viewer->setPlainText(DevLogViewText(m_buffer));
}

QString Tf740Log::ErrorText() const
{
    return lError->text();
}

void Tf740Log::UpdateMenu()
{
    pmiCopy->setEnabled(Viewer->textCursor().hasSelection());
    // Clear and save need a non-empty buffer, whatever the viewer shows.
    pmiClear->setEnabled(!m_buffer.isEmpty());
    pmiSaveAll->setEnabled(!m_buffer.isEmpty());
}

void Tf740Log::SaveToFile()
{
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QStringLiteral("Лог-файлы (*.log)"));
    dialog.setDefaultSuffix(QStringLiteral("log"));
    dialog.selectFile(DevLogFileName(QDateTime::currentDateTime(), QLocale()));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    if (const QString error = SaveTo(dialog.selectedFiles().constFirst()); !error.isEmpty())
        ShowWarningBox(error);
}

QString Tf740Log::SaveTo(const QString& path) const
{
    // WriteWholeFile returns an empty string on success and the reason otherwise.
    const QString why = WriteWholeFile(path, m_buffer);
    if (why.isEmpty())
        return QString();
    // The message names the path and the reason on a second line.
    return QStringLiteral("Не удалось сохранить лог в файл\n%1: %2").arg(path, why);
}
