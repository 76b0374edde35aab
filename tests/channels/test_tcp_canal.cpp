// The TCP channel end to end: simulated controllers dial the tool's server
// (in this process, and kelvo-sim processes), are greeted and identified,
// one becomes current and the driver's requests go to it, while the others,
// and peers that misbehave on purpose, are kept apart.

#include "../driver/driver_fixture.h"
#include "protocol/kh_command.h"
#include "channels/tcp_canal.h"
#include "channels/tcp_client.h"
#include "protocol/cp1251.h"
#include "protocol/crypt.h"
#include "sim/sim_tcp_dialer.h"
#include "trace/exchange_view.h"

#include <QProcess>
#include <list>
#include <QTcpServer>
#include <QTcpSocket>

#if defined(__SANITIZE_THREAD__)
#define KELVO_THREAD_SANITIZER
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KELVO_THREAD_SANITIZER
#endif
#endif

namespace {

const QByteArray kGreeting = QByteArray::fromHex("D00700A19D5C9F");
const QString kNoLink = QStringLiteral("Нет связи с устройством");

// A simulated controller with its own ID and a register holding it, dialling in.
struct TController {
    TController(qint32 id, quint16 port, const QString& name = QString())
    {
        Engine.Device().SetId(id);
        if (!name.isEmpty())
            Engine.Device().SetName(name);
        Engine.Device().SetRegister(QStringLiteral("565"), vtInteger, {id});
        Dialer.SetRedialInterval(100);
        Dialer.Start(QStringLiteral("127.0.0.1"), port);
    }

    TSimEngine Engine;
    TSimTcpDialer Dialer{Engine};
};

class TServer {
public:
    TServer()
    {
        auto canal = std::make_unique<TKelvoTCPCanal>();
        Canal = canal.get();
        Canal->SetAddress(QStringLiteral("127.0.0.1"));
        Canal->SetPort(0);
        Canal->SetTimeout(2000);
        Driver.SetChannel(std::move(canal));
        if (!Canal->SetListening(true))
            qFatal("cannot listen: %s", qPrintable(Canal->ListenError()));
    }

    quint16 Port() const { return Canal->Port(); }

    // The value of register 565 read from the current controller, or -1.
    int ReadId(QString* err = nullptr)
    {
        TRegRec rec(565, vtInteger);
        const TBatchResult r = RunBatch(Driver, {ReadStep(QStringLiteral("Чтение"), rec)});
        if (err)
            *err = r.ErrText;
        return r.ErrText.isEmpty() ? rec.Value.Item(0).toInt() : -1;
    }

    QStringList ClientTexts() const
    {
        QStringList texts;
        for (const TClientListItem& item : Canal->Clients())
            texts << item.Text;
        return texts;
    }

    quint32 CurrentId() const { return Canal->CurrentClient() ? Canal->CurrentClient()->Info().ID() : 0; }

    TKelvoDriver Driver{TKelvoDriver::ckNone, QStringLiteral("/nonexistent/Errors.ini")};
    TKelvoTCPCanal* Canal = nullptr;
};

} // namespace

class TestTcpCanal : public QObject {
    Q_OBJECT

private slots:
    void init() { ClearView(); }

