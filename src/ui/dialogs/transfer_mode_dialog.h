#pragma once
// "Смена режима подключения устройства": explains entering or leaving the
// transfer mode. Leaving it counts down ten seconds without keep-alives, the
// time the connected device needs to drop back to its own mode.

#include <QDialog>

class QLabel;
class QPushButton;
class QTextEdit;
class QTimer;

class TfOverMode : public QDialog {
    Q_OBJECT
public:
    static constexpr int kCountFrom = 10;

    explicit TfOverMode(QWidget* parent = nullptr);

    // Loads the help of EnterOverMode or LeaveOverMode (an absent text leaves
    // the box empty); with leaving, "OK" starts the count instead of closing.
    void Prepare(bool leaving);
    QTextEdit* View() const { return m_view; }
    QLabel* CountLabel() const { return m_count; }
    QPushButton* OkButton() const { return m_ok; }
    int Count() const { return m_remaining; }
    // Tests shorten the second.
    void SetTickInterval(int ms);

signals:
    // The count has started: the keep-alive stops, and one goes out at once.
    void CountdownStarted();

protected:
    void done(int result) override;

private:
    void OkClicked();
    void Tick();

    QTextEdit* m_view;
    QLabel* m_count;
    QPushButton* m_ok;
    QTimer* m_timer;
    bool m_leaving = false;
    int m_remaining = kCountFrom;
};
