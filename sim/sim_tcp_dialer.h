#pragma once
// The TCP transport: the simulated controller dials the tool's listening
// server, as controllers in the field do, answers its greeting (command 19)
// with the device's name and ID, and then answers every request frame that
// comes over the connection. It dials again after every loss.
//
// Event-driven on the thread that owns it (that thread must run an event
// loop); the engine does the answering.

#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>
#include <QQueue>
#include <QString>

#include "protocol/frame_receiver.h"

class QTcpSocket;
class QTimer;
class TSimEngine;

class TSimTcpDialer : public QObject {
    Q_OBJECT
public:
    // What a controller's modem says now and then: no byte of it starts a frame.
    static inline const QByteArray kModemChatter = QByteArrayLiteral("\r\n+CSQ: 17,0\r\n");

    explicit TSimTcpDialer(TSimEngine& engine, QObject* parent = nullptr);
    ~TSimTcpDialer() override;

    // Dials host:port, and again RedialInterval() after every failed attempt
    // or lost connection, until Stop().
    void Start(const QString& host, quint16 port);
    // Hangs up and stops dialling. Safe to repeat.
    void Stop();
    bool IsConnected() const;
    // Milliseconds between a loss and the next dial; below 0, never again.
    void SetRedialInterval(int ms) { m_redialMs = ms; }
    int RedialInterval() const { return m_redialMs; }

    // --- faults of the link
    // Every answer goes out in n pieces, gapMs apart (1: whole).
    void SetSegments(int n, int gapMs = 20);
    // Requests are read but never answered, the greeting included.
    void SetSilent(bool on) { m_silent = on; }
    // Sends bytes now when no answer is on its way, else right after it.
    void SendUnexpected(const QByteArray& bytes);
    // Sends bytes every ms between exchanges; 0 ends it.
    void SetChatter(int everyMs, const QByteArray& bytes = kModemChatter);
    // The next n answers: the first half goes out, then the line drops.
    void HangUpMidAnswer(int n) { m_hangUps = std::max(0, n); }

    qint64 AnswersSent() const { return m_answersSent; }
    qint64 Connections() const { return m_connections; }
    // Every try to reach the server, answered or refused.
    qint64 Dials() const { return m_dials; }

signals:
    void connected();
    void disconnected();
    // A request frame was handled (answered or not).
    void requestServed();

private:
    void Dial();
    void OnConnected();
    void OnLost();
    void OnReadyRead();
    void ServeNext();
    void SendPieces(QByteArray bytes, int pieces, bool hangUp);
    void Finished();
    void SendNow(const QByteArray& bytes);

    TSimEngine& m_engine;
    QTcpSocket* m_socket = nullptr;
    QTimer* m_redial = nullptr;
    QTimer* m_chatter = nullptr;
    QString m_host;
    quint16 m_port = 0;
    bool m_running = false;
    bool m_linkUp = false;
    int m_redialMs = 1000;

    TFrameReceiver m_receiver{TFrameReceiver::rvTcp};
    QQueue<QByteArray> m_requests;
    bool m_answering = false;
    // Pieces of the answer in flight belong to this connection only.
    quint64 m_connection = 0;
    QByteArray m_unexpected;

    int m_segments = 1;
    int m_segmentGapMs = 20;
    bool m_silent = false;
    int m_hangUps = 0;
    QByteArray m_chatterBytes;

    qint64 m_answersSent = 0;
    qint64 m_connections = 0;
    qint64 m_dials = 0;
};
