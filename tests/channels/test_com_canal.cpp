// The serial channel against a scripted peer on a pseudo-terminal: answers
// good and bad, echo, overlong answers, silence, the baud-rate search, a port
// that cannot be opened or vanishes, the driver's worker thread, and the
// stored settings.

#include "pty_peer.h"

#include "channels/com_canal.h"
#include "trace/exchange_view.h"
#include "trace/kelvo_log.h"
#include "protocol/exceptions.h"

#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <optional>

namespace {

// The request sent in every exchange. The peer records each request it receives, so tests can
// compare against these bytes.
const QByteArray kInfoRequest = QByteArray::fromHex("D00700A19D5C9F");
const QByteArray kRegAnswer = QByteArray::fromHex("D01000A1AE565EDDD98E");
// A frozen clock that the log and view both use, so that every stamp and time prefix is known text
// that the helpers below can strip or build.
const QDateTime kNow(QDate(2016, 3, 1), QTime(14, 5, 9, 123));
// The log's stamp for kNow, including its two trailing spaces. LogLines removes exactly this
// prefix from each line.
const QString kStamp = QStringLiteral("01.03.2016 14:05:09  ");
// The view's time prefix for kNow, with milliseconds and a trailing space. It starts each view
// line that ViewData builds.
const QString kViewTime = QStringLiteral("14:05:09:123 ");

// Formats bytes as uppercase pairs separated by single spaces, as the log writes them. For
// example, bytes 0xD0 0x07 give "D0 07".
QString Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

// Builds one expected view line: the frozen time, the marker (such as "<<" or "##"), a space, then
// SpacedHex of the bytes.
QString ViewData(const QString& prefix, const QByteArray& bytes)
{
    return kViewTime + prefix + QLatin1Char(' ') + SpacedHex(bytes);
}

// A read may split the echo over two chunks, which gives two echo lines for
// one echo; joined, they compare with the single line.
QStringList JoinEchoLines(const QStringList& lines, bool view)
{
    // View lines carry the time prefix before "echo" and log lines do not. The prefix to match
    // depends on which list is being joined.
    const QString head = view ? kViewTime + QStringLiteral("echo ") : QStringLiteral("echo ");
    QStringList out;
    QByteArray echo;
    // Emits the echo bytes gathered so far as one line in the source's own format, then empties
    // the buffer. If nothing is gathered, nothing is emitted.
    auto flush = [&] {
        if (!echo.isEmpty())
            out << (view ? ViewData(QStringLiteral("echo"), echo) : QStringLiteral("echo ") + Hex(echo));
        echo.clear();
    };
    // A run of consecutive echo lines merges into one. Any other line ends the run and is kept as
    // is. For example, "echo D0 07" then "echo 00 A1" become "echo D0 07 00 A1".
    for (const QString& line : lines) {
        if (line.startsWith(head)) {
            // Strips the prefix and every space, then parses the rest back to bytes. This works
            // for the view whatever grouping its hex uses.
            echo += QByteArray::fromHex(line.mid(head.size()).remove(QLatin1Char(' ')).toLatin1());
            continue;
        }
        flush();
        out << line;
    }
    flush();
    return out;
}

// The lines of a log file after its header, stamps removed.
QStringList LogLines(const QString& path)
{
    QFile f(path);
    // An unopenable file yields one marker line naming the path. A comparison then fails visibly
    // instead of matching an expected empty list.
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("<no log file %1>").arg(path)};
    // The log is decoded as windows-1251 and split on CRLF line ends.
    QStringDecoder decode("windows-1251");
    QStringList lines = QString(decode(f.readAll())).split(QStringLiteral("\r\n"));
    // A header is a first line starting with '[' followed by a blank line. Both lines are dropped
    // only when the pair is present.
    if (lines.size() >= 2 && lines[0].startsWith(QLatin1Char('[')) && lines[1].isEmpty())
        lines = lines.mid(2);
    // The final CRLF leaves an empty last element, which is dropped.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // Only lines that begin with the frozen stamp lose it. Blank separator lines stay empty.
    for (QString& line : lines) {
        if (line.startsWith(kStamp))
            line = line.mid(kStamp.size());
    }
    return JoinEchoLines(lines, false);
}

// Runs the work and returns the message of any EKelvoException it throws. It returns a null
// QString when nothing is thrown, which the tests compare with QString(). Other exception types
// propagate.
QString ExceptionText(const std::function<void()>& work)
{
    try {
        work();
    } catch (const EKelvoException& e) {
        return e.Message();
    }
    return QString();
}

// Collects Qt's warnings (a port used from the wrong thread warns) while
// alive.
class TWarningTrap {
public:
    // Empties the shared list, then installs the handler and keeps the one it replaces. The
    // storage is static because a message handler is a plain function with no object.
    TWarningTrap()
    {
        s_warnings.clear();
        m_previous = qInstallMessageHandler(&TWarningTrap::Handle);
    }
    // Restores whichever handler was installed before this trap.
    ~TWarningTrap() { qInstallMessageHandler(m_previous); }
    QStringList Warnings() const
    {
        // The handler may run on a worker thread, so reads and writes go through the same mutex.
        std::lock_guard<std::mutex> lock(s_mutex);
        return s_warnings;
    }

private:
    static void Handle(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        // Debug and info messages are ignored. Warnings and anything more severe are recorded.
        if (type == QtDebugMsg || type == QtInfoMsg)
            return;
        std::lock_guard<std::mutex> lock(s_mutex);
        s_warnings << text;
    }
    static inline std::mutex s_mutex;
    static inline QStringList s_warnings;
    QtMessageHandler m_previous = nullptr;
};

}  // namespace

