/*
 * Tests the simulator's pseudo-terminal front end: a TSimPty wraps a TSimEngine, opens a terminal
 * pair, can place a symlink to it, and answers frames sent through QSerialPort. Each test gets a
 * fresh engine and pty from init(). It talks to them through Exchange(), which writes one request
 * and feeds the reply through a TFrameReceiver until a whole frame is found, then checks the
 * device name in the answer. Cases cover the simulated baud rate, line faults set on the engine,
 * stopping, the rules for placing the symlink, and the standalone simulator program with its exit
 * codes.
 */
#include "sim/sim_engine.h"
#include "sim/sim_pty.h"
#include "sim/sim_error.h"
#include "sim_requests.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A fixed identification request; every case sends it and expects the default device name back.
const QByteArray kInfoRequest = Hex("D0 07 00 A1 9D 5C 9F");

// A minimal state: name, id 7 and 115200 baud, the rate the tests open their ports at.
TSimDeviceState Device()
{
    TSimDeviceState s;
    s.Name = QStringLiteral("Kelvo-740");
    s.Id = 7;
    s.Baud = 115200;
    return s;
}

// Sends one request and waits for one frame; empty when none came. The wait
// is a guard against a hang, not a measure.
QByteArray Exchange(QSerialPort& port, const QByteArray& request, int guardMs = 5000)
{
    // clear() drops any bytes left from an earlier exchange, so the receiver starts on this
    // answer.
    port.clear();
    port.write(request);
    port.waitForBytesWritten(1000);
    // Bytes are fed one at a time in serial mode. The first completed frame is returned at once,
    // and any bytes after it in the same read are dropped.
    TFrameReceiver receiver(TFrameReceiver::rvSerial);
    QDeadlineTimer guard(guardMs);
    while (!guard.hasExpired()) {
        // The short wait keeps the loop checking the guard; a wait with no data simply loops
        // again.
        if (!port.waitForReadyRead(20))
            continue;
        for (char ch : port.readAll())
            if (receiver.Feed(quint8(ch)) == TFrameReceiver::feFrame)
                return receiver.Frame();
    }
    return QByteArray();
}

// Gives the name only when the answer has exactly one command, with code 19 and a string argument.
// Anything else gives an empty string, which never equals the expected name.
QString DeviceName(const QByteArray& answer)
{
    const TAnswer a = ReadAnswer(answer);
    QString name;
    if (a.Count() != 1 || a[0].Code() != 19 || !a[0].GetString(name))
        return QString();
    return name;
}

// Returns false when the port does not open; the caller can then show errorString().
bool OpenPort(QSerialPort& port, const QString& path, int baud)
{
    port.setPortName(path);
    port.setBaudRate(baud);
    return port.open(QIODevice::ReadWrite);
}

} // namespace

class TestSimPty : public QObject {
    Q_OBJECT

    TSimEngine* m_engine = nullptr;
    TSimPty* m_pty = nullptr;
    // One temporary directory for the object's whole lifetime, shared by all cases; each case uses
    // its own link name inside it.
    QTemporaryDir m_dir;

private slots:
    // Qt Test calls init before each test function, so every case starts with a stopped pty on a
    // fresh engine and fresh counters.
    void init()
    {
        m_engine = new TSimEngine(Device());
        m_pty = new TSimPty(*m_engine);
    }
    void cleanup()
    {
        // The pty was built on the engine, so it is deleted first.
        delete m_pty;
        delete m_engine;
    }

    void answersAtItsRate()
    {
        const QString link = m_dir.filePath(QStringLiteral("ttyKelvo"));
        // Start(link) opens a terminal under /dev/pts and makes link a symlink to it. Path() is
        // the terminal and PortPath() the link.
        m_pty->Start(link);
        QVERIFY(m_pty->Running());
        QVERIFY(m_pty->Path().startsWith(QStringLiteral("/dev/pts/")));
        QCOMPARE(QFileInfo(link).symLinkTarget(), m_pty->Path());
        QCOMPARE(m_pty->PortPath(), link);

        QSerialPort port;
        QVERIFY2(OpenPort(port, link, 115200), qPrintable(port.errorString()));
        const QByteArray answer = Exchange(port, kInfoRequest);
        QCOMPARE(CheckFrame(answer), TFrameCheck::Ok);
        QCOMPARE(DeviceName(answer), QStringLiteral("Kelvo-740"));
        // The engine records the last raw request, which shows the bytes reached it unchanged
        // through the terminal.
        QCOMPARE(m_engine->Counters().LastRequest, kInfoRequest);

        // The tool closes the port and comes back: the line is still there.
        port.close();
        // Reopening through Path() shows the terminal outlives the client's close; the answer
        // count then reaches 2.
        QVERIFY(OpenPort(port, m_pty->Path(), 115200));
        QCOMPARE(DeviceName(Exchange(port, kInfoRequest)), QStringLiteral("Kelvo-740"));
        QCOMPARE(m_engine->Counters().AnswersSent, qint64(2));
    }

