// The receive loop over a transport whose bytes arrive on another thread, as
// a socket's do: the hand-over buffer, and the loop assembling a frame from
// pieces, ending at the deadline or when the link goes.

#include "channels/kelvo_canal.h"
#include "channels/receive_buffer.h"
#include "protocol/exceptions.h"
#include "pty_peer.h"
#include "trace/exchange_view.h"

#include <QtTest>

#include <thread>

namespace {

const QByteArray kRequest = QByteArray::fromHex("D00700A19D5C9F");
const QByteArray kAnswer = QByteArray::fromHex("D01000A1AE565EDDD98E");

// A transport fed by a peer thread: what it is sent goes to the peer, what
// the peer puts arrives through the buffer.
class TFedCanal : public TKelvoCanal {
public:
    using TPeer = std::function<void(TReceiveBuffer& line, const QByteArray& request)>;

    TFedCanal(TFrameReceiver::TVariant variant, TPeer peer) : m_variant(variant), m_peer(std::move(peer)) {}

    // Reads that brought bytes, for a peer that sends a piece per read.
    std::atomic<int> Reads{0};
    ~TFedCanal() override
    {
        if (m_thread.joinable())
            m_thread.join();
    }

    bool Connected() const override { return true; }
    QString GetName() const override { return QStringLiteral("fed"); }
    void SetName(const QString&) override {}
    void Open() override {}
    void Close() override {}
    void Ping() override {}
    bool LoadSettings(QSettings&) override { return true; }
    bool SaveSettings(QSettings&) override { return true; }

protected:
    bool SendBytes(const QByteArray& bytes, QString&) override
    {
        if (m_thread.joinable())
            m_thread.join();
        m_line.Reset();
        m_thread = std::thread([this, bytes] { m_peer(m_line, bytes); });
        return true;
    }
    TArrival ReadArrived(QByteArray& into, qsizetype max, const QDeadlineTimer& deadline) override
    {
        const TArrival a = m_line.Take(into, max, deadline);
        if (a == TArrival::Bytes)
            ++Reads;
        return a;
    }
    TFrameReceiver::TVariant ReceiverVariant() const override { return m_variant; }

private:
    TFrameReceiver::TVariant m_variant;
    TPeer m_peer;
    TReceiveBuffer m_line;
    std::thread m_thread;
};

} // namespace

class TestReceiveBuffer : public QObject {
    Q_OBJECT

private slots:
    void takesInOrderAndAtMostMax()
    {
        TReceiveBuffer b;
        b.Put(QByteArray("abc"));
        b.Put(QByteArray());
        b.Put(QByteArray("de"));
        QByteArray got;
        QCOMPARE(b.Take(got, 4, QDeadlineTimer(0)), TArrival::Bytes);
        QCOMPARE(got, QByteArray("abcd"));
        QCOMPARE(b.Take(got, 4, QDeadlineTimer(0)), TArrival::Bytes);
        QCOMPARE(got, QByteArray("abcde"));
        QCOMPARE(b.Take(got, 4, QDeadlineTimer(0)), TArrival::Deadline);
        b.Put(QByteArray("f"));
        b.Close();
        // What came before the close is still handed out.
        QCOMPARE(b.Take(got, 4, QDeadlineTimer(0)), TArrival::Bytes);
        QCOMPARE(b.Take(got, 4, QDeadlineTimer(0)), TArrival::Closed);
        QCOMPARE(got, QByteArray("abcdef"));
        b.Reset();
        QCOMPARE(b.Take(got, 4, QDeadlineTimer(0)), TArrival::Deadline);
    }

