// The image mode's window offscreen against the in-process simulator: a
// complete run closes it with exit code 0 and nobody at hand; a failed one
// shows why and "Закрыть", and keeps exit code 1; a broken file sends
// nothing.

#include "../operations/image_fixture.h"
#include "model/dev_image_file.h"
#include "model/image_merge.h"
#include "trace/kelvo_log.h"
#include "ui/image/dev_image_window.h"

#include <QDirIterator>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

// Each test gets a fresh simulator engine in init() and loses its window in cleanup(), so no
// window outlives the engine its channel was built on.
class TestDevImageWindow : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<TSimEngine> m_engine;
    // Declared after m_engine, so on destruction the window goes first and its TSimCanal never
    // refers to a destroyed engine.
    std::unique_ptr<TfDevImage> m_window;

    // A window on the simulator for the image, shown.
    TfDevImage& Open(const QString& imagePath)
    {
        // The channel is swapped for one on the current m_engine before show(), so the exchange
        // the shown window runs reaches the simulator.
        m_window = std::make_unique<TfDevImage>(QStringLiteral("SIM"), imagePath, QStringLiteral("/nonexistent/Errors.ini"));
        m_window->Driver()->SetChannel(std::make_unique<TSimCanal>(*m_engine));
        m_window->show();
        return *m_window;
    }

    // Every call writes to the same image.xml in the temporary directory, so a later call
    // overwrites the earlier image.
    QString Saved(const TDevImage& image)
    {
        const QString path = m_dir.filePath(QStringLiteral("image.xml"));
        WriteDevImage(image, path);
        return path;
    }

private slots:
    // The exchange log is written under m_dir, where completeRunEndsByItself looks for it;
    // cleanupTestCase() puts back the empty default.
    void initTestCase() { TKelvoLog::SetDefaultBaseDir(m_dir.path()); }
    void cleanupTestCase() { TKelvoLog::SetDefaultBaseDir(QString()); }
    void init()
    {
        // A new engine per test keeps counters and write errors, such as refusedRegister's, from
        // carrying into the next test.
        m_engine = std::make_unique<TSimEngine>();
        m_engine->Device().SetId(TDriverFixture::kFixtureDeviceId);
        SetUpStation(m_engine->Device());
    }
    void cleanup() { m_window.reset(); }

    void completeRunEndsByItself()
    {
        const QString path = Saved(StationImage());
        // This window is never shown; it only checks the starting label and title, and is reset
        // before Open() builds the one that runs.
        m_window = std::make_unique<TfDevImage>(QStringLiteral("SIM"), path);
        QCOMPARE(m_window->LabelText(), QStringLiteral("Инициализация..."));
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Настройка \"Kelvo-740\", \"Kelvo-915М\""));
        m_window.reset();

        TfDevImage& w = Open(path);
        QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 30000);
        QCOMPARE(w.ExitCode(), 0);
        // Success hides the window with exit code 0 and Ended() false; a failure instead leaves it
        // visible with Ended() true, as failedRunWaitsForClose checks.
        QVERIFY(!w.Ended());
        QCOMPARE(m_engine->Device().Values(QStringLiteral("127")), QVariantList{7});
        // The exchange went to the log.
        QDirIterator logs(m_dir.filePath(QStringLiteral("logs")), QDir::Files, QDirIterator::Subdirectories);
        QVERIFY(logs.hasNext());
    }

    void failedRunWaitsForClose()
    {
        TDevImage image = StationImage();
        // Appending ImageSide(13, {}) makes the run stop with kTooManySides instead of writing.
        image.Config.Sides << ImageSide(13, {});
        TfDevImage& w = Open(Saved(image));
        QTRY_VERIFY_WITH_TIMEOUT(w.Ended(), 30000);
        QCOMPARE(w.LabelText(), kTooManySides);
        QCOMPARE(w.ExitCode(), 1);
        QVERIFY(w.isVisible());
        auto* close = w.findChild<QPushButton*>(QStringLiteral("bbClose"));
        QVERIFY(close && close->isVisible());
        QCOMPARE(close->text(), QStringLiteral("Закрыть"));
        // The click hides the window but leaves the failed run's exit code at 1.
        QTest::mouseClick(close, Qt::LeftButton);
        QVERIFY(!w.isVisible());
        QCOMPARE(w.ExitCode(), 1);
    }

    // A failed parameter lists the register; the window keeps its size.
    void refusedRegister()
    {
        // The simulator refuses writes to register 127 with code 3, which the label shows as "127
        // - 3" after the step name.
        m_engine->Device().SetWriteError(QStringLiteral("127"), QStringLiteral("3"));
        TfDevImage& w = Open(Saved(StationImage()));
        // The size is taken right after show(), so the longer error text must not resize the
        // window.
        const QSize size = w.size();
        QTRY_VERIFY_WITH_TIMEOUT(w.Ended(), 30000);
        QCOMPARE(w.LabelText(), QStringLiteral("На шаге \"Запись параметров\" произошла ошибка:\r\n127 - 3"));
        QCOMPARE(w.size(), size);
    }

    void brokenFileSendsNothing()
    {
        const QString path = m_dir.filePath(QStringLiteral("broken.xml"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<DEVICE/>");
        f.close();
        TfDevImage& w = Open(path);
        QTRY_VERIFY_WITH_TIMEOUT(w.Ended(), 30000);
        QCOMPARE(w.LabelText(), path + QStringLiteral(": строка 1: кодировка \"utf-8\", а не Windows-1251"));
        QCOMPARE(m_engine->Counters().RequestsReceived, 0);
    }
};

QTEST_MAIN(TestDevImageWindow)
#include "test_dev_image_window.moc"