// Each test gets a fresh temporary directory and pseudo-terminal peer from init(), which cleanup()
// drops. Channels always talk to the peer's slave path.
class TestComCanal : public QObject {
    Q_OBJECT

private:
    // Holds the per-test log directory and settings.ini, removed with the directory after each
    // test.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The scripted peer on the master side. It records requests with the rate each arrived at and
    // answers as set by AnswerWith or SetScript.
    std::unique_ptr<TPtyPeer> m_peer;

    // The time-out is short to keep the silent cases quick, yet long enough
    // for the peer thread to be scheduled on a loaded machine: a late answer
    // would land in the next attempt of a rate search.
    std::unique_ptr<TKelvoCOMCanal> MakeChannel(int timeout = 500)
    {
        // Every channel here opens the peer's slave path, logs under the test directory, and
        // stamps lines with kNow, so LogLines can strip the stamps exactly.
        auto canal = std::make_unique<TKelvoCOMCanal>();
        canal->SetName(m_peer->SlavePath());
        canal->SetTimeout(timeout);
        canal->Log().SetBaseDir(m_dir->path());
        canal->Log().SetClock([] { return kNow; });
        return canal;
    }
    // Switches logging off (which closes the file) and returns its lines.
    static QStringList TakeLog(TKelvoCOMCanal& canal)
    {
        // The file name is taken while logging is still on. The file is read only after switching
        // logging off has closed it, so its contents are complete.
        const QString path = canal.Log().CurrentFileName();
        canal.SetLogEnabled(false);
        return LogLines(path);
    }
    // Settings files live in the per-test directory, so each test starts without one.
    QString IniPath() const { return m_dir->path() + QStringLiteral("/settings.ini"); }

private slots:
    void initTestCase()
    {
        // The view is a single instance shared by all tests. Its clock is frozen once so every
        // view line starts with kViewTime.
        TExchangeView::Instance().SetClock([] { return kNow; });
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_peer = std::make_unique<TPtyPeer>();
        QVERIFY2(m_peer->IsValid(), "no pseudo-terminal");
        // Clears lines left in the shared view by an earlier test.
        ClearView();
    }

    void cleanup()
    {
        // The peer is released before the directory that holds the test's files.
        m_peer.reset();
        m_dir.reset();
    }

    // Each row sends kInfoRequest once at a fixed rate. It then checks the result, the stored
    // answer, any thrown message, and the log and view lines between the request and the closing
    // line.
    void exchange_data()
    {
        QTest::addColumn<bool>("echo");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("comment");
        QTest::addColumn<bool>("expectOk");
        QTest::addColumn<QByteArray>("expectAnswer");
        QTest::addColumn<QString>("expectError");
        // Between the request and the answer lines, for log and view alike:
        // the first list is the log, the second the view.
        QTest::addColumn<QStringList>("expectLogMiddle");
        QTest::addColumn<QStringList>("expectViewMiddle");

        // Frames of 255 and 256 bytes bracket the length limit. 255 is accepted whole, while 256
        // raises the overlong error and keeps the first 255 bytes.
        const QByteArray frame20 = MakeTestFrame(20);
        const QByteArray frame255 = MakeTestFrame(255);
        const QByteArray frame256 = MakeTestFrame(256);
        const QString read = QStringLiteral("Чтение");

        QTest::newRow("good answer") << false << kRegAnswer << read << true << kRegAnswer << QString()
                                     << QStringList() << QStringList();
        // The reply begins with the request's own bytes. They appear as one echo line, and frame20
        // is taken as the answer.
        QTest::newRow("echo suppressed") << true << kInfoRequest + frame20 << read << true << frame20 << QString()
                                         << QStringList{QStringLiteral("echo D0 07 00 A1 9D 5C 9F")}
                                         << QStringList{kViewTime + QStringLiteral("echo D 007 00 A19 D 5 C9F")};
        // Without suppression the echoed request is a good frame of its own:
        // known by its bytes, it is no answer.
        QTest::newRow("echo not suppressed") << false << kInfoRequest + frame20 << read << true << frame20 << QString()
                                             << QStringList{QStringLiteral("echo D0 07 00 A1 9D 5C 9F")}
                                             << QStringList{kViewTime + QStringLiteral("echo D 007 00 A19 D 5 C9F")};
        // Leading bytes that cannot start a frame are skipped silently, with no "##" line. An
        // empty comment also adds no comment lines to the log or view.
        QTest::newRow("garbage before answer, no comment")
            << false << QByteArray::fromHex("0102334455FF") + kRegAnswer << QString() << true << kRegAnswer
            << QString() << QStringList() << QStringList();
        {
            // The request's bytes with the last one changed: the frame check fails. The chunk is
            // logged under "##" and the search goes on to the valid answer after it.
            const QByteArray broken = QByteArray::fromHex("D00700A19D5C00");
            QTest::newRow("bad CRC then good frame")
                << false << broken + kRegAnswer << read << true << kRegAnswer << QString()
                << QStringList{QStringLiteral("## ") + Hex(broken)} << QStringList{ViewData(QStringLiteral("##"), broken)};
        }
        {
            // A frame cut short: what looked like its CRC is the start of
            // the next one, which is still found.
            const QByteArray cut = QByteArray::fromHex("D00700A19D");
            // The bad chunk is seven bytes: the five cut bytes plus the answer's first two. The
            // expected answer shows the channel then still finds kRegAnswer from its first byte.
            const QByteArray dropped = cut + kRegAnswer.left(2);
            QTest::newRow("cut frame then good frame")
                << false << cut + kRegAnswer << read << true << kRegAnswer << QString()
                << QStringList{QStringLiteral("## ") + Hex(dropped)}
                << QStringList{ViewData(QStringLiteral("##"), dropped)};
        }
        QTest::newRow("255 bytes") << false << frame255 << read << true << frame255 << QString() << QStringList()
                                   << QStringList();
        // The 256-byte reply throws, so ok keeps its false. The answer holds the 255 bytes read up
        // to the limit.
        QTest::newRow("256 bytes") << false << frame256 << read << false << frame256.left(255)
                                   << QStringLiteral("Слишком длинный ответ") << QStringList() << QStringList();
        // Silence leaves the answer empty, replacing the "stale" value, and gives no error.
        QTest::newRow("no answer") << false << QByteArray() << read << false << QByteArray() << QString()
                                   << QStringList() << QStringList();
        // The two bytes before the D1 byte are dropped. What follows is stored but is no valid
        // frame, so the result is false.
        QTest::newRow("bytes but no frame") << false << QByteArray::fromHex("0011D12345") << read << false
                                            << QByteArray::fromHex("D12345") << QString() << QStringList()
                                            << QStringList();
    }

