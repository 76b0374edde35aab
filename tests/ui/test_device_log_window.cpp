// "Лог устройства" against the in-process simulator: the last kilobytes or
// the whole log, NUL bytes and the byte code page 1251 lacks shown as "?",
// "Стоп" half-way, a controller that stops sending blocks, the viewer's menu
// and saving the log whole or not at all.

#include "ui_fixture.h"

#include "journals/dev_log_text.h"
#include "sim/sim_journal_records.h"
#include "ui/service/device_log_window.h"

#include <QCheckBox>
#include <QClipboard>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

namespace {

TPrivateFolders* g_folders = nullptr;

QByteArray Contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

struct TWindow {
    explicit TWindow(TUiFixture& f) : F(f)
    {
        f.OpenLink();
        f.Form->SetIdText(QStringLiteral("7401"));
        TriggerMenu(*f.Form, QStringLiteral("Лог устройства"));
        W = f.Form->findChild<Tf740Log*>();
    }
    void SetLog(const QByteArray& text, int block)
    {
        F.Engine.Device().WithJournals([&](TSimJournals& j) {
            j.Profile.LogText = text;
            j.Profile.LogBlock = block;
        });
    }
    // Reads and waits for the end of the read.
    void Read(bool last, int kb = 1)
    {
        W->chLast->setChecked(last);
        W->seCount->setValue(kb);
        W->bRead->click();
        WaitEnd();
    }
    void WaitEnd()
    {
        QTRY_COMPARE(W->bRead->text(), QStringLiteral("Считать"));
        QTRY_VERIFY(!F.Driver().IsBusy());
    }
    QColor ErrorColor() const { return W->lError->palette().color(QPalette::WindowText); }

    TUiFixture& F;
    Tf740Log* W = nullptr;
};

} // namespace

class TDeviceLogWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase() { g_folders = new TPrivateFolders; }
    void cleanupTestCase() { delete g_folders; }
    void init() { g_folders->ClearSettings(); }

    // "Последние" with 4 asks for the last four kilobytes; unticked, the whole log.
    void lastKilobytesOrAll_data()
    {
        QTest::addColumn<bool>("last");
        QTest::addColumn<qint64>("from");
        QTest::newRow("last 4 KB") << true << qint64(16384 - 4096);
        QTest::newRow("whole") << false << qint64(0);
    }
    void lastKilobytesOrAll()
    {
        QFETCH(bool, last);
        QFETCH(qint64, from);
        TUiFixture f;
        TWindow w(f);
        QVERIFY(!w.W->isModal());
        w.Read(last, 4);
        TSimJournalProfile p;
        p.LogSize = 16384;
        p.LogSeed = 740;
        QCOMPARE(w.W->Buffer(), DevLogShownBytes(SimDevLogBytes(p, from, 16384 - from)));
        QCOMPARE(w.W->ErrorText(), QStringLiteral("Лог успешно считан"));
        QCOMPARE(w.ErrorColor(), QColor(Qt::darkGreen));
        QCOMPARE(w.W->lError->toolTip(), QString());
        QCOMPARE(f.Boxes.Texts(), QStringList());
    }

    // NUL bytes and 0x98 show as "?"; the buffer keeps the other bytes as
    // the controller sent them.
    void nulAndUnassignedBytes()
    {
        TUiFixture f;
        TWindow w(f);
        w.SetLog(QByteArray("\xEB\xEE\xE3\0a\x98z", 7), 4);
        w.Read(false);
        QCOMPARE(w.W->Buffer(), QByteArray("\xEB\xEE\xE3?a\x98z"));
        QCOMPARE(w.W->Viewer->toPlainText(), QStringLiteral("лог?a?z"));
    }

    // "Стоп" half-way: "Прервано пользователем" in red, and what was read stays.
    void stoppedHalfWay()
    {
        TUiFixture f;
        TWindow w(f);
        f.Engine.Faults().SetDelay(20);
        w.W->chLast->setChecked(false);
        w.W->bRead->click();
        QCOMPARE(w.W->bRead->text(), QStringLiteral("Стоп"));
        QTRY_VERIFY(w.W->ErrorText().startsWith(QStringLiteral("Считано ")));
        QVERIFY(w.W->ErrorText().endsWith(QStringLiteral(" байт")));
        w.W->bRead->click();
        w.WaitEnd();
        f.Engine.Faults().SetDelay(0);
        QCOMPARE(w.W->ErrorText(), QStringLiteral("Прервано пользователем"));
        QCOMPARE(w.ErrorColor(), QColor(Qt::red));
        QCOMPARE(w.W->lError->toolTip(), w.W->ErrorText());
        QVERIFY(!w.W->Buffer().isEmpty());
        QVERIFY(w.W->Buffer().size() < 16384);
    }

    // A controller that stops sending blocks ends the read with its error;
    // the blocks it sent stay to be saved.
    void controllerFallsSilent()
    {
        TUiFixture f;
        TWindow w(f);
        w.SetLog(QByteArray(1000, 'x'), 100);
        f.Driver().Channel()->SetTimeout(100);
        f.Engine.Device().WithJournals([](TSimJournals& j) { j.Faults.BreakAfter = 2; });
        w.Read(false);
        QCOMPARE(w.W->ErrorText(), QStringLiteral("Нет связи с устройством"));
        QCOMPARE(w.ErrorColor(), QColor(Qt::red));
        QCOMPARE(w.W->Buffer(), QByteArray(200, 'x'));
        w.W->UpdateMenu();
        QVERIFY(w.W->pmiSaveAll->isEnabled());
    }

    // The menu follows the viewer: copy with a selection, save and clear with a log.
    void viewerMenu()
    {
        TUiFixture f;
        TWindow w(f);
        w.W->UpdateMenu();
        QVERIFY(!w.W->pmiCopy->isEnabled());
        QVERIFY(!w.W->pmiSaveAll->isEnabled());
        QVERIFY(!w.W->pmiClear->isEnabled());
        w.SetLog("line 1\nline 2", 8);
        w.Read(false);
        w.W->UpdateMenu();
        QVERIFY(!w.W->pmiCopy->isEnabled());
        QVERIFY(w.W->pmiSaveAll->isEnabled());
        w.W->pmiSelectAll->trigger();
        w.W->UpdateMenu();
        QVERIFY(w.W->pmiCopy->isEnabled());
        w.W->pmiCopy->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("line 1\nline 2"));
        w.W->pmiClear->trigger();
        QCOMPARE(w.W->Buffer(), QByteArray());
        QCOMPARE(w.W->Viewer->toPlainText(), QString());
        w.W->UpdateMenu();
        QVERIFY(!w.W->pmiSaveAll->isEnabled());
    }

    // Saved byte for byte through a temporary file; a failure keeps the old
    // file and names the path and the reason.
    void save()
    {
        TUiFixture f;
        TWindow w(f);
        w.SetLog(QByteArray("\xF1\0\r\n", 4), 4);
        w.Read(false);
        const QString path = m_dir.filePath(QStringLiteral("DevLog.log"));
        QCOMPARE(w.W->SaveTo(path), QString());
        QCOMPARE(Contents(path), QByteArray("\xF1?\r\n"));

        const QString noFolder = m_dir.filePath(QStringLiteral("missing/DevLog.log"));
        const QString error = w.W->SaveTo(noFolder);
        QVERIFY2(error.startsWith(QStringLiteral("Не удалось сохранить лог в файл\n") + noFolder + QStringLiteral(": ")),
                 qPrintable(error));
        QVERIFY(!QFile::exists(noFolder));
    }

    // The save dialog proposes DevLog_ and the moment; the chosen file gets the log.
    void saveThroughTheDialog()
    {
        TUiFixture f;
        TWindow w(f);
        w.SetLog("abc", 4);
        w.Read(false);
        const QString path = m_dir.filePath(QStringLiteral("chosen.log"));
        QString proposed;
        OnNextDialog<QFileDialog>([&](QFileDialog* d) {
            QCOMPARE(d->nameFilters(), QStringList{QStringLiteral("Лог-файлы (*.log)")});
            proposed = d->selectedFiles().value(0);
            // As the terminal's save: the name field once it has the focus.
            d->selectFile(path);
            auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setText(path);
            static_cast<QDialog*>(d)->accept();
        });
        w.W->pmiSaveAll->trigger();
        QVERIFY2(QFileInfo(proposed).fileName().startsWith(QStringLiteral("DevLog_")), qPrintable(proposed));
        QCOMPARE(Contents(path), QByteArray("abc"));
    }

    // Another batch holds the driver: refused with a box, nothing starts.
    void busyDriver()
    {
        TUiFixture f;
        TWindow w(f);
        {
            THeldBatch held(f.Bench());
            w.W->bRead->click();
            QCOMPARE(w.W->bRead->text(), QStringLiteral("Считать"));
        }
        QCOMPARE(f.Boxes.Texts(), QStringList{"Драйвер занят"});
        QTRY_VERIFY(!f.Driver().IsBusy());
    }
};

QTEST_MAIN(TDeviceLogWindowTest)
#include "test_device_log_window.moc"
