#pragma once
// One controller's connection to the tool's TCP server: the socket, what is
// known of the controller, when it was last active, and the bytes it sends
// outside an exchange. Lives on the main thread with its socket.

#include "channels/client_info.h"
#include "protocol/unsolicited_reader.h"

#include <QElapsedTimer>
#include <QObject>

class QTcpSocket;

class TKelvoTCPClient : public QObject {
    Q_OBJECT
public:
    // Takes the accepted socket over.
    TKelvoTCPClient(QTcpSocket* socket, QObject* parent = nullptr);
    ~TKelvoTCPClient() override;

    QTcpSocket* Socket() const { return m_socket; }
    TClientInfo& Info() { return m_info; }
    const TClientInfo& Info() const { return m_info; }
    bool Identified() const { return m_info.ID() != 0; }
    // Whether the socket can still carry bytes.
    bool IsConnected() const;
    // The order of acceptance: older connections have smaller numbers.
    quint64 Serial() const { return m_serial; }

    void Touch() { m_lastActivity.start(); }
    qint64 IdleMs() const { return m_lastActivity.elapsed(); }

    // Writes bytes now; the count the socket took, -1 when it took none.
    qint64 Write(const QByteArray& bytes);
    // Closes the connection at once; the socket reports its loss.
    void Abort();

    // What came outside an exchange, cut into frames and stray bytes.
    QList<TUnsolicitedReader::TPiece> Absorb(const QByteArray& bytes) { return m_unsolicited.Feed(bytes); }
    QByteArray TakeHeld() { return m_unsolicited.TakeHeld(); }

    // The greeting went out and no frame has come back yet: the first one
    // that does is the greeting's answer, even in the middle of an exchange.
    bool AwaitingGreeting() const { return m_awaitingGreeting; }
    void SetAwaitingGreeting(bool on) { m_awaitingGreeting = on; }

private:
    QTcpSocket* m_socket;
    TClientInfo m_info;
    quint64 m_serial;
    QElapsedTimer m_lastActivity;
    TUnsolicitedReader m_unsolicited;
    bool m_awaitingGreeting = false;
};
