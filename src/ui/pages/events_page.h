#pragma once
// The page "Журнал событий": what to read (all, a time interval, the last N),
// the event list over the journal book in store order or sorted by a clicked
// column, "Продолжить" after a read that broke off, and - in in-house mode -
// the check of the read numbers below the list.

#include "workbench/journal_book.h"

#include <QWidget>

class QCheckBox;
class QDateTimeEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QSplitter;
class TJournalView;
class TWorkbench;

class TEventsPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDefaultCount = 50;
    static constexpr int kMaxCount = 1000000;

    // inHouse: the diagnostics box may show.
    TEventsPage(TWorkbench& bench, bool inHouse);

    TJournalView* List() const { return m_list; }
    QRadioButton* AllChoice() const { return m_all; }
    QRadioButton* IntervalChoice() const { return m_interval; }
    QRadioButton* LastChoice() const { return m_lastN; }
    QCheckBox* FromBox() const { return m_fromSet; }
    QCheckBox* ToBox() const { return m_toSet; }
    QDateTimeEdit* FromPicker() const { return m_from; }
    QDateTimeEdit* ToPicker() const { return m_to; }
    QSpinBox* CountBox() const { return m_count; }
    QPushButton* ReadButton() const { return m_read; }
    QPushButton* ContinueButton() const { return m_continue; }
    QPlainTextEdit* Diagnostics() const { return m_diagnostics; }

    // What the controls ask for.
    TJournalBook::TEventQuery Query() const;

private:
    void Sort(int column);
    void ShowDiagnostics();
    void UpdateControls();

    TWorkbench& m_bench;
    bool m_inHouse;
    TJournalView* m_list;
    QRadioButton* m_all;
    QRadioButton* m_interval;
    QRadioButton* m_lastN;
    QCheckBox* m_fromSet;
    QCheckBox* m_toSet;
    QDateTimeEdit* m_from;
    QDateTimeEdit* m_to;
    QSpinBox* m_count;
    QPushButton* m_read;
    QPushButton* m_continue;
    QPlainTextEdit* m_diagnostics;
};
