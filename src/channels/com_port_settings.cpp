/*
 * Writes a TComPortSettings to the settings' current group and reads it back, with enumerations
 * stored by their names and characters stored as integers; it also cuts a port name out of a
 * port-list entry. Loading goes through TReader, whose failure flag never resets: after a missing
 * key or a bad value, every later read returns a zero value and the load yields nothing. Each name
 * list must keep its enumeration's order, because saving indexes a list by the enum value and
 * loading casts the matched index back to the enum.
 */
#include "channels/com_port_settings.h"

#include <QSettings>
#include <QStringList>

#include <limits>

namespace {

// Enumerations are stored by name so that a hand-edited file stays readable.
const QStringList kStopBitsNames = {QStringLiteral("1"), QStringLiteral("1.5"), QStringLiteral("2")};
const QStringList kParityNames = {QStringLiteral("None"), QStringLiteral("Odd"), QStringLiteral("Even"),
                                  QStringLiteral("Mark"), QStringLiteral("Space")};
const QStringList kRtsNames = {QStringLiteral("Disable"), QStringLiteral("Enable"), QStringLiteral("Handshake"),
                               QStringLiteral("Toggle")};
const QStringList kDtrNames = {QStringLiteral("Disable"), QStringLiteral("Enable"), QStringLiteral("Handshake")};
const QStringList kFlowNames = {QStringLiteral("None"), QStringLiteral("Hardware"), QStringLiteral("Software"),
                                QStringLiteral("Custom")};
// Written in place of a number when BaudRate is 0, and matched case-insensitively on load; any
// other text must parse as a positive integer.
const QString kCustomRate = QStringLiteral("Custom");

// Reads the values of one group; the first value that is missing or cannot
// be read spoils the whole load.
class TReader {
public:
    // Keeps only a reference, so the settings object must outlive the reader; the reader starts in
    // the good state.
    explicit TReader(const QSettings& settings) : m_settings(settings) {}

    bool Ok() const { return m_ok; }

    QString Text(const QString& name)
    {
        const QVariant v = Value(name);
        return m_ok ? v.toString() : QString();
    }

    // Converts with QVariant::toLongLong, so a stored "8" passes, while "8 bits" or a number
    // outside [min, max] clears the flag; every failure returns 0.
    qint64 Integer(const QString& name, qint64 min, qint64 max)
    {
        const QVariant v = Value(name);
        if (!m_ok)
            return 0;
        bool ok = false;
        const qint64 n = v.toLongLong(&ok);
        if (!ok || n < min || n > max) {
            m_ok = false;
            return 0;
        }
        return n;
    }

    // A Win32 time-out is an unsigned 32-bit number; the settings dialog
    // shows "all bits set" as -1, so both spellings are read.
    qint32 Timeout(const QString& name)
    {
        // The range admits both the signed and the unsigned spelling, and the two casts fold them
        // together: "4294967295" becomes quint32 0xFFFFFFFF and then qint32 -1, the same as "-1";
        // 3000000000 comes back negative.
        return qint32(quint32(Integer(name, std::numeric_limits<qint32>::min(),
                                      std::numeric_limits<quint32>::max())));
    }

    // The 0 to 255 range makes the narrowing cast lossless.
    quint8 Char(const QString& name) { return quint8(Integer(name, 0, 255)); }

    // Accepts a real bool or, after trimming and case-insensitively, the text true, 1, false or 0;
    // anything else, such as "yes", fails the load and yields false.
    bool Flag(const QString& name)
    {
        const QVariant v = Value(name);
        if (!m_ok)
            return false;
        if (v.typeId() == QMetaType::Bool)
            return v.toBool();
        const QString s = v.toString().trimmed().toLower();
        if (s == QLatin1String("true") || s == QLatin1String("1"))
            return true;
        if (s != QLatin1String("false") && s != QLatin1String("0"))
            m_ok = false;
        return false;
    }

