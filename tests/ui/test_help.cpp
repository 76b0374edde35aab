// The help documents: the RTF subset reader, the zlib streams the program
// carries, and the windows that show them.

#include "ui/widgets/help_resources.h"
#include "ui/dialogs/param_description.h"
#include "model/rtf_reader.h"

#include "model/param_catalogue.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QtTest>

#include <zlib.h>

// QTest data columns and QFETCH need the list type registered with the meta-type system.
Q_DECLARE_METATYPE(QList<TRtfParagraph>)

namespace {

// Formatting flags default to off, so Run("x") is plain text; the expected lists compare run by
// run.
TRtfRun Run(const QString& text, bool bold = false, bool italic = false, bool underline = false)
{
    return TRtfRun{text, bold, italic, underline};
}

// compressBound gives the largest output compress2 can need; compress2 at level 9 then sets size
// to the actual length, and the buffer is cut to it.
QByteArray Compressed(const QByteArray& plain)
{
    uLongf size = compressBound(uLong(plain.size()));
    QByteArray packed(qsizetype(size), '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(plain.constData()),
              uLong(plain.size()), 9);
    packed.resize(qsizetype(size));
    return packed;
}

} // namespace

class TTestHelp : public QObject {
    Q_OBJECT

private slots:
    void readsTheSubset_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QList<TRtfParagraph>>("expected");
        QTest::newRow("plain") << QByteArray("{\\rtf1 Hello}") << QList<TRtfParagraph>{{Run("Hello")}};
        QTest::newRow("paragraphs") << QByteArray("{\\rtf1 one\\par two\\par}")
                                    << QList<TRtfParagraph>{{Run("one")}, {Run("two")}};
        // A second \par with nothing between yields an empty paragraph, so blank lines survive.
        QTest::newRow("empty line kept") << QByteArray("{\\rtf1 one\\par\\par two}")
                                         << QList<TRtfParagraph>{{Run("one")}, {}, {Run("two")}};
        QTest::newRow("bold group") << QByteArray("{\\rtf1 a {\\b bold} c}")
                                    << QList<TRtfParagraph>{{Run("a "), Run("bold", true), Run(" c")}};
        QTest::newRow("toggles") << QByteArray("{\\rtf1 \\i it\\i0 \\ul u\\ulnone  x\\b b\\plain p}")
                                 << QList<TRtfParagraph>{{Run("it", false, true), Run("u", false, false, true), Run(" x"),
                                                          Run("b", true), Run("p")}};
        QTest::newRow("cp1251 escapes") << QByteArray("{\\rtf1\\ansicpg1251 \\'cf\\'e0\\'f0\\'e0\\'ec\\'e5\\'f2\\'f0}")
                                        << QList<TRtfParagraph>{{Run(QStringLiteral("Параметр"))}};
        // Bytes above 0x7F are decoded as code page 1251 even without \ansicpg1251.
        QTest::newRow("cp1251 raw bytes") << QByteArray("{\\rtf1 \xc4\xe0}") << QList<TRtfParagraph>{{Run(QStringLiteral("Да"))}};
        QTest::newRow("unicode with fallback") << QByteArray("{\\rtf1 \\u1044?\\u-3913?x}")
                                               << QList<TRtfParagraph>{{Run(QStringLiteral("Д") + QChar(0xF0B7) + u'x')}};
        // Font table, colour table and \* destination groups are dropped whole, so only "text"
        // remains.
        QTest::newRow("tables skipped")
            << QByteArray("{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;}{\\*\\generator x;}text}")
            << QList<TRtfParagraph>{{Run("text")}};
        QTest::newRow("escaped braces") << QByteArray("{\\rtf1 \\{a\\}\\\\}") << QList<TRtfParagraph>{{Run("{a}\\")}};
        // The explicit length keeps the NUL and the bytes after it in the array; whatever follows
        // the closing brace of the outer group is ignored.
        QTest::newRow("after the end ignored") << QByteArray("{\\rtf1 a}\r\n\0garbage", 18)
                                               << QList<TRtfParagraph>{{Run("a")}};
    }
    void readsTheSubset()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(QList<TRtfParagraph>, expected);
        QList<TRtfParagraph> got;
        QVERIFY(ParseRtf(rtf, got));
        QCOMPARE(got, expected);
    }

    void refusesBrokenDocuments_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not rtf") << QByteArray("Hello");
        QTest::newRow("unclosed group") << QByteArray("{\\rtf1 {\\b bold}");
        QTest::newRow("truncated escape") << QByteArray("{\\rtf1 \\'c");
        QTest::newRow("bad hex") << QByteArray("{\\rtf1 \\'zz}");
        QTest::newRow("backslash at the end") << QByteArray("{\\rtf1 \\");
        // One outer group plus kRtfMaxDepth + 1 opening braces goes past the nesting limit and is
        // refused.
        QTest::newRow("too deep") << QByteArray("{\\rtf1 ") + QByteArray(kRtfMaxDepth + 1, '{');
    }
    void refusesBrokenDocuments()
    {
        QFETCH(QByteArray, rtf);
        // got starts non-empty to show that a refused document clears the output instead of
        // leaving old paragraphs.
        QList<TRtfParagraph> got{{Run("old")}};
        QVERIFY(!ParseRtf(rtf, got));
        QVERIFY(got.isEmpty());
    }

    void inflatesOnlyWholeStreams()
    {
        const QByteArray plain = QByteArray("{\\rtf1 Hello}").repeated(100);
        const QByteArray packed = Compressed(plain);
        QByteArray out;
        QVERIFY(InflateZlib(packed, out));
        QCOMPARE(out, plain);
        // Half a stream is refused and out is left empty, not partly filled. The third argument is
        // an output limit: one byte short of the real size is refused.
        QVERIFY(!InflateZlib(packed.left(packed.size() / 2), out));
        QVERIFY(out.isEmpty());
        QVERIFY(!InflateZlib(QByteArray("not a zlib stream"), out));
        QVERIFY(!InflateZlib(QByteArray(), out));
        QVERIFY(!InflateZlib(packed, out, plain.size() - 1)); // beyond the limit
    }

    // Every parameter the catalogue offers a description for, the
    // notification page and the transfer-mode dialog: a document that reads,
    // titled as the engineer expects.
    void everyShippedDocumentReads_data()
    {
        QTest::addColumn<QString>("key");
        const char* keys[] = {"27",  "52",  "53",  "54",  "55",  "110", "111", "112", "113", "120", "122", "123",
                              "124", "125", "126", "129", "130", "131", "132", "133", "202", "349", "367", "445",
                              "446", "474", "477", "479", "482", "496", "497", "500", "507", "510", "521", "531",
                              "558", "570", "586", "587", "650", "651", "653", "701", "801", "802", "849",
                              "EnterOverMode", "LeaveOverMode", "Main"};
        for (const char* key : keys)
            QTest::newRow(key) << QString::fromLatin1(key);
    }
    void everyShippedDocumentReads()
    {
        QFETCH(QString, key);
        QVERIFY(HasHelp(key));
        // Lookups ignore case, so "Main" is also found as "main".
        QVERIFY(HasHelp(key.toLower()));
        QTextDocument doc;
        QVERIFY(RtfToDocument(HelpDocument(key), doc));
        const QTextBlock first = doc.firstBlock();
        QVERIFY(first.text().size() > 5);
        // Each document opens with a bold title line longer than five characters.
        QVERIFY(first.begin().fragment().charFormat().fontWeight() == QFont::Bold);
        TParamList catalogue;
        BuildMainCatalogue(catalogue, true);
        // Only keys that are catalogue codes also get their title checked against "Параметр
        // <code>. <name>" and "Описание:"; the non-parameter keys stop at the bold-title check.
        for (int i = 0; i < catalogue.Count(); ++i) {
            const TParam& p = *catalogue.Items(i);
            if (p.Code == key) {
                QCOMPARE(first.text(), QStringLiteral("Параметр %1. %2").arg(p.Code, p.Name));
                QVERIFY(doc.toPlainText().contains(QStringLiteral("Описание:")));
            }
        }
    }

    void missingKeyLeavesTheViewEmpty()
    {
        QTextEdit view;
        view.setPlainText(QStringLiteral("прежний текст"));
        QVERIFY(!HasHelp(QStringLiteral("9999")));
        // A missing key returns false and empties the view instead of keeping its previous text.
        QVERIFY(!LoadHelp(&view, QStringLiteral("9999")));
        QVERIFY(view.toPlainText().isEmpty());
        QVERIFY(LoadHelp(&view, QStringLiteral("52")));
        QVERIFY(view.toPlainText().startsWith(QStringLiteral("Параметр 52. ID-номер")));
    }

    void descriptionWindow()
    {
        TfParDesc window;
        // An unknown key shows "Описание не найдено"; the next call replaces it, and the window is
        // visible afterwards.
        window.ShowDescription(QStringLiteral("9999"));
        QCOMPARE(window.View()->toPlainText(), QStringLiteral("Описание не найдено"));
        QCOMPARE(window.windowTitle(), QStringLiteral("Описание параметра"));
        window.ShowDescription(QStringLiteral("120"));
        QVERIFY(window.View()->toPlainText().startsWith(QStringLiteral("Параметр 120. Прямой пуск")));
        QVERIFY(window.isVisible());
    }
};

QTEST_MAIN(TTestHelp)
#include "test_help.moc"