    void exchange()
    {
        QFETCH(bool, echo);
        QFETCH(QByteArray, reply);
        QFETCH(QString, comment);
        QFETCH(bool, expectOk);
        QFETCH(QByteArray, expectAnswer);
        QFETCH(QString, expectError);
        QFETCH(QStringList, expectLogMiddle);
        QFETCH(QStringList, expectViewMiddle);

        auto canal = MakeChannel();
        // A rate the search never leaves: every case is one attempt.
        canal->SetBaudRate(115200);
        canal->SetEchoSuppression(echo);
        // Open runs before logging starts. ClearView then drops the view lines produced while
        // opening, so both lists start at the exchange.
        canal->Open();  // before the log, so the refused DTR note stays out of it
        canal->SetLogEnabled(true);
        ClearView();
        m_peer->AnswerWith(reply);

        // A non-empty start shows that the answer is overwritten on every path, including silence.
        QByteArray answer("stale");
        bool ok = false;
        // If Exchange throws, the assignment to ok never happens and ok keeps its false.
        const QString error = ExceptionText([&] { ok = canal->Exchange(kInfoRequest, answer, comment); });
        QCOMPARE(error, expectError);
        QCOMPARE(ok, expectOk);
        QCOMPARE(answer, expectAnswer);
        QCOMPARE(m_peer->Requests().size(), 1);
        QCOMPARE(m_peer->Requests().first().bytes, kInfoRequest);

        QStringList log;
        // Each exchange's view block starts with an empty line. A non-empty comment then adds a
        // line of a space and the comment.
        QStringList view{QString()};
        if (!comment.isEmpty()) {
            // The log marks a comment with a blank line and "** " only when the comment is
            // non-empty.
            log << QString() << QStringLiteral("** ") + comment;
            view << QLatin1Char(' ') + comment;
        }
        log << QStringLiteral(">> D0 07 00 A1 9D 5C 9F");
        view << kViewTime + QStringLiteral(">> D 007 00 A19 D 5 C9F");
        log << expectLogMiddle;
        view << expectViewMiddle;
        // After a thrown error, the log shows the whole raw reply after "<<" and two spaces, then
        // the error text. The view shows the whole reply.
        if (!expectError.isEmpty()) {
            log << QStringLiteral("<<  ") + Hex(reply) << QStringLiteral("** ") + expectError;
            view << ViewData(QStringLiteral("<<"), reply);
        } else {
            // Stored bytes that form no valid answer get a note before the "<<" line. An empty
            // answer is logged as a no-answer note instead. The view shows a "<<" line either way.
            if (!expectOk && !expectAnswer.isEmpty())
                log << QStringLiteral("** Получены неверные данные");
            log << (expectAnswer.isEmpty() ? QStringLiteral("** нет ответа") : QStringLiteral("<< ") + Hex(expectAnswer));
            view << ViewData(QStringLiteral("<<"), expectAnswer);
        }
        QCOMPARE(TakeLog(*canal), log);
        // A read may split the echo, so the view's echo lines are joined before comparing.
        QCOMPARE(JoinEchoLines(ViewLines(), true), view);
    }

    // The rates tried for one failing exchange, and where the search stops.
    void baudSearch_data()
    {
        QTest::addColumn<int>("startRate");
        QTest::addColumn<int>("peerRate");  // 0: the peer never answers
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QList<int>>("expectRates");
        QTest::addColumn<bool>("expectOk");
        QTest::addColumn<int>("expectRate");
        QTest::addColumn<bool>("expectConfirmed");

        const QByteArray none;
        QTest::newRow("found at 57600") << 19200 << 57600 << kRegAnswer << QList<int>{19200, 38400, 57600} << true
                                        << 57600 << true;
        QTest::newRow("found at 19200 from 38400")
            << 38400 << 19200 << kRegAnswer << QList<int>{38400, 57600, 19200} << true << 19200 << true;
        QTest::newRow("found at once") << 19200 << 19200 << kRegAnswer << QList<int>{19200} << true << 19200 << true;
        QTest::newRow("not found, back at the start")
            << 19200 << 0 << none << QList<int>{19200, 38400, 57600} << false << 19200 << false;
        QTest::newRow("115200 is not searched") << 115200 << 0 << none << QList<int>{115200} << false << 115200
                                                << false;
        // The peer answers only at 57600, yet a start of 115200 makes a single attempt and fails.
        QTest::newRow("115200 stays although the peer runs at 57600")
            << 115200 << 57600 << kRegAnswer << QList<int>{115200} << false << 115200 << false;
        // Anything stored counts as hearing the controller: the rate is kept.
        QTest::newRow("stray bytes confirm the rate")
            << 19200 << 19200 << QByteArray::fromHex("D123") << QList<int>{19200} << false << 19200 << true;
    }

