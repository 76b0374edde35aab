/*
 * Builds the extension-device dialog: a module drop-down with a reload button, three tab pages
 * made by the Build*Tab methods, and a status label that a single-shot timer clears. Handlers run
 * through Guarded, so an EKelvoException or std::exception they raise ends in a warning box
 * instead of escaping the slot. RefreshModules reads the module list in a batch. SelectModule then
 * rebuilds the parameter tree from the catalogue for the module's type and shows the calibration
 * tab only for types that have tables. Drops are enabled only while the calibration page is
 * current, and each one is checked again before use.
 */
#include "ui/service/module_window.h"

#include "driver/kelvo_driver.h"
#include "model/module_catalogue.h"
#include "model/tarir_files.h"
#include "operations/module_params.h"
#include "operations/register_actions.h"
#include "protocol/exceptions.h"
#include "ui/service/module_param_model.h"
#include "ui/service/tarir_grid_model.h"
#include "ui/widgets/message_boxes.h"
#include "workbench/workbench.h"

#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// The one local file of a drop that the calibration page takes; empty otherwise.
QString DroppedTableFile(const QMimeData* mime)
{
    // Exactly one URL is required; several files dropped together are all refused rather than the
    // first being taken.
    if (!mime || !mime->hasUrls() || mime->urls().size() != 1 || !mime->urls().first().isLocalFile())
        return QString();
    const QString path = mime->urls().first().toLocalFile();
    // TarirFormatOf decides by the path; an Unknown format makes the drop unacceptable.
    return TarirFormatOf(path) == TTarirFormat::Unknown ? QString() : path;
}

} // namespace

TfModExt::TfModExt(TWorkbench& bench, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_bench(bench)
{
    setObjectName(QStringLiteral("fModExt"));
    setWindowTitle(QStringLiteral("Настройка параметров дополнительных устройств"));
    // Wider than the table alone needs: its curve stands beside it.
    resize(900, 500);

    auto* deviceLabel = new QLabel(QStringLiteral("Устройство"), this);
    cbModList = new QComboBox(this);
    cbModList->setObjectName(QStringLiteral("cbModList"));
    cbModList->setAccessibleName(deviceLabel->text());
    cbModList->setMinimumWidth(252);
    deviceLabel->setBuddy(cbModList);
    // activated fires only on a user choice, not on the setCurrentIndex in SelectModule, so
    // selecting a module does not call back into itself.
    connect(cbModList, &QComboBox::activated, this, [this](int index) { Guarded([this, index] { SelectModule(index); }); });
    sbModList = new QToolButton(this);
    sbModList->setObjectName(QStringLiteral("sbModList"));
    sbModList->setAutoRaise(true);
    sbModList->setToolTip(QStringLiteral("Обновить список модулей расширения"));
    sbModList->setAccessibleName(sbModList->toolTip());
    sbModList->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    connect(sbModList, &QToolButton::clicked, this, [this] { Guarded([this] { RefreshModules(); }); });

    auto* top = new QHBoxLayout;
    top->addWidget(deviceLabel);
    top->addWidget(cbModList);
    top->addWidget(sbModList);
    top->addStretch();

    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("MyPageControl1"));
    Pages->setAccessibleName(QStringLiteral("Разделы"));
    // Building the tabs creates tsParams, tsCaliber, bReadAll and seNum, which PageChanged and
    // SelectModule below rely on, so the tabs must be built first.
    Pages->addTab(BuildParamsTab(), QStringLiteral("Параметры"));
    Pages->addTab(BuildCaliberTab(), QStringLiteral("Таблица тарировки"));
    Pages->addTab(BuildRandomTab(), QStringLiteral("Произвольный запрос"));
    connect(Pages, &QTabWidget::currentChanged, this, &TfModExt::PageChanged);

    StatusBar1 = new QLabel(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setAccessibleName(QStringLiteral("Состояние"));
    StatusBar1->setFrameShape(QFrame::StyledPanel);
    StatusBar1->setFrameShadow(QFrame::Sunken);
    StatusBar1->setContentsMargins(2, 0, 0, 0);
    StatusBar1->setMinimumHeight(StatusBar1->fontMetrics().height() + 6);
    StatusBar1->setAutoFillBackground(true);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setInterval(kStatusClearMs);
    connect(Timer1, &QTimer::timeout, this, &TfModExt::ClearStatus);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Pages, 1);
    layout->addWidget(StatusBar1);

    // Sets drop acceptance for whichever page starts out current.
    PageChanged();
    // With -1 and an empty list, bReadAll and seNum start disabled.
    SelectModule(-1);
}

TfModExt::~TfModExt() = default;

void TfModExt::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // After the window is up, so that the progress box has a window to stand over.
    QTimer::singleShot(0, this, [this] { Guarded([this] { RefreshModules(); }); });
}

