/*
 * Runs the TCP server side of the channel on the main thread and bridges it to the driver thread's
 * exchange. Accepted sockets become clients in m_clients, and each is greeted with the
 * device-information request. The answer to that greeting identifies the controller and may make
 * it the current connection, the one the wanted ID and name match. During an exchange, SendBytes
 * posts the write to the main thread and waits on a future, while OnReadyRead puts the current
 * client's bytes into m_buffer for ReadArrived to take; outside an exchange, bytes go through
 * HandleUnsolicited. OnLost removes a lost connection, and when it was the current one it closes
 * the buffer so the waiting reader wakes.
 */
#include "channels/tcp_canal.h"

#include "channels/owner_thread_call.h"
#include "channels/tcp_client.h"
#include "protocol/device_info.h"
#include "protocol/exceptions.h"
#include "trace/exchange_view.h"

#include <QHostAddress>
#include <QScopeGuard>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <future>

namespace {

// Exchange tells an overlong answer from other exceptions only by comparing the exception's
// message with this text, so the two must stay identical.
const QString kTooLong = QStringLiteral("Слишком длинный ответ");
// Doubles as "not configured": LoadSettings does not listen on it, and SaveSettings removes an IP
// value equal to it.
const QString kAnyAddress = QStringLiteral("0.0.0.0");
const QString kGroup = QStringLiteral("TCP");

// What a socket holds back before the peer has to wait: a controller that
// floods the line cannot grow the tool's memory.
constexpr qint64 kSocketReadBuffer = 4096;
// An overlong answer shows at 256 bytes; more of one exchange is dropped.
constexpr qsizetype kExchangeBufferLimit = 512;

// One write handed to the main thread. A write the driver stopped waiting
// for is not made any more.
struct TPendingWrite {
    // Held both by the main-thread write and by the driver's timeout check, so the write either
    // runs to set_value or sees Cancelled, never both.
    std::mutex Lock;
    bool Cancelled = false;
    // Bytes the socket took (-1 when there was no current connection) and the serial of the
    // connection written to.
    std::promise<std::pair<qint64, quint64>> Done;
};

} // namespace

TKelvoTCPCanal::TKelvoTCPCanal(QObject* parent)
    : TKelvoCanal(parent), m_server(new QTcpServer(this)), m_keepAlive(new QTimer(this))
{
    // The events' arguments, for queued connections and signal spies.
    qRegisterMetaType<TKelvoTCPClient*>();
    qRegisterMetaType<QList<TClientListItem>>();
    // The default until ReadConfig reads TCP/Timeout.
    SetTimeout(kTcpTimeout);
    m_keepAlive->setInterval(kKeepAliveTickMs);
    // Both the server and the timer are children of the channel and live on its thread; the timer
    // runs only while there is a current client.
    connect(m_server, &QTcpServer::newConnection, this, &TKelvoTCPCanal::OnNewConnection);
    connect(m_keepAlive, &QTimer::timeout, this, &TKelvoTCPCanal::OnKeepAlive);
}

TKelvoTCPCanal::~TKelvoTCPCanal()
{
    m_keepAlive->stop();
    m_server->close();
    // Closing quietly: nobody is left to tell.
    for (TKelvoTCPClient* client : std::as_const(m_clients)) {
        // Without this, the abort in the client's destructor could deliver disconnected into
        // OnLost while the channel is being torn down.
        disconnect(client->Socket(), nullptr, this, nullptr);
        delete client;
    }
    m_clients.clear();
    m_current = nullptr;
    m_hasCurrent = false;
    // Wakes a driver thread still waiting in ReadArrived, which then gets Closed.
    m_buffer.Close();
}

bool TKelvoTCPCanal::Connected() const
{
    // Atomic because the driver thread asks this in Exchange, while m_current itself is only
    // touched on the main thread.
    return m_hasCurrent.load();
}

QString TKelvoTCPCanal::GetName() const
{
    return m_address + QLatin1Char(':') + QString::number(m_port);
}

void TKelvoTCPCanal::SetName(const QString& name)
{
    const qsizetype colon = name.lastIndexOf(QLatin1Char(':'));
    if (colon < 0)
        return;
    bool ok = false;
    const uint port = name.mid(colon + 1).trimmed().toUInt(&ok);
    // A non-numeric or overlarge port leaves both address and port unchanged.
    if (!ok || port > 65535)
        return;
    const QString address = name.left(colon).trimmed();
    if (address != m_address)
        m_address = address;
    m_port = quint16(port);
}

