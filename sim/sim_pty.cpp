#include "sim/sim_pty.h"

#include "protocol/frame_receiver.h"
#include "sim/sim_engine.h"
#include "sim/sim_error.h"

#include <QFile>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

struct TRate {
    int Baud;
    speed_t Speed;
};

constexpr TRate kRates[] = {
    {1200, B1200},     {2400, B2400},     {4800, B4800},     {9600, B9600},       {19200, B19200},
    {38400, B38400},   {57600, B57600},   {115200, B115200}, {230400, B230400},   {460800, B460800},
    {921600, B921600},
};

bool SpeedOf(int baud, speed_t& out)
{
    for (const TRate& r : kRates)
        if (r.Baud == baud) {
            out = r.Speed;
            return true;
        }
    return false;
}

QString ErrnoText(const char* what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

// Every byte costs 10 bit times: start, eight data bits, stop. Rounded up,
// so that the line is never faster than its rate.
std::chrono::nanoseconds WireTime(qint64 bytes, int baud)
{
    return std::chrono::nanoseconds((bytes * 10 * 1000000000LL + baud - 1) / baud);
}

} // namespace

TSimPty::TSimPty(TSimEngine& engine) : m_engine(engine), m_baud(engine.Device().Baud()) {}

TSimPty::~TSimPty()
{
    Stop();
}

bool TSimPty::SetBaudRate(int baud)
{
    speed_t s;
    if (!SpeedOf(baud, s))
        return false;
    m_baud = baud;
    return true;
}

void TSimPty::CloseAll()
{
    for (int* fd : {&m_master, &m_slave, &m_stop}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

void TSimPty::Start(const QString& linkPath)
{
    if (Running())
        return;
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0)
        throw ESimError(ErrnoText("posix_openpt"));
    char name[128] = {};
    if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0 || ::ptsname_r(m_master, name, sizeof name) != 0) {
        const QString text = ErrnoText("pseudo-terminal");
        CloseAll();
        throw ESimError(text);
    }
    m_path = QString::fromLocal8Bit(name);
    m_slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    m_stop = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_slave < 0 || m_stop < 0) {
        const QString text = ErrnoText(m_slave < 0 ? "open slave" : "eventfd");
        CloseAll();
        throw ESimError(text);
    }
    // Raw until the tool sets its own mode: a line discipline that echoes
    // would hand the simulator its own answers back as requests.
    termios tio{};
    ::tcgetattr(m_slave, &tio);
    ::cfmakeraw(&tio);
    speed_t speed = B19200;
    SpeedOf(m_baud, speed);
    ::cfsetspeed(&tio, speed);
    ::tcsetattr(m_slave, TCSANOW, &tio);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);

    if (!linkPath.isEmpty()) {
        const QByteArray link = QFile::encodeName(linkPath);
        struct stat st{};
        if (::lstat(link.constData(), &st) == 0) {
            // Only a link an earlier simulator left behind is taken over: one
            // to a pseudo-terminal that is gone. Anything else is someone's.
            char target[256] = {};
            const ssize_t n = S_ISLNK(st.st_mode) ? ::readlink(link.constData(), target, sizeof target - 1) : -1;
            struct stat there{};
            const bool stale = n > 0 && QByteArray(target, int(n)).startsWith("/dev/pts/") &&
                               ::stat(target, &there) != 0;
            if (!stale) {
                CloseAll();
                throw ESimError(QStringLiteral("%1 exists; give a path that does not").arg(linkPath));
            }
            ::unlink(link.constData());
        }
        if (::symlink(name, link.constData()) != 0) {
            const QString text = ErrnoText("symlink");
            CloseAll();
            throw ESimError(QStringLiteral("%1 (%2)").arg(text, linkPath));
        }
        m_link = linkPath;
    }
    m_thread = std::thread([this] { Serve(); });
}

void TSimPty::Stop()
{
    if (m_thread.joinable()) {
        const quint64 one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_stop, &one, sizeof one);
        m_thread.join();
    }
    if (!m_link.isEmpty()) {
        // Only our own link: someone may have put something else there since.
        const QByteArray link = QFile::encodeName(m_link);
        char target[256] = {};
        const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
        if (n > 0 && QString::fromLocal8Bit(target, int(n)) == m_path)
            ::unlink(link.constData());
        m_link.clear();
    }
    CloseAll();
}

bool TSimPty::RateMatches() const
{
    speed_t want;
    if (!SpeedOf(m_baud, want))
        return false;
    termios tio{};
    if (::tcgetattr(m_slave, &tio) != 0)
        return false;
    return ::cfgetospeed(&tio) == want;
}

bool TSimPty::WaitUntil(TClock::time_point until) const
{
    // A sleeping thread wakes tens of microseconds late, more on a busy or
    // virtual machine, and each late piece would make the line look slower
    // than its rate. So the last stretch is waited out awake.
    constexpr auto kAwake = std::chrono::microseconds(200);
    if (!SleepUntil(until - kAwake))
        return false;
    while (TClock::now() < until) {
    }
    return true;
}

