#pragma once
// The in-process transport: a channel whose line is the simulator's engine.
// The driver sees what it would see on a serial line - echo, garbage, broken
// and overlong frames - without waiting for a real time-out.

#include "channels/kelvo_canal.h"

#include <atomic>

class TSimEngine;

class TSimCanal : public TKelvoCanal {
    Q_OBJECT
public:
    explicit TSimCanal(TSimEngine& engine, QObject* parent = nullptr);

    bool Connected() const override { return m_open; }
    QString GetName() const override;
    void SetName(const QString& name) override;
    // Hands the request to the engine and hunts for a frame in what comes
    // back. An answer that is dropped, or delayed beyond Timeout(), makes it
    // return false at once; a delay within Timeout() is waited out.
    bool Exchange(const QByteArray& request, QByteArray& answer, const QString& comment) override;
    void Open() override;
    void Close() override;
    // A lone zero byte: the controller's receiver passes over it.
    void Ping() override {}
    bool LoadSettings(QSettings&) override { return true; }
    bool SaveSettings(QSettings&) override { return true; }

    // As the serial channel's switch: the first bytes after a request, as
    // many as the request had, are taken for its echo and dropped.
    void SetEchoSuppression(bool on) { m_echoSuppression = on; }
    bool EchoSuppression() const { return m_echoSuppression; }

    TSimEngine& Engine() { return m_engine; }

private:
    TSimEngine& m_engine;
    QString m_name = QStringLiteral("SIM");
    std::atomic<bool> m_open{false};
    std::atomic<bool> m_echoSuppression{false};
};
