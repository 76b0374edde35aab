#pragma once
// "Описание параметра": the help document of one parameter, shown beside the
// main window and closed on Escape or as soon as it loses the focus.

#include <QDialog>

class QTextEdit;

class TfParDesc : public QDialog {
    Q_OBJECT
public:
    explicit TfParDesc(QWidget* parent = nullptr);

    // Loads the key's help ("Описание не найдено" when there is none) and
    // shows the window without waiting for it.
    void ShowDescription(const QString& key, const QString& title = QStringLiteral("Описание параметра"));
    QTextEdit* View() const { return m_view; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void ContextMenu(const QPoint& at);

    QTextEdit* m_view;
};

// The read-only rich-text box of the help windows, on the tool-tip colour.
QTextEdit* CreateHelpView(QWidget* parent);