    // A reader waiting without a deadline is woken by the other thread.
    void wakesTheWaitingReader_data()
    {
        QTest::addColumn<bool>("close");
        QTest::newRow("bytes") << false;
        QTest::newRow("close") << true;
    }
    void wakesTheWaitingReader()
    {
        QFETCH(bool, close);
        TReceiveBuffer b;
        std::thread feeder([&b, close] {
            if (close)
                b.Close();
            else
                b.Put(QByteArray("x"));
        });
        QByteArray got;
        const TArrival a = b.Take(got, 10, QDeadlineTimer(QDeadlineTimer::Forever));
        feeder.join();
        QCOMPARE(a, close ? TArrival::Closed : TArrival::Bytes);
        QCOMPARE(got, close ? QByteArray() : QByteArray("x"));
    }

    // After a bad CRC a serial line keeps what may start the next frame; a
    // stream that cannot lose bytes drops everything.
    void loopOverPieces_data()
    {
        QTest::addColumn<int>("variant");
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<bool>("close");
        QTest::addColumn<bool>("frame");
        QTest::addColumn<QByteArray>("answer");
        const QByteArray cut = QByteArray::fromHex("D00700A19D");
        QTest::newRow("three pieces") << int(TFrameReceiver::rvTcp)
                                      << QList<QByteArray>{kAnswer.left(3), kAnswer.mid(3, 4), kAnswer.mid(7)} << false
                                      << true << kAnswer;
        QTest::newRow("cut frame, serial") << int(TFrameReceiver::rvSerial) << QList<QByteArray>{cut, kAnswer} << false
                                           << true << kAnswer;
        QTest::newRow("cut frame, stream") << int(TFrameReceiver::rvTcp) << QList<QByteArray>{cut, kAnswer} << false
                                           << false << QByteArray::fromHex("D98E");
        QTest::newRow("silence") << int(TFrameReceiver::rvTcp) << QList<QByteArray>{} << false << false << QByteArray();
        QTest::newRow("link gone half-way") << int(TFrameReceiver::rvTcp) << QList<QByteArray>{kAnswer.left(4)} << true
                                            << false << kAnswer.left(4);
    }
    void loopOverPieces()
    {
        QFETCH(int, variant);
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(bool, close);
        QFETCH(bool, frame);
        QFETCH(QByteArray, answer);
        TFedCanal canal(TFrameReceiver::TVariant(variant), [&](TReceiveBuffer& line, const QByteArray& request) {
            if (request != kRequest)
                return;
            for (const QByteArray& p : pieces) {
                line.Put(p);
                std::this_thread::yield();
            }
            if (close)
                line.Close();
        });
        // Long enough for any scheduling, and reached only by the silent case.
        canal.SetTimeout(close || frame ? 60000 : 200);
        QByteArray got;
        QCOMPARE(canal.Exchange(kRequest, got, QString()), frame);
        QCOMPARE(got, answer);
    }

    // What one read brings counts whole against the 256-byte limit, together
    // with what is stored: a frame completing inside it does not help.
    void overlongRead()
    {
        const QByteArray frame = MakeTestFrame(150);
        const QByteArray read = frame.mid(100) + QByteArray(106, '\x12');
        std::unique_ptr<TFedCanal> canal;
        canal = std::make_unique<TFedCanal>(TFrameReceiver::rvSerial, [&](TReceiveBuffer& line, const QByteArray&) {
            line.Put(frame.left(100));
            while (canal->Reads == 0)
                std::this_thread::yield();
            line.Put(read);
        });
        canal->SetTimeout(60000);
        ClearView();
        QByteArray got;
        QString error;
        try {
            canal->Exchange(kRequest, got, QString());
        } catch (const EKelvoException& e) {
            error = e.Message();
        }
        QCOMPARE(error, QStringLiteral("Слишком длинный ответ"));
        QCOMPARE(got, (frame.left(100) + read).left(255));
        const QString last = ViewLines().last();
        QVERIFY2(last.endsWith(QStringLiteral(" << ") + SpacedHex(frame.left(100) + read)), qPrintable(last));
    }
};

QTEST_GUILESS_MAIN(TestReceiveBuffer)
#include "test_receive_buffer.moc"
