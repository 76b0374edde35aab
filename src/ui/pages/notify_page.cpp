/*
 * The page for the controller's event notification settings: phone fields, a help text, and the
 * recipient grid over the page's own TNotifySettings. "Считать все" reads the settings' registers
 * in a batch; TakeRead then feeds the answers to the settings, enables the phones that answered,
 * refreshes the grid and remembers the device ID it read from. "Записать все" copies the phone
 * texts into the settings and builds the registers, which may throw. It writes only if the current
 * device ID equals the one remembered. Both buttons follow the link state, and writing also needs
 * a completed read.
 */
#include "ui/pages/notify_page.h"

#include "driver/kelvo_driver.h"
#include "operations/register_actions.h"
#include "protocol/exceptions.h"
#include "ui/pages/notify_grid_delegate.h"
#include "ui/pages/notify_grid_model.h"
#include "ui/widgets/help_resources.h"
#include "workbench/status_report.h"
#include "workbench/status_text.h"
#include "workbench/workbench.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

const QString kReadCaption = QStringLiteral("Запрос настроек уведомления о событиях");
const QString kWriteCaption = QStringLiteral("Сохранение настроек уведомления о событиях");
// No flag column is narrower than 64 px, whatever its caption.
constexpr int kFlagColumnMinWidth = 64;
constexpr int kHelpLines = 6;

} // namespace

// In Qt's mask syntax 9 requires a digit and 0 allows one, "+()-" are literals, and "; " makes a
// space the blank character.
const QString TNotifyPage::kPhoneMask = QStringLiteral("+0009(999)999-99-99; ");

TNotifyPage::TNotifyPage(TWorkbench& bench)
    : m_bench(bench)
    , m_help(new QTextEdit(this))
    , m_model(new TNotifyGridModel(m_settings, this))
    , m_grid(new QTableView(this))
    , m_read(new QPushButton(QStringLiteral("Считать все"), this))
    , m_write(new QPushButton(QStringLiteral("Записать все"), this))
{
    setObjectName(QStringLiteral("tsNotify"));

    auto* phones = new QGridLayout;
    for (int i = 0; i < kPhoneCount; ++i) {
        const QString caption = QStringLiteral("Тел. %1").arg(i + 1);
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("lePhone%1").arg(i + 1));
        edit->setAccessibleName(caption);
        edit->setInputMask(kPhoneMask);
        // Wide enough for the longest number the mask takes, plus room for the frame.
        edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(PhoneText(88888888888888)) + 16);
        // Enabled once the controller has answered for this phone.
        edit->setEnabled(false);
        auto* label = new QLabel(caption, this);
        // The label's mnemonic moves the focus to its field.
        label->setBuddy(edit);
        label->setEnabled(false);
        phones->addWidget(label, i, 0);
        phones->addWidget(edit, i, 1);
        m_phoneLabels[size_t(i)] = label;
        m_phones[size_t(i)] = edit;
    }
    // The stretch row under the last field keeps the fields packed at the top.
    phones->setRowStretch(kPhoneCount, 1);

    m_help->setObjectName(QStringLiteral("reNotifyHelp"));
    m_help->setAccessibleName(QStringLiteral("Описание уведомлений"));
    m_help->setReadOnly(true);
    // As high as the three phone fields, whatever the font; the rest scrolls.
    m_help->setFixedHeight(kHelpLines * m_help->fontMetrics().lineSpacing() +
                           int(2 * m_help->document()->documentMargin()) + 2 * m_help->frameWidth());
    // A help text that fails to load is hidden rather than shown empty.
    ShowHelp(QStringLiteral("531"));

    m_grid->setObjectName(QStringLiteral("sgNotify"));
    m_grid->setAccessibleName(QStringLiteral("Уведомление о событиях"));
    m_grid->setModel(m_model);
    // The delegate is parented to the grid and deleted with it.
    m_grid->setItemDelegate(new TNotifyGridDelegate(m_grid));
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // One cell at a time, so the space bar and a click act on a single flag.
    m_grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setWordWrap(true);
    m_grid->verticalHeader()->hide();
    // Row heights come from the delegate's sizeHint, so a wrapped caption gets the lines it needs.
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    QHeaderView* header = m_grid->horizontalHeader();
    header->setHighlightSections(false);
    header->setSectionsClickable(false);
    // The caption takes what the four recipients leave.
    header->setSectionResizeMode(TNotifyGridModel::colEvent, QHeaderView::Stretch);
    QFont bold = header->font();
    bold.setBold(true);
    const QFontMetrics boldMetrics(bold);
    for (int c = TNotifyGridModel::colFirstRecipient; c < TNotifyGridModel::kColumnCount; ++c) {
        header->setSectionResizeMode(c, QHeaderView::Fixed);
        const QString caption = m_model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        // Each recipient column is its bold caption plus 24 px, or 64 px if that is wider.
        header->resizeSection(c, std::max(kFlagColumnMinWidth, boldMetrics.horizontalAdvance(caption) + 24));
    }
    // Nothing to switch before the controller has said what it supports.
    m_grid->setEnabled(false);

    m_read->setObjectName(QStringLiteral("bbReadNotify"));
    m_write->setObjectName(QStringLiteral("bbWriteNotify"));

    auto* top = new QHBoxLayout;
    top->addLayout(phones);
    top->addWidget(m_help, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_read);
    buttons->addWidget(m_write);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);

    connect(m_read, &QPushButton::clicked, this, &TNotifyPage::ReadAll);
    connect(m_write, &QPushButton::clicked, this, &TNotifyPage::WriteAll);
    connect(&bench, &TWorkbench::LinkStateChanged, this, &TNotifyPage::UpdateButtons);
    UpdateButtons();
}

