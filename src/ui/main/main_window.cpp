// The main window's frame: layout, menus, settings, start-up and shut-down,
// and what follows the workbench (the actions, the ID field, the mode).

#include "ui/main/main_window.h"

#include "ui/dialogs/about_box.h"
#include "ui/dialogs/channel_dialog.h"
#include "ui/dialogs/command_view.h"
#include "ui/dialogs/param_description.h"
#include "ui/dialogs/transfer_mode_dialog.h"
#include "ui/dialogs/value_editor.h"
#include "ui/pages/params_page.h"
#include "ui/service/arbitrary_param_window.h"
#include "ui/service/module_window.h"
#include "ui/service/device_log_window.h"
#include "ui/service/fuel_setup_window.h"
#include "ui/service/log_params_window.h"
#include "ui/widgets/message_boxes.h"
#include "workbench/journal_book.h"
#include "workbench/link_control.h"
#include "workbench/program_settings.h"
#include "workbench/workbench.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSettings>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>

namespace {

// Keys of the window's three options in the program settings. WriteSettings stores each as 1 or 0,
// and ReadSettings reads them back with the defaults false, false and true.
const QString kComSharing = QStringLiteral("ComSharing");
const QString kErrInWindow = QStringLiteral("ErrInWindow");
const QString kHideUnusedParams = QStringLiteral("HideUnusedParams");

} // namespace

// The order of the steps below matters. ReadSettings sets the check state of actions that
// BuildActions has just made. The status bar exists before the workbench, which may report while
// it starts. The toolbar, menus and pages connect to the workbench and receive the shared dialogs,
// so those come first.
TForm1::TForm1(QWidget* parent, bool openChannelDialog) : QMainWindow(parent), m_openChannelDialog(openChannelDialog)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(kProgramTitle);

    // One-shot timer for panel 1. On timeout it paints an empty text with an invalid colour, which
    // PaintStatus treats as the default plain look, so a message disappears kStatusClearMs (5000
    // ms) after the timer is started.
    m_statusClear = new QTimer(this);
    m_statusClear->setSingleShot(true);
    m_statusClear->setInterval(kStatusClearMs);
    connect(m_statusClear, &QTimer::timeout, this, [this] { PaintStatus(QString(), QColor(), false); });

    // ReadSettings needs these actions, since it sets the checked state of m_aComSharing and
    // m_aErrInWindow.
    BuildActions();
    ReadSettings();
    // The workbench reports from its start (a malformed master key).
    BuildStatusBar();
    // The workbench gets this window as its status interface, so anything it reports lands in the
    // two panels built just above.
    m_bench = std::make_unique<TWorkbench>(*this);
    m_valueEditor = new TfmPopup(this);
    m_parDesc = new TfParDesc(this);
    m_lineView = new TfLineView(this);
    BuildToolbar();
    BuildMenus();
    // BuildPages runs last because it needs the workbench, the three shared dialogs and
    // m_hideUnusedSetting from ReadSettings.
    BuildPages();

    // The channel dialog comes right after the main window and applies the link type.
    m_port = new TfPort(m_bench->Link(), this);
    // Whichever way the channel dialog closes, the workbench reports the link state again, so
    // panel 0 matches the chosen channel.
    connect(m_port, &QDialog::finished, m_bench.get(), &TWorkbench::ReportLinkState);
    m_overMode = new TfOverMode(this);
    // Leaving counts down without keep-alives, after one last one.
    connect(m_overMode, &TfOverMode::CountdownStarted, m_bench.get(), &TWorkbench::PauseKeepAlive);
    // Both are opened modally with exec from actions. Those actions were connected in BuildActions
    // through lambdas that read these members only when triggered.
    m_randPar = new TfRandPar(*m_bench, this);
    m_modExt = new TfModExt(*m_bench, this);
    // The service windows are made once and keep their contents while hidden;
    // none blocks this window.
    const std::pair<QAction*, QWidget*> serviceWindows[] = {{m_aFuels, new TfFuelSetup(*m_bench, this)},
                                                            {m_aDeviceLog, new Tf740Log(*m_bench, this)},
                                                            {m_aLogParams, new TfLogParams(*m_bench, this)}};
    // Each action shows its window, raises it and activates it. A window the engineer already
    // opened and hid comes back with its contents. The windows have this window as parent, so they
    // are destroyed with it.
    for (const auto& [action, window] : serviceWindows)
        connect(action, &QAction::triggered, window, [window] {
            window->show();
            window->raise();
            window->activateWindow();
        });

    // What the journal readers say while they read: the progress box's second line.
    connect(&m_bench->Journals().Progress(), &TJournalProgress::Notice, this, [this](int notice, qint64 value) {
        // The notice's value arrives as qint64 and is narrowed to int for the progress line.
        // Notice kinds other than percent and count are ignored.
        if (notice == TJournalProgress::npPercent)
            ShowReadPercent(int(value));
        else if (notice == TJournalProgress::npCount)
            ShowReadCount(int(value));
    });
    // A change of the link state and a change of the secure state both alter which actions are
    // enabled and which icons they show, so one slot serves both.
    connect(m_bench.get(), &TWorkbench::LinkStateChanged, this, &TForm1::UpdateLinkActions);
    connect(m_bench.get(), &TWorkbench::SecureChanged, this, &TForm1::UpdateLinkActions);
    connect(m_bench.get(), &TWorkbench::TransferModeChanged, this, &TForm1::ShowMode);
    // Without this comparison, setText would emit textChanged, which goes to the workbench's
    // SetIdText. The workbench would then receive the same text it has just announced.
    connect(m_bench.get(), &TWorkbench::IdTextChanged, this, [this](const QString& text) {
        if (m_idEdit->text() != text)
            m_idEdit->setText(text);
    });
    // The window starts in direct mode. ShowMode ends with UpdateLinkActions, so this is also
    // where the actions get their first enabled state.
    ShowMode(false);
    // Leaving and regaining the application's focus drives the option that releases the COM port.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &TForm1::ApplicationStateChanged);
    resize(800, 600);
}

