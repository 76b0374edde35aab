/*
 * Checks the Windows-1251 conversions: ToCp1251 throws EKelvoException with a message naming the
 * first character the code page cannot hold, while TryToCp1251 returns false, empties its output
 * and hands that character out through an optional pointer. FromCp1251 converts back to text. Data
 * rows fix the exact bytes for known text, and all 256 byte values must survive a trip to text and
 * back. A failed call must not change the result of the next one. Four threads running good and
 * bad conversions side by side show whether any converter state is shared.
 */
#include "protocol/cp1251.h"
#include "protocol/exceptions.h"

#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>
#include <vector>

class TestCp1251 : public QObject {
    Q_OBJECT

private slots:
    void Encodes_data();
    void Encodes();
    void EveryByteRoundTrips();
    void RefusesWhatItCannotHold_data();
    void RefusesWhatItCannotHold();
    void FailureDoesNotLeakIntoNextText();
    void ThreadsDoNotShareState();
};

void TestCp1251::Encodes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("empty") << QString() << QByteArray();
    QTest::newRow("ascii") << QStringLiteral("Kelvo-740 ok") << QByteArray("Kelvo-740 ok");
    // A NUL character is kept as a zero byte, not taken as the end of the text.
    QTest::newRow("nul kept") << QString(QChar(0)) << QByteArray(1, '\0');
    QTest::newRow("russian") << QStringLiteral("Привет") << QByteArray::fromHex("cff0e8e2e5f2");
    QTest::newRow("alphabet edges") << QStringLiteral("АЯаяЁё") << QByteArray::fromHex("c0dfe0ffa8b8");
    QTest::newRow("signs") << QStringLiteral("№€«»—") << QByteArray::fromHex("b988abbb97");
    QTest::newRow("crlf") << QStringLiteral("a\r\nб") << QByteArray::fromHex("610d0ae1");
}

void TestCp1251::Encodes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);

    QCOMPARE(ToCp1251(text), bytes);
    // out starts non-empty, so the comparison shows TryToCp1251 replaces it rather than appending.
    QByteArray out("stale");
    QVERIFY(TryToCp1251(text, out));
    QCOMPARE(out, bytes);
    QCOMPARE(FromCp1251(bytes), text);
}

void TestCp1251::EveryByteRoundTrips()
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));

    const QString text = FromCp1251(all);
    QCOMPARE(text.size(), 256);
    // 0x98 has no letter in the code page; it must still come back as itself.
    QCOMPARE(text.at(0x98), QChar(0x98));
    QCOMPARE(text.at(0xFF), QChar(u'я'));
    QCOMPARE(ToCp1251(text), all);
}

void TestCp1251::RefusesWhatItCannotHold_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("badChar");
    QTest::addColumn<QString>("message");

    QTest::newRow("latin umlaut")
        << QStringLiteral("abcäd") << QStringLiteral("ä")
        << QStringLiteral("Символ «ä» (U+00E4) нельзя передать в кодировке Windows-1251");
    QTest::newRow("first of two")
        << QStringLiteral("Я中ü") << QStringLiteral("中")
        << QStringLiteral("Символ «中» (U+4E2D) нельзя передать в кодировке Windows-1251");
    QTest::newRow("surrogate pair stays whole")
        << QStringLiteral("x😀") << QStringLiteral("😀")
        << QStringLiteral("Символ «😀» (U+1F600) нельзя передать в кодировке Windows-1251");
    // A lone surrogate shows in the message as U+FFFD, while the code point printed is the
    // surrogate's own.
    QTest::newRow("lone high surrogate at end")
        << (QStringLiteral("ab") + QChar(0xD83D)) << QString(QChar(0xD83D))
        << QStringLiteral("Символ «\uFFFD» (U+D83D) нельзя передать в кодировке Windows-1251");
    QTest::newRow("lone low surrogate")
        << (QChar(0xDE00) + QStringLiteral("ab")) << QString(QChar(0xDE00))
        << QStringLiteral("Символ «\uFFFD» (U+DE00) нельзя передать в кодировке Windows-1251");
    // U+001A is the byte an encoder substitutes; the real one must pass.
    QTest::newRow("substitute byte itself is fine, next is not")
        << (QString(QChar(0x1A)) + QStringLiteral("ÿ")) << QStringLiteral("ÿ")
        << QStringLiteral("Символ «ÿ» (U+00FF) нельзя передать в кодировке Windows-1251");
}

void TestCp1251::RefusesWhatItCannotHold()
{
    QFETCH(QString, text);
    QFETCH(QString, badChar);
    QFETCH(QString, message);

    QByteArray out("stale");
    QString bad;
    QVERIFY(!TryToCp1251(text, out, &bad));
    // A failed conversion leaves the output empty, not "stale" and not a partial result.
    QVERIFY(out.isEmpty());
    QCOMPARE(bad, badChar);
    QVERIFY(!TryToCp1251(text, out));  // badChar is optional

    try {
        const QByteArray bytes = ToCp1251(text);
        // If the text encodes at all, the test fails and shows the bytes it produced.
        QFAIL(qPrintable(QStringLiteral("encoded to %1").arg(QString::fromLatin1(bytes.toHex()))));
    } catch (const EKelvoException& e) {
        QCOMPARE(e.Message(), message);
    }
}

void TestCp1251::FailureDoesNotLeakIntoNextText()
{
    QVERIFY_THROWS_EXCEPTION(EKelvoException, ToCp1251(QStringLiteral("ä")));
    QCOMPARE(ToCp1251(QStringLiteral("Я")), QByteArray("\xDF"));

    // A high surrogate left at the end must not be glued to the next text.
    QByteArray out;
    // The text ends in a high surrogate, which must not pair with the start of the next text.
    QVERIFY(!TryToCp1251(QStringLiteral("a") + QChar(0xD83D), out));
    QCOMPARE(ToCp1251(QStringLiteral("b")), QByteArray("b"));
    QVERIFY(TryToCp1251(QStringLiteral("cё"), out));
    QCOMPARE(out, QByteArray("c\xB8"));
}

void TestCp1251::ThreadsDoNotShareState()
{
    // Failing and succeeding conversions interleaved on several threads: a
    // converter shared between threads shows up as wrong bytes or flags.
    std::atomic<int> wrong{0};
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < 4; ++t) {
        // Each thread has its own numbered text, so a conversion mixing two threads' input shows
        // up as bytes that do not match expected.
        threads.emplace_back(QThread::create([&wrong, t] {
            const QString good = QStringLiteral("Поток %1 ёмкость").arg(t);
            const QByteArray expected = QByteArray("\xCF\xEE\xF2\xEE\xEA ") + QByteArray::number(t) + "\x20\xB8\xEC\xEA\xEE\xF1\xF2\xFC";
            for (int i = 0; i < 2000; ++i) {
                QByteArray out;
                if (!TryToCp1251(good, out) || out != expected)
                    ++wrong;
                if (TryToCp1251(QStringLiteral("ä"), out))
                    ++wrong;
                if (FromCp1251(expected) != good)
                    ++wrong;
            }
        }));
    }
    // All four threads are started before any is waited on, so their loops run at the same time.
    for (auto& thread : threads)
        thread->start();
    for (auto& thread : threads)
        QVERIFY(thread->wait());
    QCOMPARE(wrong.load(), 0);
}

QTEST_GUILESS_MAIN(TestCp1251)
#include "test_cp1251.moc"
