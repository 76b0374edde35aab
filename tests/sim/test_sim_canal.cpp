/*
 * Tests TSimCanal exchanging frames with a TSimEngine that simulates the one-register controller.
 * init builds a fresh engine and canal for each test and fixes the exchange view's clock, so every
 * timestamp reads 14:05:09:123. Faults are set on the engine's TSimFaults before Exchange is
 * called. The result, the answer bytes, the view lines and the link events are then checked.
 * cleanup deletes the canal before the engine it was built on and clears the fixed clock.
 */
#include "trace/exchange_view.h"
#include "protocol/cp1251.h"
#include "protocol/exceptions.h"
#include "sim/sim_canal.h"
#include "sim/sim_engine.h"
#include "sim_requests.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The prefix of each view line: "" for the empty line before a request.
QStringList Prefixes(const QStringList& lines)
{
    // Takes the second space-separated field of each line. For example, "14:05:09:123 >> D0 ..."
    // gives ">>", and the empty line gives "".
    QStringList out;
    for (const QString& line : lines)
        out << line.section(QLatin1Char(' '), 1, 1);
    return out;
}

} // namespace

class TestSimCanal : public QObject {
    Q_OBJECT

    TSimEngine* m_engine = nullptr;
    TSimCanal* m_canal = nullptr;
    // The request reads register 565.-16.1, and m_answer is what the simulated controller sends
    // back for it.
    const QByteArray m_request = Hex("D0 10 00 A1 AE 56 5E DD D9 8E");
    const QByteArray m_answer = Hex("D0 11 07 A1 AE 56 5E A5 DD 1A CF");

private slots:
    void init()
    {
        TExchangeView::Instance().SetClock([] { return QDateTime(QDate(2016, 3, 1), QTime(14, 5, 9, 123)); });
        ClearView();
        m_engine = new TSimEngine(OneRegisterDevice());
        m_canal = new TSimCanal(*m_engine);
    }
    void cleanup()
    {
        delete m_canal;
        delete m_engine;
        TExchangeView::Instance().SetClock({});
    }

    void exchange()
    {
        QByteArray answer;
        QVERIFY(m_canal->Exchange(m_request, answer, QStringLiteral("Чтение регистра")));
        QCOMPARE(answer, m_answer);
        // An exchange with a title writes an empty line, the title after a space, and then the
        // request and answer lines, each with its timestamp and spaced hex.
        QCOMPARE(ViewLines(), (QStringList{QString(), QStringLiteral(" Чтение регистра"),
                                           QStringLiteral("14:05:09:123 >> ") + SpacedHex(m_request),
                                           QStringLiteral("14:05:09:123 << ") + SpacedHex(m_answer)}));
    }

