// kelvo-cli image save, diff and apply, run as a user runs them against the
// in-process simulator: exit codes, the steps on standard error, and a file
// that cannot be read refused before the link is opened.

#include <QTemporaryDir>
#include <QtTest>

#include "cli_runner.h"

#include "model/dev_image_file.h"
#include "model/image_merge.h"
#include "protocol/value_types.h"

namespace {

// Builds one side at address addr with two active nozzles at consecutive addresses starting at
// firstHose; Side(2, 3), for example, holds nozzles 3 and 4.
TImageSide Side(quint8 addr, quint8 firstHose)
{
    TImageSide side;
    side.addr = addr;
    for (quint8 h = firstHose; h < firstHose + 2; ++h) {
        TConfHoseRec hose;
        hose.addr = h;
        hose.active = true;
        side.Nozzles << hose;
    }
    return side;
}

// The built-in controller's configuration with a device timeout of value.
TDevImage Image(qint64 timeout, int sides = 2)
{
    TDevImage image;
    image.Config.allowSideAddr = true;
    // Side s gets address s + 1 and nozzles 2s + 1 and 2s + 2, so the default two sides hold
    // nozzles 1 to 4 without overlap, and sides = 3 adds a third side with nozzles 5 and 6.
    for (int s = 0; s < sides; ++s)
        image.Config.Sides << Side(quint8(s + 1), quint8(2 * s + 1));
    // A single group with one parameter, register 127 of type vtInt64, set to timeout; the diff
    // rows show that the simulator holds 3 in this register.
    image.Groups = {TImageGroup{0, QString(), {TImagePar{127, QStringLiteral("Тайм-аут"), vtInt64, timeout}}}};
    return image;
}

} // namespace

// Every test writes its image files into m_dir, which all tests share and which lasts as long as
// the test object.
class TestCliImage : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Writes the image to m_dir under name, replacing any earlier file of that name, and returns
    // the path that is passed to the command.
    QString Saved(const QString& name, const TDevImage& image)
    {
        const QString path = m_dir.filePath(name);
        WriteDevImage(image, path);
        return path;
    }

