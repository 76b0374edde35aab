// The simulator dialling in over TCP, against a server in the test that
// speaks the tool's side byte for byte: greeting, requests, and the link's
// faults on demand.

#include "sim/sim_engine.h"
#include "sim/sim_tcp_dialer.h"
#include "sim_requests.h"

#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

namespace {

// Fixed frames: the tool side writes kGreeting and kRead565 and expects the dialler's answers to
// match kGreetingAnswer and kRead565Answer byte for byte, so changing the fixture's default name,
// ID or register 565's value changes what these tests expect.
const QByteArray kGreeting = Hex("D0 07 00 A1 9D 5C 9F");
// The greeting's answer from device "AB" with ID 7: 19 "AB" 7.
const QByteArray kGreetingAnswer = Hex("D0 12 07 A1 9B F1 67 06 A7 DD 75 C0");
const QByteArray kRead565 = Hex("D0 10 00 A1 AE 56 5E DD D9 8E");
// 1 [565] 5 from device 7.
const QByteArray kRead565Answer = Hex("D0 11 07 A1 AE 56 5E A5 DD 1A CF");

// Only the name and ID are set; every other field keeps TSimDeviceState's defaults.
TSimDeviceState Device(const QString& name, qint32 id)
{
    TSimDeviceState s;
    s.Name = name;
    s.Id = id;
    return s;
}

// One accepted connection, held by shared_ptr because the readyRead and disconnected lambdas and
// TToolSide::Peers all refer to it; Received gathers every readAll in order.
struct TPeer {
    QTcpSocket* Socket = nullptr;
    QByteArray Received;
    // Counts readyRead deliveries, not bytes, so a test can tell whether an answer arrived in more
    // than one piece.
    int Reads = 0;
    bool Closed = false;
};

// The tool's listening side, reduced to bytes: every accepted connection is
// greeted, and what it sends is kept.
class TToolSide : public QObject {
public:
    // Listens on localhost with port 0, so the system picks a free port that Port() reports and
    // tests never clash over a fixed one.
    TToolSide()
    {
        connect(&Server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several queued connections, as when three
            // diallers start at once, so this drains until nextPendingConnection returns null.
            while (QTcpSocket* s = Server.nextPendingConnection()) {
                auto peer = std::make_shared<TPeer>();
                peer->Socket = s;
                Peers << peer;
                // The lambdas hold the shared TPeer by value and use this as context, so they stop
                // firing once TToolSide is destroyed.
                connect(s, &QTcpSocket::readyRead, this, [peer] {
                    peer->Received += peer->Socket->readAll();
                    ++peer->Reads;
                });
                connect(s, &QTcpSocket::disconnected, this, [peer] { peer->Closed = true; });
                // Greet is read when a connection is accepted, so changing it only affects later
                // connections.
                if (Greet)
                    s->write(kGreeting);
            }
        });
        Server.listen(QHostAddress::LocalHost, 0);
    }

    quint16 Port() const { return Server.serverPort(); }

    // The device name and ID of a peer's greeting answer, "" before it came.
    static QString Identity(const TPeer& peer)
    {
        const QByteArray frame = FirstFrame(peer.Received);
        if (frame.isEmpty())
            return QString();
        const TAnswer a = ReadAnswer(frame);
        QString name;
        qint32 id = 0;
        // Anything other than a single command 19 carrying a string and then an integer gives "?",
        // which is not empty, so a polling test stops waiting and then fails on its comparison
        // instead of timing out; kGreetingAnswer gives "AB/7".
        if (a.Count() != 1 || a[0].Code() != 19 || !a[0].GetString(name) || !a[0].GetInteger(id))
            return QStringLiteral("?");
        return QStringLiteral("%1/%2").arg(name).arg(id);
    }

    QTcpServer Server;
    // Held in the order connections were accepted, so Peers[1] is the connection made after the
    // first one.
    QList<std::shared_ptr<TPeer>> Peers;
    bool Greet = true;
};

