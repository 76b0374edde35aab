// The link control below the windows: the channel and packet limit of each
// link type, echo suppression on the channel, the link type and echo kept in
// the settings, and every change refused while a batch holds the channel.

#include "channels/com_canal.h"
#include "channels/tcp_canal.h"
#include "driver/call_action.h"
#include "driver/kelvo_driver.h"
#include "protocol/exceptions.h"
#include "workbench/link_control.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>

namespace {

// Every driver in this file is built with this path as its second argument; the tests never create
// anything there.
const QString kNoErrorsIni = QStringLiteral("/nonexistent/Errors.ini");

} // namespace

// Each slot builds its own driver and link control on the stack, so no link state carries over
// from one slot to the next.
class TestLinkControl : public QObject {
    Q_OBJECT

private slots:
    // Three rows, one per link type. COM and Bluetooth are serial and TCP is not. The TCP row
    // expects the COM packet limit, not a limit of its own.
    void linkTypes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("serial");
        QTest::addColumn<int>("packetSize");
        QTest::newRow("COM-порт") << int(TLinkControl::ltCom) << true << TLinkControl::kComPacketLimit;
        QTest::newRow("Bluetooth") << int(TLinkControl::ltBluetooth) << true << TLinkControl::kBluetoothPacketLimit;
        QTest::newRow("TCP/IP") << int(TLinkControl::ltTcp) << false << TLinkControl::kComPacketLimit;
    }
    void linkTypes()
    {
        QFETCH(int, type);
        QFETCH(bool, serial);
        QFETCH(int, packetSize);
        // ckNone as the first argument, so the driver starts with no channel of its own and the
        // link control supplies one.
        TKelvoDriver driver(TKelvoDriver::ckNone, kNoErrorsIni);
        TLinkControl link(driver);
        // Echo is turned on before any type is chosen. The serial rows then check that the channel
        // SetLinkType puts in place already suppresses echo.
        link.SetEcho(true);
        // No settings: nothing to listen on, and it says so.
        const QString warning = link.SetLinkType(type);
        // An empty warning exactly when the type is serial. Only the TCP row returns text.
        QCOMPARE(warning.isEmpty(), serial);
        QCOMPARE(link.LinkType(), type);
        QCOMPARE(link.IsSerial(), serial);
        // Exactly one of the two channels exists for each type: the serial one for COM and
        // Bluetooth, the TCP one for TCP.
        QCOMPARE(link.SerialChannel() != nullptr, serial);
        QCOMPARE(link.TcpChannel() != nullptr, !serial);
        QCOMPARE(driver.PacketSize(), packetSize);
        if (serial)
            QVERIFY(link.SerialChannel()->EchoSuppression());
        // Choosing a type never opens the link by itself.
        QVERIFY(!link.IsOpen());
    }

    void keptInTheSettings()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("link.ini"));
        // A factory rather than one object: each call gives a fresh QSettings on the same file.
        // The second link control can therefore read what the first wrote, with nothing held in
        // memory between them.
        const auto store = [file] { return std::make_unique<QSettings>(file, QSettings::IniFormat); };
        {
            TKelvoDriver driver(TKelvoDriver::ckNone, kNoErrorsIni);
            TLinkControl link(driver, store);
            // On a file that does not exist yet, Restore returns an empty message and leaves the
            // defaults: COM and no echo.
            QCOMPARE(link.Restore(), QString());
            QCOMPARE(link.LinkType(), int(TLinkControl::ltCom));
            QVERIFY(!link.Echo());
            link.SetLinkType(TLinkControl::ltBluetooth);
            link.SetEcho(true);
            // The port name is set on the Bluetooth serial channel, so the name is saved under
            // that type.
            link.SerialChannel()->SetName(QStringLiteral("/dev/ttyKELVO"));
            link.Save();
        }
        // A new driver and link control, built after the first pair is gone, with only the file in
        // common.
        TKelvoDriver driver(TKelvoDriver::ckNone, kNoErrorsIni);
        TLinkControl link(driver, store);
        link.Restore();
        QCOMPARE(link.LinkType(), int(TLinkControl::ltBluetooth));
        QVERIFY(link.Echo());
        QVERIFY(link.SerialChannel()->EchoSuppression());
        QCOMPARE(link.LinkName(), QStringLiteral("/dev/ttyKELVO"));
        // The restored type also sets the driver's packet limit, not just the stored number.
        QCOMPARE(driver.PacketSize(), TLinkControl::kBluetoothPacketLimit);
    }

    // While a batch runs the worker uses the channel: nothing of the link
    // changes, and the refusal says why.
    void changesRefusedWhileBusy()
    {
        TKelvoDriver driver(TKelvoDriver::ckNone, kNoErrorsIni);
        TLinkControl link(driver);
        link.SetLinkType(TLinkControl::ltCom);
        // Kept so the check after the refusals can tell whether the channel object was replaced.
        TKelvoCanal* channel = link.Channel();
        // No session start: a step of its own that needs no line.
        driver.Session().MarkStarted();
        // Shared with the action, so the test can end the otherwise endless wait. The 30 s
        // deadline stops a failing test from hanging forever.
        auto release = std::make_shared<std::atomic<bool>>(false);
        auto batch = std::make_unique<TActionList>(&driver);
        batch->Add(std::make_unique<TActionCall>(QStringLiteral("Ожидание"), [release](TKelvoDriver&) {
            const QDeadlineTimer limit(30000);
            while (!*release && !limit.hasExpired())
                QThread::msleep(1);
            return true;
        }));
        // Run returns while the action still spins, so the driver stays busy for every check down
        // to the release.
        driver.Run(std::move(batch));
        QVERIFY(link.Busy());
        QVERIFY_THROWS_EXCEPTION(EDriverBusy, link.SetLinkType(TLinkControl::ltTcp));
        QVERIFY_THROWS_EXCEPTION(EDriverBusy, link.SetEcho(true));
        QVERIFY_THROWS_EXCEPTION(EDriverBusy, link.OpenSerial(QStringLiteral("/dev/ttyKELVO")));
        QVERIFY_THROWS_EXCEPTION(EDriverBusy, link.CloseSerial());
        QVERIFY_THROWS_EXCEPTION(EDriverBusy, link.ApplySerialSettings(TComPortSettings(), true));
        QString error;
        QVERIFY_THROWS_EXCEPTION(EDriverBusy, link.MoveServer(QStringLiteral("127.0.0.1"), 7400, error));
        // Nothing of the link moved: same type, the very same channel object, echo still off.
        QCOMPARE(link.LinkType(), int(TLinkControl::ltCom));
        QCOMPARE(link.Channel(), channel);
        QVERIFY(!link.Echo());
        *release = true;
        // The worker must finish the spinning action before any change is allowed again.
        QVERIFY(driver.WaitIdle(30000));
        // Once idle, a change goes through, and a serial type gives no warning.
        QCOMPARE(link.SetLinkType(TLinkControl::ltBluetooth), QString());
    }
};

QTEST_GUILESS_MAIN(TestLinkControl)
#include "test_link_control.moc"