    void baudSearch()
    {
        QFETCH(int, startRate);
        QFETCH(int, peerRate);
        QFETCH(QByteArray, reply);
        QFETCH(QList<int>, expectRates);
        QFETCH(bool, expectOk);
        QFETCH(int, expectRate);
        QFETCH(bool, expectConfirmed);

        auto canal = MakeChannel();
        canal->SetBaudRate(startRate);
        // A peer rate of 0 gives an empty reply. Otherwise the peer is expected to answer only
        // requests that arrive at peerRate.
        m_peer->AnswerWith(peerRate == 0 ? QByteArray() : reply, peerRate);
        QByteArray answer;
        QCOMPARE(canal->Exchange(kInfoRequest, answer, QString()), expectOk);
        QCOMPARE(m_peer->RequestRates(), expectRates);
        QCOMPARE(canal->BaudRate(), expectRate);
        // Checks that the terminal itself was set to the final rate, not only the stored value.
        QCOMPARE(m_peer->SlaveBaud(), expectRate);
        QCOMPARE(canal->BaudConfirmed(), expectConfirmed);
    }

    void baudConfirmation()
    {
        // A fresh channel starts at the default 19200, so finding 57600 takes three attempts.
        auto canal = MakeChannel();
        m_peer->AnswerWith(kRegAnswer, 57600);
        QByteArray answer;
        QVERIFY(canal->Exchange(kInfoRequest, answer, QString()));
        QCOMPARE(m_peer->RequestRates(), (QList<int>{19200, 38400, 57600}));

        // Found once, the rate is used straight away...
        m_peer->ClearRequests();
        QVERIFY(canal->Exchange(kInfoRequest, answer, QString()));
        QCOMPARE(m_peer->RequestRates(), QList<int>{57600});
        // ... and a silent controller does not start a new search.
        m_peer->ClearRequests();
        // An empty reply makes the peer stay silent.
        m_peer->AnswerWith(QByteArray());
        QVERIFY(!canal->Exchange(kInfoRequest, answer, QString()));
        QCOMPARE(m_peer->RequestRates(), QList<int>{57600});

        // A rate set by hand is searched from again.
        canal->SetBaudRate(19200);
        QVERIFY(!canal->BaudConfirmed());
        m_peer->ClearRequests();
        m_peer->AnswerWith(kRegAnswer, 38400);
        QVERIFY(canal->Exchange(kInfoRequest, answer, QString()));
        QCOMPARE(m_peer->RequestRates(), (QList<int>{19200, 38400}));
        QVERIFY(canal->BaudConfirmed());

        // So is a port opened again.
        canal->Close();
        canal->Open();
        QVERIFY(!canal->BaudConfirmed());
        QCOMPARE(canal->BaudRate(), 38400);
    }

    // The driver calls Exchange on its own thread while the windows open,
    // ping and close the port from the main thread.
    void exchangeOnWorkerThread()
    {
        // Catches any Qt warning, including one logged on the worker thread, for the whole test.
        TWarningTrap trap;
        auto canal = MakeChannel();
        QList<QPair<bool, bool>> states;  // (connected, delivered on the main thread)
        // The receiver context is the channel, which lives on the main thread. The second flag
        // records whether each signal was delivered there even when emitted from the worker.
        QObject::connect(canal.get(), &TKelvoCanal::StateChanged, canal.get(),
                         [&](const QString& name, bool connected) {
                             QCOMPARE(name, m_peer->SlavePath());
                             states << qMakePair(connected, QThread::currentThread() == qApp->thread());
                         });
        m_peer->AnswerWith(kRegAnswer);

        // The first exchange opens the port on the worker.
        QByteArray answer;
        bool ok = false;
        // Nothing has opened the port yet, so this exchange opens it from the worker thread. The
        // connect notice must still reach the main thread.
        RunOnWorker([&] { ok = canal->Exchange(kInfoRequest, answer, QStringLiteral("Чтение")); });
        QVERIFY(ok);
        QCOMPARE(answer, kRegAnswer);
        QCOMPARE(states, (QList<QPair<bool, bool>>{{true, true}}));

        // Ping from the main thread on the port the worker opened. The peer should get a single
        // zero byte after the seven request bytes.
        canal->Ping();
        QVERIFY(m_peer->WaitForReceived(kInfoRequest.size() + 1));
        QCOMPARE(m_peer->Received().right(1), QByteArray(1, '\0'));

        m_peer->AnswerWith(MakeTestFrame(30));
        RunOnWorker([&] {
            // Three exchanges in a row, stopping at the first failure, so a false ok names
            // whichever one failed.
            for (int i = 0; i < 3 && ok; ++i)
                ok = canal->Exchange(kInfoRequest, answer, QString());
        });
        QVERIFY(ok);
        QCOMPARE(answer, MakeTestFrame(30));

        // Closing and reopening from the main thread adds a false and a true state.
        canal->Close();
        canal->Open();
        RunOnWorker([&] { ok = canal->Exchange(kInfoRequest, answer, QString()); });
        QVERIFY(ok);
        // Destroying the channel adds no entry to states: three entries remain.
        canal.reset();  // closes the port on this thread after the worker's use
        QCOMPARE(states, (QList<QPair<bool, bool>>{{true, true}, {false, true}, {true, true}}));
        // Five requests in all: one, then three, then one. The ping's zero byte is not counted as
        // a request.
        QCOMPARE(m_peer->Requests().size(), 5);
        QCOMPARE(trap.Warnings(), QStringList());
    }

