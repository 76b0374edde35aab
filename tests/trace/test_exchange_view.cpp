/*
 * Exercises the trace's exchange view: the spaced hex layout of frames, the masking of password
 * writes, the layout of a line from timestamp, prefix, hex and comment, a bounded list whose lines
 * keep their numbers, the linesAdded and cleared signals, and appends from another thread. The
 * view is a single shared instance that keeps its lines, its clock and its line limit between
 * tests, so init fixes the clock and clears the lines before each test and cleanup removes the
 * fixed clock. With the fixed clock, every timestamped line begins "14:05:09:123".
 */
#include "trace/exchange_view.h"
#include "trace/shown_hex.h"
#include "protocol/kh_parser.h"
#include "protocol/register_address.h"

#include <QtTest>

#include <atomic>
#include <thread>

class TestExchangeView : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        TExchangeView::Instance().SetClock([] { return QDateTime(QDate(2016, 3, 1), QTime(14, 5, 9, 123)); });
        ClearView();
    }
    void cleanup()
    {
        // An empty function undoes the fixed clock set in init.
        TExchangeView::Instance().SetClock({});
    }

    // The rows cover empty input, a single byte, several commands in one frame, and the doubled
    // blank that spacing can produce, as in "A B  C D".
    void spacedHex_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("device information") << QByteArray::fromHex("D00700A19D5C9F") << "D 007 00 A19 D 5 C9F";
        QTest::newRow("read register 565")
            << QByteArray::fromHex("D01000A1AE565EDDD98E") << "D 010 00 A1 AE565E D  D  D 98E";
        QTest::newRow("two commands") << QByteArray::fromHex("D01600B1AE565EC01AE452E8F3ED8D0C")
                                      << "D 016 00 B1 AE565E C0  1 AE452E8F3E D 8 D 0 C";
        QTest::newRow("no bytes") << QByteArray() << "";
        QTest::newRow("one byte") << QByteArray::fromHex("C0") << "C0";
        QTest::newRow("blank at the fourth place") << QByteArray::fromHex("ABCD") << "A B  C D";
    }
    void spacedHex()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QCOMPARE(SpacedHex(bytes), expected);
    }

    // A write of the password register shows its value masked, and with it
    // the frame's length and CRC (an inner packet's padding and CRC): with
    // them a short password could be found by trying them all. Address,
    // sequence nibble, command and register stay readable.
    void secretWrite()
    {
        const QByteArray secret = QByteArray::fromHex("0123456789ABCDEF");
        // The string's digits: five per pair of bytes.
        const QString value = QStringLiteral("00291177673524352719");
        const auto write = [&secret](TkhParser& p, const char* reg) {
            p.BeginCommand(2);
            p.AddRegAddr(*ParseRegAddrText(QString::fromLatin1(reg)));
            p.AddStringBytes(secret);
        };
        const auto frameWriting = [&write](const char* reg) {
            TkhParser p;
            p.Init(QByteArray(), TkhParser::pmFrame, 400);
            p.WriteAddress(TkhAddress::BroadcastAnswer());
            p.WriteSeq(false);
            write(p, reg);
            p.Finish();
            return p.Bytes();
        };
        // Replaces every digit in each half-open span [from, to) with '*'.
        const auto masked = [](QString digits, const QList<QPair<qsizetype, qsizetype>>& spans) {
            for (const auto& [from, to] : spans)
                for (qsizetype i = from; i < to; ++i)
                    digits[i] = u'*';
            return digits;
        };

        const QByteArray frame = frameWriting("499");
        QString digits = QString::fromLatin1(frame.toHex().toUpper());
        qsizetype at = digits.indexOf(value);
        // The value must lie past the length digits, so the spans below do not overlap.
        QVERIFY(at > 4);
        QCOMPARE(ShownHexDigits(frame),
                 masked(digits, {{1, 4}, {at, at + value.size()}, {digits.size() - 4, digits.size()}}));

        TkhParser inner;
        inner.Init(QByteArray(), TkhParser::pmInner, 400);
        write(inner, "499");
        inner.Finish(true);
        digits = QString::fromLatin1(inner.Bytes().toHex().toUpper());
        at = digits.indexOf(value);
        // The first 'D' digit after the value, where the inner packet's tail begins.
        const qsizetype end = digits.indexOf(u'D', at + value.size());
        QVERIFY(at > 0 && end > 0);
        // Moves to the first even digit index after end, the start of the next whole byte: end 41
        // gives 42 and end 40 gives 42, and masking runs from there to the end of the text.
        const qsizetype sealed = (end + 2) & ~qsizetype(1);
        QCOMPARE(ShownHexDigits(inner.Bytes()), masked(digits, {{at, at + value.size()}, {sealed, digits.size()}}));

        // Another register's write shows whole.
        const QByteArray other = frameWriting("498");
        // Masking depends on the register written: 498 carries the same secret bytes and shows
        // them in full.
        QCOMPARE(ShownHexDigits(other), QString::fromLatin1(other.toHex().toUpper()));
    }

    // From the rows: a line is the timestamp, the prefix and then the hex; with no bytes a
    // trailing blank remains after "<<"; a comment takes the place of both bytes and timestamp, so
    // an empty prefix leaves a leading blank.
    void lineFormats_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("comment");
        QTest::addColumn<QString>("expected");
        QTest::newRow("request") << ">>" << QByteArray::fromHex("D00700A19D5C9F") << QString()
                                 << "14:05:09:123 >> D 007 00 A19 D 5 C9F";
        QTest::newRow("nothing received") << "<<" << QByteArray() << QString() << "14:05:09:123 << ";
        QTest::newRow("comment") << "" << QByteArray() << "Чтение параметров" << " Чтение параметров";
        QTest::newRow("comment wins over bytes")
            << "АЗС 2" << QByteArray::fromHex("D0") << "подключена" << "АЗС 2 подключена";
    }
    void lineFormats()
    {
        QFETCH(QString, prefix);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, comment);
        QFETCH(QString, expected);
        AddViewLine(prefix, bytes, comment);
        QCOMPARE(ViewLines(), QStringList{expected});
    }

    void listOperations()
    {
        TExchangeView& view = TExchangeView::Instance();
        AddEmptyViewLine();
        AddViewLine(QString(), QByteArray(), QStringLiteral("Чтение"));
        AddViewLine(QStringLiteral(">>"), QByteArray::fromHex("D00700A19D5C9F"));
        const QStringList all{QString(), QStringLiteral(" Чтение"),
                              QStringLiteral("14:05:09:123 >> D 007 00 A19 D 5 C9F")};
        QCOMPARE(view.ViewLines(), all);
        QCOMPARE(view.ViewLineCount(), 3);
        QCOMPARE(view.ViewLinesFrom(1), all.mid(1));
        QCOMPARE(view.ViewLinesFrom(3), QStringList());
        // A negative start is treated as 0, and a start at the line count yields an empty list.
        QCOMPARE(view.ViewLinesFrom(-2), all);
        QCOMPARE(view.ViewMaxLineLength(), int(all[2].size()));

        // A shorter line does not shrink the width; characters, not bytes, count.
        AddViewLine(QString(), QByteArray(), QStringLiteral("Очень длинный комментарий к запросу устройства"));
        // The 46-character comment plus its leading blank is 47 characters; counted as UTF-8
        // bytes, the Cyrillic text would be much longer.
        QCOMPARE(view.ViewMaxLineLength(), 47);
        AddEmptyViewLine();
        QCOMPARE(view.ViewMaxLineLength(), 47);

        QSignalSpy clearedSpy(&view, &TExchangeView::cleared);
        ClearView();
        QCOMPARE(clearedSpy.count(), 1);
        QCOMPARE(view.ViewLineCount(), 0);
        // Clearing resets the width as well as the count, and emits cleared once.
        QCOMPARE(view.ViewMaxLineLength(), 0);
    }

    // The view keeps the newest lines only (the log files keep everything);
    // lines keep their numbers, so a window fetching what is new goes on.
    void keepsTheNewestLines()
    {
        TExchangeView& view = TExchangeView::Instance();
        for (int i = 0; i < 100005; ++i)
            AddViewLine(QString(), QByteArray(), QString::number(i));
        QCOMPARE(view.ViewLines().size(), 100000);
        QCOMPARE(view.ViewLines().first(), QStringLiteral(" 5"));
        // ViewLineCount counts every line added since the last clear, including the five oldest,
        // which are dropped under the default limit of 100000.
        QCOMPARE(view.ViewLineCount(), 100005);

        ClearView();
        view.SetMaxViewLines(3);
        for (int i = 0; i < 5; ++i)
            AddViewLine(QString(), QByteArray(), QString::number(i));
        // Raising the limit again does not bring back dropped lines; it is restored because the
        // shared view keeps its limit into later tests.
        view.SetMaxViewLines(100000);
        const QStringList kept{QStringLiteral(" 2"), QStringLiteral(" 3"), QStringLiteral(" 4")};
        QCOMPARE(view.ViewLines(), kept);
        QCOMPARE(view.ViewLineCount(), 5);
        QCOMPARE(view.ViewFirstLine(), 2);
        QCOMPARE(view.ViewLinesFrom(0), kept);
        QCOMPARE(view.ViewLinesFrom(4), kept.mid(2));
        QCOMPARE(view.ViewLinesFrom(5), QStringList());
        // Lines keep their numbers: one dropped reads empty.
        QCOMPARE(view.ViewLine(1), QString());
        QCOMPARE(view.ViewLine(2), QStringLiteral(" 2"));
        QCOMPARE(view.ViewLine(4), QStringLiteral(" 4"));
        QCOMPARE(view.ViewLine(5), QString());
    }

    // A listener reading the list from its slot must not find it locked.
    void listenerMayReadFromTheSignal()
    {
        TExchangeView& view = TExchangeView::Instance();
        QStringList seen;
        // A direct connection runs the slot inside the emission, so the view must emit after
        // releasing its lock, or ViewLinesFrom would block; fetching from seen.size() collects
        // exactly one new line per signal.
        auto connection = connect(
            &view, &TExchangeView::linesAdded, this, [&] { seen += view.ViewLinesFrom(int(seen.size())); },
            Qt::DirectConnection);
        AddEmptyViewLine();
        AddViewLine(QStringLiteral("<<"), QByteArray::fromHex("D0"));
        // The view outlives this test and the lambda refers to locals, so the connection has to
        // go.
        disconnect(connection);
        QCOMPARE(seen.size(), 2);
    }

    // The driver thread appends while the main thread fetches only what is new.
    void linesFromAnotherThread()
    {
        TExchangeView& view = TExchangeView::Instance();
        std::atomic<int> notices{0};
        // Emitted on the writer thread for a receiver on the main thread, so the signals arrive
        // queued and are counted only when QTRY_COMPARE runs the event loop.
        connect(&view, &TExchangeView::linesAdded, this, [&] { ++notices; });
        const int count = 2000;
        std::atomic<bool> done{false};
        std::thread writer([&] {
            for (int i = 0; i < count; ++i)
                AddViewLine(QStringLiteral(">>"), QByteArray(1, char(i % 10)));
            done = true;
        });
        QStringList collected;
        // Busy-polls for new lines while the writer runs, and after it finishes keeps going until
        // every counted line has been collected.
        while (!done || collected.size() < view.ViewLineCount())
            collected += view.ViewLinesFrom(int(collected.size()));
        writer.join();
        // All 2000 lines fit under the default limit, so none are dropped before they are
        // collected.
        QCOMPARE(collected.size(), count);
        for (int i = 0; i < count; ++i)
            QCOMPARE(collected[i], QStringLiteral("14:05:09:123 >> 0") + QString::number(i % 10));
        QTRY_COMPARE(notices.load(), count);
        // Removes the counting lambda, whose atomic is local, from the shared view.
        disconnect(&view, &TExchangeView::linesAdded, this, nullptr);
    }
};

QTEST_GUILESS_MAIN(TestExchangeView)
#include "test_exchange_view.moc"