QString TKelvoTCPCanal::Address() const
{
    return m_address;
}

void TKelvoTCPCanal::SetAddress(const QString& address)
{
    m_address = address;
}

quint16 TKelvoTCPCanal::Port() const
{
    return m_port;
}

void TKelvoTCPCanal::SetPort(quint16 port)
{
    m_port = port;
}

void TKelvoTCPCanal::SetWanted(quint32 id, const QString& name)
{
    m_wanted = TClientInfo(id, QString(), name);
}

bool TKelvoTCPCanal::IsActive() const
{
    return m_server->isListening();
}

bool TKelvoTCPCanal::SetListening(bool on)
{
    // Always closes first, so calling it with true restarts the server on the current address and
    // port, and the limit count starts again from zero.
    m_server->close();
    m_listenError.clear();
    m_limitHits = 0;
    if (!on)
        return true;
    // Only a numeric address parses; a host name such as "localhost" gives a null address and is
    // refused.
    const QHostAddress host(m_address);
    if (host.isNull()) {
        m_listenError = QStringLiteral("Неверный адрес сервера: %1").arg(m_address);
    } else if (!m_server->listen(host, m_port)) {
        m_listenError = m_server->errorString();
    } else {
        // With port 0 the system picks a free port; storing it makes GetName and SaveSettings show
        // the real one.
        m_port = m_server->serverPort();
        LogMessage(QStringLiteral("Сервер ожидает соединений на %1").arg(GetName()));
        return true;
    }
    LogMessage(QStringLiteral("Сервер не запущен: ") + m_listenError);
    return false;
}

void TKelvoTCPCanal::SetMaxConnections(int most)
{
    // For example, 0 or 70000 gives 256.
    m_maxConnections = most >= 1 && most <= kMostMaxConnections ? most : kDefaultMaxConnections;
}

int TKelvoTCPCanal::MaxConnectionsSetting(QSettings& settings)
{
    bool ok = false;
    // The key carries the group, so this must be called with no group open; a missing or
    // non-numeric value gives the default.
    const int most = settings.value(kGroup + QStringLiteral("/MaxConnections")).toInt(&ok);
    return ok && most >= 1 && most <= kMostMaxConnections ? most : kDefaultMaxConnections;
}

bool TKelvoTCPCanal::LoadSettings(QSettings& settings)
{
    SetMaxConnections(MaxConnectionsSetting(settings));
    settings.beginGroup(kGroup);
    QString port = settings.value(QStringLiteral("Port")).toString().trimmed();
    QString address = settings.value(QStringLiteral("IP")).toString().trimmed();
    settings.endGroup();
    if (port.isEmpty())
        port = QStringLiteral("0");
    if (address.isEmpty())
        address = kAnyAddress;
    bool ok = false;
    const uint number = port.toUInt(&ok);
    // A bad port text or an unparsable address resets to "not configured", stops the server and
    // reports failure.
    if (!ok || number > 65535 || QHostAddress(address).isNull()) {
        m_port = 0;
        m_address = kAnyAddress;
        SetListening(false);
        return false;
    }
    m_port = quint16(number);
    m_address = address;
    // Valid but unconfigured, as with Port "502" and no IP, is not an error: the server stays
    // closed and true is returned.
    if (m_port == 0 || m_address == kAnyAddress) {
        SetListening(false);
        return true;
    }
    return SetListening(true);
}

bool TKelvoTCPCanal::SaveSettings(QSettings& settings)
{
    // The server is left closed; listening resumes only through a later SetListening or
    // LoadSettings.
    SetListening(false);
    settings.beginGroup(kGroup);
    // A value left behind would bring the old server back at the next start.
    if (m_port != 0)
        settings.setValue(QStringLiteral("Port"), QString::number(m_port));
    else
        settings.remove(QStringLiteral("Port"));
    if (m_address != kAnyAddress && !m_address.isEmpty())
        settings.setValue(QStringLiteral("IP"), m_address);
    else
        settings.remove(QStringLiteral("IP"));
    settings.endGroup();
    return true;
}