    // A write that does not complete is logged and ends the exchange: the
    // rate has nothing to do with it.
    void writeFails()
    {
        auto canal = MakeChannel();
        // Arguments: name, rate, write multiplier 0, write constant 50 ms, read multiplier 0, read
        // constant 0, read interval -1. This leaves a short, fixed write time-out.
        canal->SetPortSettings(m_peer->SlavePath(), 19200, 0, 50, 0, 0, -1);
        canal->Open();
        canal->SetLogEnabled(true);
        // With the peer not reading, 256 KiB cannot all pass through the terminal within 50 ms.
        m_peer->SetReading(false);
        QByteArray answer;
        QVERIFY(!canal->Exchange(QByteArray(256 * 1024, '\x11'), answer, QString()));
        m_peer->SetReading(true);
        // The write failure leaves the rate and its unconfirmed state as they were: no search is
        // run.
        QCOMPARE(canal->BaudRate(), 19200);
        QVERIFY(!canal->BaudConfirmed());
        const QStringList log = TakeLog(*canal);
        const QStringList failures = log.filter(QStringLiteral("** Запрос не отправлен: "));
        // Exactly one failure note for the single failed write.
        QCOMPARE(failures.size(), 1);
        // A failed write keeps the port open.
        QVERIFY(canal->Connected());
    }

    // RTS raised only while sending: a line that cannot switch it (a
    // pseudo-terminal) says so once and goes on.
    void rtsToggleOnALineWithoutRts()
    {
        auto canal = MakeChannel();
        // RTS toggling is the default mode.
        QCOMPARE(canal->Settings().ControlRTS, rtsToggle);
        canal->SetBaudRate(115200);
        canal->SetLogEnabled(true);
        m_peer->AnswerWith(kRegAnswer);
        QByteArray answer;
        QVERIFY(canal->Exchange(kInfoRequest, answer, QString()));
        QVERIFY(canal->Exchange(kInfoRequest, answer, QString()));
        QCOMPARE(m_peer->Requests().size(), 2);
        const QStringList notes = TakeLog(*canal).filter(QStringLiteral("RTS"));
        // Two exchanges produce a single RTS note, so the refusal is reported once per channel,
        // not once per send.
        QCOMPARE(notes.size(), 1);
        QVERIFY2(notes[0].startsWith(QStringLiteral("** Не удалось")), qPrintable(notes[0]));
    }

    void deviceVanishes()
    {
        auto canal = MakeChannel();
        QSignalSpy spy(canal.get(), &TKelvoCanal::StateChanged);
        m_peer->AnswerWith(kRegAnswer);
        QByteArray answer;
        QVERIFY(canal->Exchange(kInfoRequest, answer, QString()));
        QCOMPARE(spy.size(), 1);
        canal->SetLogEnabled(true);

        // The peer's script replies with no bytes and its second flag set. The expectations below
        // show the channel losing the port during this exchange.
        m_peer->SetScript([](const QByteArray&, int) { return TPtyPeer::TReply{QByteArray(), true}; });
        bool ok = true;
        RunOnWorker([&] { ok = canal->Exchange(kInfoRequest, answer, QString()); });
        QVERIFY(!ok);
        QVERIFY(answer.isEmpty());
        QVERIFY(!canal->Connected());
        QCOMPARE(spy.size(), 2);
        // The second state signal reports the port closed.
        QCOMPARE(spy.at(1).at(1).toBool(), false);
        const QStringList log = TakeLog(*canal);
        // At least the request line and the closing no-answer note.
        QVERIFY2(log.size() >= 3, qPrintable(log.join(QLatin1Char('\n'))));
        QCOMPARE(log.first(), QStringLiteral(">> D0 07 00 A1 9D 5C 9F"));
        QCOMPARE(log.last(), QStringLiteral("** нет ответа"));

        // The next exchange tries to open the port again: it is gone.
        bool noPort = false;
        try {
            // The port is now gone, so reopening throws ENoPortException and emits no further
            // state signal.
            canal->Exchange(kInfoRequest, answer, QString());
        } catch (const ENoPortException&) {
            noPort = true;
        }
        QVERIFY(noPort);
        QCOMPARE(spy.size(), 2);
    }

    // A frame equal to the request followed by another: on a line not yet
    // known, the first is the line's echo and the second the answer; once
    // the line has shown it does not echo, the first is the answer.
    void answerEqualToItsRequest_data()
    {
        QTest::addColumn<bool>("lineKnown");
        QTest::newRow("line not yet known: echo") << false;
        QTest::newRow("line known not to echo: answer") << true;
    }
    void answerEqualToItsRequest()
    {
        QFETCH(bool, lineKnown);
        // A longer time-out than the default 500 ms.
        auto canal = MakeChannel(2000);
        const QByteArray other = MakeTestFrame(20);
        QByteArray answer;
        // A first exchange with a plain answer gives the channel a line already seen not to echo.
        if (lineKnown) {
            m_peer->AnswerWith(other);
            QVERIFY(canal->Exchange(kInfoRequest, answer, QString()));
        }
        // The peer sends the request's own bytes followed by a second frame.
        m_peer->SetScript([other](const QByteArray& request, int) { return TPtyPeer::TReply{request + other, false}; });
        QVERIFY(canal->Exchange(kInfoRequest, answer, QString()));
        QCOMPARE(answer, lineKnown ? kInfoRequest : other);
    }

