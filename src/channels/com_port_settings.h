#pragma once
// The serial port's stored properties: what the link settings dialog edits and
// what is kept in the settings group "ComPort", one value per property. Plain
// values; applying them to a real port is the serial channel's business.

#include <QString>

#include <optional>

class QSettings;

enum TComStopBits { sbOne, sbOneAndHalf, sbTwo };
enum TComParity { prNone, prOdd, prEven, prMark, prSpace };
enum TComRtsControl { rtsDisable, rtsEnable, rtsHandshake, rtsToggle };
enum TComDtrControl { dtrDisable, dtrEnable, dtrHandshake };
// The summary of the flow-control properties as the settings store it.
enum TComFlowControl { fcNone, fcHardware, fcSoftware, fcCustom };

struct TComPortSettings {
    QString Port = QStringLiteral("COM1");
    // A standard rate, or 0 for the custom rate that follows.
    qint32 BaudRate = 0;
    qint32 CustomBaudRate = 19200;
    TComStopBits StopBits = sbOne;
    int DataBits = 8;
    TComParity Parity = prNone;
    TComFlowControl FlowControl = fcCustom;
    quint8 EventChar = 0;
    bool DiscardNull = false;
    bool ParityCheck = false;
    bool ParityReplace = false;
    quint8 ParityReplaceChar = 0;
    qint32 OutputBufferSize = 1024;
    qint32 InputBufferSize = 1024;
    // Milliseconds in the sense of the Win32 communication time-outs; a read
    // interval of -1 (all bits set) with zero read totals returns at once.
    qint32 ReadInterval = -1;
    qint32 ReadTotalConstant = 0;
    qint32 ReadTotalMultiplier = 0;
    qint32 WriteTotalConstant = 1000;
    qint32 WriteTotalMultiplier = 100;
    TComRtsControl ControlRTS = rtsToggle;
    TComDtrControl ControlDTR = dtrEnable;
    bool DSRSensitivity = false;
    bool OutCTSFlow = false;
    bool OutDSRFlow = false;
    bool TxContinueOnXoff = false;
    bool XonXoffIn = false;
    bool XonXoffOut = false;
    quint8 XoffChar = 0x13;
    quint8 XonChar = 0x11;

    // The rate in use.
    qint32 Rate() const { return BaudRate > 0 ? BaudRate : CustomBaudRate; }
    bool operator==(const TComPortSettings&) const = default;
};

// Port lists show "name*description": only the part before the first "*"
// names the port.
QString ComPortName(const QString& listEntry);

// Both work on the settings' current group.
void SaveComPortSettings(QSettings& settings, const TComPortSettings& port);
// Nothing when any value is missing or cannot be read.
std::optional<TComPortSettings> LoadComPortSettings(const QSettings& settings);
