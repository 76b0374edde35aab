#include "channels/com_canal.h"

#include "protocol/exceptions.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSerialPort>
#include <QSettings>
#include <QThread>

#include <limits>

#ifdef Q_OS_LINUX
#include <linux/serial.h>
#include <sys/ioctl.h>
#endif
#ifdef Q_OS_UNIX
#include <termios.h>
#endif

namespace {

const QString kGroup = QStringLiteral("ComPort");
const QString kCannotOpen = QStringLiteral("Не могу открыть COM порт");
// Pause after a wait for the port that failed at once.
constexpr int kFailedWaitPauseMs = 2;

// The rates a controller may be set to; the search walks them in a ring and
// never touches any other rate.
qint32 NextSearchRate(qint32 rate)
{
    switch (rate) {
    case 19200:
        return 38400;
    case 38400:
        return 57600;
    case 57600:
        return 19200;
    default:
        return 0;
    }
}

QSerialPort::StopBits StopBitsOf(TComStopBits bits)
{
    switch (bits) {
    case sbOneAndHalf:
        return QSerialPort::OneAndHalfStop;
    case sbTwo:
        return QSerialPort::TwoStop;
    default:
        return QSerialPort::OneStop;
    }
}

QSerialPort::Parity ParityOf(TComParity parity)
{
    switch (parity) {
    case prOdd:
        return QSerialPort::OddParity;
    case prEven:
        return QSerialPort::EvenParity;
    case prMark:
        return QSerialPort::MarkParity;
    case prSpace:
        return QSerialPort::SpaceParity;
    default:
        return QSerialPort::NoParity;
    }
}

// QSerialPort knows RTS/CTS and XON/XOFF handshakes only. The remaining
// properties (RTS raised only while sending, DSR/DTR handshakes, the special
// characters, parity replacement, buffer sizes) have no counterpart there;
// they are kept as stored values so that the settings survive a round trip.
QSerialPort::FlowControl FlowControlOf(const TComPortSettings& s)
{
    if (s.XonXoffIn || s.XonXoffOut)
        return QSerialPort::SoftwareControl;
    if (s.ControlRTS == rtsHandshake || s.OutCTSFlow)
        return QSerialPort::HardwareControl;
    return QSerialPort::NoFlowControl;
}

// A QSerialPort belongs to one thread: its notifiers may be switched and its
// children created only there. The channel is used by the main thread and by
// the driver thread (never both at once), and the driver thread runs no event
// loop. So between operations the port belongs to no thread at all; each
// operation takes it over for the calling thread and lets it go at the end.
// No thread then ever delivers the port's events, and all its I/O goes
// through the blocking waitFor... calls, which work on any thread.
class TPortLease {
public:
    explicit TPortLease(std::unique_ptr<QSerialPort>& port) : m_port(port)
    {
        if (m_port && m_port->thread() != QThread::currentThread())
            m_port->moveToThread(QThread::currentThread());
    }
    ~TPortLease()
    {
        if (!m_port)
            return;
        // Moving away makes the port's socket notifiers post themselves a
        // deferred re-enable, which no thread ever delivers here. Left
        // alone, those events went back and forth with every lease, one
        // more each time, and every move walked them all: an exchange cost
        // grew with the number made before it.
        QCoreApplication::removePostedEvents(m_port.get());
        for (QObject* child : m_port->findChildren<QObject*>())
            QCoreApplication::removePostedEvents(child);
        m_port->moveToThread(nullptr);
    }
    TPortLease(const TPortLease&) = delete;
    TPortLease& operator=(const TPortLease&) = delete;

private:
    std::unique_ptr<QSerialPort>& m_port;
};

}  // namespace

TKelvoCOMCanal::TKelvoCOMCanal(QObject* parent) : TKelvoCanal(parent) {}

TKelvoCOMCanal::~TKelvoCOMCanal()
{
    TPortLease lease(m_port);
    ClosePort();
}

bool TKelvoCOMCanal::Connected() const
{
    return m_open.load();
}

QString TKelvoCOMCanal::GetName() const
{
    return m_settings.Port;
}

