#pragma once
// Test fixture: a scripted controller behind a pseudo-terminal. The serial
// channel opens the slave side by its path like any port; the peer sits on
// the master side, takes each request frame and answers by its script. It
// keeps a slave descriptor of its own so that the terminal outlives the
// channel's closing and so that it can see the rate the channel has set.

#include "protocol/frame.h"
#include "protocol/frame_receiver.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QList>
#include <QString>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

// A frame of exactly n bytes (5..999) with a correct CRC: header, filler
// nibbles that never look like a frame start or end, the end byte, CRC.
inline QByteArray MakeTestFrame(int n, quint8 filler = 0x12)
{
    QByteArray f;
    f.append(char(0xD0 | (n / 100)));
    f.append(char((((n / 10) % 10) << 4) | (n % 10)));
    for (int i = 2; i < n - 3; ++i)
        f.append(char(filler + (i % 5) * 0x11));  // 0x12 .. 0x56
    f.append(char(0x1D));
    const quint16 crc = Crc16Modbus(f);
    f.append(char(crc & 0xFF));
    f.append(char(crc >> 8));
    return f;
}

struct TPeerRequest {
    QByteArray bytes;
    int baud = 0;
};

class TPtyPeer {
public:
    struct TReply {
        QByteArray bytes;    // written back at once; none: silence
        bool hangUp = false; // then the master side is closed: the device is gone
    };
    using TScript = std::function<TReply(const QByteArray& request, int baud)>;

    TPtyPeer()
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
            return;
        const char* name = ::ptsname(m_master);
        if (!name)
            return;
        m_slavePath = QString::fromLocal8Bit(name);
        m_slave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (m_slave < 0)
            return;
        termios t{};
        ::tcgetattr(m_slave, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(m_slave, TCSANOW, &t);
        m_thread = std::thread([this] { Run(); });
    }

    ~TPtyPeer()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
            m_readingChanged.notify_all();
        }
        if (m_thread.joinable())
            m_thread.join();
        if (m_master >= 0)
            ::close(m_master);
        if (m_slave >= 0)
            ::close(m_slave);
    }

    bool IsValid() const { return m_slave >= 0 && m_thread.joinable(); }
    QString SlavePath() const { return m_slavePath; }

    void SetScript(TScript script)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_script = std::move(script);
    }
    // Every request gets these bytes, but only while the line runs at
    // onlyAtBaud (0: at any rate).
    void AnswerWith(const QByteArray& bytes, int onlyAtBaud = 0)
    {
        SetScript([bytes, onlyAtBaud](const QByteArray&, int baud) {
            return TReply{onlyAtBaud == 0 || baud == onlyAtBaud ? bytes : QByteArray(), false};
        });
    }

    QList<TPeerRequest> Requests() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }
    QList<int> RequestRates() const
    {
        QList<int> out;
        for (const TPeerRequest& r : Requests())
            out << r.baud;
        return out;
    }
    void ClearRequests()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.clear();
        m_received.clear();
    }
    // Every byte the peer has read, frames or not.
    QByteArray Received() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_received;
    }
    // Woken by every read; the time-out only guards against a hang.
    bool WaitForReceived(int count, int timeoutMs = 3000) const
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_receivedMore.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                       [this, count] { return m_received.size() >= count; });
    }

    // A peer that stops reading lets the line's buffers fill up: the
    // channel's writes then stall.
    void SetReading(bool on)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_reading = on;
        m_readingChanged.notify_all();
    }

    // The line's rate as the terminal's settings hold it; -1 when unknown.
    int SlaveBaud() const
    {
        termios t{};
        if (::tcgetattr(m_slave, &t) != 0)
            return -1;
        switch (::cfgetospeed(&t)) {
        case B9600:
            return 9600;
        case B19200:
            return 19200;
        case B38400:
            return 38400;
        case B57600:
            return 57600;
        case B115200:
            return 115200;
        case B230400:
            return 230400;
        default:
            return -1;
        }
    }

private:
    void Run()
    {
        TFrameReceiver receiver(TFrameReceiver::rvTcp);
        char buf[4096];
        while (!m_stop && m_master >= 0) {
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_readingChanged.wait(lock, [this] { return m_reading || m_stop; });
            }
            pollfd p{m_master, POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0 || !(p.revents & POLLIN))
                continue;
            const ssize_t n = ::read(m_master, buf, sizeof buf);
            if (n <= 0)
                continue;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_received.append(buf, n);
                m_receivedMore.notify_all();
            }
            for (ssize_t i = 0; i < n; ++i) {
                if (receiver.Feed(quint8(buf[i])) != TFrameReceiver::feFrame)
                    continue;
                const QByteArray request = receiver.Frame();
                receiver.Reset();
                if (Answer(request))
                    return;
            }
        }
    }

    // True when the peer hung up.
    bool Answer(const QByteArray& request)
    {
        const int baud = SlaveBaud();
        TScript script;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.append({request, baud});
            script = m_script;
        }
        const TReply reply = script ? script(request, baud) : TReply{};
        qsizetype done = 0;
        while (done < reply.bytes.size()) {
            const ssize_t w = ::write(m_master, reply.bytes.constData() + done, size_t(reply.bytes.size() - done));
            if (w <= 0)
                break;
            done += w;
        }
        if (!reply.hangUp)
            return false;
        ::close(m_master);
        m_master = -1;
        return true;
    }

    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    bool m_reading = true; // under m_mutex
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_receivedMore;
    std::condition_variable m_readingChanged;
    TScript m_script;
    QList<TPeerRequest> m_requests;
    QByteArray m_received;
};

// Runs work on a fresh QThread, as the driver runs the channel, while this
// thread keeps its event loop turning (the channel's state events come here
// through a blocking queued call).
inline void RunOnWorker(const std::function<void()>& work)
{
    // The worker's end, told through a standard atomic as well: Qt's own
    // wait is out of a thread sanitizer's sight.
    std::atomic<bool> ended{false};
    QThread* thread = QThread::create([&] {
        work();
        ended.store(true, std::memory_order_release);
    });
    QEventLoop loop;
    QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    if (!thread->isFinished())
        loop.exec();
    thread->wait();
    if (!ended.load(std::memory_order_acquire))
        qFatal("the worker thread ended without finishing its work");
    delete thread;
}