private slots:
    // With --verify the controller is read back after the writes, so the agreement line follows
    // the three steps on standard error; "2 sides" and "1 parameter registers" come from the two
    // sides and single parameter of Image(7).
    void apply()
    {
        const QString path = Saved(QStringLiteral("apply.xml"), Image(7));
        const TRun r = RunCli({"image", "apply", path, "--sim", "--verify"});
        QCOMPARE(r.ExitCode, 0);
        QCOMPARE(r.Out, QStringLiteral("Applied %1: 2 sides, 1 parameter registers written, 0 not supported\n").arg(path));
        QCOMPARE(r.Err, QStringLiteral("Считывание конфигурации...\nСохранение конфигурации...\nЗапись параметров...\n"
                                       "%1: the controller agrees with the image\n").arg(path));
    }

    // Three sides are refused after the configuration is read and before anything is saved, so
    // standard error holds only the first step and kTooManySides, and nothing reaches standard
    // output.
    void applyRefused()
    {
        const QString path = Saved(QStringLiteral("three.xml"), Image(7, 3));
        const TRun r = RunCli({"image", "apply", path, "--sim"});
        QCOMPARE(r.ExitCode, 1);
        QCOMPARE(r.Out, QString());
        QCOMPARE(r.Err, QStringLiteral("Считывание конфигурации...\n") + kTooManySides + u'\n');
    }

    // Timeout 3 matches the simulator's register 127 and gives exit 0; timeout 7 gives exit 1, and
    // the summary counts the one differing item out of 11.
    void diff_data()
    {
        QTest::addColumn<qint64>("timeout");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("summary");
        QTest::newRow("agrees") << qint64(3) << 0 << "the controller agrees with the image";
        QTest::newRow("differs") << qint64(7) << 1 << "1 of 11 items differ or could not be read";
    }
    void diff()
    {
        QFETCH(qint64, timeout);
        QFETCH(int, exitCode);
        QFETCH(QString, summary);
        const QString path = Saved(QStringLiteral("diff.xml"), Image(timeout));
        // --differences limits the listing on standard output to differing rows, so an agreeing
        // image leaves standard output empty while the summary, prefixed by the path, goes to
        // standard error.
        const TRun r = RunCli({"image", "diff", path, "--sim", "--differences"});
        QCOMPARE(r.ExitCode, exitCode);
        QCOMPARE(r.Err, QStringLiteral("%1: %2\n").arg(path, summary));
        if (exitCode == 0)
            QCOMPARE(r.Out, QString());
        else
            QVERIFY2(r.Out.contains(QRegularExpression(QStringLiteral("\n127 +Тайм-аут +3 +7 +differs\n"))), qPrintable(r.Out));
    }

    // A saved controller agrees with its image.
    void saveThenDiff()
    {
        const QString path = m_dir.filePath(QStringLiteral("saved.xml"));
        // Save writes what the simulator holds, and the diff that follows must then agree;
        // register 124 is reported on standard error as left out because its values differ.
        TRun r = RunCli({"image", "save", path, "--sim"});
        QCOMPARE(r.ExitCode, 0);
        QVERIFY2(r.Out.startsWith(QStringLiteral("Saved %1: 2 sides, ").arg(path)), qPrintable(r.Out));
        QVERIFY2(r.Err.contains(QStringLiteral("left out: 124 Установка цен, руб.: the values differ")), qPrintable(r.Err));
        r = RunCli({"image", "diff", path, "--sim"});
        QCOMPARE(r.ExitCode, 0);
        // Without --differences the diff lists every item, so register 507 shows up even though it
        // agrees.
        QVERIFY(r.Out.contains(QStringLiteral("507")));
    }

    // The file is read first: a broken one is bad input, whatever the link.
    void badInput_data()
    {
        // BROKEN and MISSING are replaced in badInput with paths in m_dir; the port path cannot be
        // opened, so a file error with exit 2 shows that the file is read before the link.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("err");
        QTest::newRow("broken file") << QStringList{"image", "apply", "BROKEN", "--port", "/nonexistent/port"}
                                     << "kelvo-cli image: BROKEN: строка 2: Premature end of document.\n";
        QTest::newRow("missing file") << QStringList{"image", "diff", "MISSING", "--port", "/nonexistent/port"}
                                      << "kelvo-cli image: MISSING: не удалось открыть файл: No such file or directory\n";
        QTest::newRow("no subcommand") << QStringList{"image", "--sim"} << "kelvo-cli image: save FILE, diff FILE or apply FILE is needed\n";
        QTest::newRow("verify with diff") << QStringList{"image", "diff", "x", "--verify", "--sim"}
                                          << "kelvo-cli image: --verify goes with apply\n";
        QTest::newRow("no file") << QStringList{"image", "apply", "--sim"} << "kelvo-cli image: \"apply\" needs one file name\n";
    }
    void badInput()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, err);
        QFile broken(m_dir.filePath(QStringLiteral("broken.xml")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("<?xml version=\"1.0\" encoding=\"Windows-1251\"?>\r\n<DEVICE>");
        broken.close();
        const QString brokenPath = broken.fileName();
        const QString missing = m_dir.filePath(QStringLiteral("missing.xml"));
        args.replaceInStrings(QStringLiteral("BROKEN"), brokenPath).replaceInStrings(QStringLiteral("MISSING"), missing);
        const TRun r = RunCli(args);
        // Exit code 2 marks bad input, unlike the 1 that applyRefused and saveFails expect for
        // failures during the run.
        QCOMPARE(r.ExitCode, 2);
        QCOMPARE(r.Err, QString(err).replace(QStringLiteral("BROKEN"), brokenPath).replace(QStringLiteral("MISSING"), missing));
        QCOMPARE(r.Out, QString());
    }

    // A file that cannot be written is a failure that names it.
    void saveFails()
    {
        // None of the folders on this path exist, so the file cannot be created; the command exits
        // 1 and prints no "Saved" line.
        const QString path = m_dir.filePath(QStringLiteral("no/such/folder/station.xml"));
        const TRun r = RunCli({"image", "save", path, "--sim"});
        QCOMPARE(r.ExitCode, 1);
        QVERIFY2(r.Err.contains(path + QStringLiteral(": не удалось записать файл")), qPrintable(r.Err));
        QCOMPARE(r.Out, QString());
    }
};

QTEST_GUILESS_MAIN(TestCliImage)
#include "test_cli_image.moc"