void TKelvoCOMCanal::SetName(const QString& name)
{
    const bool previous = Connected();
    {
        TPortLease lease(m_port);
        ClosePort();
    }
    m_settings.Port = ComPortName(name);
    NotifyState(previous);
}

void TKelvoCOMCanal::Open()
{
    const bool previous = Connected();
    {
        TPortLease lease(m_port);
        if (!m_port)
            OpenPort();
    }
    m_baudConfirmed = false;
    NotifyState(previous);
}

void TKelvoCOMCanal::Close()
{
    const bool previous = Connected();
    {
        TPortLease lease(m_port);
        ClosePort();
    }
    NotifyState(previous);
}

void TKelvoCOMCanal::Ping()
{
    bool lost = false;
    {
        TPortLease lease(m_port);
        if (!m_port)
            return;
        m_port->clearError();
        if (!WriteAll(QByteArray(1, '\0')))
            lost = CheckPortLost();
    }
    if (lost)
        NotifyState(true);
}

bool TKelvoCOMCanal::LoadSettings(QSettings& settings)
{
    if (!settings.childGroups().contains(kGroup))
        return true;
    settings.beginGroup(kGroup);
    const std::optional<TComPortSettings> loaded = LoadComPortSettings(settings);
    settings.endGroup();

    const bool previous = Connected();
    {
        TPortLease lease(m_port);
        if (loaded) {
            ApplyChangedSettings(*loaded);
        } else {
            ClosePort();
            m_settings = TComPortSettings();
        }
    }
    NotifyState(previous);
    return loaded.has_value();
}

bool TKelvoCOMCanal::SaveSettings(QSettings& settings)
{
    if (!settings.isWritable())
        return false;
    settings.beginGroup(kGroup);
    SaveComPortSettings(settings, m_settings);
    settings.endGroup();
    return settings.status() == QSettings::NoError;
}

void TKelvoCOMCanal::SetPortSettings(const QString& name, qint32 baud, qint32 writePerByte, qint32 writeConstant,
                                     qint32 readPerByte, qint32 readConstant, qint32 readInterval)
{
    TComPortSettings s = m_settings;
    s.Port = ComPortName(name);
    if (baud > 0) {
        s.BaudRate = 0;
        s.CustomBaudRate = baud;
    }
    s.WriteTotalMultiplier = writePerByte;
    s.WriteTotalConstant = writeConstant;
    s.ReadTotalMultiplier = readPerByte;
    s.ReadTotalConstant = readConstant;
    s.ReadInterval = readInterval;
    SetSettings(s);
}

void TKelvoCOMCanal::SetSettings(const TComPortSettings& settings)
{
    TComPortSettings s = settings;
    s.Port = ComPortName(s.Port);
    const bool previous = Connected();
    {
        TPortLease lease(m_port);
        ApplyChangedSettings(s);
    }
    NotifyState(previous);
}

void TKelvoCOMCanal::SetBaudRate(qint32 rate)
{
    {
        TPortLease lease(m_port);
        SetRateInUse(rate);
    }
    m_baudConfirmed = false;
}

bool TKelvoCOMCanal::Exchange(const QByteArray& request, QByteArray& answer, const QString& comment)
{
    const qint32 startRate = BaudRate();
    for (;;) {
        TTransfer t;
        try {
            Attempt(request, comment, t);
        } catch (...) {
            answer = t.Stored;
            throw;
        }
        answer = t.Stored;
        // A port that took no request, or went away, says nothing about
        // the rate.
        if (t.SendFailed || t.Lost || m_baudConfirmed)
            return t.Frame;
        if (t.Frame || !t.Stored.isEmpty()) {
            m_baudConfirmed = true;
            return t.Frame;
        }
        const qint32 next = NextSearchRate(BaudRate());
        if (next == 0)
            return false;
        {
            TPortLease lease(m_port);
            SetRateInUse(next);
        }
        if (next == startRate)
            return false;
    }
}

void TKelvoCOMCanal::Attempt(const QByteArray& request, const QString& comment, TTransfer& t)
{
    t = TTransfer();
    if (!Connected()) {
        {
            TPortLease lease(m_port);
            OpenPort();
        }
        NotifyState(false);
        // A handler of the state event closed the port again.
        if (!Connected())
            return;
    }
    {
        TPortLease lease(m_port);
        Transfer(request, comment, t);
    }
    if (!Connected())
        NotifyState(true);
}