    void firstControllerStaysCurrent()
    {
        TServer server;
        QSignalSpy connected(server.Canal, &TKelvoTCPCanal::ClientConnected);
        QSignalSpy state(server.Canal, &TKelvoCanal::StateChanged);
        TController a(55, server.Port(), QStringLiteral("АЗС-1"));
        QTRY_VERIFY(server.Canal->Connected());
        QTRY_COMPARE(server.CurrentId(), 55u);
        TController b(1234, server.Port());
        QTRY_COMPARE(server.ClientTexts(),
                     (QStringList{QStringLiteral("АЗС-1 (ID: 55)"), QStringLiteral("Kelvo-740 (ID: 1234)")}));
        QCOMPARE(connected.size(), 2);
        QCOMPARE(state.size(), 1);
        // Both were greeted with the device-information request, byte for byte.
        QCOMPARE(a.Engine.Counters().LastRequest, kGreeting);
        QCOMPARE(b.Engine.Counters().LastRequest, kGreeting);

        QCOMPARE(server.ReadId(), 55);
        QCOMPARE(server.CurrentId(), 55u);
        // The view names the controller in each line.
        QVERIFY(ViewLines().join('\n').contains(QStringLiteral("АЗС-1 (ID: 55) >> D 010")));

        server.Canal->SetCurrentClient(server.Canal->Clients().at(1).Client);
        QCOMPARE(server.ReadId(), 1234);
        QCOMPARE(server.Canal->Wanted().ID(), 1234u);
    }

    void wantedController_data()
    {
        QTest::addColumn<quint32>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("current");
        QTest::newRow("ID 1234") << 1234u << QString() << 1234;
        QTest::newRow("name") << 0u << QStringLiteral("АЗС-2") << 1234;
        QTest::newRow("ID and another name") << 1234u << QStringLiteral("АЗС-9") << 0;
    }
    void wantedController()
    {
        QFETCH(quint32, id);
        QFETCH(QString, name);
        QFETCH(int, current);
        TServer server;
        server.Canal->SetWanted(id, name);
        TController a(55, server.Port(), QStringLiteral("АЗС-1"));
        QTRY_COMPARE(server.ClientTexts(), QStringList{QStringLiteral("АЗС-1 (ID: 55)")});
        TController b(1234, server.Port(), QStringLiteral("АЗС-2"));
        QTRY_COMPARE(server.ClientTexts().size(), 2);
        QTRY_COMPARE(server.ClientTexts().at(1), QStringLiteral("АЗС-2 (ID: 1234)"));
        QCOMPARE(int(server.CurrentId()), current);
        QCOMPARE(server.Canal->Connected(), current != 0);
        if (current != 0)
            QCOMPARE(server.ReadId(), current);
        else
            QCOMPARE(server.ReadId(), -1);
    }

    // Answers in three pieces are put together. The first request goes out
    // while the greeting's answer is still coming in pieces: that answer is
    // taken as the greeting's, and the next one as the request's.
    void answerInThreeSegments()
    {
        TServer server;
        TController a(55, server.Port());
        a.Dialer.SetSegments(3, 60);
        QTRY_VERIFY(server.Canal->Connected());
        QCOMPARE(server.CurrentId(), 0u);
        QCOMPARE(server.ReadId(), 55);
        QCOMPARE(server.CurrentId(), 55u);
        QCOMPARE(server.ReadId(), 55);
    }

    // What another controller sends during an exchange is its own business;
    // chatter of the current one between answers does not spoil the next.
    void dataFromOthersDuringAnExchange()
    {
        TServer server;
        QSignalSpy unexpected(server.Canal, &TKelvoTCPCanal::UnexpectedData);
        TController a(55, server.Port());
        QTRY_COMPARE(server.CurrentId(), 55u);
        TController b(1234, server.Port());
        QTRY_COMPARE(server.ClientTexts().size(), 2);
        QTRY_VERIFY(server.ClientTexts().at(1).contains(QLatin1String("1234")));
        a.Engine.Faults().SetDelay(300);
        QTimer::singleShot(100, &b.Dialer, [&b] { b.Dialer.SendUnexpected(TSimTcpDialer::kModemChatter); });
        QCOMPARE(server.ReadId(), 55);
        QTRY_COMPARE(unexpected.size(), 1);
        QCOMPARE(unexpected[0][1].toByteArray(), TSimTcpDialer::kModemChatter);
        QCOMPARE(qvariant_cast<TKelvoTCPClient*>(unexpected[0][0])->Info().ID(), 1234u);

        a.Engine.Faults().SetDelay(0);
        a.Dialer.SetChatter(20);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(server.ReadId(), 55);
        a.Dialer.SetChatter(0);
    }