bool TSimPty::SleepUntil(TClock::time_point until) const
{
    for (;;) {
        const auto left = std::max<qint64>(
            0, std::chrono::duration_cast<std::chrono::nanoseconds>(until - TClock::now()).count());
        timespec ts{static_cast<time_t>(left / 1000000000), static_cast<long>(left % 1000000000)};
        pollfd fd{m_stop, POLLIN, 0};
        const int r = ::ppoll(&fd, 1, &ts, nullptr);
        if (r > 0)
            return false;
        if (r == 0 || (r < 0 && errno != EINTR))
            return true;
    }
}

bool TSimPty::Send(const QByteArray& bytes, TClock::time_point& line)
{
    const int baud = m_baud;
    // About 2 ms of line time per write, so a reader sees the answer arrive
    // in pieces as it would from a serial port.
    const qsizetype chunk = std::max(1, baud / 10 / 500);
    // Each piece goes to the reader once its last bit would be in, reckoned
    // from when the first bit went out: never before a line could bring it,
    // and a late wake-up is caught up rather than added to the answer.
    const TClock::time_point start = line;
    for (qsizetype at = 0; at < bytes.size();) {
        const qsizetype n = std::min(chunk, bytes.size() - at);
        if (!WaitUntil(start + WireTime(at + n, baud)))
            return false;
        const ssize_t written = ::write(m_master, bytes.constData() + at, size_t(n));
        if (written < 0 && errno != EAGAIN && errno != EINTR)
            break; // the line is gone; nothing more to send
        if (written <= 0) {
            // Nobody reads the port and its input is full: what a closed port
            // would have lost anyway.
            pollfd fds[2] = {{m_master, POLLOUT, 0}, {m_stop, POLLIN, 0}};
            const int r = ::poll(fds, 2, 100);
            if (r > 0 && fds[1].revents)
                return false;
            if (r == 0) {
                ::tcflush(m_slave, TCIFLUSH);
                break;
            }
            continue;
        }
        at += written;
    }
    line = start + WireTime(bytes.size(), baud);
    return true;
}

std::vector<std::chrono::nanoseconds> TSimPty::Turnarounds() const
{
    std::lock_guard lock(m_turnLock);
    return m_turnarounds;
}

void TSimPty::ClearTurnarounds()
{
    std::lock_guard lock(m_turnLock);
    m_turnarounds.clear();
}

void TSimPty::Answer(const QByteArray& request)
{
    if (m_answerEnd != TClock::time_point{}) {
        std::lock_guard lock(m_turnLock);
        m_turnarounds.push_back(TClock::now() - m_answerEnd);
        m_answerEnd = {};
    }
    if (!RateMatches()) {
        ++m_ignored;
        return;
    }
    // The request is here at once, but on a line it would still be coming
    // in: the answer starts once it has come in whole, and the simulator's
    // own work meanwhile is hidden in that time, as a controller's would be.
    // Work that takes longer delays the answer.
    TClock::time_point line = TClock::now() + WireTime(request.size(), m_baud);
    const int baudBefore = m_engine.Device().Baud();
    const TSimReply reply = m_engine.Handle(request);
    line = std::max(line, TClock::now());
    if (!Send(reply.Echo, line) || reply.Wire.isEmpty())
        return;
    line += std::chrono::milliseconds(reply.DelayMs);
    if (!Send(reply.Wire, line))
        return;
    m_answerEnd = TClock::now();
    // A control-system speed this request wrote takes effect once its answer is out.
    if (const int baud = m_engine.Device().Baud(); baud != baudBefore)
        SetBaudRate(baud);
}

void TSimPty::Serve()
{
    // The line's pacing rests on this thread's sleeps; the default slack
    // would let each answer's last piece come up to 50 us late.
    ::prctl(PR_SET_TIMERSLACK, 1UL);
    TFrameReceiver receiver(TFrameReceiver::rvSerial);
    char buffer[256];
    for (;;) {
        pollfd fds[2] = {{m_master, POLLIN, 0}, {m_stop, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents)
            return;
        if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            // Not expected while the slave is held open; do not spin on it.
            if (!SleepUntil(TClock::now() + std::chrono::milliseconds(10)))
                return;
            continue;
        }
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n <= 0)
            continue;
        for (ssize_t i = 0; i < n; ++i) {
            const auto event = receiver.Feed(static_cast<quint8>(buffer[i]));
            if (event == TFrameReceiver::feFrame) {
                const QByteArray frame = receiver.Frame();
                receiver.Reset();
                Answer(frame);
            } else if (event == TFrameReceiver::feTooLong) {
                receiver.Reset();
            }
        }
    }
}
