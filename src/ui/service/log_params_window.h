#pragma once
// "Параметры логирования": the controller's logging subsystems with their
// levels, read on every showing; the engineer picks a level per subsystem
// (or one for all) from a menu, the unwritten ones marked "*", and writes
// them back. Made once with the main window; never blocks it.

#include "operations/log_levels.h"

#include <QDialog>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;
class QTreeView;
class TLogLevelsModel;
class TWorkbench;

class TfLogParams : public QDialog {
    Q_OBJECT
public:
    static constexpr int kStatusClearMs = 5000;

    explicit TfLogParams(TWorkbench& bench, QWidget* parent = nullptr);

    // Button1Click and Button2Click.
    void ReadAll();
    void WriteAll();
    // The level menu for a row, at the given global position.
    void OpenLevelMenu(int row, const QPoint& at);
    const TLogLevels& Levels() const;
    QString StatusText() const;

    QTreeView* ListView1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    // The five levels in the menu's order, then "Применить ко всем".
    QList<QAction*> LevelActions;
    QAction* N2 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The batch after the identification; refused with a box while another runs.
    void Exchange(bool write);
    void ShowStatus(const QString& text);
    void HalveColumns();

    TWorkbench& m_bench;
    TLogLevelsModel* m_model;
    QLabel* m_status = nullptr;
    QTimer* m_statusClear = nullptr;
    // The row the level menu was opened for.
    int m_menuRow = -1;
};
