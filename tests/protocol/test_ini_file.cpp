/*
 * Tests TIniFile on bytes encoded in Windows-1251. The cases cover trimming, case-insensitive
 * section and key lookup including Cyrillic, the first duplicate winning, repeated sections
 * merging into the first, and keys ahead of any section being ignored. Integer reading is checked
 * to be strict. The tests also cover every style of line ending, loading from disk, malformed
 * headers, and random noise.
 */
#include "protocol/cp1251.h"
#include "protocol/ini_file.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A hand-written file as it turns up on a Windows machine: CR LF, comments,
// odd spacing, repeats, Cyrillic names.
const QString kSample = QStringLiteral(
    "orphan=before any section\r\n"
    "; comment\r\n"
    "\r\n"
    "[Codes]\r\n"
    "  4  =  Команда не выполнена  \r\n"
    "5=Не поддерживается\r\n"
    "5=second value is ignored\r\n"
    "just a line without equals\r\n"
    "=no key\r\n"
    "Url=http://x/?a=b\r\n"
    "Empty=\r\n"
    "   ; indented comment=not a key\r\n"
    "[ Ёмкости ]  trailing text\r\n"
    "Объём=100\r\n"
    "Num= -7 \r\n"
    "Big=99999999999\r\n"
    "Mixed=12abc\r\n"
    "[codes]\r\n"
    "4=ignored, first wins\r\n"
    "6=added to the first Codes\r\n");

// kSample is encoded afresh on each call, so every test gets its own TIniFile.
TIniFile Sample()
{
    return TIniFile(ToCp1251(kSample));
}

} // namespace

class TestIniFile : public QObject {
    Q_OBJECT

private slots:
    void ReadsStrings_data();
    void ReadsStrings();
    void ReadsIntegers_data();
    void ReadsIntegers();
    void ListsNamesInFileOrder();
    void LineEndsDoNotMatter_data();
    void LineEndsDoNotMatter();
    void FileMissingOrPresent();
    void SurvivesOddHeaders_data();
    void SurvivesOddHeaders();
    void NoiseIsHarmless();
};

void TestIniFile::ReadsStrings_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");  // default is "<none>"

    QTest::newRow("trimmed") << "Codes" << "4" << QStringLiteral("Команда не выполнена");
    QTest::newRow("first duplicate wins") << "Codes" << "5" << QStringLiteral("Не поддерживается");
    QTest::newRow("section case") << "CODES" << "5" << QStringLiteral("Не поддерживается");
    // Url keeps everything after the first equals sign, so the second "=" stays in the value.
    QTest::newRow("key case") << "Codes" << "url" << QStringLiteral("http://x/?a=b");
    QTest::newRow("present but empty") << "Codes" << "empty" << QString("");
    QTest::newRow("repeated section merges") << "Codes" << "6" << QStringLiteral("added to the first Codes");
    QTest::newRow("cyrillic any case") << QStringLiteral("ЁМКОСТИ") << QStringLiteral("оБЪЁм") << QStringLiteral("100");
    // The orphan key before the first header belongs to no section, so it is not found even under
    // an empty section name.
    QTest::newRow("key before any section") << "" << "orphan" << "<none>";
    QTest::newRow("line without equals") << "Codes" << "just a line without equals" << "<none>";
    QTest::newRow("commented key") << "Codes" << "; indented comment" << "<none>";
    QTest::newRow("missing key") << "Codes" << "7" << "<none>";
    QTest::newRow("missing section") << "UserCodes" << "4" << "<none>";
}

void TestIniFile::ReadsStrings()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);

    const TIniFile ini = Sample();
    QVERIFY(ini.Loaded());
    const QString value = ini.ReadString(section, key, QStringLiteral("<none>"));
    QCOMPARE(value, expected);
    // HasKey must agree with ReadString: a key is present exactly when the default was not
    // returned, including for the empty value.
    QCOMPARE(ini.HasKey(section, key), expected != QStringLiteral("<none>"));
}

void TestIniFile::ReadsIntegers_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("expected");  // default is -1000

    // " -7 " is trimmed before parsing. A number too large for int, trailing letters, text and an
    // empty value all give the default.
    QTest::newRow("plain") << QStringLiteral("Ёмкости") << QStringLiteral("Объём") << 100;
    QTest::newRow("signed, spaced") << QStringLiteral("Ёмкости") << "Num" << -7;
    QTest::newRow("too big") << QStringLiteral("Ёмкости") << "Big" << -1000;
    QTest::newRow("trailing letters") << QStringLiteral("Ёмкости") << "Mixed" << -1000;
    QTest::newRow("text") << "Codes" << "4" << -1000;
    QTest::newRow("empty") << "Codes" << "Empty" << -1000;
    QTest::newRow("missing") << "Codes" << "none" << -1000;
}

void TestIniFile::ReadsIntegers()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(int, expected);

    QCOMPARE(Sample().ReadInteger(section, key, -1000), expected);
}

void TestIniFile::ListsNamesInFileOrder()
{
    const TIniFile ini = Sample();
    // Sections keeps the spelling of the first header, "Codes", not the later "[codes]". The
    // bracketed name is trimmed, and text after the closing bracket is dropped.
    QCOMPARE(ini.Sections(), QStringList({QStringLiteral("Codes"), QStringLiteral("Ёмкости")}));
    QVERIFY(ini.HasSection(QStringLiteral("ёмкости")));
    QVERIFY(!ini.HasSection(QStringLiteral("Ёмкость")));
    // Keys come in file order with each name listed once. The later "6" is merged in from the
    // repeated section. Lines without "=", or with nothing before it, are not keys.
    QCOMPARE(ini.Keys(QStringLiteral("codes")),
             QStringList({"4", "5", "Url", "Empty", "6"}));
    QCOMPARE(ini.Keys(QStringLiteral("Ёмкости")),
             QStringList({QStringLiteral("Объём"), "Num", "Big", "Mixed"}));
    QVERIFY(ini.Keys(QStringLiteral("none")).isEmpty());
}

