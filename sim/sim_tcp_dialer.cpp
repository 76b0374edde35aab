/*
 * Keeps a TCP connection to the tool's server, dialling again after refusals and losses, and
 * queues each complete request frame the socket delivers for the engine. Requests are answered one
 * at a time. An answer may wait its delay, go out in timed pieces or be cut short by a hang-up.
 * While it is in flight, m_answering holds back the next request, chatter and unexpected bytes
 * until Finished clears it. m_connection is bumped on every connect and loss, so timers that fire
 * afterwards drop their bytes.
 */
#include "sim/sim_tcp_dialer.h"

#include "sim/sim_engine.h"

#include <QTcpSocket>
#include <QTimer>

TSimTcpDialer::TSimTcpDialer(TSimEngine& engine, QObject* parent)
    : QObject(parent), m_engine(engine), m_socket(new QTcpSocket(this)), m_redial(new QTimer(this)),
      m_chatter(new QTimer(this))
{
    m_redial->setSingleShot(true);
    connect(m_redial, &QTimer::timeout, this, &TSimTcpDialer::Dial);
    // Chatter goes out only when connected, with no answer in flight and no request waiting.
    connect(m_chatter, &QTimer::timeout, this, [this] {
        if (IsConnected() && !m_answering && m_requests.isEmpty())
            SendNow(m_chatterBytes);
    });
    connect(m_socket, &QTcpSocket::connected, this, &TSimTcpDialer::OnConnected);
    connect(m_socket, &QTcpSocket::readyRead, this, &TSimTcpDialer::OnReadyRead);
    // Both a refused dial and a dropped line end here.
    connect(m_socket, &QAbstractSocket::stateChanged, this, [this](QAbstractSocket::SocketState state) {
        if (state == QAbstractSocket::UnconnectedState)
            OnLost();
    });
}

TSimTcpDialer::~TSimTcpDialer()
{
    Stop();
}

void TSimTcpDialer::Start(const QString& host, quint16 port)
{
    m_host = host;
    m_port = port;
    m_running = true;
    Dial();
}

void TSimTcpDialer::Stop()
{
    m_running = false;
    m_redial->stop();
    // abort ends in UnconnectedState, so OnLost still runs, but with m_running false it schedules
    // no redial.
    m_socket->abort();
}

bool TSimTcpDialer::IsConnected() const
{
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

void TSimTcpDialer::SetSegments(int n, int gapMs)
{
    m_segments = std::max(1, n);
    m_segmentGapMs = std::max(0, gapMs);
}

void TSimTcpDialer::SendUnexpected(const QByteArray& bytes)
{
    if (IsConnected() && !m_answering)
        SendNow(bytes);
    else
        m_unexpected += bytes;
}

void TSimTcpDialer::SetChatter(int everyMs, const QByteArray& bytes)
{
    m_chatterBytes = bytes;
    if (everyMs > 0)
        m_chatter->start(everyMs);
    else
        m_chatter->stop();
}

void TSimTcpDialer::Dial()
{
    // Skips a dial while one is already connecting or connected.
    if (!m_running || m_socket->state() != QAbstractSocket::UnconnectedState)
        return;
    ++m_dials;
    m_socket->connectToHost(m_host, m_port);
}

void TSimTcpDialer::OnConnected()
{
    ++m_connection;
    ++m_connections;
    m_linkUp = true;
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // Bytes of a half-received frame from an earlier connection must not prefix the first new
    // request.
    m_receiver.Reset();
    m_requests.clear();
    m_answering = false;
    emit connected();
}

void TSimTcpDialer::OnLost()
{
    // Whatever was on its way belonged to the old connection.
    ++m_connection;
    m_requests.clear();
    m_answering = false;
    m_unexpected.clear();
    // A refused dial never set m_linkUp, so disconnected follows only a connection that was up.
    if (m_linkUp)
        emit disconnected();
    m_linkUp = false;
    if (m_running && m_redialMs >= 0 && !m_redial->isActive())
        m_redial->start(m_redialMs);
}

void TSimTcpDialer::OnReadyRead()
{
    const QByteArray bytes = m_socket->readAll();
    for (char b : bytes) {
        switch (m_receiver.Feed(static_cast<quint8>(b))) {
        case TFrameReceiver::feFrame:
            m_requests.enqueue(m_receiver.Frame());
            m_receiver.Reset();
            break;
        // A frame over the receiver's limit is thrown away and reading starts afresh.
        case TFrameReceiver::feTooLong:
            m_receiver.Reset();
            break;
        default:
            break;
        }
    }
    if (!m_answering)
        ServeNext();
}

void TSimTcpDialer::ServeNext()
{
    while (!m_answering && !m_requests.isEmpty()) {
        const TSimReply reply = m_engine.Handle(m_requests.dequeue());
        // Even a silent controller has every request handled by the engine, so its effects happen;
        // nothing is sent, and the loop moves straight on.
        if (m_silent || reply.Wire.isEmpty()) {
            if (!m_silent && !reply.Echo.isEmpty())
                SendNow(reply.Echo);
            emit requestServed();
            continue;
        }
        m_answering = true;
        if (!reply.Echo.isEmpty())
            SendNow(reply.Echo);
        const bool hangUp = m_hangUps > 0;
        if (hangUp)
            --m_hangUps;
        const quint64 connection = m_connection;
        // The snapshot drops the answer when the line was lost or redialled during the delay.
        QTimer::singleShot(reply.DelayMs, this, [this, connection, wire = reply.Wire, hangUp] {
            if (connection == m_connection)
                SendPieces(wire, hangUp ? 1 : m_segments, hangUp);
        });
    }
}

void TSimTcpDialer::SendPieces(QByteArray bytes, int pieces, bool hangUp)
{
    if (hangUp) {
        // Half rounds down, e.g. 11 bytes send 5; Finished never runs, so m_answering stays set
        // until OnLost clears it, and AnswersSent does not count this answer.
        SendNow(bytes.left(bytes.size() / 2));
        // Closes once the half has gone out.
        m_socket->disconnectFromHost();
        return;
    }
    // Each piece takes the rounded-up share of what is left: 10 bytes in 3 pieces go out as 4, 3,
    // 3.
    const qsizetype size = (bytes.size() + pieces - 1) / pieces;
    SendNow(bytes.left(size));
    bytes.remove(0, size);
    if (bytes.isEmpty()) {
        Finished();
        return;
    }
    const quint64 connection = m_connection;
    QTimer::singleShot(m_segmentGapMs, this, [this, connection, bytes, pieces] {
        if (connection == m_connection)
            SendPieces(bytes, pieces - 1, false);
    });
}

void TSimTcpDialer::Finished()
{
    ++m_answersSent;
    m_answering = false;
    emit requestServed();
    // Unexpected bytes held back during the answer follow it before the next request.
    if (!m_unexpected.isEmpty()) {
        SendNow(m_unexpected);
        m_unexpected.clear();
    }
    ServeNext();
}

void TSimTcpDialer::SendNow(const QByteArray& bytes)
{
    if (IsConnected() && !bytes.isEmpty())
        m_socket->write(bytes);
}
