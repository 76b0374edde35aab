#pragma once
// The TCP link, where the roles are reversed: the tool listens, controllers
// dial in. Every connection is greeted with the device-information request
// and the controller identifies itself by name and ID; one connection is
// the current one, and every request of the driver goes to it.
//
// The server and its sockets live on the main thread. The driver thread's
// exchange runs the one receive loop of the channel base: it hands the
// request to the main thread to be written, and the answer's bytes come back
// through a receive buffer that wakes it as soon as they arrive.

#include "channels/client_info.h"
#include "channels/kelvo_canal.h"
#include "channels/receive_buffer.h"

#include <QList>
#include <QPointer>

#include <atomic>
#include <mutex>

class QTcpServer;
class QTimer;
class TKelvoTCPClient;

// One line of the list of connections: its display text and the connection.
struct TClientListItem {
    QString Text;
    QPointer<TKelvoTCPClient> Client;
};

class TKelvoTCPCanal : public TKelvoCanal {
    Q_OBJECT
public:
    static constexpr int kTcpTimeout = 30000;
    static constexpr int kKeepAliveTickMs = 1000;
    // A current connection silent this long gets a zero byte.
    static constexpr int kKeepAliveIdleMs = 90000;
    // At most this many connections at once (the setting TCP/MaxConnections).
    // Beyond it a connection that never said who it is makes room, else the
    // identified one idle longest (never the current one), else the new
    // one is refused.
    static constexpr int kDefaultMaxConnections = 256;
    static constexpr int kMostMaxConnections = 65535;
    // Bytes of one read outside an exchange that are looked at; the rest of
    // that read is dropped.
    static constexpr qsizetype kUnsolicitedRead = 255;

    explicit TKelvoTCPCanal(QObject* parent = nullptr);
    ~TKelvoTCPCanal() override;

    // A current connection exists.
    bool Connected() const override;
    // "address:port" of the server.
    QString GetName() const override;
    // "address:port"; a text without ":" is ignored. Listening goes on
    // where it was until it is started again.
    void SetName(const QString& name) override;
    bool Exchange(const QByteArray& request, QByteArray& answer, const QString& comment) override;
    // The server's listening is the link: opening and closing do nothing.
    void Open() override {}
    void Close() override {}
    // A zero byte to every identified connection but the current one.
    void Ping() override;
    // "Port", "IP" and "MaxConnections" of the group TCP. An empty port is
    // "0", an empty address "0.0.0.0"; the server listens only when neither
    // is.
    bool LoadSettings(QSettings& settings) override;
    // Stops listening and stores "Port" and "IP" (removing a value that is
    // "0" or "0.0.0.0"); the caller starts listening again.
    bool SaveSettings(QSettings& settings) override;
    // "IP", "Port", "ClientID" and "ClientName" of the section, "Timeout"
    // (30000 when absent) and "MaxConnections" of the group TCP; then
    // listens.
    bool ReadConfig(QSettings& settings, const QString& section);

    // --- the connection limit (main thread)
    int MaxConnections() const { return m_maxConnections; }
    // Values outside 1..kMostMaxConnections keep the default.
    void SetMaxConnections(int most);
    // TCP/MaxConnections of the program's settings, or the default.
    static int MaxConnectionsSetting(QSettings& settings);
    // Connections closed to make room or refused since listening started.
    int LimitHits() const { return m_limitHits; }

    // --- the server (main thread)
    // Port 0 listens on a free port, which then becomes the port.
    bool SetListening(bool on);
    bool IsActive() const;
    // Why the last SetListening(true) failed.
    QString ListenError() const { return m_listenError; }
    QString Address() const;
    void SetAddress(const QString& address);
    quint16 Port() const;
    void SetPort(quint16 port);

    // --- the controller wanted: its ID (0: any) and name (empty: any). The
    // connection chosen as current becomes the wanted one.
    TClientInfo Wanted() const { return m_wanted; }
    void SetWanted(quint32 id, const QString& name);

    // --- the connections (main thread)
    QList<TClientListItem> Clients() const;
    TKelvoTCPClient* CurrentClient() const { return m_current; }
    // A connection of this channel, or none.
    void SetCurrentClient(TKelvoTCPClient* client);

signals:
    // On the main thread, as the connections come and go.
    void ClientConnected(TKelvoTCPClient* client);
    // Emitted before the connection is deleted (later, by the event loop).
    void ClientDisconnected(TKelvoTCPClient* client, int error);
    void UnexpectedData(TKelvoTCPClient* client, const QByteArray& bytes);
    void ClientsChanged(const QList<TClientListItem>& clients);

protected:
    bool SendBytes(const QByteArray& bytes, QString& failure) override;
    TArrival ReadArrived(QByteArray& into, qsizetype max, const QDeadlineTimer& deadline) override;
    TFrameReceiver::TVariant ReceiverVariant() const override { return TFrameReceiver::rvTcp; }
    // A socket never sends the request back: a frame equal to it is the
    // answer (a controller with ID 0 agreeing to the offered packet size).
    bool LineMayEcho() const override { return false; }
    void TraceComment(const QString& comment) override;
    void TraceRequest(const QByteArray& request, const QString& comment) override;
    void TraceSendFailure(const QByteArray& request, const QString& failure) override;
    void TraceBadFrame(const QByteArray& frame) override;
    void TraceTooLong(const QByteArray& received) override;
    void TraceAnswer(const QByteArray& stored, bool frame) override;

private:
    void OnNewConnection();
    void OnReadyRead(TKelvoTCPClient* client);
    void OnLost(TKelvoTCPClient* client);
    void OnKeepAlive();
    void HandleUnsolicited(TKelvoTCPClient* client, const QByteArray& bytes);
    void Identify(TKelvoTCPClient* client, const QByteArray& frame, quint32 id, const QString& name);
    // The bytes of an answer without the greeting's answer before them.
    QByteArray PassGreeting(TKelvoTCPClient* client, const QByteArray& bytes);
    bool MakeRoom();
    void EmitClientsChanged();
    // The current connection's number when the driver thread wrote to it.
    qint64 WriteToCurrent(const QByteArray& bytes, quint64& serial);
    // From the driver thread: closes the connection if it still is there.
    void CloseLater(quint64 serial);
    TKelvoTCPClient* FindClient(quint64 serial) const;

    QTcpServer* m_server;
    QTimer* m_keepAlive;
    QString m_address = QStringLiteral("0.0.0.0");
    quint16 m_port = 0;
    QString m_listenError;

    int m_maxConnections = kDefaultMaxConnections;
    int m_limitHits = 0;
    QList<TKelvoTCPClient*> m_clients; // in the order accepted
    TKelvoTCPClient* m_current = nullptr;
    std::atomic<bool> m_hasCurrent{false};
    TClientInfo m_wanted;

    // --- shared with the driver thread
    TReceiveBuffer m_buffer;
    std::atomic<bool> m_busy{false};
    // Bytes put into the buffer since the request: enough to tell an
    // overlong answer, and no more.
    std::atomic<qsizetype> m_bufferedSinceRequest{0};
    // Driver thread only: the controller's display text for this exchange's
    // lines, and the connection the request went to.
    QString m_trace;
    quint64 m_sentTo = 0;
};