// The settings are written first, while the actions and the parameters page still exist.
// HideUnusedParams reads the check box on that page.
TForm1::~TForm1()
{
    WriteSettings();
    // Hidden while the workbench still stands: hiding lays out the pages
    // again, and their models read the workbench's configuration.
    hide();
    // The driver stops before the pages go: a batch's end may still speak to them.
    m_bench.reset();
}

void TForm1::BuildActions()
{
    // SP_CustomBase serves as the no-icon marker. Actions made without an icon argument appear
    // only in the menus, while the toolbar ones each pass a standard icon.
    const auto make = [this](const QString& text, QStyle::StandardPixmap icon = QStyle::SP_CustomBase) {
        auto* a = new QAction(text, this);
        if (icon != QStyle::SP_CustomBase)
            a->setIcon(style()->standardIcon(icon));
        return a;
    };
    m_aChannel = make(QStringLiteral("Выбор канала связи"), QStyle::SP_DriveNetIcon);
    m_aArbitrary = make(QStringLiteral("Чтение/запись произвольного параметра"), QStyle::SP_FileDialogDetailedView);
    m_aPassword = make(QStringLiteral("Ввод/сброс пароля"), QStyle::SP_DialogOpenButton);
    m_aExportHtml = make(QStringLiteral("Экспорт табличных данных в HTML"), QStyle::SP_DialogSaveButton);
    m_aTransfer = make(QStringLiteral("Изменить режим работы"), QStyle::SP_ComputerIcon);
    m_aExportFills = make(QStringLiteral("Экспорт журнала событий (состояние налива)"));
    m_aEncryption = make(QStringLiteral("Смена пароля шифрования в устройстве"));
    m_aAdminPassword = make(QStringLiteral("Смена пароля администратора (для терминала)"));
    m_aSpeed = make(QStringLiteral("Скорость системы управления"));
    m_aDeviceLog = make(QStringLiteral("Лог устройства"));
    m_aFuels = make(QStringLiteral("Настройка видов топлива"));
    m_aLogParams = make(QStringLiteral("Параметры логирования"));
    m_aModules = make(QStringLiteral("Параметры дополнительных устройств"));
    // These two checkable actions hold options that last between runs. ErrorsInWindow and
    // ComSharing read their checked state directly.
    m_aErrInWindow = make(QStringLiteral("Показывать ошибки в отдельном окне"));
    m_aErrInWindow->setCheckable(true);
    m_aComSharing = make(QStringLiteral("Освобождать COM-порт пока окно не в фокусе"));
    m_aComSharing->setCheckable(true);
    m_aAbout = make(QStringLiteral("О программе"));

    connect(m_aChannel, &QAction::triggered, this, &TForm1::OpenChannelDialog);
    // m_randPar is still null when this connection is made. The lambda reads the member only when
    // the action fires, after the constructor has created the window.
    connect(m_aArbitrary, &QAction::triggered, this, [this] { m_randPar->exec(); });
    connect(m_aModules, &QAction::triggered, this, [this] {
        // The modules window opens only over an open link; otherwise the engineer gets a warning
        // in the status bar instead.
        if (m_bench->LinkOpen())
            m_modExt->exec();
        else
            ShowWarning(QStringLiteral("Канал связи не установлен"));
    });
    connect(m_aAdminPassword, &QAction::triggered, this, &TForm1::ChangeAdminPassword);
    connect(m_aSpeed, &QAction::triggered, this, &TForm1::ChangeControlSpeed);
    connect(m_aPassword, &QAction::triggered, this, &TForm1::EnterPassword);
    connect(m_aEncryption, &QAction::triggered, this, &TForm1::ChangeEncryptionPassword);
    connect(m_aTransfer, &QAction::triggered, this, &TForm1::ToggleTransferMode);
    connect(m_aAbout, &QAction::triggered, this, [this] { ShowAbout(this); });
    // F1 anywhere in the window: the program's own help, there being no system help file to ask.
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    // The help dialog is looked up when F1 is pressed, because m_parDesc is created after
    // BuildActions.
    connect(help, &QShortcut::activated, this,
            [this] { m_parDesc->ShowDescription(QStringLiteral("Main"), QStringLiteral("Справка")); });
    connect(m_aExportHtml, &QAction::triggered, this, &TForm1::ExportHtml);
    connect(m_aExportFills, &QAction::triggered, this, &TForm1::ExportFillState);
}