bool TKelvoTCPCanal::ReadConfig(QSettings& settings, const QString& section)
{
    settings.beginGroup(section);
    // Missing section values keep the current address and port.
    const QString address = settings.value(QStringLiteral("IP"), m_address).toString().trimmed();
    const uint port = settings.value(QStringLiteral("Port"), m_port).toUInt();
    const quint32 id = settings.value(QStringLiteral("ClientID"), 0).toUInt();
    const QString name = settings.value(QStringLiteral("ClientName")).toString();
    settings.endGroup();
    bool ok = false;
    // Read after endGroup, from the TCP group, not from the section; a non-integer gives 30000.
    const int timeout = settings.value(kGroup + QStringLiteral("/Timeout"), kTcpTimeout).toInt(&ok);
    SetTimeout(ok ? timeout : kTcpTimeout);
    SetMaxConnections(MaxConnectionsSetting(settings));
    m_address = address.isEmpty() ? kAnyAddress : address;
    m_port = port <= 65535 ? quint16(port) : 0;
    SetWanted(id, name);
    return SetListening(true);
}

QList<TClientListItem> TKelvoTCPCanal::Clients() const
{
    QList<TClientListItem> list;
    for (TKelvoTCPClient* client : m_clients)
        list.append({client->Info().DisplayText(), client});
    return list;
}

void TKelvoTCPCanal::EmitClientsChanged()
{
    emit ClientsChanged(Clients());
}

// The driver thread keeps only a serial, never a pointer; serials come from an ever-growing
// counter, so a connection replaced since gives nullptr rather than its successor.
TKelvoTCPClient* TKelvoTCPCanal::FindClient(quint64 serial) const
{
    for (TKelvoTCPClient* client : m_clients)
        if (client->Serial() == serial)
            return client;
    return nullptr;
}

void TKelvoTCPCanal::SetCurrentClient(TKelvoTCPClient* client)
{
    // Setting the same client again does nothing, and a client of another channel is ignored;
    // nullptr clears the current one.
    if (client == m_current || (client && !m_clients.contains(client)))
        return;
    const bool previous = Connected();
    m_current = client;
    m_hasCurrent = client != nullptr;
    if (client) {
        // The chosen connection becomes the wanted one, so after a reconnect the same controller
        // is picked again.
        m_wanted = client->Info();
        // Resets the idle time so the keep-alive does not fire at once on a connection idle for
        // long.
        client->Touch();
        m_keepAlive->start();
    } else {
        m_keepAlive->stop();
    }
    NotifyState(previous);
}

bool TKelvoTCPCanal::MakeRoom()
{
    // The oldest connection that never said who it is; else the identified
    // one idle longest. The current one always stays.
    TKelvoTCPClient* leaving = nullptr;
    for (TKelvoTCPClient* client : std::as_const(m_clients)) {
        if (client == m_current)
            continue;
        // The list is in acceptance order, so the first unidentified connection met is the oldest
        // and ends the search.
        if (!client->Identified()) {
            leaving = client;
            break;
        }
        if (!leaving || client->IdleMs() > leaving->IdleMs())
            leaving = client;
    }
    // False when only the current connection is left, or none; the new connection is then refused.
    if (!leaving)
        return false;
    ++m_limitHits;
    LogMessage(leaving->Info().DisplayText() + QStringLiteral(" >> соединение закрыто: слишком много соединений"));
    // Whichever of the socket's disconnected signal and this direct call comes first removes the
    // client; the other returns early at removeOne. The direct call makes the list shrink at once
    // for the loop in OnNewConnection.
    leaving->Abort();
    OnLost(leaving);
    return true;
}

void TKelvoTCPCanal::OnNewConnection()
{
    // Drains every pending connection, not just one per signal.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        // Evicts one connection per pass until there is room. With a limit of 1 and only the
        // current client connected, MakeRoom returns false and the new connection is refused.
        while (m_clients.size() >= m_maxConnections && MakeRoom()) {
        }
        if (m_clients.size() >= m_maxConnections) {
            ++m_limitHits;
            LogMessage(socket->peerAddress().toString() +
                       QStringLiteral(" >> соединение отклонено: слишком много соединений"));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Turns off Nagle's delay so small request frames go out at once; the system's keep-alive
        // is off because OnKeepAlive sends its own zero byte.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        socket->setSocketOption(QAbstractSocket::KeepAliveOption, 0);
        socket->setReadBufferSize(kSocketReadBuffer);
        auto* client = new TKelvoTCPClient(socket, this);
        m_clients.append(client);
        // The lambdas keep a raw client pointer; OnLost cuts these connections before the client
        // is deleted.
        connect(socket, &QTcpSocket::readyRead, this, [this, client] { OnReadyRead(client); });
        connect(socket, &QTcpSocket::disconnected, this, [this, client] { OnLost(client); });

        const QString address = client->Info().Address();
        AddViewLine(QStringLiteral("*") + address + QStringLiteral(" >>"), QByteArray(),
                    QStringLiteral("соединение установлено"));
        // The greeting's answer is awaited only if the socket took the request.
        client->SetAwaitingGreeting(client->Write(DeviceInfoRequest()) > 0);
        // A new connection becomes current only while there is none and it matches the wanted ID
        // and name, which at this point can only be matched by address-free defaults such as ID 0
        // and an empty name.
        if (!m_current && m_wanted.Matches(client->Info().ID(), client->Info().Name()))
            SetCurrentClient(client);
        LogMessage(address + QStringLiteral(" >> соединение установлено ") +
                   (m_current ? QStringLiteral("CurClient.PeerAddr = ") + m_current->Info().Address()
                              : QStringLiteral("CurClient = nil")));
        // Connected is announced before the check below, so listeners always see a connection
        // arrive before they see it leave.
        emit ClientConnected(client);
        EmitClientsChanged();
        // A peer that hung up before it was accepted reports no loss.
        if (!client->IsConnected())
            OnLost(client);
    }
}