bool TKelvoCOMCanal::SendBytes(const QByteArray& bytes, QString& failure)
{
    m_port->clear(QSerialPort::AllDirections);
    m_port->clearError();
    const bool toggle = m_settings.ControlRTS == rtsToggle && !m_rtsByKernel;
    if (toggle && !SetRtsForSend(true))
        WarnNoRts();
    const bool written = WriteAll(bytes);
    if (toggle)
        SetRtsForSend(false);
    if (written)
        return true;
    failure = m_port->error() == QSerialPort::NoError || m_port->error() == QSerialPort::TimeoutError
                  ? QStringLiteral("за время записи отправлено не всё")
                  : m_port->errorString();
    CheckPortLost();
    return false;
}

bool TKelvoCOMCanal::SetRtsForSend(bool on)
{
    m_port->clearError();
    const bool ok = m_port->setRequestToSend(on);
    if (!ok)
        m_rtsError = m_port->errorString();
    m_port->clearError();
    return ok;
}

// A line without RTS (a pseudo-terminal, a plain adapter) still carries the
// requests; saying so once per opening is enough.
void TKelvoCOMCanal::WarnNoRts()
{
    if (m_rtsWarned)
        return;
    m_rtsWarned = true;
    LogMessage(QStringLiteral("Не удалось установить линию RTS: ") + m_rtsError);
}

// The kernel switches RTS exactly around the bits on the line; by hand the
// drain after the write stands in for that. Between writes RTS is low, so
// that an RS-485 adapter listens.
void TKelvoCOMCanal::SetUpRtsToggle()
{
    const bool toggle = m_settings.ControlRTS == rtsToggle;
    bool byKernel = false;
#ifdef Q_OS_LINUX
    serial_rs485 rs485{};
    const int fd = int(m_port->handle());
    if (::ioctl(fd, TIOCGRS485, &rs485) == 0) {
        if (toggle) {
            rs485.flags |= SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND;
            rs485.flags &= ~quint32(SER_RS485_RTS_AFTER_SEND);
        } else {
            rs485.flags &= ~quint32(SER_RS485_ENABLED);
        }
        byKernel = ::ioctl(fd, TIOCSRS485, &rs485) == 0 && toggle;
    }
#endif
    m_rtsByKernel = byKernel;
    m_rtsWarned = false;
    if (toggle && !byKernel && !SetRtsForSend(false))
        WarnNoRts();
}