void TForm1::BuildToolbar()
{
    QToolBar* bar = addToolBar(QStringLiteral("Панель инструментов"));
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->addAction(m_aChannel);
    bar->addAction(m_aArbitrary);
    bar->addAction(m_aPassword);
    bar->addAction(m_aExportHtml);
    bar->addAction(m_aTransfer);

    // ShowMode fills this label with the two-line mode text and its colour.
    m_modeLabel = new QLabel(bar);
    m_modeLabel->setObjectName(QStringLiteral("lMode"));
    m_modeLabel->setContentsMargins(8, 0, 8, 0);
    bar->addWidget(m_modeLabel);
    // The expanding spacer pushes the ID label, field and button to the right end of the toolbar.
    auto* spacer = new QWidget(bar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(spacer);

    auto* idLabel = new QLabel(QStringLiteral("ID-номер"), bar);
    m_idEdit = new QLineEdit(bar);
    m_idEdit->setObjectName(QStringLiteral("eID"));
    m_idEdit->setAccessibleName(idLabel->text());
    idLabel->setBuddy(m_idEdit);
    // Digits only; copy and paste keep working.
    m_idEdit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_idEdit));
    // The field is as wide as 14 zero digits in its own font, enough to show a long ID without
    // stretching the toolbar.
    m_idEdit->setMaximumWidth(m_idEdit->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 14);
    // Every edit is passed to the workbench. When the workbench reports a text back, the guard in
    // the constructor stops it from being echoed.
    connect(m_idEdit, &QLineEdit::textChanged, m_bench.get(), &TWorkbench::SetIdText);
    m_readId = new QPushButton(QStringLiteral("Считать ID-номер"), bar);
    m_readId->setObjectName(QStringLiteral("bReadID"));
    // The workbench is the context object, so this connection ends when the workbench is destroyed
    // in the destructor.
    connect(m_readId, &QPushButton::clicked, m_bench.get(), [this] { m_bench->ReadDeviceId(); });
    bar->addWidget(idLabel);
    bar->addWidget(m_idEdit);
    bar->addWidget(m_readId);
}

