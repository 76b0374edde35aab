#pragma once
// The pseudo-terminal transport: a serial port the tool opens by path like
// any other. Requests are answered at the simulator's baud rate, and only
// while the port is set to that rate, as a controller on a real line would.

#include <QString>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

class TSimEngine;

class TSimPty {
public:
    explicit TSimPty(TSimEngine& engine);
    ~TSimPty();
    TSimPty(const TSimPty&) = delete;
    TSimPty& operator=(const TSimPty&) = delete;

    // Opens a pseudo-terminal pair and serves it on a thread of its own; with
    // a link path, also makes that symbolic link to it (replacing an older
    // link, never another kind of file). Throws ESimError when it cannot.
    void Start(const QString& linkPath = QString());
    // Stops serving, closes the pair and removes the link. Safe to repeat.
    void Stop();
    bool Running() const { return m_thread.joinable(); }

    // The terminal's own path (/dev/pts/N).
    QString Path() const { return m_path; }
    // What a serial port opens: the link when there is one.
    QString PortPath() const { return m_link.isEmpty() ? m_path : m_link; }

    // The rate the controller talks at: the device's baud rate at creation,
    // which no port matches when a terminal cannot be set to it. False, and
    // the rate unchanged, for such a rate.
    bool SetBaudRate(int baud);
    int BaudRate() const { return m_baud; }

    // Complete request frames passed over because the port was set to
    // another rate: a controller hears only noise then.
    qint64 FramesIgnored() const { return m_ignored; }

    // The tool's turnaround as the line sees it: for each request, the time
    // from the last byte of the answer before it until the request was read
    // here. Kept from the last ClearTurnarounds on; for benchmarks.
    std::vector<std::chrono::nanoseconds> Turnarounds() const;
    void ClearTurnarounds();

private:
    void Serve();
    void Answer(const QByteArray& request);
    bool RateMatches() const;
    using TClock = std::chrono::steady_clock;
    // False when a stop was asked for meanwhile.
    bool WaitUntil(TClock::time_point until) const;
    // The same, all of it asleep.
    bool SleepUntil(TClock::time_point until) const;
    // Puts bytes on the line from the moment line, paced at the baud rate;
    // line then holds when the last bit is out. False on a stop.
    bool Send(const QByteArray& bytes, TClock::time_point& line);
    void CloseAll();

    TSimEngine& m_engine;
    std::thread m_thread;
    int m_master = -1;
    int m_slave = -1; // kept open: the master never sees a hang-up
    int m_stop = -1;  // eventfd that ends the serving thread
    QString m_path;
    QString m_link;
    std::atomic<int> m_baud;
    std::atomic<qint64> m_ignored{0};
    mutable std::mutex m_turnLock;
    std::vector<std::chrono::nanoseconds> m_turnarounds;
    // When the last answer's last byte went out; serving thread only.
    TClock::time_point m_answerEnd{};
};
