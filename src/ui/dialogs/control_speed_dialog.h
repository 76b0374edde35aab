#pragma once
// "Скорость системы управления": the speed of the controller's link to the
// control system, picked from the three the controller knows.

#include <QDialog>

class QComboBox;

class TfBaudRate : public QDialog {
    Q_OBJECT
public:
    explicit TfBaudRate(QWidget* parent = nullptr);

    // Selects the rate when it is in the list; otherwise nothing is selected.
    void Select(int rate);
    // The selected text; empty when nothing is selected.
    QString SelectedText() const;
    QComboBox* Rates() const { return m_rates; }

private:
    QComboBox* m_rates;
};