// A dialler on the engine of a small device, connected and identified.
struct TDialFixture {
    // The defaults "AB" and 7, and register 565 set to 5, are what kGreetingAnswer and
    // kRead565Answer encode; the 50 redial interval keeps reconnect tests short, and Start comes
    // last so the engine is ready for the greeting.
    explicit TDialFixture(TToolSide& tool, const QString& name = QStringLiteral("AB"), qint32 id = 7)
        : Engine(Device(name, id)), Dialer(Engine)
    {
        Engine.Device().SetRegister(QStringLiteral("565"), vtInteger, {5});
        Dialer.SetRedialInterval(50);
        Dialer.Start(QStringLiteral("127.0.0.1"), tool.Port());
    }
    // Declared before Dialer, so it is built first and the Dialer(Engine) initialiser gets a
    // constructed engine.
    TSimEngine Engine;
    TSimTcpDialer Dialer;
};

} // namespace

class TestSimTcpDialer : public QObject {
    Q_OBJECT

private slots:
    void answersGreetingAndRequests()
    {
        TToolSide tool;
        TDialFixture f(tool);
        QTRY_COMPARE(tool.Peers.size(), 1);
        TPeer& peer = *tool.Peers[0];
        QTRY_COMPARE(peer.Received, kGreetingAnswer);

        peer.Received.clear();
        // The zero byte in front must be skipped without disturbing the frame after it; the answer
        // is expected to be unchanged.
        peer.Socket->write(Hex("00") + kRead565); // a keep-alive zero byte first
        QTRY_COMPARE(peer.Received, kRead565Answer);
        QVERIFY(f.Dialer.IsConnected());
        // Two answers, one for the greeting and one for the read; the keep-alive byte earns none.
        QCOMPARE(f.Dialer.AnswersSent(), 2);
    }

    void severalAtOnce()
    {
        TToolSide tool;
        TDialFixture a(tool, QStringLiteral("Kelvo-740"), 55);
        TDialFixture b(tool, QStringLiteral("Kelvo-740"), 1234);
        // The non-Latin name checks that a name outside ASCII comes back unchanged in the greeting
        // answer.
        TDialFixture c(tool, QStringLiteral("АЗС"), 7401);
        QTRY_COMPARE(tool.Peers.size(), 3);
        QStringList ids;
        for (const auto& peer : tool.Peers) {
            QTRY_VERIFY(!TToolSide::Identity(*peer).isEmpty());
            ids << TToolSide::Identity(*peer);
        }
        // The order in which connections are accepted is not fixed, so the IDs are sorted first;
        // as strings, "/1234" sorts before "/55" because '1' comes before '5'.
        ids.sort();
        QCOMPARE(ids, (QStringList{"Kelvo-740/1234", "Kelvo-740/55", "АЗС/7401"}));
    }

    // An answer in three pieces: the first alone is not a frame yet.
    void answerInSegments()
    {
        TToolSide tool;
        TDialFixture f(tool);
        QTRY_COMPARE(tool.Peers.size(), 1);
        TPeer& peer = *tool.Peers[0];
        QTRY_COMPARE(peer.Received, kGreetingAnswer);
        // Set only after the greeting answer, so only the read's answer is split.
        f.Dialer.SetSegments(3, 400);
        peer.Received.clear();
        // Reset, so only deliveries of the read's answer are counted.
        peer.Reads = 0;
        peer.Socket->write(kRead565);
        QTRY_VERIFY(!peer.Received.isEmpty());
        QVERIFY(kRead565Answer.startsWith(peer.Received));
        // The answer is eleven bytes long; the first piece must be exactly its first four.
        QCOMPARE(peer.Received.size(), 4);
        QTRY_COMPARE(peer.Received, kRead565Answer);
        // At least two, not three: TCP may merge the later pieces into one read.
        QVERIFY(peer.Reads >= 2);
    }