    // What the driver sees of each fault: the result, what it gets as the
    // answer, and the kinds of lines in the view.
    void faults_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("suppression");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("view");
        // In the answer column, "answer" and "request" mean those exact bytes, "empty" means
        // nothing, and "other" means neither. A "##" line in the view marks the corrupted answer,
        // and an "echo" line appears wherever echo is involved.
        const QStringList plain{"", ">>", "<<"};
        QTest::newRow("none") << "" << false << true << "answer" << plain;
        QTest::newRow("dropped") << "drop" << false << false << "empty" << plain;
        QTest::newRow("corrupted") << "corrupt" << false << false << "other" << QStringList{"", ">>", "##", "<<"};
        // Without suppression the echo is a well-formed frame, known by its
        // bytes: the answer after it is taken.
        QTest::newRow("echo") << "echo" << false << true << "answer" << QStringList{"", ">>", "echo", "<<"};
        QTest::newRow("echo, suppressed") << "echo" << true << true << "answer" << QStringList{"", ">>", "echo", "<<"};
        // Suppression with no echo eats the answer's first bytes.
        QTest::newRow("no echo, suppressed") << "" << true << false << "other" << QStringList{"", ">>", "echo", "<<"};
        QTest::newRow("garbage before") << "garbage" << false << true << "answer" << plain;
        QTest::newRow("delay within the time-out") << "short delay" << false << true << "answer" << plain;
        QTest::newRow("delay beyond the time-out") << "long delay" << false << false << "empty" << plain;
        QTest::newRow("wrong sequence") << "sequence" << false << true << "other" << plain;
    }
    void faults()
    {
        QFETCH(QString, fault);
        QFETCH(bool, suppression);
        QFETCH(bool, result);
        QFETCH(QString, answer);
        QFETCH(QStringList, view);
        TSimFaults& f = m_engine->Faults();
        // A 100 time-out is enough for the 5 delay and is exceeded by the 60000 one.
        m_canal->SetTimeout(100);
        if (fault == QLatin1String("drop"))
            f.DropAnswers(1);
        else if (fault == QLatin1String("corrupt"))
            f.CorruptAnswers(1);
        else if (fault == QLatin1String("echo"))
            f.SetEcho(true);
        else if (fault == QLatin1String("garbage"))
            f.SetGarbage(30);
        else if (fault == QLatin1String("short delay"))
            f.SetDelay(5);
        else if (fault == QLatin1String("long delay"))
            f.SetDelay(60000); // would hang the test if it were waited out
        else if (fault == QLatin1String("sequence"))
            f.WrongSeqOnce();
        m_canal->SetEchoSuppression(suppression);

        QByteArray got;
        QCOMPARE(m_canal->Exchange(m_request, got, QString()), result);
        if (answer == QLatin1String("answer"))
            QCOMPARE(got, m_answer);
        else if (answer == QLatin1String("request"))
            QCOMPARE(got, m_request);
        else if (answer == QLatin1String("empty"))
            QVERIFY(got.isEmpty());
        else
            QVERIFY(got != m_answer && got != m_request);
        QCOMPARE(Prefixes(ViewLines()), view);
        // The next exchange is clean again.
        if (fault != QLatin1String("echo") && fault != QLatin1String("garbage") && !suppression) {
            f.Clear();
            QVERIFY(m_canal->Exchange(m_request, got, QString()));
        }
    }

    void overlongAnswer()
    {
        m_engine->Faults().OverlongAnswers(1);
        QByteArray got;
        try {
            // Exchange throws instead of returning false. got still holds 255 bytes, the length
            // the frame receiver allows, and the view shows the request and answer lines.
            m_canal->Exchange(m_request, got, QString());
            QFAIL("an overlong answer was accepted");
        } catch (const EKelvoException& e) {
            QCOMPARE(e.Message(), QStringLiteral("Слишком длинный ответ"));
        }
        QCOMPARE(got.size(), 255);
        QCOMPARE(Prefixes(ViewLines()), (QStringList{"", ">>", "<<"}));
    }

    void linkState()
    {
        // Each StateChanged event carries the canal name and the new connected flag.
        QSignalSpy spy(m_canal, &TKelvoCanal::StateChanged);
        QVERIFY(!m_canal->Connected());
        QByteArray got;
        QVERIFY(m_canal->Exchange(m_request, got, QString())); // opens the link
        QVERIFY(m_canal->Connected());
        m_canal->Close();
        m_canal->Open();
        m_canal->Open(); // no change, no event
        // Three events: the open on the first Exchange, the Close, and the first Open. The
        // repeated Open adds none.
        QCOMPARE(spy.size(), 3);
        QCOMPARE(spy[0], (QVariantList{QStringLiteral("SIM"), true}));
        QCOMPARE(spy[1], (QVariantList{QStringLiteral("SIM"), false}));
        // Renaming the canal leaves it closed.
        m_canal->SetName(QStringLiteral("SIM2")); // closes first
        QVERIFY(!m_canal->Connected());
        QCOMPARE(m_canal->GetName(), QStringLiteral("SIM2"));
    }

    void exchangeLog()
    {
        QTemporaryDir dir;
        // The log goes to a temporary directory. The file name is taken while logging is still on,
        // then the file is read back as Windows-1251.
        m_canal->Log().SetBaseDir(dir.path());
        m_canal->SetLogEnabled(true);
        QByteArray got;
        m_canal->Exchange(m_request, got, QStringLiteral("Шаг"));
        m_engine->Faults().DropAnswers(1);
        m_canal->Exchange(m_request, got, QString());
        const QString name = m_canal->Log().CurrentFileName();
        m_canal->SetLogEnabled(false);
        QFile file(name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = FromCp1251(file.readAll());
        // The title is logged after "**", both frames are logged in spaced hex, and the dropped
        // second answer leaves a no-answer line.
        QVERIFY(text.contains(QStringLiteral("** Шаг")));
        QVERIFY(text.contains(QStringLiteral(">> D0 10 00 A1 AE 56 5E DD D9 8E")));
        QVERIFY(text.contains(QStringLiteral("<< D0 11 07 A1 AE 56 5E A5 DD 1A CF")));
        QVERIFY(text.contains(QStringLiteral("** нет ответа")));
    }
};

QTEST_GUILESS_MAIN(TestSimCanal)
#include "test_sim_canal.moc"