    // Returns the index of the name that matches the trimmed text case-insensitively, so "even"
    // gives 2 from kParityNames; no match fails the load and yields 0.
    int Choice(const QString& name, const QStringList& names)
    {
        const QString s = Text(name).trimmed();
        if (!m_ok)
            return 0;
        for (int i = 0; i < names.size(); ++i) {
            if (names[i].compare(s, Qt::CaseInsensitive) == 0)
                return i;
        }
        m_ok = false;
        return 0;
    }

private:
    // Every read passes through here: after the first failure the settings are no longer
    // consulted, and a missing key sets the failure.
    QVariant Value(const QString& name)
    {
        if (!m_ok)
            return QVariant();
        if (!m_settings.contains(name)) {
            m_ok = false;
            return QVariant();
        }
        return m_settings.value(name);
    }

    const QSettings& m_settings;
    bool m_ok = true;
};

}  // namespace

// "COM3*USB adapter" gives "COM3"; an entry without "*" is returned whole, and one that starts
// with "*" gives an empty name.
QString ComPortName(const QString& listEntry)
{
    const qsizetype star = listEntry.indexOf(QLatin1Char('*'));
    return star < 0 ? listEntry : listEntry.left(star);
}

// Writes every property each time, so a later load finds every key it requires; the quint8
// characters are widened to int so they are stored as numbers and not as characters.
void SaveComPortSettings(QSettings& settings, const TComPortSettings& port)
{
    settings.setValue(QStringLiteral("Port"), port.Port);
    // BaudRate 0 is saved as "Custom"; CustomBaudRate is saved in either case because loading
    // requires it in both.
    settings.setValue(QStringLiteral("BaudRate"),
                      port.BaudRate > 0 ? QString::number(port.BaudRate) : kCustomRate);
    settings.setValue(QStringLiteral("CustomBaudRate"), port.CustomBaudRate);
    settings.setValue(QStringLiteral("StopBits"), kStopBitsNames[port.StopBits]);
    settings.setValue(QStringLiteral("DataBits"), port.DataBits);
    settings.setValue(QStringLiteral("Parity"), kParityNames[port.Parity]);
    settings.setValue(QStringLiteral("FlowControl"), kFlowNames[port.FlowControl]);
    settings.setValue(QStringLiteral("EventChar"), int(port.EventChar));
    settings.setValue(QStringLiteral("DiscardNull"), port.DiscardNull);
    settings.setValue(QStringLiteral("Parity.Check"), port.ParityCheck);
    settings.setValue(QStringLiteral("Parity.Replace"), port.ParityReplace);
    settings.setValue(QStringLiteral("Parity.ReplaceChar"), int(port.ParityReplaceChar));
    settings.setValue(QStringLiteral("Buffer.OutputSize"), port.OutputBufferSize);
    settings.setValue(QStringLiteral("Buffer.InputSize"), port.InputBufferSize);
    settings.setValue(QStringLiteral("Timeouts.ReadInterval"), port.ReadInterval);
    settings.setValue(QStringLiteral("Timeouts.ReadTotalConstant"), port.ReadTotalConstant);
    settings.setValue(QStringLiteral("Timeouts.ReadTotalMultiplier"), port.ReadTotalMultiplier);
    settings.setValue(QStringLiteral("Timeouts.WriteTotalConstant"), port.WriteTotalConstant);
    settings.setValue(QStringLiteral("Timeouts.WriteTotalMultiplier"), port.WriteTotalMultiplier);
    settings.setValue(QStringLiteral("FlowControl.ControlRTS"), kRtsNames[port.ControlRTS]);
    settings.setValue(QStringLiteral("FlowControl.ControlDTR"), kDtrNames[port.ControlDTR]);
    settings.setValue(QStringLiteral("FlowControl.DSRSensitivity"), port.DSRSensitivity);
    settings.setValue(QStringLiteral("FlowControl.OutCTSFlow"), port.OutCTSFlow);
    settings.setValue(QStringLiteral("FlowControl.OutDSRFlow"), port.OutDSRFlow);
    settings.setValue(QStringLiteral("FlowControl.TxContinueOnXoff"), port.TxContinueOnXoff);
    settings.setValue(QStringLiteral("FlowControl.XonXoffIn"), port.XonXoffIn);
    settings.setValue(QStringLiteral("FlowControl.XonXoffOut"), port.XonXoffOut);
    settings.setValue(QStringLiteral("FlowControl.XoffChar"), int(port.XoffChar));
    settings.setValue(QStringLiteral("FlowControl.XonChar"), int(port.XonChar));
}

