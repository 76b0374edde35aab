// The program itself in the image mode: kelvo740 with a port and an image
// file, offscreen, against kelvo-sim on a pseudo-terminal at the controller's
// 19200 baud. It applies the image, ends by itself with exit code 0, writes
// the exchange log beside itself and reads or writes no settings.

#include "../cli/cli_runner.h"
#include "model/dev_image_file.h"
#include "protocol/value_types.h"

#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestImageMode : public QObject {
    Q_OBJECT

private slots:
    void appliesAndEnds()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // A copy of the program, so that its folder (and the log in it) is this test's.
        const QString app = dir.filePath(QStringLiteral("kelvo740"));
        QVERIFY(QFile::copy(QStringLiteral(KELVO_APP_PATH), app));
        QVERIFY(QFile::setPermissions(app, QFile::permissions(app) | QFile::ExeOwner));

        const QString link = dir.filePath(QStringLiteral("ttySim"));
        QProcess sim;
        sim.start(QStringLiteral(KELVO_SIM_PATH), {QStringLiteral("--pty"), QStringLiteral("--link"), link});
        QVERIFY(sim.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(sim.canReadLine(), 10000);
        QCOMPARE(QString::fromLocal8Bit(sim.readLine()).trimmed(), link);

        // The built-in controller's two sides of two hoses, one hose out of
        // use, and two parameters.
        TDevImage image;
        image.Config.allowSideAddr = true;
        for (quint8 s = 0; s < 2; ++s) {
            TImageSide side;
            side.addr = quint8(s + 1);
            for (quint8 h = 1; h <= 2; ++h)
                side.Nozzles << TConfHoseRec{quint8(2 * s + h), 0, 0, !(s == 1 && h == 2)};
            image.Config.Sides << side;
        }
        image.Groups = {TImageGroup{0, QString(), {TImagePar{127, QString(), vtInt64, qint64(7)},
                                                   TImagePar{507, QString(), vtString, QStringLiteral("АЗС образа")}}}};
        const QString imagePath = dir.filePath(QStringLiteral("station.xml"));
        WriteDevImage(image, imagePath);

        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        program.setProcessEnvironment(env);
        program.start(app, {link, imagePath});
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);

        const TRun read = RunCli({"read", "507", "--port", link, "--type", "7"});
        QCOMPARE(read.Out, QStringLiteral("АЗС образа\n"));
        QCOMPARE(RunCli({"read", "127", "--port", link}).Out, QStringLiteral("7\n"));
        QCOMPARE(RunCli({"read", "109.4", "--port", link}).Out, QStringLiteral("0\n"));

        QDirIterator logs(dir.filePath(QStringLiteral("logs")), QDir::Files, QDirIterator::Subdirectories);
        QVERIFY(logs.hasNext());
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("config"))));

        sim.terminate();
        QVERIFY(sim.waitForFinished(5000));
    }
};

QTEST_GUILESS_MAIN(TestImageMode)
#include "test_image_mode.moc"
