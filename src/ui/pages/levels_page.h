#pragma once
// The page "Измерения": the tank measurements over the journal book, sorted
// by a click on a column, and the read of the last N or all of them; under
// the list, once a read has succeeded, their history as a chart.

#include <QWidget>

class QCheckBox;
class QPushButton;
class QSpinBox;
class TJournalView;
class TTankHistoryChart;
class TWorkbench;

class TLevelsPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDefaultCount = 50;
    static constexpr int kMaxCount = 1000;

    explicit TLevelsPage(TWorkbench& bench);

    TJournalView* List() const { return m_list; }
    QCheckBox* LastBox() const { return m_last; }
    QSpinBox* CountBox() const { return m_count; }
    QPushButton* ReadButton() const { return m_read; }
    TTankHistoryChart* Chart() const { return m_chart; }

private:
    void Sort(int column);
    void LevelsChanged();
    void RowChosen(int row);

    TWorkbench& m_bench;
    TJournalView* m_list;
    QCheckBox* m_last;
    QSpinBox* m_count;
    QPushButton* m_read;
    TTankHistoryChart* m_chart;
    // A sort reorders the list, not the history: no redraw.
    bool m_sorting = false;
};
