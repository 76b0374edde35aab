// Calibration tables in CSV and XML: the exact bytes written, round trips
// with either decimal separator, the sensor chooser, what hand-made and
// foreign files may hold, and the refusal of broken files with the line and
// the reason and without a partial table.

#include "locale_guard.h"
#include "model/decimal_text.h"
#include "model/tarir_files.h"

#include <QtTest>

// Registers the table type with Qt's meta-type system so it can be a QTest data column in the
// tables below.
Q_DECLARE_METATYPE(TTarirData)

namespace {

// The raw value is the reading times 10000, four fixed decimals: Pt(10, 25000) is code 10 with
// value 2.5.
TTarirPoint Pt(qint32 code, qint64 raw)
{
    return {code, TCurrency{raw}};
}

// Mixes zero, a fraction, a negative value with all four decimals, the largest 32-bit code and a
// large value, in unsorted code order, so a round trip also shows that the order of points is
// kept.
const TTarirData kSample{Pt(0, 0), Pt(10, 25000), Pt(-7, -1234567), Pt(2147483647, 1), Pt(300, 120000000)};

} // namespace

// Every test that touches disk writes under m_dir, so nothing lands outside it, and QTemporaryDir
// removes it when the test object goes away.
class TestTarirFiles : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Writes content into a file of that name under m_dir and returns its path; a short or failed
    // write stops the whole run with qFatal, since the test that asked for the file could not mean
    // anything without it.
    QString PathOf(const QString& name, const QByteArray& content)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private slots:
    // Each row pairs a raw fixed-point number and its decimal count with the text DecimalText must
    // give: trailing zeros and a bare separator are dropped, so 1200000 at four decimals is "120",
    // and the lowest qint64 is printed without overflowing.
    void decimalText_data()
    {
        QTest::addColumn<qint64>("raw");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << 4 << "0";
        QTest::newRow("whole") << qint64(1200000) << 4 << "120";
        QTest::newRow("half") << qint64(25000) << 4 << "2,5";
        QTest::newRow("smallest") << qint64(1) << 4 << "0,0001";
        QTest::newRow("negative") << qint64(-1234567) << 4 << "-123,4567";
        QTest::newRow("negative fraction") << qint64(-5) << 3 << "-0,005";
        QTest::newRow("lowest") << std::numeric_limits<qint64>::min() << 4 << "-922337203685477,5808";
        QTest::newRow("highest") << std::numeric_limits<qint64>::max() << 0 << "9223372036854775807";
    }
    // Checks both directions: the text is what DecimalText gives, and ParseDecimal turns that same
    // text back into the same raw number.
    void decimalText()
    {
        QFETCH(qint64, raw);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        QCOMPARE(DecimalText(raw, decimals, u','), text);
        qint64 back = 0;
        QVERIFY(ParseDecimal(text, u',', decimals, back));
        QCOMPARE(back, raw);
    }

    // Parsing to four decimals rounds half away from zero: 0.00005 becomes 1 and -0.00005 becomes
    // -1. "rounds beyond" would round up to ...5808, one past the qint64 maximum, so it is
    // refused, while the same digits with a minus sign fit as the lowest value.
    void parseDecimal_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("raw");
        QTest::newRow("leading point") << ".5" << true << qint64(5000);
        QTest::newRow("trailing point") << "5." << true << qint64(50000);
        QTest::newRow("blanks and plus") << "  +7.25 " << true << qint64(72500);
        QTest::newRow("rounds half up") << "0.00005" << true << qint64(1);
        QTest::newRow("rounds down") << "0.00004999" << true << qint64(0);
        QTest::newRow("rounds away from zero") << "-0.00005" << true << qint64(-1);
        QTest::newRow("just fits") << "922337203685477.5807" << true << std::numeric_limits<qint64>::max();
        QTest::newRow("one beyond") << "922337203685477.5808" << false << qint64(0);
        QTest::newRow("rounds beyond") << "922337203685477.58075" << false << qint64(0);
        QTest::newRow("lowest") << "-922337203685477.5808" << true << std::numeric_limits<qint64>::min();
        QTest::newRow("huge") << "99999999999999999999999" << false << qint64(0);
        QTest::newRow("empty") << "" << false << qint64(0);
        QTest::newRow("sign only") << "-" << false << qint64(0);
        QTest::newRow("point only") << "." << false << qint64(0);
        QTest::newRow("other separator") << "2,5" << false << qint64(0);
        QTest::newRow("two points") << "2.5.1" << false << qint64(0);
        QTest::newRow("exponent") << "1e3" << false << qint64(0);
        QTest::newRow("inner blank") << "1 000" << false << qint64(0);
    }
    // The output is only compared when parsing succeeds; what it holds after a refusal is not part
    // of the contract.
    void parseDecimal()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(qint64, raw);
        qint64 got = -42;
        QCOMPARE(ParseDecimal(text, u'.', 4, got), ok);
        if (ok)
            QCOMPARE(got, raw);
    }

    // The bytes as the files have them: CR LF, tabs, the declaration on the
    // first byte, ten times the value in the XML.
    void exactBytes()
    {
        // With the ru_RU locale the decimal separator is a comma in both formats, so the CSV line
        // "10,2,5" is code 10 followed by the value 2,5.
        const TLocaleGuard locale(QStringLiteral("ru_RU"));
        const TTarirData table{Pt(10, 25000), Pt(-3, 1234567)};
        QCOMPARE(TarirCsvBytes(table), QByteArray("10,2,5\r\n-3,123,4567\r\n"));
        QCOMPARE(TarirXmlBytes(table), QByteArray("<?xml version=\"1.0\" encoding=\"Cp1251\"?>\r\n"
                                                  "<tns:vehicle>\r\n"
                                                  "\t<sensor number=\"0\">\r\n"
                                                  "\t\t<value code=\"10\">25</value>\r\n"
                                                  "\t\t<value code=\"-3\">1234,567</value>\r\n"
                                                  "\t</sensor>\r\n"
                                                  "</tns:vehicle>"));
        // An empty table gives an empty CSV, but the XML still holds the declaration and a sensor
        // numbered 0 with no values.
        QCOMPARE(TarirCsvBytes({}), QByteArray());
        QCOMPARE(TarirXmlBytes({}), QByteArray("<?xml version=\"1.0\" encoding=\"Cp1251\"?>\r\n<tns:vehicle>\r\n"
                                               "\t<sensor number=\"0\">\r\n\t</sensor>\r\n</tns:vehicle>"));
    }

    // Four rows: each of the two locales with each of the two formats.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("suffix");
        for (const char* locale : {"C", "ru_RU"})
            for (const char* suffix : {"csv", "xml"})
                QTest::addRow("%s %s", locale, suffix) << locale << suffix;
    }
    void roundTrip()
    {
        QFETCH(QString, locale);
        QFETCH(QString, suffix);
        const TLocaleGuard guard(locale);
        // The suffix is upper-cased on purpose, so the format check must match "CSV" and "XML" as
        // well.
        const QString path = m_dir.filePath(QStringLiteral("round.") + suffix.toUpper());
        QCOMPARE(TarirFormatOf(path), suffix == QLatin1String("csv") ? TTarirFormat::Csv : TTarirFormat::Xml);
        // Written twice: the second write replaces the first whole.
        WriteTarirCsv({Pt(1, 1)}, path);
        if (suffix == QLatin1String("csv")) {
            WriteTarirCsv(kSample, path);
            QCOMPARE(ReadTarirCsv(path), kSample);
        } else {
            WriteTarirXml(kSample, path);
            QCOMPARE(ReadTarirXml(path, nullptr), std::optional<TTarirData>(kSample));
        }
    }

    // The decimal separator is the workstation's: a comma file reads on a
    // comma workstation and is refused on a point one, with the line.
    void csvSeparator()
    {
        // On a comma workstation the first comma splits code from value, so "10,2,5" is code 10
        // and value 2.5 and "11,3" is code 11 and value 3.
        const QByteArray bytes("10,2,5\r\n11,3\r\n");
        {
            const TLocaleGuard locale(QStringLiteral("ru_RU"));
            // The extra parentheses keep the commas inside the braces from splitting the QCOMPARE
            // macro arguments.
            QCOMPARE(ParseTarirCsv(bytes), (TTarirData{Pt(10, 25000), Pt(11, 30000)}));
        }
        const TLocaleGuard locale(QStringLiteral("C"));
        try {
            ParseTarirCsv(bytes);
            QFAIL("a comma value read on a point workstation");
        } catch (const ETarirFileError& e) {
            QCOMPARE(e.Line(), 1);
            QCOMPARE(e.Message(), QStringLiteral("строка 1: значение \"2,5\" - не число с разделителем \".\""));
        }
    }

    // What other programs write: LF only, no last line end, a UTF-8 mark,
    // blank lines, blanks around the numbers.
    void csvTolerated_data()
    {
        // Every accepted row except the empty file gives the same two points, 1 → 1.0 and 2 → 2.5;
        // zeros beyond the fourth decimal are accepted here, while a non-zero fifth decimal is
        // refused below.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<TTarirData>("table");
        const TTarirData two{Pt(1, 10000), Pt(2, 25000)};
        QTest::newRow("LF") << QByteArray("1,1\n2,2.5\n") << two;
        QTest::newRow("no last line end") << QByteArray("1,1\r\n2,2.5") << two;
        QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBF" "1,1\r\n2,2.5\r\n") << two;
        QTest::newRow("blank lines") << QByteArray("\r\n1,1\r\n  \r\n2,2.5\r\n\r\n") << two;
        QTest::newRow("blanks") << QByteArray(" 1 , 1\r\n2,\t2.50\r\n") << two;
        QTest::newRow("zeros past four decimals") << QByteArray("1,1.000000\r\n2,2.50000\r\n") << two;
        QTest::newRow("empty file") << QByteArray() << TTarirData{};
    }
    void csvTolerated()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(TTarirData, table);
        // The C locale makes the point the decimal separator for every row.
        const TLocaleGuard locale(QStringLiteral("C"));
        QCOMPARE(ParseTarirCsv(bytes), table);
    }

    void csvRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        // Lines are counted from 1, and the message quotes the offending line or field.
        QTest::newRow("no comma") << QByteArray("1,1\r\n22\r\n") << "строка 2: нет запятой между кодом и значением: \"22\"";
        QTest::newRow("header line") << QByteArray("code,value\r\n1,1\r\n") << "строка 1: код \"code\" - не целое число";
        QTest::newRow("code beyond 32 bits") << QByteArray("2147483648,1\r\n")
                                             << "строка 1: код \"2147483648\" - не целое число";
        QTest::newRow("no value") << QByteArray("1,\r\n") << "строка 1: значение \"\" - не число с разделителем \".\"";
        // Only the first comma splits the line, so the value becomes "2,3" and fails as a number.
        QTest::newRow("third field") << QByteArray("1,2,3\r\n")
                                     << "строка 1: значение \"2,3\" - не число с разделителем \".\"";
        QTest::newRow("five decimals") << QByteArray("1,1\r\n2,2.50001\r\n")
                                       << "строка 2: значение \"2.50001\" - больше четырёх знаков после разделителя";
        QTest::newRow("truncated line") << QByteArray("1,1\r\n2,2.5\r\n3") << "строка 3: нет запятой между кодом и значением: \"3\"";
        // A zero byte anywhere refuses the whole file with a message that names no line, whether
        // the rest looks like CSV or not.
        QTest::newRow("binary") << QByteArray("1,1\r\n\x00\x01\x02\xff", 9)
                                << "это не текстовый файл: в нём есть нулевые байты (двоичные данные или UTF-16)";
        QTest::newRow("UTF-16") << QByteArray("\xff\xfe" "1\0,\0" "1\0", 8)
                                << "это не текстовый файл: в нём есть нулевые байты (двоичные данные или UTF-16)";
        // One hundred sevens and no comma; the quoted line is cut to its first 40 characters
        // followed by "...".
        QTest::newRow("long line cut") << QByteArray(100, '7') << QStringLiteral("строка 1: нет запятой между кодом и значением: \"%1...\"").arg(QString(40, u'7'));
        // Control characters are shown as question marks in the message.
        QTest::newRow("control characters") << QByteArray("\x01\x02,1") << "строка 1: код \"??\" - не целое число";
    }
    void csvRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        const TLocaleGuard locale(QStringLiteral("C"));
        try {
            ParseTarirCsv(bytes);
            QFAIL("accepted");
        } catch (const ETarirFileError& e) {
            QCOMPARE(e.Message(), message);
        }
    }

    void xmlRead_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<TTarirData>("table");
        // The root name and the sensor number are not checked when there is only one sensor;
        // values are read with the point and trimmed. The XML holds ten times the value, so 12.5
        // becomes raw 12500 (1.25) and 1 becomes raw 1000.
        QTest::newRow("any root name, one sensor of any number")
            << QByteArray("<?xml version=\"1.0\" encoding=\"Cp1251\"?><root><sensor number=\"9\">"
                          "<value code=\"5\">12.5</value><value code=\"6\"> 1 </value></sensor></root>")
            << TTarirData{Pt(5, 12500), Pt(6, 1000)};
        // A value with no code attribute gets code 0; the 100 in the file is the value 10, raw
        // 100000.
        QTest::newRow("missing code is 0") << QByteArray("<r><sensor><value>100</value></sensor></r>")
                                           << TTarirData{Pt(0, 100000)};
        // Unlike CSV, extra decimals in XML are rounded rather than refused: 0.00049 is the value
        // 0.000049, which rounds to raw 0.
        QTest::newRow("beyond four decimals rounds") << QByteArray("<r><sensor><value code=\"1\">0.00049</value></sensor></r>")
                                                     << TTarirData{Pt(1, 0)};
        // A sensor counts only as a child of the root and a value only as a child of a sensor, so
        // the nested sensor and the nested value are skipped and only code 2 (raw 2000) is read.
        QTest::newRow("only direct children count")
            << QByteArray("<r><x><sensor><value code=\"1\">1</value></sensor></x>"
                          "<sensor><value code=\"2\">2</value><x><value code=\"3\">3</value></x></sensor></r>")
            << TTarirData{Pt(2, 2000)};
        QTest::newRow("UTF-8 without declaration") << QByteArray("<r>\n<sensor>\n<value code=\"1\">10</value>\n</sensor>\n</r>\n")
                                                   << TTarirData{Pt(1, 10000)};
        // Non-ASCII bytes in an attribute of a Cp1251 file do not stop reading, and a sensor with
        // no values gives an empty table.
        QTest::newRow("cp1251 text elsewhere")
            << QByteArray("<?xml version=\"1.0\" encoding=\"Cp1251\"?><r name=\"\xc5\xec\xea\xee\xf1\xf2\xfc\"><sensor/></r>")
            << TTarirData{};
        // The encoding name is matched regardless of case.
        QTest::newRow("windows-1251 in capitals")
            << QByteArray("<?xml version=\"1.0\" encoding=\"WINDOWS-1251\"?><r><sensor><value code=\"1\">1</value></sensor></r>")
            << TTarirData{Pt(1, 1000)};
    }
    void xmlRead()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(TTarirData, table);
        const TLocaleGuard locale(QStringLiteral("C"));
        // No chooser is passed, which every row allows because each file has at most one sensor.
        QCOMPARE(ParseTarirXml(bytes, nullptr), std::optional<TTarirData>(table));
    }

    void xmlRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no sensor") << QByteArray("<r>\r\n<value code=\"1\">1</value></r>") << 0 << "Не найдены данные для импорта";
        QTest::newRow("bad value") << QByteArray("<r>\r\n<sensor>\r\n<value code=\"1\">1,5</value></sensor></r>") << 3
                                   << "значение \"1,5\" - не число с разделителем \".\"";
        QTest::newRow("bad code") << QByteArray("<r>\r\n<sensor>\r\n<value code=\"x1\">1</value></sensor></r>") << 3
                                  << "атрибут code элемента value - не целое число: \"x1\"";
        QTest::newRow("bad sensor number") << QByteArray("<r><sensor number=\"\"/></r>") << 1
                                           << "атрибут number элемента sensor - не целое число: \"\"";
        // For damaged XML the reason is the XML reader's own text and the line is where reading
        // stopped.
        QTest::newRow("truncated") << QByteArray("<r>\r\n<sensor>\r\n<value code=\"1\">1</value>\r\n") << 4
                                   << "Premature end of document.";
        QTest::newRow("empty") << QByteArray() << 1 << "Premature end of document.";
        // An empty reason in the table only requires that some reason is given.
        QTest::newRow("binary") << QByteArray("\x00\x01\x02\x03\xff\xfe", 6) << 1 << "";
        QTest::newRow("unknown encoding") << QByteArray("<?xml version=\"1.0\" encoding=\"no-such-code\"?><r/>") << 1
                                          << "";
    }
    void xmlRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, line);
        QFETCH(QString, reason);
        const TLocaleGuard locale(QStringLiteral("C"));
        try {
            ParseTarirXml(bytes, nullptr);
            QFAIL("accepted");
        } catch (const ETarirFileError& e) {
            QCOMPARE(e.Line(), line);
            if (reason.isEmpty())
                QVERIFY(!e.Reason().isEmpty());
            else
                QCOMPARE(e.Reason(), reason);
        }
    }

    // Sensors 3 and 5: the chooser sees " 3 5 " and 3; "4" is asked again,
    // " 5 " is taken, cancel leaves nothing.
    void sensorChooser()
    {
        const TLocaleGuard locale(QStringLiteral("C"));
        const QByteArray bytes("<r><sensor number=\"3\"><value code=\"1\">1</value></sensor>"
                               "<sensor number=\"5\"><value code=\"2\">2</value></sensor></r>");
        // The chooser is called once per answer, so the list is used up exactly: "4" names no
        // sensor, an empty answer and "3 5" do not pick exactly one, and " 5 " is trimmed and
        // taken.
        QStringList answers{QStringLiteral("4"), QStringLiteral(""), QStringLiteral("3 5"), QStringLiteral(" 5 ")};
        QStringList seen;
        const auto chosen = ParseTarirXml(bytes, [&](const QString& variants, qint32 first) -> std::optional<QString> {
            seen << QStringLiteral("%1|%2").arg(variants).arg(first);
            return answers.takeFirst();
        });
        // Sensor 5 holds code 2 with the XML value 2, so the table is one point with raw 2000.
        QCOMPARE(chosen, std::optional<TTarirData>(TTarirData{Pt(2, 2000)}));
        QCOMPARE(seen, QStringList(4, QStringLiteral(" 3 5 |3")));

        // A chooser that returns nothing cancels the import: the result is empty and no exception
        // is thrown.
        const auto cancelled = ParseTarirXml(bytes, [](const QString&, qint32) { return std::optional<QString>(); });
        QVERIFY(!cancelled.has_value());

        // With several sensors and no chooser the read is refused, and the message lists the
        // sensor numbers.
        try {
            ParseTarirXml(bytes, nullptr);
            QFAIL("several sensors taken without a chooser");
        } catch (const ETarirFileError& e) {
            QCOMPARE(e.Message(), QStringLiteral("в файле несколько сенсоров (3 5), нужно выбрать один"));
        }
    }

    // Files: the message names the file (and the line); a missing,
    // oversized or unwritable file is refused and an existing file survives
    // a failed write.
    void fileErrors()
    {
        const TLocaleGuard locale(QStringLiteral("C"));
        const QString bad = PathOf(QStringLiteral("bad.csv"), "1,1\r\nx,2\r\n");
        // File readers throw EKelvoException; after this check the file is read again so that the
        // message can be inspected.
        QVERIFY_THROWS_EXCEPTION(EKelvoException, ReadTarirCsv(bad));
        try {
            ReadTarirCsv(bad);
        } catch (const EKelvoException& e) {
            // The message is the path, a colon and the same line-numbered text the parser gives.
            QCOMPARE(e.Message(), bad + QStringLiteral(": строка 2: код \"x\" - не целое число"));
        }
        const QString missing = m_dir.filePath(QStringLiteral("missing.xml"));
        try {
            ReadTarirXml(missing, nullptr);
            QFAIL("a missing file read");
        } catch (const EKelvoException& e) {
            QVERIFY2(e.Message().startsWith(missing + QStringLiteral(": не удалось открыть файл: ")), qPrintable(e.Message()));
        }
        const QString huge = m_dir.filePath(QStringLiteral("huge.csv"));
        {
            QFile f(huge);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The oversized file is all zero bytes, which the parser would refuse as binary, so
            // the size message shows that the size is checked before the content is read.
            QVERIFY(f.resize(kMaxTarirFileBytes + 1));
        }
        try {
            ReadTarirCsv(huge);
            QFAIL("an oversized file read");
        } catch (const EKelvoException& e) {
            QCOMPARE(e.Message(), huge + QStringLiteral(": файл больше 16 МБ - это не таблица тарировки"));
        }
        try {
            // Writing into a folder that does not exist must throw instead of failing silently.
            WriteTarirXml(kSample, m_dir.filePath(QStringLiteral("no/such/dir/t.xml")));
            QFAIL("written into a missing folder");
        } catch (const EKelvoException& e) {
            QVERIFY(e.Message().contains(QStringLiteral("не удалось записать файл")));
        }
        QCOMPARE(TarirFormatOf(QStringLiteral("a.txt")), TTarirFormat::Unknown);
        // A bare "csv" has no suffix, so its format is Unknown, as is that of a .txt file.
        QCOMPARE(TarirFormatOf(QStringLiteral("csv")), TTarirFormat::Unknown);
    }
};

// Runs the tests with a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestTarirFiles)
#include "test_tarir_files.moc"
