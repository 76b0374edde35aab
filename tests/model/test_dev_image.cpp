// The configuration image file: what the reader takes from a file (element
// counts, defaults, values by type), the exact bytes the writer produces,
// round trips, and the refusal of broken files with the line and the reason.

#include "locale_guard.h"
#include "model/dev_image_file.h"
#include "model/image_values.h"
#include "protocol/cp1251.h"
#include "protocol/value_types.h"

#include <QtTest>

// Lets TDevImage be held in a QVariant.
Q_DECLARE_METATYPE(TDevImage)

namespace {

const char* const kHead = "<?xml version=\"1.0\" encoding=\"Windows-1251\"?>\r\n";

// Prepends the declaration and encodes the whole text to code page 1251, the encoding the
// declaration names. Cyrillic text therefore reaches the parser in the same form the writer
// produces.
QByteArray ImageText(const QString& body)
{
    return ToCp1251(QString::fromUtf8(kHead) + body);
}

// Fills only the address, activity and fuel of a hose record; every other field of TConfHoseRec
// keeps its default.
TConfHoseRec Hose(quint8 addr, bool active, quint8 fuel)
{
    TConfHoseRec h;
    h.addr = addr;
    h.active = active;
    h.fuel = fuel;
    return h;
}

} // namespace

// Temporary directory used by files(); QTemporaryDir removes it when the test object is destroyed.
class TestDevImage : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // Counts and numbers in the file are ignored: the elements count. Missing
    // attributes take the defaults.
    void readsTheFile()
    {
        // sideCount="7", nozzleCnt="1" and every num attribute disagree with the elements on
        // purpose: two side elements give two sides and two nozzle elements give two hoses. The
        // element named unknown is passed over. A nozzle without active and fuel reads as inactive
        // with fuel 0, and a group without num and name reads as 0 and empty. A par without type
        // is read as vtByte, and a type without start gets start 1.
        const TDevImage image = ParseDevImage(ImageText(QStringLiteral(
            "<DEVICE>\r\n"
            " <Config sideCount=\"7\" allowSideAddr=\"1\">\r\n"
            "  <side num=\"5\" addr=\"3\" nozzleCnt=\"1\">\r\n"
            "   <nozzle num=\"9\" addr=\"11\" active=\"1\" fuel=\"2\"/>\r\n"
            "   <nozzle addr=\"12\"/>\r\n"
            "  </side>\r\n"
            "  <side/>\r\n"
            "  <unknown/>\r\n"
            " </Config>\r\n"
            " <Params>\r\n"
            "  <group num=\"2\" name=\"Параметры рукава\">\r\n"
            "   <par reg=\"124\" name=\"Установка цен, руб.\" type=\"4\" value=\"52,35\"/>\r\n"
            "   <par reg=\"507\" type=\"7\" value=\"АЗС №1\"/>\r\n"
            "  </group>\r\n"
            "  <group><par reg=\"127\" value=\"3\"/></group>\r\n"
            " </Params>\r\n"
            " <Types><type values=\"3 7\" start=\"5\"/><type values=\"9\"/></Types>\r\n"
            "</DEVICE>\r\n")));
        TDevImage want;
        want.Config.allowSideAddr = true;
        // The second hose, Hose(12, false, 0), is what the defaults give to the bare nozzle
        // element.
        want.Config.Sides = {TImageSide{3, {Hose(11, true, 2), Hose(12, false, 0)}}, TImageSide{}};
        // The value "52,35" is written with a comma, and type 4 still reads it as the real 52.35.
        want.Groups = {TImageGroup{2, QStringLiteral("Параметры рукава"),
                                   {TImagePar{124, QStringLiteral("Установка цен, руб."), vtReal, 52.35},
                                    TImagePar{507, QString(), vtString, QStringLiteral("АЗС №1")}}},
                       TImageGroup{0, QString(), {TImagePar{127, QString(), vtByte, qint32(3)}}}};
        want.Types = {TImageType{QStringLiteral("3 7"), 5}, TImageType{QStringLiteral("9"), 1}};
        QCOMPARE(image, want);
        // The missing side address is checked on its own as well, so the test does not rest only
        // on what TImageSide{} defaults to.
        QCOMPARE(image.Config.Sides[1].addr, kImageNoSideAddr);
    }

    // Each row gives a type code, the text as it stands in the file, and the value expected from
    // reading it. Row names begin with the type code. An invalid QVariant in the value column
    // means the reader must refuse the text. Type 3 holds at most four decimals and is stored in
    // ten-thousandths; type 4 takes a comma or a point but not both. Types 5 and 6 put dashes
    // between the time fields. Types 7 and 9, and the unlisted type 200, keep the text exactly as
    // written.
    void values_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("value"); // invalid: refused
        const QVariant refused;
        QTest::newRow("0") << 0 << "255" << QVariant(qint32(255));
        // -2147483647 - 1 spells the 32-bit minimum without the literal 2147483648, which does not
        // fit in an int.
        QTest::newRow("1 min") << 1 << "-2147483648" << QVariant(qint32(-2147483647 - 1));
        QTest::newRow("1 over") << 1 << "2147483648" << refused;
        QTest::newRow("1 letters") << 1 << "12a" << refused;
        QTest::newRow("1 empty") << 1 << "" << refused;
        QTest::newRow("2 max") << 2 << "9223372036854775807" << QVariant(qint64(9223372036854775807LL));
        QTest::newRow("2 over") << 2 << "9223372036854775808" << refused;
        // Currency is counted in ten-thousandths: 1234,5678 × 10000 = 12345678, and -0.5 × 10000 =
        // -5000.
        QTest::newRow("3 comma") << 3 << "1234,5678" << QVariant::fromValue(TCurrency{12345678});
        QTest::newRow("3 point") << 3 << "-0.5" << QVariant::fromValue(TCurrency{-5000});
        QTest::newRow("3 five decimals") << 3 << "1.23456" << refused;
        QTest::newRow("4 comma") << 4 << "52,35" << QVariant(52.35);
        QTest::newRow("4 exponent") << 4 << "1e3" << QVariant(1000.0);
        QTest::newRow("4 not finite") << 4 << "inf" << refused;
        QTest::newRow("4 two marks") << 4 << "1,5.2" << refused;
        // The date and the time are joined by T. One-digit fields are accepted. A date without a
        // time reads as midnight, and a time without seconds gets zero seconds.
        QTest::newRow("6") << 6 << "2016-03-01T14-05-09" << QVariant(QDateTime(QDate(2016, 3, 1), QTime(14, 5, 9)));
        QTest::newRow("6 short fields") << 6 << "2016-3-1T4-5-9" << QVariant(QDateTime(QDate(2016, 3, 1), QTime(4, 5, 9)));
        QTest::newRow("6 without time") << 6 << "2016-03-01" << QVariant(QDateTime(QDate(2016, 3, 1), QTime(0, 0)));
        QTest::newRow("5 without seconds") << 5 << "2016-03-01T14-05" << QVariant(QDateTime(QDate(2016, 3, 1), QTime(14, 5)));
        QTest::newRow("6 without day") << 6 << "2016-03" << refused;
        QTest::newRow("6 month 13") << 6 << "2016-13-01T00-00-00" << refused;
        QTest::newRow("6 colons") << 6 << "2016-03-01T14:05:09" << refused;
        QTest::newRow("6 blank") << 6 << "2016-03-01 14-05-09" << refused;
        QTest::newRow("7") << 7 << "  as is  " << QVariant(QStringLiteral("  as is  "));
        QTest::newRow("9") << 9 << "0101" << QVariant(QStringLiteral("0101"));
        QTest::newRow("200") << 200 << "x" << QVariant(QStringLiteral("x"));
    }
    // On refusal the error must quote the text. On success the error stays empty, and the text
    // ImageValueText writes must read back as the same value.
    void values()
    {
        QFETCH(int, type);
        QFETCH(QString, text);
        QFETCH(QVariant, value);
        QVariant read;
        QString error;
        const bool ok = ReadImageValue(text, quint8(type), read, error);
        QCOMPARE(ok, value.isValid());
        if (!ok) {
            // Only the first 40 characters of the text have to appear in the error. Every row here
            // is shorter than that, so the whole text must appear.
            QVERIFY(error.contains(text.left(40)));
            return;
        }
        QCOMPARE(read, value);
        QVERIFY(error.isEmpty());
        // What is written reads back as the same value.
        QVariant back;
        // This round trip shows that writer and reader agree for every accepted type, including
        // the unknown type 200, which is kept as text.
        QVERIFY(ReadImageValue(ImageValueText(read, quint8(type)), quint8(type), back, error));
        QCOMPARE(back, read);
    }

    // Type 3 is written with the workstation's separator, reals always with a point.
    void writesTheFile()
    {
        // Switches the locale to ru_RU for this test, so the workstation's decimal separator is a
        // comma.
        const TLocaleGuard locale(QStringLiteral("ru_RU"));
        TDevImage image;
        image.Config.Sides = {TImageSide{4, {Hose(1, true, 0)}}};
        // The name carries a quote, an ampersand and angle brackets, and the value carries a
        // newline. In the output these become &quot;, &amp;, &lt;, &gt; and &#10;.
        image.Groups = {TImageGroup{0, QStringLiteral("Параметры устройства"),
                                    {TImagePar{9003, QStringLiteral("Сумма"), vtCurrency, QVariant::fromValue(TCurrency{12345000})},
                                     TImagePar{124, QStringLiteral("Цена"), vtReal, 52.35},
                                     TImagePar{125, QStringLiteral("Время"), vtDateTime,
                                               QDateTime(QDate(2016, 3, 1), QTime(14, 5, 9))},
                                     TImagePar{507, QStringLiteral("Имя \"1\" & <2>"), vtString, QStringLiteral("a\nb")}}}};
        // The expected bytes pin the layout down: two spaces of indent per level and CRLF line
        // ends. sideCount comes from the list and nozzleCnt from the hoses, and side num counts
        // from 1. The side address is left out because allowSideAddr is false, and no Types
        // element appears when the list is empty. The currency value 12345000 becomes 1234,5, with
        // its trailing zeros dropped.
        const QByteArray bytes = DevImageBytes(image);
        QCOMPARE(bytes, ToCp1251(QStringLiteral(
                            "<?xml version=\"1.0\" encoding=\"Windows-1251\"?>\r\n"
                            "<DEVICE>\r\n"
                            "  <Config sideCount=\"1\" allowSideAddr=\"0\" nozzleCountChange=\"0\">\r\n"
                            "    <side num=\"1\" nozzleCnt=\"1\">\r\n"
                            "      <nozzle num=\"1\" addr=\"1\" active=\"1\" fuel=\"0\"/>\r\n"
                            "    </side>\r\n"
                            "  </Config>\r\n"
                            "  <Params>\r\n"
                            "    <group num=\"0\" name=\"Параметры устройства\">\r\n"
                            "      <par reg=\"9003\" name=\"Сумма\" type=\"3\" value=\"1234,5\"/>\r\n"
                            "      <par reg=\"124\" name=\"Цена\" type=\"4\" value=\"52.35\"/>\r\n"
                            "      <par reg=\"125\" name=\"Время\" type=\"6\" value=\"2016-03-01T14-05-09\"/>\r\n"
                            "      <par reg=\"507\" name=\"Имя &quot;1&quot; &amp; &lt;2&gt;\" type=\"7\" value=\"a&#10;b\"/>\r\n"
                            "    </group>\r\n"
                            "  </Params>\r\n"
                            "</DEVICE>\r\n")));
        // Without side addresses the side's address is not written: it reads back as none.
        TDevImage back = ParseDevImage(bytes);
        // The side address 4 was never written, so it reads back as none.
        QCOMPARE(back.Config.Sides[0].addr, kImageNoSideAddr);
        // Once the unwritten address is restored, everything else in the image must round trip
        // exactly.
        back.Config.Sides[0].addr = 4;
        QCOMPARE(back, image);
    }

    // Extreme values throughout: addresses and fuel at 0 and 255, group numbers -1 and 2147483647,
    // register at the 32-bit minimum, and the int64 value -1. It also has a side with no hoses, a
    // group with no parameters, and type values with spaces that must be kept as they are, plus a
    // negative start. allowSideAddr is on, so side addresses are written and come back.
    void roundTripWithTypesAndAddresses()
    {
        TDevImage image;
        image.Config.allowSideAddr = true;
        image.Config.Sides = {TImageSide{0, {}}, TImageSide{255, {Hose(255, false, 255), Hose(0, true, 7)}}};
        image.Groups = {TImageGroup{-1, QString(), {TImagePar{-2147483647 - 1, QString(), vtInt64, qint64(-1)}}},
                        TImageGroup{2147483647, QStringLiteral("x"), {}}};
        image.Types = {TImageType{QStringLiteral(" 1  2 "), -5}};
        QCOMPARE(ParseDevImage(DevImageBytes(image)), image);
    }

    // Text the file cannot carry stops the writer, which names it.
    void refusesTextItCannotWrite_data()
    {
        // One row uses a control character and the other an ideograph that has no code page 1251
        // byte. The first is named by its code point in the message, the second by the character
        // itself.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("control") << QStringLiteral("a\x01") << "U+0001";
        QTest::newRow("not cp1251") << QStringLiteral("一") << "一";
    }
    void refusesTextItCannotWrite()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        TDevImage image;
        image.Groups = {TImageGroup{0, QString(), {TImagePar{507, QString(), vtString, text}}}};
        // The writer throws rather than returning bytes; QFAIL is reached only if nothing is
        // thrown.
        try {
            DevImageBytes(image);
            QFAIL("written");
        } catch (const EKelvoException& e) {
            QVERIFY2(e.Message().contains(message), qPrintable(e.Message()));
        }
    }

    // Each row gives the bytes, the line the error is reported on (counted from 1), and text the
    // reason must contain. Reasons from the XML parser are in English, while the reader's own
    // checks produce Russian reasons.
    void refusesBrokenFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("reason");
        const QByteArray utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<DEVICE/>";
        QTest::newRow("utf-8") << utf8 << 1 << "кодировка \"utf-8\", а не Windows-1251";
        QTest::newRow("no declaration") << QByteArray("<DEVICE/>") << 1 << "нет объявления XML";
        QTest::newRow("empty") << QByteArray() << 1 << "нет объявления XML";
        QTest::newRow("truncated") << ImageText(QStringLiteral("<DEVICE>\r\n<Config>\r\n<side>")) << 4
                                   << "Premature end of document";
        QTest::newRow("declaration only") << ImageText(QString()) << 2 << "Premature end of document";
        QTest::newRow("malformed") << ImageText(QStringLiteral("<DEVICE>\r\n<Config></Params>\r\n</DEVICE>")) << 3
                                   << "Opening and ending tag mismatch";
        QTest::newRow("root") << ImageText(QStringLiteral("\r\n<tns:vehicle/>")) << 3 << "корневой элемент \"tns:vehicle\", а не DEVICE";
        QTest::newRow("second config") << ImageText(QStringLiteral("<DEVICE><Config/>\r\n<Config/></DEVICE>")) << 3
                                       << "второй элемент Config";
        QTest::newRow("addr letters") << ImageText(QStringLiteral("<DEVICE><Config>\r\n<side addr=\"x1\"/></Config></DEVICE>")) << 3
                                      << "атрибут addr элемента side - не целое число: \"x1\"";
        QTest::newRow("addr 256") << ImageText(QStringLiteral("<DEVICE><Config><side>\r\n<nozzle addr=\"256\"/></side></Config></DEVICE>")) << 3
                                  << "атрибут addr элемента nozzle вне диапазона 0-255: 256";
        QTest::newRow("active 2") << ImageText(QStringLiteral("<DEVICE><Config><side><nozzle active=\"2\"/></side></Config></DEVICE>")) << 2
                                  << "атрибут active элемента nozzle вне диапазона 0-1: 2";
        QTest::newRow("value") << ImageText(QStringLiteral("<DEVICE><Params><group>\r\n\r\n<par reg=\"127\" type=\"1\" value=\"3,5\"/>"
                                                           "</group></Params></DEVICE>"))
                               << 4 << "значение параметра 127 (тип 1): \"3,5\" - не 32-битное целое число";
        // Type 13 is refused while reading because it cannot be written back.
        QTest::newRow("unwritable type") << ImageText(QStringLiteral("<DEVICE><Params><group><par reg=\"1\" type=\"13\" value=\"1\"/>"
                                                                     "</group></Params></DEVICE>"))
                                         << 2 << "значение параметра 1 (тип 13): значение типа 13 не записывается";
        // The character reference decodes to a character outside code page 1251, so the value of
        // parameter 507 is refused. Only the start of the reason is checked.
        QTest::newRow("reference outside cp1251") << ImageText(QStringLiteral("<DEVICE><Params><group><par reg=\"507\" type=\"7\" value=\"&#x4E00;\"/>"
                                                                              "</group></Params></DEVICE>"))
                                                  << 2 << "значение параметра 507 (тип 7)";
    }
    // Line and Reason are separate fields, and Message must join them as "строка N: reason".
    void refusesBrokenFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, line);
        QFETCH(QString, reason);
        try {
            ParseDevImage(bytes);
            QFAIL("read");
        } catch (const EDevImageError& e) {
            QVERIFY2(e.Reason().contains(reason), qPrintable(e.Reason()));
            QCOMPARE(e.Line(), line);
            QCOMPARE(e.Message(), QStringLiteral("строка %1: %2").arg(line).arg(e.Reason()));
        }
    }

    // The file's messages begin with its path; a failed write keeps the old file.
    void files()
    {
        // The last check in this test reads this path again, relying on this first write.
        const QString path = m_dir.filePath(QStringLiteral("station.xml"));
        TDevImage image;
        image.Config.Sides = {TImageSide{1, {Hose(1, true, 0)}}};
        WriteDevImage(image, path);
        QCOMPARE(ReadDevImage(path).Config.Sides.size(), 1);

        const QString missing = m_dir.filePath(QStringLiteral("none.xml"));
        // QVERIFY_THROWS_EXCEPTION checks only the type of the exception, so the call is repeated
        // below to check the message.
        QVERIFY_THROWS_EXCEPTION(EKelvoException, ReadDevImage(missing));
        try {
            ReadDevImage(missing);
        } catch (const EKelvoException& e) {
            QVERIFY(e.Message().startsWith(missing + QStringLiteral(": не удалось открыть файл")));
        }

        QFile broken(m_dir.filePath(QStringLiteral("broken.xml")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write(ImageText(QStringLiteral("<DEVICE>\r\n<Config>")));
        broken.close();
        try {
            ReadDevImage(broken.fileName());
            QFAIL("read");
        } catch (const EKelvoException& e) {
            QVERIFY2(e.Message().startsWith(broken.fileName() + QStringLiteral(": строка 3: ")), qPrintable(e.Message()));
        }

        // A file in the way of the folder: the write fails naming the path.
        QFile blocker(m_dir.filePath(QStringLiteral("blocked")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString blocked = blocker.fileName() + QStringLiteral("/station.xml");
        try {
            WriteDevImage(image, blocked);
            QFAIL("written");
        } catch (const EKelvoException& e) {
            QVERIFY2(e.Message().startsWith(blocked + QStringLiteral(": не удалось записать файл")), qPrintable(e.Message()));
        }
        // An image that cannot be written whole leaves the old file as it was.
        image.Config.Sides.clear();
        // The group name has no code page 1251 byte, so DevImageBytes throws. Reading the path
        // again must still show the single side written at the start.
        image.Groups = {TImageGroup{0, QStringLiteral("一"), {}}};
        QVERIFY_THROWS_EXCEPTION(EKelvoException, WriteDevImage(image, path));
        QCOMPARE(ReadDevImage(path).Config.Sides.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestDevImage)
#include "test_dev_image.moc"
