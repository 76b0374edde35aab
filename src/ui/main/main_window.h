#pragma once
// The main window: toolbar, ID field, mode label, the seven pages and the
// two-panel status bar. It owns the driver, the parameter catalogue and the
// two configuration records, and offers every page and service window the
// status reporting, the batch runner and the configuration prerequisite.

#include "model/conf_rec.h"
#include "model/param.h"
#include "operations/register_actions.h"
#include "workbench/selector_table.h"

#include <QColor>
#include <QMainWindow>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTimer;
class TAction;
class TActionList;
class TKelvoDriver;
class TfLineView;
class TfmPopup;
class TfOverMode;
class TfParDesc;
class TfPort;
class TfRandPar;
class TSecureControl;

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // The pages in the order the window shows them.
    enum TPageIndex { tsConfig, tsParams, tsNotify, tsFills, tsEvents, tsLevels, tsTerminal, kPageCount };
    // What a batch's end handler gets: the batch's error text, empty on success.
    using TBatchEnd = std::function<void(const QString& errText)>;

    static constexpr int kStatusClearMs = 5000;
    static constexpr int kKeepAliveMs = 3000;
    static constexpr int kIdleWaitMs = 5000;

    // Reads the settings and creates the channel dialog, which creates the
    // driver. The first activation opens the channel dialog unless
    // openChannelDialog is false (tests, screenshots).
    explicit TForm1(QWidget* parent = nullptr, bool openChannelDialog = true);
    ~TForm1() override;

    // --- what the pages and service windows use
    TKelvoDriver* Driver() const { return m_driver.get(); }
    TfPort* PortDialog() const { return m_port; }
    // The shared dialogs, created once at start-up.
    TfmPopup* ValueEditor() const { return m_valueEditor; }
    TfParDesc* ParamDescription() const { return m_parDesc; }
    TfLineView* LineView() const { return m_lineView; }
    TfOverMode* OverModeDialog() const { return m_overMode; }
    TfRandPar* RandParWindow() const { return m_randPar; }
    TParamList& Catalogue() { return m_catalogue; }
    // The current configuration and the reference copy it is compared with.
    TConfRec& Conf() { return m_conf; }
    TConfRec& ConfReference() { return m_confRef; }
    bool ConfigRead() const { return m_configRead; }
    // The protocol names of the last configuration read (at least one).
    const QStringList& ProtocolNames() const { return m_protocolNames; }
    // The parameters page keeps these up to date from its selectors.
    void SetSelectorInputs(const TSelectorInputs& inputs) { m_selectorInputs = inputs; }
    const TSelectorInputs& SelectorInputs() const { return m_selectorInputs; }
    TSelectorTable Selectors() const { return MakeSelectorTable(m_selectorInputs, m_conf); }
    bool LinkOpen() const;
    bool IsTcpLink() const;
    bool TransferMode() const { return m_transferMode; }
    QWidget* Page(TPageIndex page) const;
    QTabWidget* Pages() const { return m_pages; }

    // Status bar panel 1. The default colour draws plain text; another colour
    // fills the panel. With autoClear the message goes after 5 seconds.
    void ShowStatus(const QString& text, const QColor& color = QColor(), bool autoClear = true);
    // Status bar panel 0.
    void ShowLinkState(const QString& text, const QColor& color = QColor());
    // Red in the status bar, or a warning box with "Показывать ошибки в
    // отдельном окне"; "Ошибка: " and a bare code get the code's message.
    void ShowError(const QString& text, bool autoClear = true);
    // Yellow in the status bar, or a warning box.
    void ShowWarning(const QString& text, bool autoClear = true);
    QString StatusText() const;
    QColor StatusColor() const { return m_statusColor; }
    QString LinkStateText() const;
    QColor LinkStateColor() const { return m_linkColor; }
    // Tests shorten the 5 seconds.
    void SetStatusClearInterval(int ms);

    // Hands the batch to the driver and shows the progress box (unless
    // progress is empty) until the batch has ended. onEnd runs on the main
    // thread with the batch's error text; afterwards every page hears
    // BatchEnded and the progress box closes, whatever onEnd did. False, with
    // "Драйвер занят" reported, when another batch is running.
    bool RunBatch(std::unique_ptr<TActionList> batch, const QString& progress, TBatchEnd onEnd);
    std::unique_ptr<TActionList> NewBatch(const QString& caption = QString()) const;

    // Asks to read the configuration when none (or another device's) is read;
    // true when a configuration of the current device is there.
    bool EnsureConfigRead();
    // "Считать конфигурацию"; pages hear ConfigReadDone.
    void ReadConfig();
    // "Считать ID-номер".
    void ReadDeviceId();
    // Reads the ID first when the driver has none; true when it has one then.
    bool EnsureDeviceId();

    // The channel dialog, as the toolbar button opens it.
    void OpenChannelDialog();
    // Called by the channel dialog after it opened or closed the link.
    void LinkChanged();
    // Reports the link as the channel dialog does when it closes.
    void ReportLinkState();
    // Status panel 0 and the buttons that follow the link: the port, or the
    // controller chosen on TCP, red while the link is down.
    void ShowLinkPanel();
    // The saved ID text: a TCP device's ID, or the field's text in transfer mode.
    void SetSavedId(const QString& text) { m_savedId = text; }
    QString IdText() const;
    void SetIdText(const QString& text);

    // Protected mode's cipher and switch (the driver's from start-up); the
    // password commands stay off without them.
    void SetSecureControl(std::unique_ptr<TSecureControl> control);
    // Makes the action that switches the connected controller into transfer
    // mode; "Изменить режим работы" enters it only with one.
    using TActionMaker = std::function<std::unique_ptr<TAction>()>;
    void SetEnterTransModeAction(TActionMaker maker);
    bool KeepAliveRunning() const;
    TSecureControl* SecureControl() const { return m_secure.get(); }

    bool ErrorsInWindow() const;
    bool ComSharing() const;
    bool HideUnusedParams() const { return m_hideUnused; }
    void SetHideUnusedParams(bool on) { m_hideUnused = on; }

