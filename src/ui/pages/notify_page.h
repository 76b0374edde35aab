#pragma once
// The page "Уведомления": the three phone numbers the controller sends its
// SMS to, and which events it reports to its journal and to each phone. Both
// are read together and written back together.

#include "model/notify_settings.h"

#include <QWidget>

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTextEdit;
class TNotifyGridModel;
class TWorkbench;

class TNotifyPage : public QWidget {
    Q_OBJECT
public:
    // The phone fields' edit mask: "+", up to three more digits, then
    // d(ddd)ddd-dd-dd, blanks where no digit is: 19 characters.
    static const QString kPhoneMask;

    explicit TNotifyPage(TWorkbench& bench);

    QLineEdit* PhoneEdit(int phone) const { return m_phones[size_t(phone)]; }
    QLabel* PhoneLabel(int phone) const { return m_phoneLabels[size_t(phone)]; }
    QTextEdit* HelpBox() const { return m_help; }
    QTableView* Grid() const { return m_grid; }
    TNotifyGridModel* GridModel() const { return m_model; }
    QPushButton* ReadButton() const { return m_read; }
    QPushButton* WriteButton() const { return m_write; }
    const TNotifySettings& Settings() const { return m_settings; }

    // "Считать все" and "Записать все", after the device's ID when there is none.
    void ReadAll();
    void WriteAll();
    // The help of the key in the description box; the box is hidden when
    // there is no such help.
    bool ShowHelp(const QString& key);

private:
    void StartRead();
    void TakeRead(const TRegArray& answers);
    void StartWrite(const TRegArray& regs);
    void UpdateButtons();

    TWorkbench& m_bench;
    TNotifySettings m_settings;
    // The controller the settings were read from: they are never written
    // to another one.
    quint32 m_readFrom = 0;
    std::array<QLabel*, kPhoneCount> m_phoneLabels{};
    std::array<QLineEdit*, kPhoneCount> m_phones{};
    QTextEdit* m_help;
    TNotifyGridModel* m_model;
    QTableView* m_grid;
    QPushButton* m_read;
    QPushButton* m_write;
};