TArrival TKelvoCOMCanal::ReadArrived(QByteArray& into, qsizetype max, const QDeadlineTimer& deadline)
{
    for (;;) {
        if (!m_port)
            return TArrival::Closed;
        if (m_port->bytesAvailable() > 0) {
            into += m_port->read(max);
            return TArrival::Bytes;
        }
        if (deadline.hasExpired())
            return TArrival::Deadline;
        // Without an event loop the port fills its buffer only inside a
        // wait, which returns as soon as bytes come.
        m_port->clearError();
        if (m_port->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            continue;
        if (CheckPortLost())
            return TArrival::Closed;
        const QSerialPort::SerialPortError error = m_port->error();
        if (error != QSerialPort::NoError && error != QSerialPort::TimeoutError)
            QThread::msleep(kFailedWaitPauseMs);  // a wait that failed at once must not spin
    }
}

qsizetype TKelvoCOMCanal::EchoToSuppress(const QByteArray& request) const
{
    return m_echo ? request.size() : 0;
}

bool TKelvoCOMCanal::WriteAll(const QByteArray& bytes)
{
    if (m_port->write(bytes) != bytes.size())
        return false;
    // The write time-outs bound the whole write as they would on Windows;
    // with both at 0 (no bound there) the answer time-out bounds it instead.
    qint64 budget = qint64(quint32(m_settings.WriteTotalConstant)) +
                    qint64(quint32(m_settings.WriteTotalMultiplier)) * bytes.size();
    if (budget <= 0)
        budget = Timeout();
    budget = qMin<qint64>(budget, std::numeric_limits<int>::max());
    QElapsedTimer started;
    started.start();
    while (m_port->bytesToWrite() > 0) {
        const qint64 left = budget - started.elapsed();
        if (left <= 0 || !m_port->waitForBytesWritten(int(left)))
            break;
    }
    if (m_port->bytesToWrite() != 0)
        return false;
#ifdef Q_OS_UNIX
    // Written to the driver is not yet sent: RTS may drop only after the
    // last bit has left the line.
    if (m_settings.ControlRTS == rtsToggle && !m_rtsByKernel)
        ::tcdrain(int(m_port->handle()));
#endif
    return true;
}

void TKelvoCOMCanal::OpenPort()
{
    if (m_port)
        return;
    auto port = std::make_unique<QSerialPort>();
    port->setPortName(m_settings.Port);
    // Set before opening, the line settings are applied by the opening
    // itself, and a setting the port refuses makes the opening fail.
    port->setBaudRate(m_settings.Rate());
    port->setDataBits(QSerialPort::DataBits(m_settings.DataBits));
    port->setParity(ParityOf(m_settings.Parity));
    port->setStopBits(StopBitsOf(m_settings.StopBits));
    port->setFlowControl(FlowControlOf(m_settings));
    if (!port->open(QIODevice::ReadWrite))
        throw ENoPortException(kCannotOpen + QLatin1Char(' ') + m_settings.Port + QStringLiteral(": ") +
                               port->errorString());
    m_port = std::move(port);
    m_open = true;
    ForgetLineEcho();
    ApplyLineSettings(false);
    SetUpRtsToggle();
}

void TKelvoCOMCanal::ClosePort()
{
    if (!m_port)
        return;
    m_port->close();
    m_port.reset();
    m_open = false;
}

// Applies the settings to the open port. A pseudo-terminal or a plain
// adapter may refuse the modem lines: that is worth a note in the log, not a
// failure of the link.
void TKelvoCOMCanal::ApplyLineSettings(bool rateOnly)
{
    if (!m_port)
        return;
    auto check = [this](bool ok, const QString& what) {
        if (!ok)
            LogMessage(QStringLiteral("Не удалось установить %1: %2").arg(what, m_port->errorString()));
        m_port->clearError();
    };
    check(m_port->setBaudRate(m_settings.Rate()), QStringLiteral("скорость %1").arg(m_settings.Rate()));
    if (rateOnly)
        return;
    check(m_port->setDataBits(QSerialPort::DataBits(m_settings.DataBits)), QStringLiteral("число бит данных"));
    check(m_port->setParity(ParityOf(m_settings.Parity)), QStringLiteral("контроль четности"));
    check(m_port->setStopBits(StopBitsOf(m_settings.StopBits)), QStringLiteral("число стоп-бит"));
    check(m_port->setFlowControl(FlowControlOf(m_settings)), QStringLiteral("управление потоком"));
    if (m_settings.ControlDTR != dtrHandshake)
        check(m_port->setDataTerminalReady(m_settings.ControlDTR == dtrEnable), QStringLiteral("линию DTR"));
    if (m_settings.ControlRTS == rtsEnable || m_settings.ControlRTS == rtsDisable)
        check(m_port->setRequestToSend(m_settings.ControlRTS == rtsEnable), QStringLiteral("линию RTS"));
}

void TKelvoCOMCanal::ApplyChangedSettings(const TComPortSettings& settings)
{
    const bool renamed = settings.Port != m_settings.Port;
    m_settings = settings;
    if (renamed) {
        ClosePort();
    } else if (m_port) {
        ApplyLineSettings(false);
        SetUpRtsToggle();
    }
}

void TKelvoCOMCanal::SetRateInUse(qint32 rate)
{
    if (rate <= 0)
        return;
    m_settings.BaudRate = 0;
    m_settings.CustomBaudRate = rate;
    ApplyLineSettings(true);
}

bool TKelvoCOMCanal::CheckPortLost()
{
    if (!m_port)
        return false;
    const QSerialPort::SerialPortError error = m_port->error();
    if (error != QSerialPort::ReadError && error != QSerialPort::ResourceError)
        return false;
    // The port would keep reporting the same error: the device is gone.
    LogMessage(m_port->errorString());
    ClosePort();
    return true;
}