    // A controller that says nothing, hangs up halfway or floods an answer
    // loses its connection; the exchange ends with its text, and the
    // controller that dials again is served.
    void misbehavingCurrentController_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("text");
        QTest::newRow("silent") << "silent" << kNoLink;
        QTest::newRow("hang-up") << "hang-up" << kNoLink;
        QTest::newRow("overlong") << "overlong" << QStringLiteral("Слишком длинный ответ");
    }
    void misbehavingCurrentController()
    {
        QFETCH(QString, fault);
        QFETCH(QString, text);
        // The connection is deleted once the event loop turns again: its ID
        // is taken as the signal comes (the list outlives the server).
        QList<quint32> lost;
        TServer server;
        server.Canal->SetTimeout(500);
        QObject::connect(server.Canal, &TKelvoTCPCanal::ClientDisconnected,
                         [&lost](TKelvoTCPClient* client) { lost << client->Info().ID(); });
        TController a(55, server.Port());
        TController other(77, server.Port());
        QTRY_COMPARE(server.CurrentId(), 55u);
        QTRY_COMPARE(server.ClientTexts().size(), 2);
        QCOMPARE(server.ReadId(), 55); // the session is started
        if (fault == QLatin1String("silent"))
            a.Dialer.SetSilent(true);
        else if (fault == QLatin1String("hang-up"))
            a.Dialer.HangUpMidAnswer(1);
        else
            a.Engine.Faults().OverlongAnswers(1);

        QString err;
        QCOMPARE(server.ReadId(&err), -1);
        QVERIFY2(err.contains(text), qPrintable(err));
        QTRY_VERIFY(lost.size() >= 1);
        QCOMPARE(lost.first(), 55u);
        // The other controller stays listed and is not taken instead.
        QTRY_VERIFY(server.ClientTexts().contains(QStringLiteral("Kelvo-740 (ID: 77)")));
        QVERIFY(server.CurrentId() != 77u);

        a.Dialer.SetSilent(false);
        QTRY_COMPARE_WITH_TIMEOUT(server.CurrentId(), 55u, 5000);
        QCOMPARE(server.ReadId(), 55);
    }

    // A controller with ID 0 agrees to the offered packet size with its
    // request's very bytes. A socket has no echo: that frame is the answer
    // at once, and a frame after it (here one that says 100) is not taken
    // instead.
    void answerEqualToItsRequest()
    {
        TServer server;
        server.Canal->SetTimeout(60000);
        QTcpSocket peer;
        peer.connectToHost(QStringLiteral("127.0.0.1"), server.Port());
        QVERIFY(peer.waitForConnected(5000));
        QTRY_COMPARE(peer.bytesAvailable(), qint64(kGreeting.size()));
        QCOMPARE(peer.readAll(), kGreeting);
        QTRY_VERIFY(server.Canal->Connected());
        QByteArray request;
        connect(&peer, &QTcpSocket::readyRead, this, [&] {
            request = peer.readAll();
            peer.write(request);
            QTimer::singleShot(300, &peer, [&] {
                TkhParser reader;
                reader.Init(request, TkhParser::pmFrame, 0);
                TkhParser other;
                other.Init(QByteArray(), TkhParser::pmFrame, 400);
                other.WriteAddress(TkhAddress::BroadcastAnswer());
                other.WriteSeq(reader.ReadSeq() == nbMinus);
                other.BeginCommand(29);
                other.AddInteger(100);
                other.Finish();
                peer.write(other.Bytes());
            });
        });
        QCOMPARE(RunBatch(server.Driver, {}).ErrText, QString());
        QCOMPARE(request, QByteArray::fromHex("D00900A29A200D11C6"));
        QCOMPARE(server.Driver.PacketSize(), 200);
        QVERIFY(!ViewLines().join('\n').contains(QStringLiteral("echo")));
    }

    void noCurrentController()
    {
        TServer server;
        QString err;
        QCOMPARE(server.ReadId(&err), -1);
        QCOMPARE(err, kNoLink);
        QVERIFY(ViewLines().join('\n').contains(QStringLiteral(" >> потеря связи")));
    }

    // Garbage, a peer that never identifies, a flood and a crowd of
    // connections: the tool's memory stays bounded and the controller it
    // talks to is served throughout.
    void hostilePeers()
    {
        TServer server;
        server.Canal->SetMaxConnections(64);
        const int most = server.Canal->MaxConnections();
        server.Canal->SetWanted(55, QString());
        qsizetype unexpectedBytes = 0;
        connect(server.Canal, &TKelvoTCPCanal::UnexpectedData, this,
                [&](TKelvoTCPClient*, const QByteArray& bytes) { unexpectedBytes += bytes.size(); });

        QList<std::shared_ptr<QTcpSocket>> crowd;
        for (int i = 0; i < most + 8; ++i) {
            auto s = std::make_shared<QTcpSocket>();
            s->connectToHost(QStringLiteral("127.0.0.1"), server.Port());
            crowd << s;
        }
        TController a(55, server.Port());
        QTRY_COMPARE_WITH_TIMEOUT(server.CurrentId(), 55u, 10000);
        QVERIFY(server.Canal->Clients().size() <= most);
        // The newest connection that never says who it is takes the place
        // of the oldest.
        QTcpSocket flood;
        flood.connectToHost(QStringLiteral("127.0.0.1"), server.Port());
        QVERIFY(flood.waitForConnected(5000));
        QTRY_VERIFY(crowd.front()->state() == QAbstractSocket::UnconnectedState);
        QVERIFY(server.Canal->Clients().size() <= most);

        const QByteArray junk(64 * 1024, '\x5A');
        qint64 sent = 0;
        for (int i = 0; i < 32; ++i) {
            sent += flood.write(junk);
            QCOMPARE(server.ReadId(), 55);
        }
        QTRY_VERIFY(unexpectedBytes > 0);
        QVERIFY(unexpectedBytes < sent);
        QCOMPARE(flood.state(), QAbstractSocket::ConnectedState);
        QCOMPARE(server.CurrentId(), 55u);
    }

    // With the limit reached by identified controllers, the one idle longest
    // (never the current one) makes room for the newcomer; with only the
    // current one left to close, the newcomer is refused, and the log names
    // its address.
    void connectionLimit()
    {
        TServer server;
        server.Canal->SetMaxConnections(3);
        server.Canal->SetWanted(9, QString());
        QTemporaryDir dir;
        server.Canal->Log().SetBaseDir(dir.path());
        server.Canal->SetLogEnabled(true);
        std::list<TController> early;
        for (qint32 id : {1, 2, 3}) {
            early.emplace_back(id, server.Port());
            early.back().Dialer.SetRedialInterval(600000);
            QTRY_COMPARE(server.ClientTexts().size(), int(early.size()));
            QTRY_VERIFY(server.ClientTexts().last().contains(QStringLiteral("(ID: %1)").arg(id)));
        }
        QCOMPARE(server.Canal->LimitHits(), 0);
        TController wanted(9, server.Port());
        QTRY_COMPARE(server.CurrentId(), 9u);
        QCOMPARE(server.ClientTexts(), (QStringList{"Kelvo-740 (ID: 2)", "Kelvo-740 (ID: 3)", "Kelvo-740 (ID: 9)"}));
        QCOMPARE(server.Canal->LimitHits(), 1);
        QCOMPARE(server.ReadId(), 9);

        server.Canal->SetMaxConnections(1);
        QTcpSocket late;
        late.connectToHost(QStringLiteral("127.0.0.1"), server.Port());
        QTRY_COMPARE(server.Canal->LimitHits(), 4); // two more made room, then the refusal
        QCOMPARE(server.CurrentId(), 9u);
        QCOMPARE(server.ReadId(), 9);
        const QString path = server.Canal->Log().CurrentFileName();
        server.Canal->SetLogEnabled(false);
        QFile log(path);
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString text = FromCp1251(log.readAll());
        QVERIFY2(text.contains(QStringLiteral("127.0.0.1 >> соединение отклонено: слишком много соединений")),
                 qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Kelvo-740 (ID: 1) >> соединение закрыто: слишком много соединений")));
    }

    void maxConnectionsSetting_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("most");
        QTest::newRow("absent") << QVariant() << 256;
        QTest::newRow("set") << QVariant(10) << 10;
        QTest::newRow("zero") << QVariant(0) << 256;
        QTest::newRow("not a number") << QVariant(QStringLiteral("many")) << 256;
    }
    void maxConnectionsSetting()
    {
        QFETCH(QVariant, value);
        QFETCH(int, most);
        QTemporaryDir dir;
        QSettings settings(dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
        if (value.isValid())
            settings.setValue(QStringLiteral("TCP/MaxConnections"), value);
        TKelvoTCPCanal canal;
        canal.LoadSettings(settings);
        QCOMPARE(canal.MaxConnections(), most);
    }

    void secureRequestsOverTcp()
    {
        TServer server;
        TController a(55, server.Port());
        a.Engine.Device().SetCipherKey(PasswordKey(ToCp1251(QStringLiteral("1234")), kDefaultMasterKey));
        a.Engine.Device().SetProtected(true);
        QTRY_COMPARE(server.CurrentId(), 55u);
        QString err;
        QCOMPARE(server.ReadId(&err), -1);
        QVERIFY(err.contains(QStringLiteral("Устройство находится в защищенном режиме. Введите пароль")));
        QVERIFY(server.Driver.SetPassword(QStringLiteral("1234")));
        QCOMPARE(server.ReadId(), 55);
        QCOMPARE(a.Engine.Counters().SecureSessions, 1);
    }

    void settings_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<bool>("listening");
        QTest::newRow("none") << QString() << QString() << true << false;
        QTest::newRow("port 0") << "0" << "127.0.0.1" << true << false;
        QTest::newRow("any address") << "free" << "0.0.0.0" << true << false;
        QTest::newRow("both set") << "free" << "127.0.0.1" << true << true;
        QTest::newRow("bad port") << "70000" << "127.0.0.1" << false << false;
        QTest::newRow("bad address") << "free" << "300.1.1.1" << false << false;
    }
    void settings()
    {
        QFETCH(QString, port);
        QFETCH(QString, ip);
        QFETCH(bool, loaded);
        QFETCH(bool, listening);
        if (port == QLatin1String("free")) {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            port = QString::number(probe.serverPort());
        }
        QTemporaryDir dir;
        QSettings settings(dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
        if (!port.isNull())
            settings.setValue(QStringLiteral("TCP/Port"), port);
        if (!ip.isNull())
            settings.setValue(QStringLiteral("TCP/IP"), ip);
        TKelvoTCPCanal canal;
        QCOMPARE(canal.LoadSettings(settings), loaded);
        QCOMPARE(canal.IsActive(), listening);
        if (!loaded)
            QCOMPARE(canal.GetName(), QStringLiteral("0.0.0.0:0"));

        // Stored back: listening stops, and "0" or "0.0.0.0" leave no value.
        QVERIFY(canal.SaveSettings(settings));
        QVERIFY(!canal.IsActive());
        QCOMPARE(settings.contains(QStringLiteral("TCP/Port")), canal.Port() != 0);
        QCOMPARE(settings.contains(QStringLiteral("TCP/IP")), canal.Address() != QLatin1String("0.0.0.0"));
        TKelvoTCPCanal again;
        again.LoadSettings(settings);
        QCOMPARE(again.GetName(), canal.GetName());
    }

    void readConfigAndName()
    {
        QTemporaryDir dir;
        QSettings settings(dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
        settings.setValue(QStringLiteral("Image/IP"), QStringLiteral("127.0.0.1"));
        settings.setValue(QStringLiteral("Image/Port"), 0);
        settings.setValue(QStringLiteral("Image/ClientID"), 1234);
        settings.setValue(QStringLiteral("Image/ClientName"), QStringLiteral("АЗС"));
        settings.setValue(QStringLiteral("TCP/Timeout"), 4500);
        TKelvoTCPCanal canal;
        QVERIFY(canal.ReadConfig(settings, QStringLiteral("Image")));
        QVERIFY(canal.IsActive());
        QCOMPARE(canal.Timeout(), 4500);
        QCOMPARE(canal.Wanted().ID(), 1234u);
        QCOMPARE(canal.Wanted().Name(), QStringLiteral("АЗС"));

        canal.SetName(QStringLiteral("10.0.0.5:4001"));
        QCOMPARE(canal.GetName(), QStringLiteral("10.0.0.5:4001"));
        canal.SetName(QStringLiteral("no port here"));
        QCOMPARE(canal.GetName(), QStringLiteral("10.0.0.5:4001"));
    }

    void displayText_data()
    {
        QTest::addColumn<quint32>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::newRow("name") << 7u << "АЗС" << "АЗС (ID: 7)";
        QTest::newRow("ID") << 7u << "" << "10.1.2.3 (ID: 7)";
        QTest::newRow("nothing") << 0u << "" << "10.1.2.3";
    }
    void displayText()
    {
        QFETCH(quint32, id);
        QFETCH(QString, name);
        QFETCH(QString, text);
        QCOMPARE(TClientInfo(id, QStringLiteral("10.1.2.3"), name).DisplayText(), text);
    }

    // Two kelvo-sim processes dial in; the wanted one is served, and when it
    // is gone the exchange says so.
    void simulatorProcesses()
    {
#ifdef KELVO_THREAD_SANITIZER
        // Qt starts a child with vfork semantics: the sanitizer's fork
        // handling then runs in the child on this process's memory, and what
        // it reports afterwards no longer holds.
        QSKIP("child processes cannot be started under the thread sanitizer");
#endif
        TServer server;
        server.Canal->SetWanted(1234, QString());
        QList<std::shared_ptr<QProcess>> sims;
        for (const QString& id : {QStringLiteral("55"), QStringLiteral("1234")}) {
            auto sim = std::make_shared<QProcess>();
            sim->start(QStringLiteral(KELVO_SIM_PATH), {QStringLiteral("--connect"),
                                                         QStringLiteral("127.0.0.1:%1").arg(server.Port()),
                                                         QStringLiteral("--id"), id, QStringLiteral("--redial"),
                                                         QStringLiteral("60000")});
            QVERIFY(sim->waitForStarted());
            sims << sim;
        }
        QTRY_COMPARE_WITH_TIMEOUT(server.CurrentId(), 1234u, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(server.ClientTexts().size(), 2, 10000);
        qint32 id = 0;
        const TBatchResult r = RunBatch(server.Driver, {Step(QStringLiteral("ID"), [&id](TKelvoDriver& d) {
                                            const auto info = d.Commands().Ask(TCmdRec(19), QStringLiteral("ID"));
                                            QString name;
                                            return info && info->GetString(name) && info->GetInteger(id);
                                        })});
        QCOMPARE(r.ErrText, QString());
        QCOMPARE(id, 1234);

        sims[1]->terminate();
        QVERIFY(sims[1]->waitForFinished(5000));
        QTRY_VERIFY(!server.Canal->Connected());
        QString err;
        QCOMPARE(server.ReadId(&err), -1);
        QCOMPARE(err, kNoLink);
        QCOMPARE(server.ClientTexts().size(), 1);
        sims[0]->terminate();
        QVERIFY(sims[0]->waitForFinished(5000));
    }
};

QTEST_GUILESS_MAIN(TestTcpCanal)
#include "test_tcp_canal.moc"
