#pragma once
// The page "Терминал": every exchange of the run as it happens, and a command
// field whose line is sent as raw protocol commands. The list follows the
// process-wide exchange list; copy, save and clear work on it.

#include <QWidget>

#include <atomic>

class QAction;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
class QToolButton;
class TExchangeListModel;
class TfLineView;
class TWorkbench;

class TTerminalPage : public QWidget {
    Q_OBJECT
public:
    // Copying takes at most this many lines.
    static constexpr int kMaxCopiedLines = 1000;

    TTerminalPage(TWorkbench& bench, TfLineView& commandView);

    QTableView* List() const { return m_list; }
    TExchangeListModel* Model() const { return m_model; }
    QLineEdit* CommandEdit() const { return m_command; }
    QPushButton* SendButton() const { return m_send; }
    QToolButton* HelpButton() const { return m_help; }
    QMenu* ContextMenu() const { return m_menu; }

    // "Отправить": the command field's line through the terminal action.
    void Send();
    // The selected lines, in list order, at most kMaxCopiedLines.
    QString SelectedText() const;
    void CopySelection() const;
    // "Сохранить в файл...": asks for the file, then SaveLines.
    void SaveToFile();
    // The whole exchange list, one line per line; false when it cannot be written.
    bool SaveLines(const QString& path) const;
    void ClearLines();
    // The menu items as the menu opens: what there is to copy, save or clear.
    void UpdateMenu();
    // The line count follows the exchange list.
    void RefreshCount();

    static QString HelpText();
    // What "Сохранить в файл..." proposes: the date and time, ".log".
    static QString ProposedFileName(const QDateTime& now);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* MenuAction(const QString& text, void (TTerminalPage::*slot)());
    void FitLineWidth();

    TWorkbench& m_bench;
    TfLineView& m_commandView;
    TExchangeListModel* m_model;
    QTableView* m_list;
    QLineEdit* m_command;
    QPushButton* m_send;
    QToolButton* m_help;
    QMenu* m_menu;
    QAction* m_selectAll;
    QAction* m_copy;
    QAction* m_save;
    QAction* m_clear;
    // Lines come from the driver thread one by one: one refresh for many.
    std::atomic<bool> m_refreshPending{false};
};