    // Builds the engine and dialler by hand rather than with TDialFixture, so that SetSilent is in
    // force before Start and even the greeting goes unanswered.
    void silent()
    {
        TToolSide tool;
        TSimEngine engine(Device(QStringLiteral("AB"), 7));
        TSimTcpDialer dialer(engine);
        dialer.SetSilent(true);
        QSignalSpy served(&dialer, &TSimTcpDialer::requestServed);
        dialer.Start(QStringLiteral("127.0.0.1"), tool.Port());
        QTRY_COMPARE(tool.Peers.size(), 1);
        // requestServed is still emitted for each request handled, answered or not.
        QTRY_COMPARE(served.count(), 1); // the greeting
        tool.Peers[0]->Socket->write(kRead565);
        QTRY_COMPARE(served.count(), 2);
        QVERIFY(tool.Peers[0]->Received.isEmpty());
        QVERIFY(dialer.IsConnected());
        QCOMPARE(dialer.AnswersSent(), 0);
    }

    // Unexpected bytes go out between exchanges, never into an answer.
    void unexpectedData()
    {
        TToolSide tool;
        TDialFixture f(tool);
        QTRY_COMPARE(tool.Peers.size(), 1);
        TPeer& peer = *tool.Peers[0];
        QTRY_COMPARE(peer.Received, kGreetingAnswer);

        peer.Received.clear();
        f.Dialer.SendUnexpected(TSimTcpDialer::kModemChatter);
        QTRY_COMPARE(peer.Received, TSimTcpDialer::kModemChatter);

        peer.Received.clear();
        // Two pieces, with the next step made while only the first has arrived.
        f.Dialer.SetSegments(2, 100);
        peer.Socket->write(kRead565);
        QTRY_VERIFY(!peer.Received.isEmpty());
        // Sent while the answer is still going out; the expected bytes show it is held until the
        // answer is complete rather than inserted into it.
        f.Dialer.SendUnexpected("xyz");
        QTRY_COMPARE(peer.Received, kRead565Answer + "xyz");

        peer.Received.clear();
        // The dialler now sends kModemChatter on its own; two copies back to back show that it
        // repeats.
        f.Dialer.SetChatter(20);
        QTRY_VERIFY(peer.Received.size() >= 2 * TSimTcpDialer::kModemChatter.size());
        QVERIFY(peer.Received.startsWith(TSimTcpDialer::kModemChatter + TSimTcpDialer::kModemChatter));
    }

    // Half an answer, then the line drops; the controller dials again and
    // is greeted afresh.
    void hangUpMidAnswerAndRedial()
    {
        TToolSide tool;
        TDialFixture f(tool);
        QTRY_COMPARE(tool.Peers.size(), 1);
        TPeer& first = *tool.Peers[0];
        QTRY_COMPARE(first.Received, kGreetingAnswer);
        // With this set, the next answer is cut off: integer division makes the expected half of
        // the eleven-byte answer its first five bytes, after which the connection closes.
        f.Dialer.HangUpMidAnswer(1);
        first.Received.clear();
        first.Socket->write(kRead565);
        QTRY_VERIFY(first.Closed);
        QCOMPARE(first.Received, kRead565Answer.left(kRead565Answer.size() / 2));

        // The second connection comes from the redial after the hang-up, and its greeting is
        // answered anew.
        QTRY_COMPARE(tool.Peers.size(), 2);
        TPeer& second = *tool.Peers[1];
        QTRY_COMPARE(second.Received, kGreetingAnswer);
        second.Received.clear();
        second.Socket->write(kRead565);
        QTRY_COMPARE(second.Received, kRead565Answer);
        QCOMPARE(f.Dialer.Connections(), 2);
    }