public slots:
    // What the journal readers report while they read: the progress box's
    // second line.
    void ShowReadPercent(int percent);
    void ShowReadCount(int count);

signals:
    // The link was opened or closed: device buttons follow it.
    void LinkStateChanged(bool open);
    // After every configuration read, successful or not.
    void ConfigReadDone(bool ok);
    // After every batch run through RunBatch.
    void BatchEnded();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    friend class TMainWindowTest;

    void BuildActions();
    void BuildToolbar();
    void BuildMenus();
    void BuildPages();
    void BuildStatusBar();
    void ReadSettings();
    void WriteSettings();
    void PaintPanel(QLabel* panel, const QColor& color);
    void ClearStatus();

    // The driver's master key from the settings and its secure switch.
    void InstallDriverSecureControl();

    // Device operations of the window itself.
    void EnterPassword();
    void ChangeEncryptionPassword();
    void ChangeAdminPassword();
    void ChangeControlSpeed();
    void WriteServiceRegister(qint32 reg, quint8 valType, const QVariant& value, const QString& caption,
                              const QString& success, std::function<void()> afterSuccess);
    void ToggleTransferMode();
    void ShowDirectMode();
    void KeepAlive();

    // Focus handling of "Освобождать COM-порт пока окно не в фокусе".
    void ApplicationStateChanged(Qt::ApplicationState state);
    void ReleasePort();
    void ReclaimPort();

    bool WaitBusyCleared();
    bool WaitDriverIdle(int ms);
    bool ReadConfigAndWait();
    void UpdateLinkActions();

    std::unique_ptr<TKelvoDriver> m_driver;
    std::unique_ptr<TSecureControl> m_secure;
    TActionMaker m_enterTransMode;
    TfPort* m_port = nullptr;
    TfmPopup* m_valueEditor = nullptr;
    TfParDesc* m_parDesc = nullptr;
    TfLineView* m_lineView = nullptr;
    TfOverMode* m_overMode = nullptr;
    TfRandPar* m_randPar = nullptr;
    TParamList m_catalogue;
    TConfRec m_conf;
    TConfRec m_confRef;
    bool m_configRead = false;
    bool m_lastConfigReadOk = false;
    QStringList m_protocolNames;
    TSelectorInputs m_selectorInputs;

    // 1 while the configuration is read, 2 while the ID is read.
    quint8 m_busy = 0;
    bool m_transferMode = false;
    bool m_portReleased = false;
    bool m_closing = false;
    bool m_firstActivation = true;
    bool m_openChannelDialog;
    bool m_hideUnused = true;
    QString m_savedId;

    QTabWidget* m_pages = nullptr;
    QLabel* m_modeLabel = nullptr;
    QLineEdit* m_idEdit = nullptr;
    QPushButton* m_readId = nullptr;
    QLabel* m_linkPanel = nullptr;
    QLabel* m_statusPanel = nullptr;
    QColor m_statusColor;
    QColor m_linkColor;
    QTimer* m_statusClear = nullptr;
    QTimer* m_keepAlive = nullptr;

    QAction* m_aChannel = nullptr;
    QAction* m_aArbitrary = nullptr;
    QAction* m_aPassword = nullptr;
    QAction* m_aExportHtml = nullptr;
    QAction* m_aExportFills = nullptr;
    QAction* m_aTransfer = nullptr;
    QAction* m_aEncryption = nullptr;
    QAction* m_aAdminPassword = nullptr;
    QAction* m_aSpeed = nullptr;
    QAction* m_aDeviceLog = nullptr;
    QAction* m_aFuels = nullptr;
    QAction* m_aLogParams = nullptr;
    QAction* m_aModules = nullptr;
    QAction* m_aErrInWindow = nullptr;
    QAction* m_aComSharing = nullptr;
    QAction* m_aAbout = nullptr;
};