void TestIniFile::LineEndsDoNotMatter_data()
{
    QTest::addColumn<QByteArray>("bytes");

    // The cases cover CR LF, LF alone, CR alone, no final line end, and tabs or spaces around
    // headers, keys and values. All must give the same two keys.
    QTest::newRow("crlf") << QByteArray("[S]\r\na=1\r\nb=2\r\n");
    QTest::newRow("lf") << QByteArray("[S]\na=1\nb=2\n");
    QTest::newRow("cr") << QByteArray("[S]\ra=1\rb=2");
    QTest::newRow("no final line end") << QByteArray("[S]\r\na=1\r\nb=2");
    QTest::newRow("mixed, tabs") << QByteArray("\t[S]\t\n a\t= 1\r\n\r\n\tb=2\t");
}

void TestIniFile::LineEndsDoNotMatter()
{
    QFETCH(QByteArray, bytes);

    const TIniFile ini(bytes);
    QCOMPARE(ini.Keys("S"), QStringList({"a", "b"}));
    QCOMPARE(ini.ReadString("S", "a"), QStringLiteral("1"));
    QCOMPARE(ini.ReadString("S", "b"), QStringLiteral("2"));
}

void TestIniFile::FileMissingOrPresent()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());

    // A default-constructed file is not loaded and returns the given defaults.
    const TIniFile none;
    QVERIFY(!none.Loaded());
    QCOMPARE(none.ReadString("Codes", "4", "d"), QStringLiteral("d"));
    QCOMPARE(none.ReadInteger("Codes", "4", 3), 3);
    QVERIFY(none.Sections().isEmpty());

    const TIniFile missing = TIniFile::FromFile(dir.filePath("Errors.ini"));
    QVERIFY(!missing.Loaded());
    // Both a missing path and a directory give a file that is not loaded.
    QVERIFY(!TIniFile::FromFile(dir.path()).Loaded());  // a folder is not a file

    const QString path = dir.filePath("present.ini");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(ToCp1251(kSample));
    file.close();
    const TIniFile present = TIniFile::FromFile(path);
    QVERIFY(present.Loaded());
    QCOMPARE(present.ReadString("codes", "4"), QStringLiteral("Команда не выполнена"));

    // After the file is truncated to zero bytes it still loads, but it has no sections.
    QVERIFY(QFile(path).resize(0));
    const TIniFile empty = TIniFile::FromFile(path);
    QVERIFY(empty.Loaded());  // an empty file is still a file
    QVERIFY(empty.Sections().isEmpty());
}

void TestIniFile::SurvivesOddHeaders_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("sections");

    QTest::newRow("empty") << QByteArray() << QStringList();
    // A lone "[" gives one section with an empty name. An unclosed header takes the rest of its
    // line as the name. Lines with "]" or "=" alone give no section.
    QTest::newRow("lone bracket") << QByteArray("[") << QStringList({""});
    QTest::newRow("unclosed header") << QByteArray("[abc\nk=v") << QStringList({"abc"});
    QTest::newRow("closing only") << QByteArray("]\n=\n==\n;") << QStringList();
    // The length 9 is given because the literal contains a NUL. The NUL is kept inside the section
    // name.
    QTest::newRow("nul inside") << QByteArray("[a\0b]\nk=v", 9) << QStringList({QStringLiteral("a") + QChar(0) + "b"});
}

void TestIniFile::SurvivesOddHeaders()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, sections);

    const TIniFile ini(bytes);
    QVERIFY(ini.Loaded());
    QCOMPARE(ini.Sections(), sections);
}

void TestIniFile::NoiseIsHarmless()
{
    QList<QByteArray> inputs;
    QByteArray all;
    // The first input holds every byte value from 0 to 255 once.
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    inputs.append(all);
    // Noise biased towards the characters the parser cares about.
    const char structure[] = "[]=;\r\n \t";
    // The fixed seed 740 makes the 200 noise inputs the same on every run. Each input is 1 to 511
    // bytes long.
    QRandomGenerator random(740);
    for (int n = 0; n < 200; ++n) {
        QByteArray noise(random.bounded(1, 512), '\0');
        for (char& c : noise)
            c = random.bounded(2) ? structure[random.bounded(int(sizeof structure) - 1)] : char(random.bounded(256));
        inputs.append(noise);
    }

    for (const QByteArray& bytes : inputs) {
        const TIniFile ini(bytes);
        QVERIFY(ini.Loaded());
        // Every listed name is found again, and every value is trimmed.
        for (const QString& section : ini.Sections()) {
            QVERIFY(ini.HasSection(section));
            for (const QString& key : ini.Keys(section)) {
                QVERIFY(ini.HasKey(section, key));
                const QString value = ini.ReadString(section, key);
                QCOMPARE(value, value.trimmed());
                QVERIFY(!value.contains(u'\n') && !value.contains(u'\r'));
            }
        }
    }
}

QTEST_GUILESS_MAIN(TestIniFile)
#include "test_ini_file.moc"