    // A port at another rate gets no answer at all; once it is set to the
    // simulator's rate, it does (what the tool's rate search relies on).
    void silentAtAnotherRate()
    {
        // Start() with no argument makes no link, so ports open Path() directly.
        m_pty->Start();
        QSerialPort port;
        QVERIFY(OpenPort(port, m_pty->Path(), 19200));
        port.write(kInfoRequest);
        port.waitForBytesWritten(1000);
        // QTRY_COMPARE polls until the pty has counted the frame it dropped for the wrong rate.
        // The engine never sees that frame, so RequestsReceived stays 0.
        QTRY_COMPARE(m_pty->FramesIgnored(), qint64(1));
        QVERIFY(!port.waitForReadyRead(50));
        QCOMPARE(port.bytesAvailable(), qint64(0));
        QCOMPARE(m_engine->Counters().RequestsReceived, qint64(0));

        // Changing only the client's rate is enough for the same request to be answered.
        QVERIFY(port.setBaudRate(115200));
        QCOMPARE(DeviceName(Exchange(port, kInfoRequest)), QStringLiteral("Kelvo-740"));

        // Now the controller changes its rate.
        QVERIFY(m_pty->SetBaudRate(57600));
        // The 300 ms guard keeps this expected silence short. The client is still at 115200 while
        // the simulator now runs at 57600.
        QVERIFY(Exchange(port, kInfoRequest, 300).isEmpty());
        QTRY_COMPARE(m_pty->FramesIgnored(), qint64(2));
        QVERIFY(port.setBaudRate(57600));
        QCOMPARE(DeviceName(Exchange(port, kInfoRequest)), QStringLiteral("Kelvo-740"));
        // 12345 is not a rate the pty accepts, so SetBaudRate returns false and 57600 stays.
        QVERIFY(!m_pty->SetBaudRate(12345));
        QCOMPARE(m_pty->BaudRate(), 57600);
    }

    // The faults reach the line too: an echo and garbage come before the
    // answer, which a receiver still finds.
    void faultsOnTheLine()
    {
        // Echo repeats the request and garbage adds 20 bytes before the answer. The line should
        // therefore hold the request, then 20 bytes, then the answer.
        m_engine->Faults().SetEcho(true);
        m_engine->Faults().SetGarbage(20);
        m_pty->Start();
        QSerialPort port;
        QVERIFY(OpenPort(port, m_pty->Path(), 115200));
        port.write(kInfoRequest);
        port.waitForBytesWritten(1000);
        // Waiting for AnswersSent makes LastAnswer the exact bytes written, to compare with what
        // the port reads.
        QTRY_COMPARE(m_engine->Counters().AnswersSent, qint64(1));
        const QByteArray answer = m_engine->Counters().LastAnswer;
        QByteArray line;
        QDeadlineTimer guard(5000);
        // Waiting above let the port take in what had come already.
        for (line = port.readAll(); line.size() < kInfoRequest.size() + 20 + answer.size() && !guard.hasExpired();)
            if (port.waitForReadyRead(20))
                line += port.readAll();
        // The exact size shows nothing else arrived. FirstFrame then skips the echo and has to
        // find the answer beyond the garbage.
        QVERIFY(line.startsWith(kInfoRequest));
        QVERIFY(line.endsWith(answer));
        QCOMPARE(line.size(), kInfoRequest.size() + 20 + answer.size());
        QCOMPARE(DeviceName(FirstFrame(line.mid(kInfoRequest.size()))), QStringLiteral("Kelvo-740"));
    }

    // Stop ends even a long wait, closes the pair and removes the link; the
    // tool's open port then sees the line gone.
    void cleanStop()
    {
        const QString link = m_dir.filePath(QStringLiteral("ttyStop"));
        // The delay keeps the answer pending, so Stop has to end a wait that is in progress.
        m_engine->Faults().SetDelay(600000);
        m_pty->Start(link);
        QSerialPort port;
        QVERIFY(OpenPort(port, link, 115200));
        port.write(kInfoRequest);
        port.waitForBytesWritten(1000);
        // Stop is called only after the engine has the request, so a pending answer exists.
        QTRY_COMPARE(m_engine->Counters().RequestsReceived, qint64(1));
        m_pty->Stop();
        QVERIFY(!m_pty->Running());
        QVERIFY(!QFileInfo::exists(link) && !QFileInfo(link).isSymLink());
        // No bytes arrive after Stop, so the pending answer was dropped, not sent.
        QCOMPARE(port.bytesAvailable(), qint64(0));
        m_pty->Stop(); // again: nothing left to do

        // It can serve again afterwards, on a new terminal.
        m_engine->Faults().SetDelay(0);
        // Start works again after Stop and gives a new terminal.
        m_pty->Start();
        QSerialPort again;
        QVERIFY(OpenPort(again, m_pty->Path(), 115200));
        QCOMPARE(DeviceName(Exchange(again, kInfoRequest)), QStringLiteral("Kelvo-740"));
    }