void TForm1::BuildMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("Файл"));
    // This menu item is its own action, separate from the toolbar's m_aExportHtml, but it runs the
    // same export.
    QAction* exportData = file->addAction(QStringLiteral("Экспорт данных в HTML"));
    connect(exportData, &QAction::triggered, this, &TForm1::ExportHtml);
    file->addAction(m_aExportFills);
    file->addSeparator();
    file->addAction(QStringLiteral("Выход"), this, &QWidget::close);

    QMenu* service = menuBar()->addMenu(QStringLiteral("Сервис"));
    // Here too the menu has its own item for the channel dialog, connected to the same slot as the
    // toolbar button.
    QAction* channel = service->addAction(QStringLiteral("Выбор канала связи"));
    connect(channel, &QAction::triggered, this, &TForm1::OpenChannelDialog);
    for (QAction* a : {m_aEncryption, m_aAdminPassword, m_aSpeed, m_aDeviceLog, m_aFuels, m_aLogParams, m_aModules})
        service->addAction(a);
    service->addSeparator();
    service->addAction(m_aErrInWindow);
    service->addAction(m_aComSharing);

    QMenu* help = menuBar()->addMenu(QStringLiteral("Справка"));
    help->addAction(m_aAbout);
}

void TForm1::BuildPages()
{
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    const TPageDialogs dialogs{*m_valueEditor, *m_parDesc, *m_lineView};
    // The pages are added in TPageIndex order, so each tab's index equals its enum value. Page and
    // ParamsPage rely on that.
    for (int i = 0; i < kPageCount; ++i) {
        const auto page = TPageIndex(i);
        QWidget* widget = CreatePage(page, *m_bench, dialogs);
        widget->setAccessibleName(PageCaption(page));
        m_pages->addTab(widget, PageCaption(page));
    }
    // The window always opens on the configuration tab.
    m_pages->setCurrentIndex(tsConfig);
    setCentralWidget(m_pages);
    // The saved option can be applied only now that the parameters page and its check box exist.
    SetHideUnusedParams(m_hideUnusedSetting);
}

void TForm1::BuildStatusBar()
{
    m_linkPanel = new QLabel(this);
    m_linkPanel->setObjectName(QStringLiteral("StatusPanel0"));
    m_linkPanel->setAlignment(Qt::AlignCenter);
    m_linkPanel->setMinimumWidth(120);
    m_statusPanel = new QLabel(this);
    m_statusPanel->setObjectName(QStringLiteral("StatusPanel1"));
    m_statusPanel->setContentsMargins(4, 0, 4, 0);
    // Panel 0 (link state) keeps its 120-pixel minimum. Panel 1 (messages) has stretch 1 and takes
    // the rest of the bar.
    statusBar()->addWidget(m_linkPanel);
    statusBar()->addWidget(m_statusPanel, 1);
}

void TForm1::ReadSettings()
{
    const auto settings = ProgramSettings();
    m_aComSharing->setChecked(ReadBoolSetting(*settings, kComSharing, false));
    m_aErrInWindow->setChecked(ReadBoolSetting(*settings, kErrInWindow, false));
    // With no stored value, unused parameters are hidden.
    m_hideUnusedSetting = ReadBoolSetting(*settings, kHideUnusedParams, true);
}