void TKelvoTCPCanal::OnReadyRead(TKelvoTCPClient* client)
{
    QTcpSocket* socket = client->Socket();
    // Only the current client's bytes during an exchange feed the buffer; everything else takes
    // the unsolicited path.
    if (m_busy && client == m_current) {
        QByteArray bytes = socket->readAll();
        // A controller made current as it connected may answer the greeting
        // only now, before the request.
        if (client->AwaitingGreeting())
            bytes = PassGreeting(client, bytes);
        // With the limit of 512, 500 already buffered and 100 arriving, room is 12: 12 bytes are
        // put and the count reaches 512, after which further bytes are read and dropped.
        const qsizetype room = kExchangeBufferLimit - m_bufferedSinceRequest;
        if (room > 0) {
            m_buffer.Put(bytes.left(room));
            m_bufferedSinceRequest += qMin(room, bytes.size());
        }
        client->Touch();
        return;
    }
    // Only the first kUnsolicitedRead bytes are looked at; skip discards the rest so stale bytes
    // do not linger into a later exchange.
    const QByteArray bytes = socket->read(kUnsolicitedRead);
    socket->skip(socket->bytesAvailable());
    HandleUnsolicited(client, bytes);
}

void TKelvoTCPCanal::HandleUnsolicited(TKelvoTCPClient* client, const QByteArray& bytes)
{
    for (const TUnsolicitedReader::TPiece& piece : client->Absorb(bytes)) {
        if (piece.Frame)
            client->SetAwaitingGreeting(false);
        if (const auto info = piece.Frame ? ParseDeviceInfo(piece.Bytes) : std::nullopt) {
            Identify(client, piece.Bytes, info->Id, info->Name);
            continue;
        }
        const QString text = QStringLiteral("Неожидаемые данные от ") + client->Info().DisplayText();
        // Stray bytes and frames that are not device information are logged, shown and signalled
        // for listeners.
        LogData(text, piece.Bytes, true);
        AddViewLine(text, piece.Bytes);
        emit UnexpectedData(client, piece.Bytes);
    }
}

void TKelvoTCPCanal::Identify(TKelvoTCPClient* client, const QByteArray& frame, quint32 id, const QString& name)
{
    client->SetAwaitingGreeting(false);
    // A non-zero ID makes the client Identified, which counts in MakeRoom and Ping.
    client->Info().SetName(name);
    client->Info().SetID(id);
    LogData(QStringLiteral("Получена информация об устройстве ") + client->Info().DisplayText(), frame, true);
    // The wanted controller follows the current one; another comes in only
    // while there is none.
    if (client == m_current)
        m_wanted = client->Info();
    else if (!m_current && m_wanted.Matches(id, name))
        SetCurrentClient(client);
    // Sent even when nothing about the current connection changed, as the display text may have.
    EmitClientsChanged();
}

QByteArray TKelvoTCPCanal::PassGreeting(TKelvoTCPClient* client, const QByteArray& bytes)
{
    QByteArray rest;
    for (const TUnsolicitedReader::TPiece& piece : client->Absorb(bytes)) {
        // Only the first frame after the greeting is checked: device information is consumed by
        // Identify and left out of the answer, any other frame ends the wait and is kept.
        if (client->AwaitingGreeting() && piece.Frame) {
            if (const auto info = ParseDeviceInfo(piece.Bytes)) {
                Identify(client, piece.Bytes, info->Id, info->Name);
                continue;
            }
            client->SetAwaitingGreeting(false);
        }
        rest += piece.Bytes;
    }
    // Once the greeting is no longer awaited, what the reader still holds is appended to the
    // answer's bytes; while it is awaited, those bytes stay in the reader for the next read.
    if (!client->AwaitingGreeting())
        rest += client->TakeHeld();
    return rest;
}

