#pragma once
// "Настройка видов топлива": the controller's fuel types read into a working
// copy, edited in a grid (codes, names, prices, their order and the price
// format) and written back. Made once with the main window, it keeps the
// working copy while hidden and never blocks the main window.

#include <QDialog>

class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;
class TFuelTableModel;
class TFuelsInfo;
class TWorkbench;

class TfFuelSetup : public QDialog {
    Q_OBJECT
public:
    explicit TfFuelSetup(TWorkbench& bench, QWidget* parent = nullptr);

    // bReadClick for "Считать" and for "Записать".
    void Read();
    void Write();

    const TFuelTableModel& Model() const { return *m_model; }

    QLineEdit* meFormat = nullptr;
    QToolButton* sbAdd = nullptr;
    QToolButton* sbDel = nullptr;
    QToolButton* sbDown = nullptr;
    QToolButton* sbUp = nullptr;
    QTableView* sgFuels = nullptr;
    QPushButton* bClose = nullptr;
    QPushButton* bRead = nullptr;
    QPushButton* bWrite = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The batch after the identification; refused with a box while another runs.
    void Exchange(bool write);
    void ReadEnded(const QString& errText, const TFuelsInfo& fuels);
    void ShowFormat();
    void FormatEdited();
    void GoTo(int row, int column);
    void FitNameColumn();

    TWorkbench& m_bench;
    TFuelTableModel* m_model;
};