std::optional<TComPortSettings> LoadComPortSettings(const QSettings& settings)
{
    // Upper bound for the qint32 fields read through Integer, so their casts never truncate.
    const qint64 maxInt = std::numeric_limits<qint32>::max();
    TReader r(settings);
    TComPortSettings port;
    port.Port = r.Text(QStringLiteral("Port"));
    // When BaudRate is missing, r is no longer Ok, so parsing is skipped and the final check
    // returns nothing. "Custom" leaves BaudRate at 0 so Rate() uses CustomBaudRate; "9600" gives
    // 9600; "0" or "fast" returns nothing at once.
    const QString rate = r.Text(QStringLiteral("BaudRate")).trimmed();
    if (r.Ok() && rate.compare(kCustomRate, Qt::CaseInsensitive) != 0) {
        bool ok = false;
        port.BaudRate = rate.toInt(&ok);
        if (!ok || port.BaudRate <= 0)
            return std::nullopt;
    }
    // Required even when a standard rate is set, and it must be at least 1.
    port.CustomBaudRate = qint32(r.Integer(QStringLiteral("CustomBaudRate"), 1, maxInt));
    // The index from Choice is cast straight to the enum, which is correct only while
    // kStopBitsNames follows TComStopBits.
    port.StopBits = TComStopBits(r.Choice(QStringLiteral("StopBits"), kStopBitsNames));
    // Any data-bit count outside 5 to 8 fails the whole load.
    port.DataBits = int(r.Integer(QStringLiteral("DataBits"), 5, 8));
    port.Parity = TComParity(r.Choice(QStringLiteral("Parity"), kParityNames));
    port.FlowControl = TComFlowControl(r.Choice(QStringLiteral("FlowControl"), kFlowNames));
    port.EventChar = r.Char(QStringLiteral("EventChar"));
    port.DiscardNull = r.Flag(QStringLiteral("DiscardNull"));
    port.ParityCheck = r.Flag(QStringLiteral("Parity.Check"));
    port.ParityReplace = r.Flag(QStringLiteral("Parity.Replace"));
    port.ParityReplaceChar = r.Char(QStringLiteral("Parity.ReplaceChar"));
    port.OutputBufferSize = qint32(r.Integer(QStringLiteral("Buffer.OutputSize"), 0, maxInt));
    port.InputBufferSize = qint32(r.Integer(QStringLiteral("Buffer.InputSize"), 0, maxInt));
    port.ReadInterval = r.Timeout(QStringLiteral("Timeouts.ReadInterval"));
    port.ReadTotalConstant = r.Timeout(QStringLiteral("Timeouts.ReadTotalConstant"));
    port.ReadTotalMultiplier = r.Timeout(QStringLiteral("Timeouts.ReadTotalMultiplier"));
    port.WriteTotalConstant = r.Timeout(QStringLiteral("Timeouts.WriteTotalConstant"));
    port.WriteTotalMultiplier = r.Timeout(QStringLiteral("Timeouts.WriteTotalMultiplier"));
    port.ControlRTS = TComRtsControl(r.Choice(QStringLiteral("FlowControl.ControlRTS"), kRtsNames));
    port.ControlDTR = TComDtrControl(r.Choice(QStringLiteral("FlowControl.ControlDTR"), kDtrNames));
    port.DSRSensitivity = r.Flag(QStringLiteral("FlowControl.DSRSensitivity"));
    port.OutCTSFlow = r.Flag(QStringLiteral("FlowControl.OutCTSFlow"));
    port.OutDSRFlow = r.Flag(QStringLiteral("FlowControl.OutDSRFlow"));
    port.TxContinueOnXoff = r.Flag(QStringLiteral("FlowControl.TxContinueOnXoff"));
    port.XonXoffIn = r.Flag(QStringLiteral("FlowControl.XonXoffIn"));
    port.XonXoffOut = r.Flag(QStringLiteral("FlowControl.XonXoffOut"));
    port.XoffChar = r.Char(QStringLiteral("FlowControl.XoffChar"));
    port.XonChar = r.Char(QStringLiteral("FlowControl.XonChar"));
    // After a failure, later reads returned zero values, so the partly filled port is thrown away
    // here and not returned.
    if (!r.Ok())
        return std::nullopt;
    return port;
}
