#pragma once
// "Произвольный параметр": reads, polls or writes one register that need not
// be in the catalogue. The engineer types the register number, says what it
// belongs to (device, side, hose, protocol, tank, terminal, or the rest of
// the address written out) and picks the value format or lets the tool find
// it. Made once with the main window; polling goes on while it is hidden.

#include "protocol/register_address.h"

#include <QDialog>
#include <QList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QTimer;
class QToolButton;
class TWorkbench;
struct TRegRec;

class TfRandPar : public QDialog {
    Q_OBJECT
public:
    // What the register belongs to, in the order of the radio buttons.
    enum TBelonging { bDevice, bSide, bHose, bProtocol, bTank, bTerminal, bOther, kBelongingCount };

    static constexpr int kStatusClearMs = 5000;
    // The MIME type that marks a drag from the read field.
    static inline const QString kReadValueMime = QStringLiteral("application/x-kelvo-read-value");

    TfRandPar(TWorkbench& bench, QWidget* parent = nullptr);

    // bbReadClick and PngBitBtn1Click.
    void Read();
    void Write();

    QString StatusText() const;
    void SetBelonging(TBelonging belonging);

    QLineEdit* eCode = nullptr;
    QLineEdit* eOther = nullptr;
    QList<QRadioButton*> Belonging; // rbDev ... rbOther
    QList<QSpinBox*> Numbers;       // the spin box of each button; null for rbDev and rbOther
    QComboBox* cbFormat = nullptr;
    QLineEdit* eReadValue = nullptr;
    QLineEdit* eWriteValue = nullptr;
    QToolButton* bbRead = nullptr;
    QToolButton* PngBitBtn1 = nullptr;
    QCheckBox* chReadPoll = nullptr;

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* BuildAddressGroup();
    QWidget* BuildFormatGroup();
    QWidget* BuildOperationsGroup();
    // The register's address; false when there is none to use (no number,
    // or a bad full address, which is reported).
    bool Address(TRegAddress& addr) const;
    // Refuses with a box when another batch runs.
    bool DriverIdle() const;
    void ReadEnded(const QString& errText, const TRegRec& reg);
    void PollMessage();
    void ShowStatus(const QString& text);

    TWorkbench& m_bench;
    QLabel* m_status = nullptr;
    QTimer* m_statusClear = nullptr;
};