void TForm1::WriteSettings()
{
    const auto settings = ProgramSettings();
    settings->setValue(kComSharing, m_aComSharing->isChecked() ? 1 : 0);
    settings->setValue(kErrInWindow, m_aErrInWindow->isChecked() ? 1 : 0);
    // The value comes from the page's check box, not from m_hideUnusedSetting, so a change the
    // engineer made on the page is what gets saved.
    settings->setValue(kHideUnusedParams, HideUnusedParams() ? 1 : 0);
}

bool TForm1::ErrorsInWindow() const
{
    return m_aErrInWindow->isChecked();
}

bool TForm1::ComSharing() const
{
    return m_aComSharing->isChecked();
}

TParamsPage* TForm1::ParamsPage() const
{
    // The parameters page is the tab at index tsParams, because BuildPages adds the tabs in enum
    // order.
    return qobject_cast<TParamsPage*>(Page(tsParams));
}

bool TForm1::HideUnusedParams() const
{
    return ParamsPage()->HideUnsupportedBox()->isChecked();
}

void TForm1::SetHideUnusedParams(bool on)
{
    ParamsPage()->HideUnsupportedBox()->setChecked(on);
}

QWidget* TForm1::Page(TPageIndex page) const
{
    return m_pages->widget(page);
}

QString TForm1::IdText() const
{
    return m_idEdit->text();
}

void TForm1::SetIdText(const QString& text)
{
    m_idEdit->setText(text);
}

void TForm1::UpdateLinkActions()
{
    const bool open = m_bench->LinkOpen();
    m_readId->setEnabled(open);
    // These five commands talk to the device, so they are enabled only while the link is open.
    for (QAction* a : {m_aArbitrary, m_aPassword, m_aEncryption, m_aAdminPassword, m_aSpeed})
        a->setEnabled(open);
    // The password button's icon shows whether the connection is currently secure.
    m_aPassword->setIcon(style()->standardIcon(m_bench->Secure() ? QStyle::SP_DialogSaveButton : QStyle::SP_DialogOpenButton));
    // Leaving the transfer mode needs only the mode.
    m_aTransfer->setEnabled(m_bench->TransferMode() || open);
    // The channel button's icon shows at a glance whether the link is open.
    m_aChannel->setIcon(style()->standardIcon(open ? QStyle::SP_DialogYesButton : QStyle::SP_DialogNoButton));
}

void TForm1::ShowMode(bool transfer)
{
    // In transfer mode the label turns green and the button shows a forward arrow. In direct mode
    // the label is navy and the button shows a computer.
    if (transfer) {
        m_modeLabel->setText(QStringLiteral("Настраивается устройство,\nподключенное через \"Kelvo-740\""));
        m_modeLabel->setStyleSheet(QStringLiteral("color: green"));
        m_aTransfer->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
    } else {
        m_modeLabel->setText(QStringLiteral("Настраивается устройство,\nподключенное напрямую к компьютеру"));
        m_modeLabel->setStyleSheet(QStringLiteral("color: navy"));
        m_aTransfer->setIcon(style()->standardIcon(QStyle::SP_ComputerIcon));
    }
    // m_aTransfer's enabled state depends on the mode, so the actions are refreshed each time the
    // mode changes.
    UpdateLinkActions();
}

bool TForm1::event(QEvent* event)
{
    // The first activation; on a display without a window manager nothing is
    // ever activated, so the first showing counts too.
    if ((event->type() == QEvent::WindowActivate || event->type() == QEvent::Show) && m_firstActivation) {
        // The flag is cleared first, so later activations and showings never open the dialog
        // again.
        m_firstActivation = false;
        if (m_openChannelDialog)
            QTimer::singleShot(0, this, &TForm1::OpenChannelDialog);
    }
    // Every event, the first activation included, is still passed on to QMainWindow.
    return QMainWindow::event(event);
}
