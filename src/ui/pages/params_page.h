#pragma once
// The page "Параметры": the parameter catalogue as a grouped, filterable
// list. Reads all values or one, edits one (written at once or kept for a
// later "Записать все") and writes all; the selectors under the list say
// which side, hose, protocol, tank and terminal side the per-group
// parameters are read and written for.

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QModelIndex;
class QPushButton;
class QSpinBox;
class TForm1;
class TParam;
class TParamFilter;
class TParamModel;
class TParamTree;

class TParamsPage : public QWidget {
    Q_OBJECT
public:
    explicit TParamsPage(TForm1& main);

    TParamModel* Model() const { return m_model; }
    TParamFilter* Filter() const { return m_filter; }
    TParamTree* Tree() const { return m_tree; }
    QComboBox* FilterBox() const { return m_filterBox; }
    QCheckBox* HideUnsupportedBox() const { return m_hideUnsupported; }
    QSpinBox* SideBox() const { return m_side; }
    QSpinBox* HoseBox() const { return m_hose; }
    QSpinBox* TankBox() const { return m_tank; }
    QSpinBox* TerminalSideBox() const { return m_terminalSide; }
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
    // The selectors as the next operation uses them.
    void PassSelectors();
    TParam* ParamAt(const QModelIndex& proxyIndex) const;
    void ShowRowValue(TParam* param);
    void WriteOne(TParam* param, const QVariant& value);

    TForm1& m_main;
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
