#pragma once
// The page "Параметры": the parameter catalogue as a grouped, filterable
// list. Reads all values or one, edits one (written at once or kept for a
// later "Записать все") and writes all; the selectors under the list say
// which side, hose, protocol, tank and terminal side the per-group
// parameters are read and written for.

#include "operations/register_actions.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QModelIndex;
class QPushButton;
class QSpinBox;
class TfmPopup;
class TfParDesc;
class TParam;
class TParamFilter;
class TParamModel;
class TParamTree;
class TWorkbench;

class TParamsPage : public QWidget {
    Q_OBJECT
public:
    TParamsPage(TWorkbench& bench, TfmPopup& editor, TfParDesc& description);

    TParamModel* Model() const { return m_model; }
    TParamFilter* Filter() const { return m_filter; }
    TParamTree* Tree() const { return m_tree; }
    QComboBox* FilterBox() const { return m_filterBox; }
    QCheckBox* HideUnsupportedBox() const { return m_hideUnsupported; }
    QSpinBox* SideBox() const { return m_side; }
    QSpinBox* HoseBox() const { return m_hose; }
    QComboBox* ProtocolBox() const { return m_protocol; }
    QPushButton* ReadAllButton() const { return m_readAll; }
    QPushButton* WriteAllButton() const { return m_writeAll; }

    void ReadAll();
    void WriteAll();
    void ReadOne(TParam* param);
    void EditOne(TParam* param);
    // The filter box and "Скрывать неподдерживаемые" applied to the list.
    void ApplyFilter();

private:
    QWidget* BuildTopBar();
    QWidget* BuildBottomBar();
    void FilterChosen(int item);
    void ConfigReadDone(bool ok);
    void SideChanged();
    void UpdateButtons();
    // The per-group numbers the selectors stand for now.
    TSelectorTable Selectors() const;
    TParam* ParamAt(const QModelIndex& proxyIndex) const;
    void ShowRowValue(TParam* param);
    // The operations once the configuration is there.
    void ReadAllNow();
    void WriteAllNow();
    void ReadOneNow(TParam* param);
    void EditOneNow(TParam* param);
    void WriteOne(TParam* param, const QVariant& value);

    TWorkbench& m_bench;
    TfmPopup& m_editor;
    TfParDesc& m_description;
    TParamModel* m_model;
    TParamFilter* m_filter;
    TParamTree* m_tree;
    QComboBox* m_filterBox = nullptr;
    QCheckBox* m_hideUnsupported = nullptr;
    QSpinBox* m_side = nullptr;
    QSpinBox* m_hose = nullptr;
    QSpinBox* m_tank = nullptr;
    QSpinBox* m_terminalSide = nullptr;
    QLabel* m_protocolLabel = nullptr;
    QComboBox* m_protocol = nullptr;
    QPushButton* m_readAll = nullptr;
    QPushButton* m_writeAll = nullptr;
};
