#pragma once
// "Настройка параметров дополнительных устройств": the touch keyboards and
// level-gauge interfaces behind the controller. The engineer picks a module
// from the controller's list, reads and writes its parameters in a tree,
// reads, imports, exports and writes back a gauge's calibration table
// (resuming a broken write), and reads or writes any module register by its
// address text. Made once with the main window, shown modally; every showing
// reads the module list again.
//
// The window builds the requests and shows the outcomes; what is sent, and
// the checks made before, live in the operations below it.

#include "model/param.h"
#include "model/tarir_check.h"
#include "model/tarir_data.h"
#include "operations/module_list.h"
#include "operations/module_random.h"
#include "operations/tarir_write_plan.h"

#include <QDialog>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableView;
class QTimer;
class QToolButton;
class QTreeView;
class TModParamModel;
class TTarirChart;
class TTarirGridModel;
class TWorkbench;

class TfModExt : public QDialog {
    Q_OBJECT
public:
    static constexpr int kStatusClearMs = 4000;
    static inline const QColor kErrorBackground = QColor(0xFF, 0x00, 0x00);

    TfModExt(TWorkbench& bench, QWidget* parent = nullptr);
    ~TfModExt() override;

    // --- the module list
    // Reads it again (with the link open) and selects the first module.
    void RefreshModules();
    // Builds the tree of the module at index of the list; -1 does nothing.
    void SelectModule(int index);

    // --- "Параметры"
    void ReadAll();
    // The parameter of a row (the double click).
    void ReadOne(const QModelIndex& index);
    TModParamModel& ParamModel() const { return *m_paramModel; }

    // --- "Таблица тарировки"
    void ReadTable();
    void WriteTable();
    // The table from a file, as a drop or "Импорт из файла" starts it.
    void ImportTable(const QString& path);
    // The table into a file; xml false writes CSV.
    void ExportTable(const QString& path, bool xml);
    const TTarirData& Table() const { return m_table; }
    // Where the table does not rise, as its curve shows in red.
    const QList<TTarirFault>& Faults() const { return m_faults; }

    // --- "Произвольный запрос"
    void RandRead();
    void RandWrite();

    QString StatusText() const;
    bool StatusShowsError() const { return m_statusError; }

    QComboBox* cbModList = nullptr;
    QToolButton* sbModList = nullptr;
    QTabWidget* Pages = nullptr;
    QWidget* tsParams = nullptr;
    QWidget* tsCaliber = nullptr;
    QWidget* tsRandom = nullptr;
    QTreeView* vstList = nullptr;
    QLabel* lNum = nullptr;
    QSpinBox* seNum = nullptr;
    QPushButton* bReadAll = nullptr;
    QTableView* vstView = nullptr;
    TTarirChart* chTarir = nullptr;
    QSpinBox* seNum2 = nullptr;
    QToolButton* sbOpen = nullptr;
    QToolButton* sbSave = nullptr;
    QPushButton* bRCaliber = nullptr;
    QPushButton* bWCaliber = nullptr;
    QLineEdit* eParCode = nullptr;
    QLineEdit* eValue = nullptr;
    QPushButton* bRandRead = nullptr;
    QPushButton* bRandWrite = nullptr;
    QLabel* StatusBar1 = nullptr;
    QTimer* Timer1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QWidget* BuildParamsTab();
    QWidget* BuildCaliberTab();
    QWidget* BuildRandomTab();
    void PageChanged();

    // Runs a handler: what it raises goes to the warning box.
    void Guarded(const std::function<void()>& handler);
    // The selected module's ID; raises "Не выбрано дополнительное устройство".
    quint64 ModuleId() const;
    // The message of a module register's error code.
    QString ModuleError(const QString& errText) const;
    void ShowStatus(const QString& text, bool error = false);
    void ClearStatus();

    void ReadParams(const QList<TParam*>& params, const QString& progress);
    void ValueEdited(TParam* param, const QString& text);
    void WriteParam(TParam* param);
    // Editing starts as soon as a writable value cell gets the focus.
    void EditCurrent(const QModelIndex& current, const QModelIndex& previous);

    void TableChanged();
    void OpenTableFile();
    void SaveTableFile();
    void ResetResume();

    TWorkbench& m_bench;
    QList<TModuleEntry> m_modules;
    TParamList m_params;
    TModParamModel* m_paramModel = nullptr;
    TTarirData m_table;
    TTarirGridModel* m_gridModel = nullptr;
    QList<TTarirFault> m_faults;
    TTarirResume m_resume;
    std::optional<TModuleRandomRead> m_randRead;
    bool m_statusError = false;
};
