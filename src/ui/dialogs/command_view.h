#pragma once
// "Просмотр команды": one line of the exchange log with its text arguments
// decoded, in an editable view; F8 or "Строка как HEX" shows the strings as
// bytes instead.

#include <QDialog>

class QAction;
class QPlainTextEdit;

class TfLineView : public QDialog {
    Q_OBJECT
public:
    explicit TfLineView(QWidget* parent = nullptr);

    // Keeps the line and shows it without waiting; a line without " << " or
    // " >> " changes nothing.
    void ShowLine(const QString& line);
    void SetStringsAsHex(bool on);
    QPlainTextEdit* View() const { return m_view; }

private:
    void Render();
    void ContextMenu(const QPoint& at);

    QPlainTextEdit* m_view;
    QAction* m_asHex;
    QString m_line;
};