    // The tool closes a silent connection; the controller comes back. With
    // no server it keeps trying, and a stop ends it for good.
    void redial()
    {
        TToolSide tool;
        TDialFixture f(tool);
        QTRY_COMPARE(tool.Peers.size(), 1);
        // The dialler did not close this connection itself; the tool side dropping it must still
        // lead to a redial.
        tool.Peers[0]->Socket->abort();
        QTRY_COMPARE(tool.Peers.size(), 2);

        const quint16 port = tool.Port();
        tool.Server.close();
        // With the server closed, dropping the live connection leaves the dialler nothing to
        // reach, so each further dial is refused.
        tool.Peers[1]->Socket->abort();
        QTRY_VERIFY(!f.Dialer.IsConnected());
        const qint64 dials = f.Dialer.Dials();
        QTRY_VERIFY(f.Dialer.Dials() >= dials + 3); // refused, and tried again
        // Wrapped in QVERIFY because another process may have taken the port in the meantime.
        QVERIFY(tool.Server.listen(QHostAddress::LocalHost, port));
        QTRY_COMPARE(tool.Peers.size(), 3);

        // Stopped, it tries no more. Nothing to wait for here: three redial
        // intervals pass, in which a dialler still running would try again.
        f.Dialer.Stop();
        // Stop also closes the open connection, which the tool side sees as a disconnect.
        QTRY_VERIFY(tool.Peers[2]->Closed);
        const qint64 stopped = f.Dialer.Dials();
        QTest::qWait(3 * f.Dialer.RedialInterval());
        QCOMPARE(f.Dialer.Dials(), stopped);
        QCOMPARE(tool.Peers.size(), 3);
    }

    // Runs the built simulator program as two separate processes, each dialling the same tool side
    // with its own ID and name; the identities come back as "Sim 55/55" and "Sim 1234/1234".
    void program()
    {
        TToolSide tool;
        QList<std::shared_ptr<QProcess>> sims;
        for (const QString& id : {QStringLiteral("55"), QStringLiteral("1234")}) {
            auto sim = std::make_shared<QProcess>();
            sim->start(QStringLiteral(KELVO_SIM_PATH),
                       {QStringLiteral("--connect"), QStringLiteral("127.0.0.1:%1").arg(tool.Port()),
                        QStringLiteral("--id"), id, QStringLiteral("--name"), QStringLiteral("Sim ") + id});
            QVERIFY(sim->waitForStarted());
            sims << sim;
        }
        QTRY_COMPARE(tool.Peers.size(), 2);
        QStringList ids;
        for (const auto& peer : tool.Peers) {
            QTRY_VERIFY(!TToolSide::Identity(*peer).isEmpty());
            ids << TToolSide::Identity(*peer);
        }
        ids.sort();
        QCOMPARE(ids, (QStringList{"Sim 1234/1234", "Sim 55/55"}));
        for (const auto& sim : sims) {
            // Each process is asked to end, and it must finish on its own with a normal exit and
            // exit code 0.
            sim->terminate();
            QVERIFY(sim->waitForFinished(5000));
            QCOMPARE(sim->exitStatus(), QProcess::NormalExit);
            QCOMPARE(sim->exitCode(), 0);
        }
    }

    void programErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("no port") << QStringList{"--connect", "localhost"} << "--connect wants HOST:PORT";
        // 99999 is outside the 16-bit port range, so it fails the same check as a missing port.
        QTest::newRow("bad port") << QStringList{"--connect", "localhost:99999"} << "--connect wants HOST:PORT";
        QTest::newRow("two transports") << QStringList{"--connect", "localhost:1", "--pty"} << "one transport";
        QTest::newRow("bad id") << QStringList{"--connect", "localhost:1", "--id", "-5"} << "--id wants a whole number";
    }
    void programErrors()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        QProcess sim;
        sim.start(QStringLiteral(KELVO_SIM_PATH), args);
        QVERIFY(sim.waitForFinished(5000));
        QCOMPARE(sim.exitCode(), 1);
        const QString err = QString::fromLocal8Bit(sim.readAllStandardError());
        // On failure, QVERIFY2 prints the whole error output, not only the fact that the message
        // was missing.
        QVERIFY2(err.contains(message), qPrintable(err));
    }
};

QTEST_GUILESS_MAIN(TestSimTcpDialer)
#include "test_sim_tcp_dialer.moc"