bool TNotifyPage::ShowHelp(const QString& key)
{
    const bool loaded = LoadHelp(m_help, key);
    // Hidden whenever the key fails to load, shown again once one loads.
    m_help->setVisible(loaded);
    return loaded;
}

void TNotifyPage::UpdateButtons()
{
    const bool open = m_bench.LinkOpen();
    m_read->setEnabled(open);
    // Before a read every flag is a guess: writing them would switch the
    // controller's notifications off.
    m_write->setEnabled(open && m_settings.Loaded);
}

void TNotifyPage::ReadAll()
{
    if (m_bench.LinkOpen())
        m_bench.WithDeviceId([this] { StartRead(); });
}

void TNotifyPage::StartRead()
{
    auto batch = m_bench.NewBatch();
    // The callback reads the action's Regs after the batch has run, so the action pointer is
    // captured along with this.
    auto* read = batch->Add<TActionReadRegs>(m_settings.ReadRegs(), kReadCaption);
    m_bench.RunBatchWithProgress(std::move(batch), QStringLiteral("Считывание настроек уведомления..."),
                                 [this, read](const QString& err) {
        // A failed batch leaves the settings, fields and grid as they were.
        if (!err.isEmpty()) {
            m_bench.Status().ShowError(kErrorPrefix + err.trimmed());
            return;
        }
        TakeRead(read->Regs);
    });
}

void TNotifyPage::TakeRead(const TRegArray& answers)
{
    try {
        // Answers the settings reject throw. Then the phones, the grid and m_readFrom keep their
        // earlier state, so a bad read never enables a write.
        m_settings.TakeAnswers(answers);
    } catch (const EKelvoException& e) {
        m_bench.Status().ShowError(e.Message());
        return;
    }
    for (int i = 0; i < kPhoneCount; ++i) {
        const bool answered = m_settings.PhoneEnabled[size_t(i)];
        if (answered)
            m_phones[size_t(i)]->setText(m_settings.Phones[size_t(i)]);
        m_phones[size_t(i)]->setEnabled(answered);
        m_phoneLabels[size_t(i)]->setEnabled(answered);
    }
    // Remembered so that StartWrite can refuse to write to a controller whose settings were not
    // read.
    m_readFrom = m_bench.Driver().DeviceId();
    m_model->Refresh();
    m_grid->setEnabled(true);
    // Row heights are recomputed now that the captions are known.
    m_grid->resizeRowsToContents();
    UpdateButtons();
    m_bench.Status().ShowStatus(QStringLiteral("Настройки уведомления о событиях считаны"));
}

void TNotifyPage::WriteAll()
{
    if (!m_bench.LinkOpen() || !m_settings.Loaded)
        return;
    // With its blanks: a digit rubbed out inside a number leaves a gap that
    // is not a number, rather than a shorter number that is.
    for (int i = 0; i < kPhoneCount; ++i)
        m_settings.Phones[size_t(i)] = m_phones[size_t(i)]->displayText();
    // Every value checked before the first byte, the ID's read included.
    TRegArray regs;
    try {
        // Validation happens here, so a bad value shows a warning box and nothing is sent.
        regs = m_settings.WriteRegs();
    } catch (const EKelvoException& e) {
        m_bench.Status().ShowWarningBox(e.Message());
        return;
    }
    // The registers are captured by value, because the lambda may run after this call returns.
    m_bench.WithDeviceId([this, regs] { StartWrite(regs); });
}

void TNotifyPage::StartWrite(const TRegArray& regs)
{
    const quint32 id = m_bench.Driver().DeviceId();
    // After reading device A and then connecting to B, writing is refused until B's settings are
    // read.
    if (id != m_readFrom) {
        m_bench.Status().ShowWarningBox(
            QStringLiteral("Настройки уведомления для ID-номера \"%1\" не считаны. Считайте их перед записью").arg(id));
        return;
    }
    auto batch = m_bench.NewBatch();
    batch->Add<TActionWriteRegs>(regs, false, kWriteCaption);
    m_bench.RunBatchWithProgress(std::move(batch), QStringLiteral("Сохранение настроек уведомления..."),
                                 [this](const QString& err) {
        // Either outcome ends on the status bar. The settings themselves are unchanged by a failed
        // write.
        if (!err.isEmpty())
            m_bench.Status().ShowError(kErrorPrefix + err.trimmed());
        else
            m_bench.Status().ShowStatus(QStringLiteral("Настройки уведомления о событиях сохранены"));
    });
}
