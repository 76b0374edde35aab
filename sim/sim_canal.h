#pragma once
// The in-process transport: a channel whose line is the simulator's engine.
// The driver sees what it would see on a serial line - echo, garbage, broken
// and overlong frames - through the channels' own receive loop, without
// waiting for a real time-out.

#include "channels/kelvo_canal.h"

#include <QElapsedTimer>
#include <atomic>
#include <deque>

class TSimEngine;

class TSimCanal : public TKelvoCanal {
    Q_OBJECT
public:
    explicit TSimCanal(TSimEngine& engine, QObject* parent = nullptr);

    bool Connected() const override { return m_open; }
    QString GetName() const override;
    void SetName(const QString& name) override;
    // Opens the link when it is closed, then runs the receive loop.
    bool Exchange(const QByteArray& request, QByteArray& answer, const QString& comment) override;
    void Open() override;
    void Close() override;
    // A lone zero byte: the controller's receiver passes over it.
    void Ping() override {}
    bool LoadSettings(QSettings&) override { return true; }
    bool SaveSettings(QSettings&) override { return true; }

    // As the serial channel's switch: the first bytes after a request, as
    // many as the request had, are taken for its echo and dropped.
    void SetEchoSuppression(bool on) override { m_echoSuppression = on; }
    bool EchoSuppression() const { return m_echoSuppression; }

    TSimEngine& Engine() { return m_engine; }

protected:
    // Hands the request to the engine; what it sends back is put on the
    // line: the echo at once, the answer after the engine's delay.
    bool SendBytes(const QByteArray& bytes, QString& failure) override;
    // Sleeps until the next bytes are due. Nothing more is coming after the
    // last of them, and bytes due after the deadline are never seen (the
    // next request clears the line): either ends the wait at once.
    TArrival ReadArrived(QByteArray& into, qsizetype max, const QDeadlineTimer& deadline) override;
    qsizetype EchoToSuppress(const QByteArray& request) const override;

private:
    struct TBurst {
        qint64 DueMs; // on m_line's clock
        QByteArray Bytes;
    };

    TSimEngine& m_engine;
    QString m_name = QStringLiteral("SIM");
    std::atomic<bool> m_open{false};
    std::atomic<bool> m_echoSuppression{false};
    // Driver thread only.
    QElapsedTimer m_line;
    std::deque<TBurst> m_bursts;
};
