// The whole chain over a real line: driver, serial channel on a
// pseudo-terminal, and the simulated controller behind it, paced at its baud
// rate.

#include "../driver/driver_fixture.h"
#include "channels/com_canal.h"
#include "sim/sim_pty.h"

namespace {

// Builds the whole chain for one test: the simulated controller answering at simBaud behind a
// pseudo-terminal, and a driver whose serial channel opens that terminal at portBaud, so a test
// can set the two rates apart.
struct TLink {
    explicit TLink(int simBaud, int portBaud)
    {
        engine.Device().SetBaud(simBaud);
        engine.Device().SetId(TDriverFixture::kFixtureDeviceId);
        // Registers 1000 to 1039 hold i * 7, so register 1001 reads 7, 1003 reads 21 and 1004
        // reads 28, as the tests below expect.
        for (int i = 0; i < 40; ++i)
            engine.Device().SetRegister(QString::number(1000 + i), vtInteger, {i * 7});
        engine.Device().SetRegister(QStringLiteral("507"), vtString, {QStringLiteral("АЗС №1")});
        pty.SetBaudRate(simBaud);
        pty.Start();
        auto canal = std::make_unique<TKelvoCOMCanal>();
        canal->SetPortSettings(pty.PortPath(), portBaud, 100, 1000, 0, 0, -1);
        canal->SetTimeout(400);
        // The raw pointer is taken before the move hands the channel to the driver, so tests can
        // still ask the channel for its rate and turn on echo suppression.
        com = canal.get();
        driver.SetChannel(std::move(canal));
    }
    ~TLink() { pty.Stop(); }

    // Wraps the calls in a single step that always reports success, so the returned text is empty
    // unless the driver records an error during the calls.
    QString Run(std::function<void(TKelvoDriver&)> body)
    {
        return RunBatch(driver, {Step(QStringLiteral("Шаг"), [body](TKelvoDriver& d) {
                                     body(d);
                                     return true;
                                 })})
            .ErrText;
    }

    // engine is declared before pty because pty is built from it, and members are constructed in
    // declaration order.
    TSimEngine engine;
    TSimPty pty{engine};
    TKelvoDriver driver{TKelvoDriver::ckNone, QStringLiteral("/nonexistent/Errors.ini")};
    TKelvoCOMCanal* com = nullptr;
};

} // namespace

class TestSerialLink : public QObject {
    Q_OBJECT

private slots:
    void readsAndWrites()
    {
        TLink link(115200, 115200);
        TRegArray regs;
        for (int i = 0; i < 40; ++i)
            regs << TRegRec(1000 + i, vtInteger);
        TRegRec name(507, vtString);
        TRegRec write(1005, vtInteger, 555), back(1005, vtInteger);
        const QString err = link.Run([&](TKelvoDriver& d) {
            d.Registers().ReadRegs(regs, "regs", true);
            d.Registers().ReadReg(name, "name");
            d.Registers().WriteReg(write, "write");
            d.Registers().ReadReg(back, "back");
        });
        QCOMPARE(err, QString());
        for (int i = 0; i < 40; ++i)
            QCOMPARE(regs[i].Value.Item(0).toInt(), i * 7);
        QCOMPARE(name.Value.Item(0).toString(), QStringLiteral("АЗС №1"));
        QCOMPARE(back.Value.Item(0).toInt(), 555);
        // With both sides at 115200 the first answer arrives at the port's own rate, and the
        // channel then counts that rate as confirmed.
        QVERIFY(link.com->BaudConfirmed());
    }

    void findsTheControllersRate()
    {
        // Controller at 57600, port at 19200: the read succeeds only once the channel has moved to
        // the controller's rate.
        TLink link(57600, 19200);
        TRegRec a(1001, vtInteger);
        QCOMPARE(link.Run([&](TKelvoDriver& d) { d.Registers().ReadReg(a, "a"); }), QString());
        QCOMPARE(a.Value.Item(0).toInt(), 7);
        QCOMPARE(link.com->BaudRate(), 57600);
        const qint64 ignored = link.pty.FramesIgnored();
        QVERIFY(ignored >= 2); // heard as noise at 19200 and 38400
        TRegRec b(1002, vtInteger);
        QCOMPARE(link.Run([&](TKelvoDriver& d) { d.Registers().ReadReg(b, "b"); }), QString());
        // The rate found is kept, so the second batch sends nothing the controller would hear as
        // noise.
        QCOMPARE(link.pty.FramesIgnored(), ignored); // no search the second time
    }

    void noSearchAbove57600()
    {
        // The port starts above 57600, so the channel does not search and never reaches the 19200
        // controller; its rate is left at 115200.
        TLink link(19200, 115200);
        TRegRec a(1001, vtInteger);
        QCOMPARE(link.Run([&](TKelvoDriver& d) { d.Registers().ReadReg(a, "a"); }), QStringLiteral("Нет связи с устройством"));
        QCOMPARE(link.com->BaudRate(), 115200);
    }

    void echoAndGarbage()
    {
        TLink link(115200, 115200);
        link.engine.Faults().SetEcho(true);
        link.engine.Faults().SetGarbage(12);
        // The simulator echoes each request and adds garbage, and the channel drops the echo, so
        // the read still yields 21 from register 1003.
        link.com->SetEchoSuppression(true);
        TRegRec a(1003, vtInteger);
        QCOMPARE(link.Run([&](TKelvoDriver& d) { d.Registers().ReadReg(a, "a"); }), QString());
        QCOMPARE(a.Value.Item(0).toInt(), 21);
    }

    void brokenThenGoodAndOverlong()
    {
        TLink link(115200, 115200);
        TRegRec a(1003, vtInteger);
        // The result of this first read is not checked; the overlong fault is set only after it.
        link.Run([&](TKelvoDriver& d) { d.Registers().ReadReg(a, "a"); });
        link.engine.Faults().OverlongAnswers(1);
        QCOMPARE(link.Run([&](TKelvoDriver& d) { d.Registers().ReadReg(a, "a"); }), QStringLiteral("Слишком длинный ответ"));
        // The driver takes the next batch as usual.
        TRegRec b(1004, vtInteger);
        QCOMPARE(link.Run([&](TKelvoDriver& d) { d.Registers().ReadReg(b, "b"); }), QString());
        QCOMPARE(b.Value.Item(0).toInt(), 28);
    }

    void portThatCannotBeOpened()
    {
        TKelvoDriver driver(TKelvoDriver::ckSerial, QStringLiteral("/nonexistent/Errors.ini"));
        // A ckSerial driver builds its own serial channel, which this cast relies on; its name is
        // then pointed at a device path that does not exist.
        auto* com = static_cast<TKelvoCOMCanal*>(driver.Channel());
        com->SetName(QStringLiteral("/dev/nonexistent-kelvo-port"));
        const QString err = RunBatch(driver, {Step(QStringLiteral("Шаг"), [](TKelvoDriver&) { return true; })}).ErrText;
        QVERIFY(!err.isEmpty());
        // After the failed open the driver is no longer busy, so it can take later batches.
        QVERIFY(!driver.IsBusy());
    }
};

QTEST_GUILESS_MAIN(TestSerialLink)
#include "test_serial_link.moc"
