#pragma once
// The main window: toolbar, ID field, mode label, the seven pages and the
// two-panel status bar, with the menus and the settings that are a window's.
// The device work is the workbench's; the window reports for it (the status
// interface), asks the engineer what its commands need, and follows its
// signals.

#include "ui/main/main_pages.h"
#include "workbench/status_report.h"

#include <QColor>
#include <QMainWindow>

#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTimer;
class TfLineView;
class TfmPopup;
class TfOverMode;
class TfParDesc;
class TfPort;
class TfRandPar;
class TfModExt;
class TParamsPage;
class TWorkbench;

class TForm1 : public QMainWindow, public TStatusReport {
    Q_OBJECT
public:
    static constexpr int kStatusClearMs = 5000;

    // Reads the settings, makes the workbench and the channel dialog, which
    // applies the link type. The first activation opens the channel dialog
    // unless openChannelDialog is false (tests, screenshots).
    explicit TForm1(QWidget* parent = nullptr, bool openChannelDialog = true);
    ~TForm1() override;

    TWorkbench& Bench() const { return *m_bench; }
    TfPort* PortDialog() const { return m_port; }
    // The shared dialogs, created once at start-up.
    TfmPopup* ValueEditor() const { return m_valueEditor; }
    TfParDesc* ParamDescription() const { return m_parDesc; }
    TfLineView* LineView() const { return m_lineView; }
    TfOverMode* OverModeDialog() const { return m_overMode; }
    TfRandPar* RandParWindow() const { return m_randPar; }
    TfModExt* ModulesWindow() const { return m_modExt; }
    QWidget* Page(TPageIndex page) const;
    QTabWidget* Pages() const { return m_pages; }
    QString IdText() const;
    void SetIdText(const QString& text);

    // --- the status interface: panel 1 for messages, panel 0 for the link
    void ShowStatus(const QString& text, bool autoClear = true) override;
    void ShowLinkState(const QString& text, bool up) override;
    void ShowError(const QString& text, bool autoClear = true) override;
    void ShowWarning(const QString& text, bool autoClear = true) override;
    void ShowWarningBox(const QString& text) override;
    bool Confirm(const QString& question) override;
    void ShowProgress(const QString& text) override;
    void HideProgress() override;

    QString StatusText() const;
    // Invalid for the default colour.
    QColor StatusColor() const { return m_statusColor; }
    QString LinkStateText() const;
    QColor LinkStateColor() const { return m_linkColor; }
    // Tests shorten the 5 seconds.
    void SetStatusClearInterval(int ms);

    // "Выбор канала связи", as the toolbar button opens it.
    void OpenChannelDialog();
    bool ErrorsInWindow() const;
    bool ComSharing() const;
    bool HideUnusedParams() const;
    void SetHideUnusedParams(bool on);

public slots:
    // What the journal readers report while they read: the progress box's
    // second line.
    void ShowReadPercent(int percent);
    void ShowReadCount(int count);

protected:
    bool event(QEvent* event) override;

private:
    friend class TMainWindowTest;

    void BuildActions();
    void BuildToolbar();
    void BuildMenus();
    void BuildPages();
    void BuildStatusBar();
    void ReadSettings();
    void WriteSettings();
    // Panel 1: with the default colour plain text, with another filled.
    void PaintStatus(const QString& text, const QColor& color, bool autoClear);
    void UpdateLinkActions();
    void ShowMode(bool transfer);
    TParamsPage* ParamsPage() const;

    // The commands of the toolbar and the menus (main_window_commands.cpp).
    void EnterPassword();
    void ChangeEncryptionPassword();
    void ChangeAdminPassword();
    void ChangeControlSpeed();
    void ToggleTransferMode();
    // "Экспорт табличных данных в HTML" and the fill-state export
    // (main_window_exports.cpp).
    void ExportHtml();
    void ExportFillState();
    // "Освобождать COM-порт пока окно не в фокусе".
    void ApplicationStateChanged(Qt::ApplicationState state);

    std::unique_ptr<TWorkbench> m_bench;
    TfPort* m_port = nullptr;
    TfmPopup* m_valueEditor = nullptr;
    TfParDesc* m_parDesc = nullptr;
    TfLineView* m_lineView = nullptr;
    TfOverMode* m_overMode = nullptr;
    TfRandPar* m_randPar = nullptr;
    TfModExt* m_modExt = nullptr;

    bool m_firstActivation = true;
    bool m_openChannelDialog;
    // Read before the pages exist, which take it from here.
    bool m_hideUnusedSetting = true;

    QTabWidget* m_pages = nullptr;
    QLabel* m_modeLabel = nullptr;
    QLineEdit* m_idEdit = nullptr;
    QPushButton* m_readId = nullptr;
    QLabel* m_linkPanel = nullptr;
    QLabel* m_statusPanel = nullptr;
    QColor m_statusColor;
    QColor m_linkColor;
    QTimer* m_statusClear = nullptr;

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
