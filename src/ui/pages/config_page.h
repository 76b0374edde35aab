#pragma once
// The page "Конфигурация": the grid of sides and hoses with the buttons that
// read the dispenser configuration and save it back after the check.

#include <QWidget>

class QPushButton;
class TConfGrid;
class TConfGridModel;
class TWorkbench;

class TConfigPage : public QWidget {
    Q_OBJECT
public:
    explicit TConfigPage(TWorkbench& bench);

    TConfGrid* Grid() const { return m_grid; }
    QPushButton* ReadButton() const { return m_read; }
    QPushButton* SaveButton() const { return m_save; }

    // "Сохранить конфигурацию": checks the configuration and writes it.
    void SaveConfig();

private:
    void ConfigReadDone(bool ok);
    void UpdateButtons();

    TWorkbench& m_bench;
    TConfGridModel* m_model;
    TConfGrid* m_grid;
    QPushButton* m_read;
    QPushButton* m_save;
};
