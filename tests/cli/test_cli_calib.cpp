// kelvo-cli calib convert and check, run as a user runs them: the files
// convert writes in either decimal convention, the sensor choice of an XML
// file, the refusal of broken files with nothing written, and what check
// says of a file and its exit code.

#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtTest>

#include "cli_runner.h"

namespace {

// The workstation's decimal separator comes from the locale.
QProcessEnvironment Locale(const char* name)
{
    // Starting from the runner's environment keeps everything else the child needs. LC_NUMERIC and
    // LANG are dropped so that LC_ALL alone decides the decimal separator, and none of the
    // runner's own settings reach the child.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("LC_NUMERIC"));
    env.remove(QStringLiteral("LANG"));
    env.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(name));
    return env;
}

// These are the exact bytes convert writes for the three-point table in convertsBothWays: CRLF
// line ends, tab indents, a Cp1251 declaration and no line break after the closing tag. Values are
// stored ten times larger and keep the locale's comma. For example, the CSV value 2,5 becomes 25
// and 5,1235 becomes 51,235.
const QByteArray kXml("<?xml version=\"1.0\" encoding=\"Cp1251\"?>\r\n"
                      "<tns:vehicle>\r\n"
                      "\t<sensor number=\"0\">\r\n"
                      "\t\t<value code=\"0\">0</value>\r\n"
                      "\t\t<value code=\"10\">25</value>\r\n"
                      "\t\t<value code=\"20\">51,235</value>\r\n"
                      "\t</sensor>\r\n"
                      "</tns:vehicle>");

} // namespace

// All slots run the built binary against files in one temporary directory that lives for the whole
// test case. Names are chosen per row so that rows do not read each other's output.
class TestCliCalib : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // WriteTestFile stops the whole run with qFatal if the file cannot be written whole, so no
    // test ever runs on a partial input.
    QString Write(const QString& name, const QByteArray& bytes) { return WriteTestFile(QDir(m_dir.path()), name, bytes); }

    // A file that does not exist reads as the marker "<missing>". This lets a data row state
    // "nothing was written" as an ordinary expected value.
    QByteArray Read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