void TfModExt::PageChanged()
{
    // The drag handlers below check the page again, since a drag can span a page change.
    setAcceptDrops(Pages->currentWidget() == tsCaliber);
}

void TfModExt::dragEnterEvent(QDragEnterEvent* event)
{
    if (Pages->currentWidget() == tsCaliber && !DroppedTableFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TfModExt::dropEvent(QDropEvent* event)
{
    const QString path = DroppedTableFile(event->mimeData());
    if (Pages->currentWidget() != tsCaliber || path.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Once the drop is done, so that the source is not kept waiting on a box.
    QTimer::singleShot(0, this, [this, path] { Guarded([this, path] { ImportTable(path); }); });
}

void TfModExt::Guarded(const std::function<void()>& handler)
{
    // Exceptions of any other type are not caught here.
    try {
        handler();
    } catch (const EKelvoException& e) {
        ShowWarningBox(e.Message());
    } catch (const std::exception& e) {
        ShowWarningBox(QString::fromUtf8(e.what()));
    }
}

quint64 TfModExt::ModuleId() const
{
    const int index = cbModList->currentIndex();
    // m_modules and cbModList are filled together, so a combo index maps directly to an entry. An
    // empty list (index -1) raises the no-module message.
    if (index < 0 || index >= m_modules.size())
        throw EKelvoException(kNoModuleText);
    return m_modules[index].Id;
}

QString TfModExt::ModuleError(const QString& errText) const
{
    return m_bench.Driver().ErrorText(kModuleCommandCode, errText);
}

void TfModExt::RefreshModules()
{
    // With the link closed, the list and the tree stay as they were.
    if (!m_bench.LinkOpen())
        return;
    auto batch = m_bench.NewBatch();
    auto* read = batch->Add<TActionReadRegs>(ModuleListRegs(), kModuleListCaption);
    m_bench.RunBatchWithProgress(std::move(batch), kModuleListCaption + QStringLiteral("..."), [this, read](const QString& err) {
        // The list is taken even when err is set; TakeModuleList returns whichever entries it
        // accepts together with its own error text.
        const TModuleList list = TakeModuleList(read->Regs, err, m_bench.Driver());
        m_modules = list.Entries;
        // The combo is cleared and refilled in the same order as m_modules, which keeps the two
        // index-aligned for ModuleId.
        cbModList->clear();
        for (const TModuleEntry& m : std::as_const(m_modules))
            cbModList->addItem(m.Text());
        if (!list.Error.isEmpty())
            ShowStatus(list.Error, true);
        // Every refresh with modules selects the first one and rebuilds the tree, so values read
        // earlier are dropped.
        if (!m_modules.isEmpty())
            SelectModule(0);
    });
}

void TfModExt::SelectModule(int index)
{
    if (index < 0 || index >= m_modules.size()) {
        bReadAll->setEnabled(m_params.Count() > 0);
        seNum->setEnabled(m_params.Count() > 0);
        return;
    }
    cbModList->setCurrentIndex(index);
    ResetResume();
    const qint32 type = m_modules[index].Type;
    // Clear, build, then Rebuild in that order, because the model stores positions into m_params.
    m_params.Clear();
    BuildModuleCatalogue(m_params, type);
    m_paramModel->Rebuild();
    // A group's header reads across the row.
    for (int row = 0; row < m_paramModel->rowCount(); ++row)
        vstList->setFirstColumnSpanned(row, QModelIndex(), true);
    vstList->expandAll();
    // A type with no element entry keeps the previous label and maximum.
    if (const auto elements = ModuleElements(type)) {
        lNum->setText(elements->Label);
        seNum->setMaximum(elements->Count);
    }
    bReadAll->setEnabled(m_params.Count() > 0);
    seNum->setEnabled(m_params.Count() > 0);
    const bool gauge = HasCalibrationTables(type);
    // The page is switched away before the tab is hidden, so a hidden tab never stays current.
    if (!gauge && Pages->currentWidget() == tsCaliber)
        Pages->setCurrentWidget(tsParams);
    Pages->setTabVisible(Pages->indexOf(tsCaliber), gauge);
}

QString TfModExt::StatusText() const
{
    return StatusBar1->text();
}

void TfModExt::ShowStatus(const QString& text, bool error)
{
    Timer1->stop();
    const QString shown = text.trimmed();
    StatusBar1->setText(shown);
    // An empty text never shows error colours, even when error is true.
    m_statusError = error && !shown.isEmpty();
    // Starting from the dialog's palette lets a normal message restore the default colours after
    // an error.
    QPalette palette = this->palette();
    if (m_statusError) {
        palette.setColor(QPalette::Window, kErrorBackground);
        palette.setColor(QPalette::WindowText, Qt::white);
    }
    StatusBar1->setPalette(palette);
    // Clearing passes an empty text, which stops the timer without restarting it.
    if (!shown.isEmpty())
        Timer1->start();
}

void TfModExt::ClearStatus()
{
    ShowStatus(QString());
}
