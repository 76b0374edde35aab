#pragma once
// The page "Журнал наливов": the fill list over the journal book, sorted by
// a click on a column, and the button that reads the journal.

#include <QWidget>

class QPushButton;
class TJournalView;
class TWorkbench;

class TFillsPage : public QWidget {
    Q_OBJECT
public:
    explicit TFillsPage(TWorkbench& bench);

    TJournalView* List() const { return m_list; }
    QPushButton* ReadButton() const { return m_read; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Sort(int column);
    // The narrow columns as wide as what they show, the four wide ones
    // sharing what is left, none narrower than its caption.
    void FitColumns();

    TWorkbench& m_bench;
    TJournalView* m_list;
    QPushButton* m_read;
};