void TKelvoTCPCanal::OnLost(TKelvoTCPClient* client)
{
    // Guards a second call for the same client, such as from MakeRoom followed by the disconnected
    // signal.
    if (!m_clients.removeOne(client))
        return;
    disconnect(client->Socket(), nullptr, this, nullptr);
    const int error = int(client->Socket()->error());
    if (client == m_current) {
        const bool previous = Connected();
        m_current = nullptr;
        m_hasCurrent = false;
        m_keepAlive->stop();
        // Wakes the driver thread at once instead of leaving it to wait out its deadline for a
        // connection that is gone.
        m_buffer.Close();
        NotifyState(previous);
    }
    const QString text = client->Info().DisplayText() + QStringLiteral(" >> соединение разорвано, Ошибка: ") +
                         QString::number(error);
    LogMessage(text);
    AddViewLine(QStringLiteral("**"), QByteArray(), text);
    // Emitted before deleteLater, so receivers may still use the pointer while they handle the
    // signal.
    emit ClientDisconnected(client, error);
    EmitClientsChanged();
    // Deferred because this may run inside the client's own socket signal.
    client->deleteLater();
}

void TKelvoTCPCanal::OnKeepAlive()
{
    // Ticks every second but acts only after more than 90000 ms of silence on the current
    // connection.
    if (!m_current || m_current->IdleMs() <= kKeepAliveIdleMs)
        return;
    // Touched even when the socket is no longer connected, so the next attempt waits another full
    // idle period.
    m_current->Touch();
    if (m_current->IsConnected()) {
        m_current->Write(QByteArray(1, '\0'));
        LogMessage(m_current->Info().DisplayText() + QStringLiteral(" >> поддержание связи"));
    }
}

void TKelvoTCPCanal::Ping()
{
    // Idle non-current controllers get a zero byte; unidentified ones are left alone.
    for (TKelvoTCPClient* client : std::as_const(m_clients))
        if (client != m_current && client->Identified())
            client->Write(QByteArray(1, '\0'));
}

qint64 TKelvoTCPCanal::WriteToCurrent(const QByteArray& bytes, quint64& serial)
{
    if (!m_current)
        return -1;
    // The serial lets a later CloseLater target exactly this connection, even if the current one
    // has changed by then.
    serial = m_current->Serial();
    m_current->Touch();
    return m_current->Write(bytes);
}

void TKelvoTCPCanal::CloseLater(quint64 serial)
{
    // Posted to the main thread, where the connection list lives; by the time it runs the client
    // may be gone, and then nothing happens.
    OwnerThread().Post([this, serial] {
        if (TKelvoTCPClient* client = FindClient(serial)) {
            client->Abort();
            OnLost(client);
        }
    });
}

bool TKelvoTCPCanal::SendBytes(const QByteArray& bytes, QString& failure)
{
    auto pending = std::make_shared<TPendingWrite>();
    auto done = pending->Done.get_future();
    // Captures the bytes by value and the shared state by shared_ptr, so a write posted after
    // SendBytes has given up still refers to live data.
    const auto write = [this, bytes, pending] {
        std::lock_guard lock(pending->Lock);
        if (pending->Cancelled)
            return;
        quint64 serial = 0;
        const qint64 sent = WriteToCurrent(bytes, serial);
        pending->Done.set_value({sent, serial});
    };
    // On the main thread the write runs inline: posting and then waiting here would block the very
    // thread that must run it.
    if (QThread::currentThread() == thread())
        write();
    else
        OwnerThread().Post(write);

    // The main thread may be held up; it is never waited for without end.
    const auto wait = std::chrono::milliseconds(qMax(1000, Timeout()));
    if (done.wait_for(wait) != std::future_status::ready) {
        std::lock_guard lock(pending->Lock);
        // Checked again under the lock, because the write may have finished between the first wait
        // and taking the lock; if it did, its result is used. Otherwise Cancelled makes a late
        // write do nothing.
        if (done.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            pending->Cancelled = true;
            failure = QStringLiteral("ошибка отправки пакета (0 байт из %1)").arg(bytes.size());
            return false;
        }
    }
    const auto [sent, serial] = done.get();
    // Recorded even on failure, where it is 0 when there was no current connection.
    m_sentTo = serial;
    // -1 means no current connection or a socket no longer connected.
    if (sent < 0) {
        failure = QStringLiteral("потеря связи");
        return false;
    }
    if (sent != bytes.size()) {
        failure = QStringLiteral("ошибка отправки пакета (%1 байт из %2)").arg(sent).arg(bytes.size());
        return false;
    }
    return true;
}