private slots:
    // This runs before every other slot, so a binary that was never built fails once with a clear
    // message. Otherwise every RunCli would quietly report ExitCode -1.
    void initTestCase()
    {
        QVERIFY2(QFileInfo(QStringLiteral(KELVO_CLI_PATH)).isExecutable(), "kelvo-cli has not been built");
    }

    // A comma workstation writes commas; the table survives both ways, and
    // a point workstation reads the point file it writes.
    void convertsBothWays()
    {
        // Under a comma locale the first comma on a line separates code from value, and any later
        // comma is the decimal one. For example, "20,5,1235" is code 20 with value 5,1235.
        const QString csv = Write(QStringLiteral("t.csv"), "0,0\r\n10,2,5\r\n20,5,1235\r\n");
        const QString xml = m_dir.filePath(QStringLiteral("t.XML"));
        TRun r = RunCli({QStringLiteral("calib"), QStringLiteral("convert"), csv, xml}, Locale("ru_RU.UTF-8"));
        // Standard error is compared before the exit code, so a failing run shows the tool's
        // message instead of a bare number.
        QCOMPARE(r.Err, QString());
        QCOMPARE(r.ExitCode, 0);
        // The confirmation quotes both paths exactly as they were passed and counts the points,
        // here 3.
        QCOMPARE(r.Out, QStringLiteral("Converted 3 points from %1 to %2\n").arg(csv, xml));
        QCOMPARE(Read(xml), kXml);

        const QString back = m_dir.filePath(QStringLiteral("back.csv"));
        // Converting the XML back must give the original CSV byte for byte, CRLF endings included.
        r = RunCli({QStringLiteral("calib"), QStringLiteral("convert"), xml, back}, Locale("ru_RU.UTF-8"));
        QCOMPARE(r.ExitCode, 0);
        QCOMPARE(Read(back), Read(csv));

        const QString point = m_dir.filePath(QStringLiteral("point.csv"));
        const QString pointXml = m_dir.filePath(QStringLiteral("point.xml"));
        // Under the C locale the decimal separator is a point, so "10,2.5" is code 10 with value
        // 2.5.
        QCOMPARE(RunCli({QStringLiteral("calib"), QStringLiteral("convert"), Write(QStringLiteral("p.csv"), "10,2.5\r\n"),
                         pointXml},
                        Locale("C"))
                     .ExitCode,
                 0);
        QCOMPARE(RunCli({QStringLiteral("calib"), QStringLiteral("convert"), pointXml, point}, Locale("C")).ExitCode, 0);
        // The point survives the trip through XML, while the separator between code and value
        // stays a comma.
        QCOMPARE(Read(point), QByteArray("10,2.5\r\n"));
    }

    // Each row adds options to one input file that holds sensors 3 and 5. The "%1" in err becomes
    // the input path, an empty err leaves standard error unchecked, and "<missing>" as written
    // means no output file may appear. The chosen row traces the scale: sensor 5 has code 2 and
    // XML value 20, which is written as "2,2".
    void sensorChoice_data()
    {
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("err");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("chosen") << QStringList{QStringLiteral("--sensor"), QStringLiteral("5")} << 0 << "" << QByteArray("2,2\r\n");
        QTest::newRow("not chosen") << QStringList() << 2 << "%1: several sensors (3 5): choose one with --sensor N"
                                    << QByteArray("<missing>");
        QTest::newRow("not in the file") << QStringList{QStringLiteral("--sensor"), QStringLiteral("4")} << 2
                                         << "%1: no sensor 4, only 3 5" << QByteArray("<missing>");
    }
    void sensorChoice()
    {
        QFETCH(QStringList, extra);
        QFETCH(int, exitCode);
        QFETCH(QString, err);
        QFETCH(QByteArray, written);
        // The file has no XML declaration and a plain root element. Only the sensor and value
        // elements matter to convert.
        const QString xml = Write(QStringLiteral("two.xml"), "<r><sensor number=\"3\"><value code=\"1\">10</value></sensor>"
                                                             "<sensor number=\"5\"><value code=\"2\">20</value></sensor></r>");
        // The data tag names the output, so one row's file never stands in for another's
        // "<missing>".
        const QString out = m_dir.filePath(QStringLiteral("%1.csv").arg(QTest::currentDataTag()));
        const TRun r = RunCli(QStringList{QStringLiteral("calib"), QStringLiteral("convert"), xml, out} + extra, Locale("C"));
        QCOMPARE(r.ExitCode, exitCode);
        // Only the failing rows carry a message. The success row is judged by exit code and file
        // contents alone.
        if (!err.isEmpty())
            QCOMPARE(r.Err, QStringLiteral("kelvo-cli calib: ") + err.arg(xml) + QLatin1Char('\n'));
        QCOMPARE(Read(out), written);
    }

    // Bad input exits with 2 and the reason; nothing is written. A file
    // that cannot be written exits with 1.
    void refused_data()
    {
        // In err, "%1" stands for the input path and "%2" for the output path. Exit 2 means the
        // input or the names were refused, and 1 means the output could not be written.
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("inName");
        QTest::addColumn<QString>("outName");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("err");
        // Lines are counted from 1. The second line uses a semicolon, so it has no comma to split
        // at.
        QTest::newRow("bad line") << QByteArray("1,1\r\n2;2\r\n") << "bad.csv" << "out.xml" << 2
                                  << "%1: строка 2: нет запятой между кодом и значением: \"2;2\"";
        QTest::newRow("truncated xml") << QByteArray("<r><sensor><value code=\"1\">1</va") << "cut.xml" << "out.csv" << 2
                                       << "%1: строка 1: Premature end of document.";
        QTest::newRow("unknown input type") << QByteArray("1,1") << "t.txt" << "out.csv" << 2
                                            << "%1: unknown file type: the name must end in .csv or .xml";
        // The output name is checked too, and the message names the output path instead of the
        // input.
        QTest::newRow("unknown output type") << QByteArray("1,1") << "in.csv" << "out.dat" << 2
                                             << "%2: unknown file type: the name must end in .csv or .xml";
        // An empty err selects the prefix check in refused, because the rest of the message is the
        // system's reason.
        QTest::newRow("output folder missing") << QByteArray("1,1") << "in.csv" << "no/such/out.xml" << 1 << "";
    }
    void refused()
    {
        QFETCH(QByteArray, input);
        QFETCH(QString, inName);
        QFETCH(QString, outName);
        QFETCH(int, exitCode);
        QFETCH(QString, err);
        const QString in = Write(inName, input);
        const QString out = m_dir.filePath(outName);
        const TRun r = RunCli({QStringLiteral("calib"), QStringLiteral("convert"), in, out}, Locale("C"));
        QCOMPARE(r.ExitCode, exitCode);
        if (err.isEmpty())
            QVERIFY2(r.Err.startsWith(QStringLiteral("kelvo-cli calib: %1: не удалось записать файл").arg(out)), qPrintable(r.Err));
        else
            QCOMPARE(r.Err, QStringLiteral("kelvo-cli calib: ") + err.replace(QLatin1String("%1"), in).replace(QLatin1String("%2"), out) +
                                QLatin1Char('\n'));
        // No file may be left behind, whether empty or partial, even when the input parsed and
        // only the writing failed.
        QVERIFY(!QFile::exists(out));
        QVERIFY(r.Out.isEmpty());
    }

    void check_data()
    {
        // "%1" in out and err stands for the checked path. Exit 0 means the values rise in code
        // order, 1 means the table is read but not monotone, and 2 means the table is unreadable
        // or empty.
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("rising") << QByteArray("0,0\r\n10,2.5\r\n20,5\r\n") << "up.csv" << 0 << "%1: 3 points, rising throughout\n"
                                << "";
        // A single point passes as rising, and the summary then uses the singular "point".
        QTest::newRow("one point") << QByteArray("7,1\r\n") << "one.csv" << 0 << "%1: 1 point, rising throughout\n" << "";
        // Unsorted in the file, rising in code order: what the gauge gets.
        QTest::newRow("unsorted") << QByteArray("20,5\r\n0,0\r\n10,2.5\r\n") << "mixed.csv" << 0
                                  << "%1: 3 points, rising throughout\n" << "";
        // This traces each rule in turn. Point 3 has value 2, below the 3 before it. Point 4
        // repeats code 20. Point 5 has value 4, equal to the one before, so equal values count as
        // not rising. The summary lists all three points, and the exit code is 1.
        QTest::newRow("falling and repeated")
            << QByteArray("0,0\r\n10,3\r\n20,2\r\n20,4\r\n30,4\r\n") << "bad.csv" << 1
            << "point 3 (code 20, value 2): the value does not rise after point 2 (code 10, value 3)\n"
               "point 4 (code 20, value 4): the same code after point 3 (code 20, value 2)\n"
               "point 5 (code 30, value 4): the value does not rise after point 4 (code 20, value 4)\n"
               "%1: Таблица не монотонна: точки 3, 4, 5\n"
            << "";
        // An empty file is an error with exit 2 and nothing on standard output, not a table that
        // trivially rises.
        QTest::newRow("empty") << QByteArray() << "empty.csv" << 2 << "" << "kelvo-cli calib: %1: Таблица тарировки пуста\n";
        QTest::newRow("broken") << QByteArray("1,1\r\n2;2\r\n") << "broken.csv" << 2 << ""
                                << "kelvo-cli calib: %1: строка 2: нет запятой между кодом и значением: \"2;2\"\n";
        QTest::newRow("unknown type") << QByteArray("1,1") << "t.txt" << 2 << ""
                                      << "kelvo-cli calib: %1: unknown file type: the name must end in .csv or .xml\n";
    }
    void check()
    {
        QFETCH(QByteArray, input);
        QFETCH(QString, name);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const QString path = Write(name, input);
        const TRun r = RunCli({QStringLiteral("calib"), QStringLiteral("check"), path}, Locale("C"));
        // replace leaves rows without "%1", such as empty expected texts, unchanged and without
        // the warning that arg gives when it finds no placeholder.
        QCOMPARE(r.Err, err.replace(QLatin1String("%1"), path));
        QCOMPARE(r.Out, out.replace(QLatin1String("%1"), path));
        QCOMPARE(r.ExitCode, exitCode);
    }

    // Usage errors exit 2. These runs use the runner's own environment, because none of the texts
    // depend on the decimal separator.
    void usage()
    {
        const TRun none = RunCli({QStringLiteral("calib")});
        QCOMPARE(none.ExitCode, 2);
        QCOMPARE(none.Err, QStringLiteral("kelvo-cli calib: read ID TANK, write ID TANK FILE, convert IN OUT or check is needed\n"));
        // convert needs both IN and OUT, so one path alone is a usage error.
        QCOMPARE(RunCli({QStringLiteral("calib"), QStringLiteral("convert"), QStringLiteral("a.csv")}).ExitCode, 2);
        // Help goes to standard output, unlike the usage error above.
        QVERIFY(RunCli({QStringLiteral("calib"), QStringLiteral("--help")}).Out.contains(QStringLiteral("calib convert IN OUT")));
    }
};

// Provides main with a core application and no GUI. The moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestCliCalib)
#include "test_cli_calib.moc"