    void linkOverAFile()
    {
        const QString path = m_dir.filePath(QStringLiteral("notalink"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("keep me");
        file.close();
        // A regular file at the link path is refused: Start throws, the pty stays stopped, and the
        // file keeps its content.
        QVERIFY_THROWS_EXCEPTION(ESimError, m_pty->Start(path));
        QVERIFY(!m_pty->Running());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("keep me"));
    }

    // A link that is someone else's stays as it is; only a link an earlier
    // simulator left behind (to a terminal that is gone) is taken over.
    void linkOverALink_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("taken");
        QTest::newRow("another file") << m_dir.filePath(QStringLiteral("elsewhere")) << false;
        QTest::newRow("a terminal that is there") << QStringLiteral("/dev/tty") << false;
        // This row expects /dev/pts/999999 not to exist, while /dev/tty does; only the missing
        // terminal is taken over.
        QTest::newRow("a terminal that is gone") << QStringLiteral("/dev/pts/999999") << true;
    }
    void linkOverALink()
    {
        QFETCH(QString, target);
        QFETCH(bool, taken);
        // The data tag goes into the link name, so rows do not collide in the shared directory.
        const QString link = m_dir.filePath(QStringLiteral("link %1").arg(QString::fromLatin1(QTest::currentDataTag())));
        QVERIFY(QFile::link(target, link));
        if (taken) {
            // The stale link is replaced by one to the new terminal, and Stop removes it.
            m_pty->Start(link);
            QCOMPARE(QFileInfo(link).symLinkTarget(), m_pty->Path());
            m_pty->Stop();
            QVERIFY(!QFileInfo(link).isSymLink());
        } else {
            // Start throws and leaves the link pointing where it did.
            QVERIFY_THROWS_EXCEPTION(ESimError, m_pty->Start(link));
            QVERIFY(!m_pty->Running());
            QCOMPARE(QFileInfo(link).symLinkTarget(), target);
        }
    }

    void program()
    {
        // The path macro comes from the build, so this fails early with a clear message when the
        // binary is absent.
        QVERIFY2(QFileInfo::exists(QStringLiteral(KELVO_SIM_PATH)), "kelvo-sim is not built");
        const QString link = m_dir.filePath(QStringLiteral("ttySim"));
        QProcess sim;
        sim.start(QStringLiteral(KELVO_SIM_PATH),
                  {QStringLiteral("--pty"), QStringLiteral("--baud"), QStringLiteral("115200"), QStringLiteral("--link"),
                   link});
        QVERIFY(sim.waitForStarted());
        // The program prints the link path as its first output line, so the test waits for that
        // line before opening the port.
        QTRY_VERIFY(sim.canReadLine());
        QCOMPARE(QString::fromLocal8Bit(sim.readLine()).trimmed(), link);

        QSerialPort port;
        QVERIFY(OpenPort(port, link, 115200));
        QCOMPARE(DeviceName(Exchange(port, kInfoRequest)), QStringLiteral("Kelvo-740"));
        port.close();

        // terminate() sends a termination request. A normal exit with code 0 and the link removed
        // show the program stops and tidies up on it.
        sim.terminate();
        QVERIFY(sim.waitForFinished(5000));
        QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
        QCOMPARE(sim.exitCode(), 0);
        QVERIFY(!QFileInfo(link).isSymLink());
    }

    void programErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        // A missing transport exits with code 2; every other row here exits with 1.
        QTest::newRow("no transport") << QStringList{} << 2 << "choose a transport";
        QTest::newRow("missing profile") << QStringList{"--pty", "--profile", "/nonexistent/p.json"} << 1
                                         << "/nonexistent/p.json: cannot be read";
        QTest::newRow("odd rate") << QStringList{"--pty", "--baud", "12345"} << 1 << "12345 is not a baud rate";
        QTest::newRow("bad number") << QStringList{"--pty", "--delay", "soon"} << 1 << "--delay wants a whole number";
    }
    void programErrors()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, message);
        // Each row must fail before serving: the exit code and stderr text must match, and nothing
        // may go to stdout.
        QProcess sim;
        sim.start(QStringLiteral(KELVO_SIM_PATH), args);
        QVERIFY(sim.waitForFinished(5000));
        QCOMPARE(sim.exitCode(), code);
        const QString err = QString::fromLocal8Bit(sim.readAllStandardError());
        QVERIFY2(err.contains(message), qPrintable(err));
        QVERIFY(sim.readAllStandardOutput().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSimPty)
#include "test_sim_pty.moc"