    void cannotOpen_data()
    {
        QTest::addColumn<bool>("heldByOther");
        QTest::newRow("no such port") << false;
        QTest::newRow("held by another channel") << true;
    }

    void cannotOpen()
    {
        QFETCH(bool, heldByOther);
        // The holder opens the same slave path first, so the tested channel finds the port taken.
        std::unique_ptr<TKelvoCOMCanal> holder;
        auto canal = MakeChannel();
        if (heldByOther) {
            holder = MakeChannel();
            holder->Open();
            QVERIFY(holder->Connected());
        } else {
            // A path in the temporary directory that does not exist.
            canal->SetName(m_dir->path() + QStringLiteral("/no-such-tty"));
        }
        QSignalSpy spy(canal.get(), &TKelvoCanal::StateChanged);
        canal->SetLogEnabled(true);
        // Every failure message starts with this prefix and carries a reason after it.
        const QString prefix = QStringLiteral("Не могу открыть COM порт ") + canal->GetName() + QStringLiteral(": ");

        // The first pass opens directly. The second lets Exchange open the port, which must throw
        // the same way rather than return false.
        for (int i = 0; i < 2; ++i) {
            QString message;
            bool noPort = false;
            try {
                QByteArray answer;
                if (i == 0)
                    canal->Open();
                else
                    canal->Exchange(kInfoRequest, answer, QStringLiteral("Чтение"));
            } catch (const ENoPortException& e) {
                noPort = true;
                message = e.Message();
            }
            QVERIFY(noPort);
            QVERIFY2(message.startsWith(prefix) && message.size() > prefix.size(), qPrintable(message));
        }
        QVERIFY(!canal->Connected());
        // A failed open emits no state signal, logs no request line, and sends nothing to the
        // peer.
        QCOMPARE(spy.size(), 0);
        QVERIFY(!TakeLog(*canal).join(QLatin1Char('\n')).contains(QStringLiteral(">>")));
        QVERIFY(m_peer->Requests().isEmpty());
    }

    void openClose()
    {
        auto canal = MakeChannel();
        QSignalSpy spy(canal.get(), &TKelvoCanal::StateChanged);
        canal->SetLogEnabled(true);
        const QString path = m_peer->SlavePath();

        canal->Open();
        // A second Open and a second Close are no-ops: only four state signals arrive in all.
        canal->Open();
        QVERIFY(canal->Connected());
        canal->Close();
        canal->Close();
        QVERIFY(!canal->Connected());
        canal->Open();
        // The closing signal from the rename carries the new name, as the name check below
        // expects.
        canal->SetName(QStringLiteral("COM3"));  // choosing another port closes this one
        QVERIFY(!canal->Connected());
        QCOMPARE(canal->GetName(), QStringLiteral("COM3"));

        QCOMPARE(spy.size(), 4);
        const QList<bool> states{true, false, true, false};
        for (int i = 0; i < spy.size(); ++i) {
            QCOMPARE(spy.at(i).at(0).toString(), i < 3 ? path : QStringLiteral("COM3"));
            QCOMPARE(spy.at(i).at(1).toBool(), states[i]);
        }
        // The terminal refuses the modem line; the port opened all the same.
        const QStringList log = TakeLog(*canal);
        // The DTR refusal is the log's first line, logged at the first Open, and the port opens
        // regardless.
        QVERIFY2(!log.isEmpty() && log.first().startsWith(QStringLiteral("** Не удалось установить линию DTR: ")),
                 qPrintable(log.join(QLatin1Char('\n'))));
    }

    void ping()
    {
        auto canal = MakeChannel();
        // Ping on a closed channel sends nothing and throws nothing.
        canal->Ping();  // closed: nothing to send, nothing raised
        canal->Open();
        canal->Ping();
        canal->Ping();
        // Each Ping sends one zero byte, so two pings give two.
        QVERIFY(m_peer->WaitForReceived(2));
        QCOMPARE(m_peer->Received(), QByteArray(2, '\0'));
    }

