#pragma once
// The image mode's only window: kelvo740 PORT FILE applies the image FILE to
// the controller on the serial port PORT and ends with exit code 0 once all
// of it is written. Until then it shows the step it is at; a run that fails
// shows why and waits for "Закрыть" (exit code 1).

#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class TDevImageRun;
class TKelvoDriver;

class TfDevImage : public QWidget {
    Q_OBJECT
public:
    // Creates the driver on a serial channel; errorsIni is the device error
    // texts file (none when empty or missing).
    TfDevImage(const QString& port, const QString& imagePath, const QString& errorsIni = QString(),
               QWidget* parent = nullptr);
    ~TfDevImage() override;

    // Tests put the simulator's channel in before the window is shown.
    TKelvoDriver* Driver() const { return m_driver.get(); }
    int ExitCode() const { return m_exitCode; }
    QString LabelText() const;
    bool Ended() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Begin();
    void EndWithMessage(const QString& message);

    const QString m_port;
    const QString m_imagePath;
    std::unique_ptr<TKelvoDriver> m_driver;
    // Goes before the driver, which may still finish a batch as it stops.
    std::unique_ptr<TDevImageRun> m_run;
    QLabel* m_label = nullptr;
    QWidget* m_bottom = nullptr;
    QPushButton* m_close = nullptr;
    bool m_started = false;
    int m_exitCode = 1;
};