TArrival TKelvoTCPCanal::ReadArrived(QByteArray& into, qsizetype max, const QDeadlineTimer& deadline)
{
    return m_buffer.Take(into, max, deadline);
}

bool TKelvoTCPCanal::Exchange(const QByteArray& request, QByteArray& answer, const QString& comment)
{
    // The buffer and its count are reset before m_busy is set, so bytes from before this request
    // never join the answer.
    m_buffer.Reset();
    m_bufferedSinceRequest = 0;
    m_busy = true;
    // Clears m_busy on every exit, the rethrow included, so later bytes return to the unsolicited
    // path.
    const auto idle = qScopeGuard([this] { m_busy = false; });
    // The wanted info follows the current connection, so this labels the exchange's lines with
    // that controller.
    m_trace = m_wanted.DisplayText();
    m_sentTo = 0;
    answer.clear();
    if (!Connected()) {
        AddViewLine(QLatin1Char(' ') + m_trace + QStringLiteral(" >>"), QByteArray(), QStringLiteral("потеря связи"));
        return false;
    }
    TTransfer t;
    try {
        Transfer(request, comment, t);
    } catch (const EKelvoException& e) {
        answer = t.Stored;
        // Other failures return false with whatever part of the answer was stored.
        if (e.Message() != kTooLong) {
            LogMessage(QStringLiteral("SendMessageAndWaitAnswer.Error: ") + e.Message());
            return false;
        }
        // An overlong answer closes the connection the request went to, then the exception is
        // passed on to the caller.
        CloseLater(m_sentTo);
        LogMessage(QStringLiteral("Слишком длинный ответ. Разрываем связь"));
        FlushLog();
        throw;
    }
    answer = t.Stored;
    // A controller that does not say a word is taken for gone.
    if (!t.SendFailed && !t.Received && Connected()) {
        CloseLater(m_sentTo);
        LogMessage(QStringLiteral("Нет ответа. Разрываем связь"));
        FlushLog();
    }
    // True only when a valid frame was received.
    return t.Frame;
}

void TKelvoTCPCanal::TraceComment(const QString& comment)
{
    if (!comment.isEmpty())
        LogMessage(comment);
}

void TKelvoTCPCanal::TraceRequest(const QByteArray& request, const QString& comment)
{
    // The log and the view both get the request; an empty view line comes first to set each
    // exchange apart.
    LogData(m_trace + QStringLiteral(" >>"), request);
    AddEmptyViewLine();
    if (!comment.isEmpty())
        AddViewLine(QLatin1Char(' ') + m_trace, QByteArray(), comment);
    AddViewLine(m_trace + QStringLiteral(" >>"), request);
}

void TKelvoTCPCanal::TraceSendFailure(const QByteArray& request, const QString& failure)
{
    LogData(m_trace + QStringLiteral(" >>"), request);
    LogMessage(m_trace + QStringLiteral(" >> ") + failure);
    FlushLog();
    AddViewLine(QLatin1Char(' ') + m_trace + QStringLiteral(" >>"), QByteArray(), failure);
}

void TKelvoTCPCanal::TraceBadFrame(const QByteArray& frame)
{
    LogData(QStringLiteral(" ## "), frame);
}

void TKelvoTCPCanal::TraceTooLong(const QByteArray& received)
{
    AddViewLine(QStringLiteral("<<"), received);
    LogData(QStringLiteral(" << "), received);
    FlushLog();
}

void TKelvoTCPCanal::TraceAnswer(const QByteArray& stored, bool frame)
{
    // Bytes that form no frame are reported as wrong data before being logged; no bytes at all are
    // reported as no answer.
    if (!frame && !stored.isEmpty())
        LogMessage(m_trace + QStringLiteral(" - получены неверные данные"));
    if (!stored.isEmpty())
        LogData(QStringLiteral(" << "), stored);
    else
        LogMessage(m_trace + QStringLiteral(" - нет ответа"));
    AddViewLine(QStringLiteral("<<"), stored);
    FlushLog();
}