    // A port entry may carry a description after '*'. Only the text before the first '*' is the
    // port name.
    void portName_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("expectName");
        QTest::newRow("description") << QStringLiteral("COM5*USB Serial Port (COM5)") << QStringLiteral("COM5");
        QTest::newRow("Cyrillic description") << QStringLiteral("COM5*Последовательный порт") << QStringLiteral("COM5");
        QTest::newRow("plain") << QStringLiteral("COM5") << QStringLiteral("COM5");
        QTest::newRow("empty description") << QStringLiteral("COM5*") << QStringLiteral("COM5");
        QTest::newRow("two stars") << QStringLiteral("COM5*a*b") << QStringLiteral("COM5");
        QTest::newRow("path") << QStringLiteral("/dev/ttyUSB0*FT232R") << QStringLiteral("/dev/ttyUSB0");
    }

    void portName()
    {
        QFETCH(QString, entry);
        QFETCH(QString, expectName);
        TKelvoCOMCanal canal;
        canal.SetName(entry);
        QCOMPARE(canal.GetName(), expectName);
        TKelvoCOMCanal other;
        // SetPortSettings strips the description too, and the stored settings keep only the name.
        other.SetPortSettings(entry, 19200, 100, 1000, 0, 0, -1);
        QCOMPARE(other.GetName(), expectName);
        QCOMPARE(other.Settings().Port, expectName);
    }

    void portNameWithDescriptionOpens()
    {
        auto canal = MakeChannel();
        // A description after the path does not stop the port from opening.
        canal->SetName(m_peer->SlavePath() + QStringLiteral("*Псевдотерминал"));
        canal->Open();
        QVERIFY(canal->Connected());
        QCOMPARE(canal->GetName(), m_peer->SlavePath());
    }

    void defaults()
    {
        TKelvoCOMCanal canal;
        const TComPortSettings& s = canal.Settings();
        QCOMPARE(s.Port, QStringLiteral("COM1"));
        // A stored rate of 0 selects the custom rate, which BaudRate() reports as 19200.
        QCOMPARE(s.BaudRate, 0);  // custom
        QCOMPARE(s.CustomBaudRate, 19200);
        QCOMPARE(canal.BaudRate(), 19200);
        QCOMPARE(s.DataBits, 8);
        QCOMPARE(s.Parity, prNone);
        QCOMPARE(s.StopBits, sbOne);
        QCOMPARE(s.ControlDTR, dtrEnable);
        QCOMPARE(s.ControlRTS, rtsToggle);
        QVERIFY(!s.OutCTSFlow && !s.OutDSRFlow && !s.XonXoffIn && !s.XonXoffOut);
        QCOMPARE(s.WriteTotalMultiplier, 100);
        QCOMPARE(s.WriteTotalConstant, 1000);
        QCOMPARE(s.ReadTotalMultiplier, 0);
        QCOMPARE(s.ReadTotalConstant, 0);
        QCOMPARE(s.ReadInterval, -1);
        // The default time-out is 1000 ms. MakeChannel uses 500 ms for quicker silent cases.
        QCOMPARE(canal.Timeout(), 1000);
        QVERIFY(!canal.EchoSuppression());
        QVERIFY(!canal.BaudConfirmed());
        QVERIFY(!canal.Connected());
    }

    void setPortSettings()
    {
        auto canal = MakeChannel();
        QSignalSpy spy(canal.get(), &TKelvoCanal::StateChanged);
        canal->Open();
        // Same port while open: the new rate is applied to the live terminal, as SlaveBaud shows,
        // with no close or reopen.
        canal->SetPortSettings(m_peer->SlavePath(), 38400, 50, 200, 10, 800, 200);
        const TComPortSettings& s = canal->Settings();
        QCOMPARE(canal->BaudRate(), 38400);
        QCOMPARE(s.WriteTotalMultiplier, 50);
        QCOMPARE(s.WriteTotalConstant, 200);
        QCOMPARE(s.ReadTotalMultiplier, 10);
        QCOMPARE(s.ReadTotalConstant, 800);
        QCOMPARE(s.ReadInterval, 200);
        // Same port: it stays open and runs at the new rate.
        QVERIFY(canal->Connected());
        QCOMPARE(m_peer->SlaveBaud(), 38400);
        canal->SetBaudRate(57600);
        QCOMPARE(m_peer->SlaveBaud(), 57600);

        // A different port closes the open one. The spy then holds the open and the close.
        canal->SetPortSettings(QStringLiteral("COM9*Другой"), 19200, 100, 1000, 0, 0, -1);
        QVERIFY(!canal->Connected());
        QCOMPARE(canal->GetName(), QStringLiteral("COM9"));
        QCOMPARE(spy.size(), 2);
        QCOMPARE(spy.at(1).at(1).toBool(), false);
    }

    void settingsRoundTrip()
    {
        // The values below differ from the defaults, so a field that is not saved or loaded shows
        // up in the comparison.
        TComPortSettings custom;
        custom.Port = QStringLiteral("COM7");
        custom.BaudRate = 9600;
        custom.CustomBaudRate = 57600;
        custom.StopBits = sbOneAndHalf;
        custom.DataBits = 5;
        custom.Parity = prMark;
        custom.FlowControl = fcHardware;
        custom.EventChar = 0x7E;
        custom.DiscardNull = true;
        custom.ParityCheck = true;
        custom.ParityReplace = true;
        custom.ParityReplaceChar = 0x3F;
        custom.OutputBufferSize = 2048;
        custom.InputBufferSize = 4096;
        custom.ReadInterval = 200;
        custom.ReadTotalConstant = 800;
        custom.ReadTotalMultiplier = 50;
        custom.WriteTotalConstant = 200;
        custom.WriteTotalMultiplier = 50;
        custom.ControlRTS = rtsHandshake;
        custom.ControlDTR = dtrDisable;
        custom.DSRSensitivity = true;
        custom.OutCTSFlow = true;
        custom.OutDSRFlow = true;
        custom.TxContinueOnXoff = true;
        custom.XonXoffIn = true;
        custom.XonXoffOut = true;
        custom.XoffChar = 0x93;
        custom.XonChar = 0x91;

        // Round-trips both the default settings and the custom ones, each through a fresh file.
        for (const TComPortSettings& original : {TComPortSettings(), custom}) {
            // Removes the previous pass's file so no stale keys remain.
            QFile::remove(IniPath());
            {
                TKelvoCOMCanal source;
                source.SetSettings(original);
                QSettings ini(IniPath(), QSettings::IniFormat);
                QVERIFY(source.SaveSettings(ini));
            }
            QSettings ini(IniPath(), QSettings::IniFormat);
            // Everything is written under a single ComPort group.
            QCOMPARE(ini.childGroups(), QStringList{QStringLiteral("ComPort")});
            ini.beginGroup(QStringLiteral("ComPort"));
            QStringList keys = ini.childKeys();
            ini.endGroup();
            // Both lists are sorted, because key order is not part of the format being checked.
            keys.sort();
            QStringList names{
                "Port", "BaudRate", "CustomBaudRate", "StopBits", "DataBits", "Parity", "FlowControl",
                "EventChar", "DiscardNull", "Parity.Check", "Parity.Replace", "Parity.ReplaceChar",
                "Buffer.OutputSize", "Buffer.InputSize", "Timeouts.ReadInterval", "Timeouts.ReadTotalConstant",
                "Timeouts.ReadTotalMultiplier", "Timeouts.WriteTotalConstant", "Timeouts.WriteTotalMultiplier",
                "FlowControl.ControlRTS", "FlowControl.ControlDTR", "FlowControl.DSRSensitivity",
                "FlowControl.OutCTSFlow", "FlowControl.OutDSRFlow", "FlowControl.TxContinueOnXoff",
                "FlowControl.XonXoffIn", "FlowControl.XonXoffOut", "FlowControl.XoffChar", "FlowControl.XonChar"};
            names.sort();
            QCOMPARE(keys, names);

            TKelvoCOMCanal target;
            // The target starts with other values, so a successful load must overwrite each one.
            target.SetPortSettings(QStringLiteral("COM2"), 38400, 1, 2, 3, 4, 5);
            QVERIFY(target.LoadSettings(ini));
            QVERIFY(target.Settings() == original);
        }

        // A Win32 time-out with all bits set reads as -1 in either spelling.
        QSettings ini(IniPath(), QSettings::IniFormat);
        // Overwrites the read interval in the file left by the last pass with the unsigned
        // all-bits-set spelling.
        ini.setValue(QStringLiteral("ComPort/Timeouts.ReadInterval"), QStringLiteral("4294967295"));
        TKelvoCOMCanal target;
        QVERIFY(target.LoadSettings(ini));
        QCOMPARE(target.Settings().ReadInterval, -1);
    }

    void settingsUnreadable_data()
    {
        QTest::addColumn<QString>("name");
        // A null value means the key is removed rather than rewritten.
        QTest::addColumn<QString>("value");  // null: the value is missing
        QTest::newRow("missing port") << QStringLiteral("Port") << QString();
        QTest::newRow("rate not a number") << QStringLiteral("BaudRate") << QStringLiteral("fast");
        QTest::newRow("zero custom rate") << QStringLiteral("CustomBaudRate") << QStringLiteral("0");
        QTest::newRow("nine data bits") << QStringLiteral("DataBits") << QStringLiteral("9");
        QTest::newRow("unknown parity") << QStringLiteral("Parity") << QStringLiteral("Sometimes");
        QTest::newRow("unknown stop bits") << QStringLiteral("StopBits") << QStringLiteral("3");
        QTest::newRow("flag not a flag") << QStringLiteral("DiscardNull") << QStringLiteral("maybe");
        QTest::newRow("character above 255") << QStringLiteral("FlowControl.XonChar") << QStringLiteral("300");
        QTest::newRow("time-out not a number") << QStringLiteral("Timeouts.WriteTotalConstant")
                                               << QStringLiteral("1.5");
        QTest::newRow("unknown RTS mode") << QStringLiteral("FlowControl.ControlRTS") << QStringLiteral("Blink");
    }

    void settingsUnreadable()
    {
        QFETCH(QString, name);
        QFETCH(QString, value);
        {
            TKelvoCOMCanal source;
            // Saves a full, valid set with non-default values, then breaks a single key.
            source.SetPortSettings(QStringLiteral("COM4"), 57600, 1, 2, 3, 4, 5);
            QSettings ini(IniPath(), QSettings::IniFormat);
            QVERIFY(source.SaveSettings(ini));
            if (value.isNull())
                ini.remove(QStringLiteral("ComPort/") + name);
            else
                ini.setValue(QStringLiteral("ComPort/") + name, value);
        }
        auto canal = MakeChannel();
        // Echo suppression is switched on, and the port opened, before loading. The test then
        // shows a failed load closes the port and leaves echo suppression alone.
        canal->SetEchoSuppression(true);
        canal->Open();
        QSignalSpy spy(canal.get(), &TKelvoCanal::StateChanged);
        QSettings ini(IniPath(), QSettings::IniFormat);
        // A load with any unreadable key returns false and resets the port settings to their
        // defaults.
        QVERIFY(!canal->LoadSettings(ini));
        // The port is replaced by a default one, closed.
        QVERIFY(canal->Settings() == TComPortSettings());
        QVERIFY(!canal->Connected());
        // The single signal is the close of the port that was open.
        QCOMPARE(spy.size(), 1);
        QVERIFY(canal->EchoSuppression());  // not a port setting
    }

    void settingsGroupMissing()
    {
        QSettings ini(IniPath(), QSettings::IniFormat);
        // The file holds another group but no ComPort group. Loading succeeds and changes nothing.
        ini.setValue(QStringLiteral("TCP/Port"), 5000);
        TKelvoCOMCanal canal;
        canal.SetPortSettings(QStringLiteral("COM4"), 57600, 1, 2, 3, 4, 5);
        const TComPortSettings before = canal.Settings();
        QVERIFY(canal.LoadSettings(ini));
        QVERIFY(canal.Settings() == before);
    }
};

// Runs the tests under a core application with no GUI.
QTEST_GUILESS_MAIN(TestComCanal)
#include "test_com_canal.moc"
