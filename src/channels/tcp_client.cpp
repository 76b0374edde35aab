#include "channels/tcp_client.h"

#include <QTcpSocket>

#include <atomic>

namespace {

std::atomic<quint64> g_nextSerial{1};

// An IPv4 peer of a dual-stack server shows as its IPv4 address.
QString PeerText(const QHostAddress& peer)
{
    bool v4 = false;
    const quint32 ip = peer.toIPv4Address(&v4);
    return v4 ? QHostAddress(ip).toString() : peer.toString();
}

} // namespace

TKelvoTCPClient::TKelvoTCPClient(QTcpSocket* socket, QObject* parent)
    : QObject(parent), m_socket(socket), m_serial(g_nextSerial++)
{
    m_socket->setParent(this);
    m_info.SetAddress(PeerText(m_socket->peerAddress()));
    m_lastActivity.start();
}

TKelvoTCPClient::~TKelvoTCPClient()
{
    // The channel has stopped listening to the socket by now.
    m_socket->abort();
}

bool TKelvoTCPClient::IsConnected() const
{
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

qint64 TKelvoTCPClient::Write(const QByteArray& bytes)
{
    if (!IsConnected())
        return -1;
    const qint64 n = m_socket->write(bytes);
    m_socket->flush();
    return n;
}

void TKelvoTCPClient::Abort()
{
    m_socket->abort();
}
