// The main window against the in-process simulator: settings, status
// reporting, the ID read, the configuration prerequisite and the service
// writes, driven as the engineer drives them.

#include "ui_fixture.h"

#include "operations/register_actions.h"
#include "protocol/block_cipher.h"
#include "protocol/cp1251.h"
#include "protocol/crypt.h"
#include "sim/sim_transfer.h"
#include "ui/dialogs/control_speed_dialog.h"
#include "ui/dialogs/transfer_mode_dialog.h"
#include "ui/widgets/progress_box.h"
#include "workbench/selector_table.h"
#include "channels/kelvo_canal.h"
#include "trace/exchange_view.h"

#include <QDirIterator>

#include <QLabel>
#include "protocol/kh_command.h"
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace {

// Created once in initTestCase and deleted in cleanupTestCase, so every test in the run shares one
// set of private folders; init empties the settings in them before each test.
TPrivateFolders* g_folders = nullptr;

// Reads a saved program setting back as text, so stored values are compared as strings such as "1"
// and "0"; a missing key gives an empty string.
QString Setting(const QString& name)
{
    return ProgramSettings()->value(name).toString();
}

} // namespace

// QTEST_MAIN runs each private slot in turn, with init before every test and each _data slot
// feeding its rows to the test of the same name.
class TMainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { g_folders = new TPrivateFolders; }
    void cleanupTestCase() { delete g_folders; }
    // Without this, settings written when one test's window closes would seed the next test's
    // window and change its defaults.
    void init() { g_folders->ClearSettings(); }

    // All seven tabs are compared as one list, so an extra, missing or moved page fails; the
    // configuration page must be current right after start-up.
    void pagesInOrder()
    {
        TUiFixture f;
        const QStringList expected{QStringLiteral("Конфигурация"),   QStringLiteral("Параметры"),
                                   QStringLiteral("Уведомления"),    QStringLiteral("Журнал наливов"),
                                   QStringLiteral("Журнал событий"), QStringLiteral("Измерения"),
                                   QStringLiteral("Терминал")};
        QStringList captions;
        // Walks every tab up to count(), not the expected list's length, so a surplus tab shows up
        // in the comparison.
        for (int i = 0; i < f.Form->Pages()->count(); ++i)
            captions << f.Form->Pages()->tabText(i);
        QCOMPARE(captions, expected);
        // The cast compares the enum with currentIndex(), so the value of tsConfig must equal the
        // configuration tab's position.
        QCOMPARE(f.Form->Pages()->currentIndex(), int(tsConfig));
    }

    // Builds its own TForm1 instead of a fixture, so the first showing runs as at start-up;
    // TBoxScript catches any message box so none blocks the test.
    void firstShowingOpensTheChannelDialog()
    {
        TBoxScript boxes;
        bool opened = false;
        // The hook runs on the next TfPort shown and rejects it, leaving the form with no open
        // link.
        OnNextDialog<TfPort>([&opened](TfPort* d) {
            opened = true;
            d->reject();
        });
        TForm1 form(nullptr, true);
        form.show();
        // The dialog opens after show() returns, so the flag is polled through the event loop
        // rather than checked at once.
        QTRY_VERIFY(opened);
        QTRY_COMPARE(form.StatusText(), QStringLiteral("Канал связи не установлен"));
        QCOMPARE(form.StatusColor(), QColor(Qt::yellow));
        // A closed link shows red on the link indicator while the status message itself is yellow.
        QCOMPARE(form.LinkStateColor(), QColor(Qt::red));
    }

    // Both rows must end in the same defaults: one with no settings file, one whose every value
    // has the wrong type.
    void settingsDefaults_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("no settings") << QByteArray();
        // "yes" and "on" must not read as true, "x" must not turn HideUnusedParams off, and "TCP"
        // must fall back to the COM link type.
        QTest::newRow("wrong types") << QByteArray("[General]\nComSharing=yes\nErrInWindow=@Invalid()\n"
                                                   "HideUnusedParams=x\nConnectType=TCP\nEcho=on\n");
    }
    void settingsDefaults()
    {
        QFETCH(QByteArray, file);
        // The empty row writes nothing and leaves the settings as init cleared them.
        if (!file.isEmpty()) {
            // QFile does not create folders, so the settings folder is made first or the open for
            // writing fails.
            QDir().mkpath(QFileInfo(g_folders->SettingsFile()).path());
            // This QFile is closed at the end of the if block, so its bytes are flushed before the
            // fixture's window reads the settings.
            QFile f(g_folders->SettingsFile());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(file);
        }
        TUiFixture f;
        // Expected defaults: errors in the status bar, no port sharing, unused parameters hidden,
        // a COM link, echo off.
        QVERIFY(!f.Form->ErrorsInWindow());
        QVERIFY(!f.Form->ComSharing());
        QVERIFY(f.Form->HideUnusedParams());
        QCOMPARE(f.Form->Bench().Link().LinkType(), int(TLinkControl::ltCom));
        QVERIFY(!f.Form->Bench().Link().Echo());
    }

    // The inner block destroys the fixture, and with it the window, so the settings are written
    // before they are read below.
    void settingsWrittenOnClose()
    {
        {
            TUiFixture f;
            // The option is set through its menu item, the same path the engineer uses.
            SetMenuChecked(*f.Form, QStringLiteral("Показывать ошибки в отдельном окне"), true);
            f.Form->SetHideUnusedParams(false);
            // The link type goes through the port dialog, which stores it for the settings.
            f.Form->PortDialog()->SetLinkType(TLinkControl::ltBluetooth);
            f.Form->Bench().Link().SetEcho(true);
        }
        // Each value is stored as text; ltBluetooth, for instance, is saved as "1".
        QCOMPARE(Setting(QStringLiteral("ErrInWindow")), QStringLiteral("1"));
        // ComSharing was never touched and is still written, as "0".
        QCOMPARE(Setting(QStringLiteral("ComSharing")), QStringLiteral("0"));
        QCOMPARE(Setting(QStringLiteral("HideUnusedParams")), QStringLiteral("0"));
        QCOMPARE(Setting(QStringLiteral("ConnectType")), QStringLiteral("1"));
        QCOMPARE(Setting(QStringLiteral("Echo")), QStringLiteral("1"));
        // A second window reads back what the first one wrote, proving the round trip.
        TUiFixture again;
        QVERIFY(again.Form->ErrorsInWindow());
        QCOMPARE(again.Form->Bench().Link().LinkType(), int(TLinkControl::ltBluetooth));
    }

    // Rows: plain text kept as is, a leading "<...>" place prefix dropped, and EC tags and line
    // breaks removed.
    void statusTextCleaned_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << QStringLiteral("Параметр считан") << QStringLiteral("Параметр считан");
        QTest::newRow("where prefix") << QStringLiteral("<TKelvoDriver.Execute> Нет связи") << QStringLiteral("Нет связи");
        // Trace: the tags go, the inner CRLF becomes one space and the trailing CRLF is dropped,
        // giving "Журнал прочитан не весь".
        QTest::newRow("lines and EC") << QStringLiteral("<EC>Журнал прочитан\r\nне весь</EC>\r\n")
                                      << QStringLiteral("Журнал прочитан не весь");
    }
    void statusTextCleaned()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        TUiFixture f;
        f.Form->ShowStatus(text);
        QCOMPARE(f.Form->StatusText(), shown);
    }

    // Timers due at once fire in the order of their deadlines, so the steps
    // below keep their order however late the machine wakes up.
    void statusClearsAfterTheLastMessage()
    {
        // With 400 ms, the first message would clear at 400 ms and the second, shown at 200 ms, at
        // 600 ms; the probe at 200 + 300 = 500 ms falls between them.
        constexpr int interval = 400;
        TUiFixture f;
        f.Form->SetStatusClearInterval(interval);
        f.Form->ShowError(QStringLiteral("первое"));
        // Captured by reference; QTRY_VERIFY below waits until the probe has run, so both are
        // still alive when the timers write to them.
        bool probed = false;
        QString seen;
        // The second message comes before the first one's clearing; a probe
        // due after that clearing, and before the second one's, finds it.
        QTimer::singleShot(interval / 2, Qt::PreciseTimer, f.Form.get(), [&] {
            f.Form->ShowStatus(QStringLiteral("второе"));
            QTimer::singleShot(interval * 3 / 4, Qt::PreciseTimer, f.Form.get(), [&] {
                seen = f.Form->StatusText();
                probed = true;
            });
        });
        // Waits until the probe has recorded what the status bar showed at 500 ms.
        QTRY_VERIFY(probed);
        QCOMPARE(seen, QStringLiteral("второе"));
        // The second message clears about 600 ms after the start; the 5 s timeout leaves room for
        // a slow machine.
        QTRY_COMPARE_WITH_TIMEOUT(f.Form->StatusText(), QString(), 5000);
        // An invalid colour means the status bar is back to no colour at all, not merely empty
        // text.
        QVERIFY(!f.Form->StatusColor().isValid());

        // Without clearing: a probe due after the interval still finds it.
        f.Form->ShowWarning(QStringLiteral("останется"), false);
        probed = false;
        // At twice the interval, 800 ms, any clearing would already have happened, so finding the
        // text proves none was scheduled.
        QTimer::singleShot(interval * 2, Qt::PreciseTimer, f.Form.get(), [&] {
            seen = f.Form->StatusText();
            probed = true;
        });
        QTRY_VERIFY(probed);
        QCOMPARE(seen, QStringLiteral("останется"));
        // The warning keeps its yellow as well as its text.
        QCOMPARE(f.Form->StatusColor(), QColor(Qt::yellow));
    }

    // "Ошибка: " followed by a code is looked up in Errors.ini: "4.5" in UserCodes, the bare class
    // "4" in Codes; other text and text without the prefix stay unchanged.
    void errorCodesShownWithTheirText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("code") << QStringLiteral("Ошибка: 4.5") << QStringLiteral("Ошибка: Временно недоступен");
        QTest::newRow("class only") << QStringLiteral("Ошибка: 4") << QStringLiteral("Ошибка: Команда не выполнена");
        QTest::newRow("not a code") << QStringLiteral("Ошибка: Нет связи с устройством")
                                    << QStringLiteral("Ошибка: Нет связи с устройством");
        QTest::newRow("no prefix") << QStringLiteral("4.5") << QStringLiteral("4.5");
    }
    void errorCodesShownWithTheirText()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        // Written in CP1251 with CRLF line ends before the fixture builds the window, so the codes
        // are there once the window exists.
        g_folders->WriteFile(QStringLiteral("Errors.ini"), Cp1251(QStringLiteral("[UserCodes]\r\n4.5=Временно недоступен\r\n"
                                                                                  "[Codes]\r\n4=Команда не выполнена\r\n")));
        TUiFixture f;
        f.Form->ShowError(text);
        QCOMPARE(f.Form->StatusText(), shown);
        QCOMPARE(f.Form->StatusColor(), QColor(Qt::red));
        // With the default setting errors stay in the status bar, so no box may be requested.
        QVERIFY(f.Boxes.Requests.isEmpty());
        // init clears only the settings, so the codes file is removed here to keep it out of later
        // tests.
        QFile::remove(g_folders->Path() + QStringLiteral("/Errors.ini"));
    }

    // With the option on, both the error and the warning go to boxes in the order shown, the
    // error's box is a warning box too, and the status bar stays empty.
    void errorsInWindowGoToABox()
    {
        TUiFixture f;
        SetMenuChecked(*f.Form, QStringLiteral("Показывать ошибки в отдельном окне"), true);
        f.Form->ShowError(QStringLiteral("Ошибка: сбой"));
        f.Form->ShowWarning(QStringLiteral("Внимание"));
        QCOMPARE(f.Boxes.Texts(), (QStringList{QStringLiteral("Ошибка: сбой"), QStringLiteral("Внимание")}));
        QCOMPARE(f.Boxes.Requests[0].Kind, TBoxRequest::bkWarning);
        QCOMPARE(f.Form->StatusText(), QString());
    }

    // Opening the link emits LinkStateChanged once with true, flips the button caption, disables
    // the port list and shows "SIM" with no colour; closing undoes all of it.
    void linkOpensAndCloses()
    {
        TUiFixture f;
        TfPort* port = f.Form->PortDialog();
        QSignalSpy link(&f.Bench(), &TWorkbench::LinkStateChanged);
        QCOMPARE(port->ChooseButton()->text(), QStringLiteral("Открыть COM-порт"));
        f.OpenLink();
        // Exactly one signal, so opening must not report the state twice.
        QCOMPARE(link.count(), 1);
        QCOMPARE(link.last().at(0).toBool(), true);
        QCOMPARE(port->ChooseButton()->text(), QStringLiteral("Закрыть COM-порт"));
        QVERIFY(!port->PortList()->isEnabled());
        // The status text is checked only after ReportLinkState has pushed the link state to the
        // form.
        f.Bench().ReportLinkState();
        QCOMPARE(f.Form->StatusText(), QStringLiteral("Канал связи установлен"));
        QCOMPARE(f.Form->LinkStateText(), QStringLiteral("SIM"));
        QVERIFY(!f.Form->LinkStateColor().isValid());

        // The same button closes the link, since its action toggles with the state.
        port->ChooseClicked();
        QVERIFY(!f.Bench().LinkOpen());
        QCOMPARE(port->ChooseButton()->text(), QStringLiteral("Открыть COM-порт"));
        f.Bench().ReportLinkState();
        QCOMPARE(f.Form->StatusText(), QStringLiteral("Канал связи не установлен"));
        QCOMPARE(f.Form->LinkStateColor(), QColor(Qt::red));
    }

    // The driver object is kept across the close to show that changing the link type resizes its
    // packet limit in place and leaves it with a channel.
    void bluetoothHalvesThePacketLimit()
    {
        TUiFixture f;
        f.OpenLink();
        TKelvoDriver* driver = &f.Driver();
        f.Form->PortDialog()->ChooseClicked(); // the link type changes only while closed
        f.Form->PortDialog()->SetLinkType(TLinkControl::ltBluetooth);
        // Bluetooth must use its own limit; switching back to COM restores the COM limit.
        QCOMPARE(driver->PacketSize(), TLinkControl::kBluetoothPacketLimit);
        QVERIFY(driver->Channel() != nullptr);
        f.Form->PortDialog()->SetLinkType(TLinkControl::ltCom);
        QCOMPARE(driver->PacketSize(), TLinkControl::kComPacketLimit);
    }

    // A port path under the private folder that does not exist must leave the link closed and
    // raise exactly one warning box that names the port.
    void portThatCannotOpenIsReported()
    {
        TBoxScript boxes;
        // Built with false as the second argument and without a fixture, so the only box is the
        // one this test provokes.
        auto form = std::make_unique<TForm1>(nullptr, false);
        form->PortDialog()->SetPortText(g_folders->Path() + QStringLiteral("/no-such-port"));
        form->PortDialog()->ChooseClicked();
        QVERIFY(!form->Bench().LinkOpen());
        QCOMPARE(boxes.Requests.size(), 1);
        QCOMPARE(boxes.Requests[0].Kind, TBoxRequest::bkWarning);
        // The box text is printed on failure so a wrong message can be read in the test log.
        QVERIFY2(boxes.Requests[0].Text.contains(QStringLiteral("no-such-port")), qPrintable(boxes.Requests[0].Text));
    }

    // The button is found by object name and clicked, running the same read the engineer starts.
    void readsTheDeviceId()
    {
        TUiFixture f;
        f.OpenLink();
        f.Form->findChild<QPushButton*>(QStringLiteral("bReadID"))->click();
        QCOMPARE(f.Form->IdText(), QStringLiteral("7401"));
        // The ID reaches both the edit field and the driver, which keeps it unsigned, hence 7401u.
        QCOMPARE(f.Driver().DeviceId(), 7401u);
        QCOMPARE(f.Form->StatusText(), QStringLiteral("ID-номер считан"));
        // Register 52 to "A00", the broadcast that every controller answers.
        QCOMPARE(f.Engine.Counters().LastRequest.toHex(' ').toUpper(), QByteArray("D0 09 00 B1 AE 52 ED 71 A4"));
    }

    // With answers dropped and a 100 ms timeout the read fails fast; the earlier ID stays in both
    // places, the status shows a red "Ошибка: " message and no progress box is left open.
    void failedIdReadKeepsTheId()
    {
        TUiFixture f;
        f.OpenLink();
        f.Form->SetIdText(QStringLiteral("123"));
        f.Driver().Channel()->SetTimeout(100);
        // One hundred dropped answers are more than the read will ask for, so no retry can
        // succeed.
        f.Engine.Faults().DropAnswers(100);
        f.Bench().ReadDeviceId();
        QCOMPARE(f.Driver().DeviceId(), 123u);
        QCOMPARE(f.Form->IdText(), QStringLiteral("123"));
        QVERIFY2(f.Form->StatusText().startsWith(QStringLiteral("Ошибка: ")), qPrintable(f.Form->StatusText()));
        QCOMPARE(f.Form->StatusColor(), QColor(Qt::red));
        QVERIFY(!ProgressBox().isVisible());
    }

    // Declining asks the question but sends nothing and skips the continuation; accepting reads
    // the ID, then the configuration, emits ConfigReadDone once and runs it.
    void ensureConfigReadAsksFirst()
    {
        TUiFixture f;
        f.OpenLink();
        QSignalSpy read(&f.Bench(), &TWorkbench::ConfigReadDone);
        bool ran = false;
        const auto then = [&ran] { ran = true; };
        f.Boxes.Answer(false);
        // Taken before the call so the comparison below proves a declined question sends no
        // request.
        const qint64 before = f.Engine.Counters().RequestsReceived;
        f.Bench().EnsureConfigRead(then);
        QVERIFY(!ran);
        QCOMPARE(f.Boxes.Texts(), QStringList{QStringLiteral("Конфигурация устройства не считана. Считать ее сейчас?")});
        QCOMPARE(f.Engine.Counters().RequestsReceived, before);

        f.Boxes.Answer(true);
        f.Bench().EnsureConfigRead(then);
        // Polled because the read runs as a batch in the background; ran turns true only after it
        // succeeds.
        QTRY_VERIFY(ran);
        QVERIFY(!f.Driver().IsBusy());
        QVERIFY(f.Bench().ConfigRead());
        QCOMPARE(read.count(), 1);
        QCOMPARE(f.Bench().Conf().DeviceId, 7401); // the ID was read first
        QVERIFY(f.Bench().Conf().sideCount > 0);
        // Right after a read the working configuration must equal its reference copy.
        QCOMPARE(f.Bench().Conf(), f.Bench().ConfReference());
        QCOMPARE(f.Form->StatusText(), QStringLiteral("Конфигурация считана"));

        // Read for this device: no question, and on at once.
        ran = false;
        f.Bench().EnsureConfigRead(then);
        // Checked without waiting: for an already read device the continuation runs inside
        // EnsureConfigRead itself.
        QVERIFY(ran);
        // Still two boxes from the earlier calls, so no new question was asked.
        QCOMPARE(f.Boxes.Requests.size(), 2);

        // Another device ID: asked again, with the ID; declining keeps the old one.
        f.Form->SetIdText(QStringLiteral("55"));
        f.Boxes.Answer(false);
        ran = false;
        f.Bench().EnsureConfigRead(then);
        QVERIFY(!ran);
        // The question now names the typed ID, "55", in quotes.
        QCOMPARE(f.Boxes.Texts().last(), QStringLiteral("Конфигурация для ID-номера \"55\" не считана. Считать ее сейчас?"));
    }

    // Every answer is dropped, so the read fails; ConfigReadDone must come once with false and the
    // continuation must never run.
    void configReadFailureReported()
    {
        TUiFixture f;
        f.OpenLink();
        f.Form->SetIdText(QStringLiteral("7401"));
        f.Driver().Channel()->SetTimeout(100);
        // A thousand dropped answers are more than the whole read can ask for.
        f.Engine.Faults().DropAnswers(1000);
        QSignalSpy read(&f.Bench(), &TWorkbench::ConfigReadDone);
        f.Boxes.Answer(true);
        bool ran = false;
        f.Bench().EnsureConfigRead([&ran] { ran = true; });
        QTRY_COMPARE(read.count(), 1);
        // Idle is awaited as well as the signal, since the signal may come before the batch is let
        // go.
        QTRY_VERIFY(f.Bench().Idle());
        // Any continuation queued at the batch's end gets its chance to run here, so the check
        // below is meaningful.
        QCoreApplication::processEvents();
        QVERIFY(!ran);
        QCOMPARE(read.at(0).at(0).toBool(), false);
        QVERIFY(!f.Bench().ConfigRead());
        QVERIFY2(f.Form->StatusText().startsWith(QStringLiteral("Ошибка: ")), qPrintable(f.Form->StatusText()));
    }

    // Going inactive releases the port only when the menu option is checked; becoming active
    // reopens it, and an ID read proves the reopened link works.
    void portReleasedWhileInTheBackground()
    {
        TUiFixture f;
        f.OpenLink();
        f.Form->ApplicationStateChanged(Qt::ApplicationInactive);
        // The option is still off here, so going to the background keeps the port.
        QVERIFY(f.Bench().LinkOpen()); // not asked to
        SetMenuChecked(*f.Form, QStringLiteral("Освобождать COM-порт пока окно не в фокусе"), true);
        f.Form->ApplicationStateChanged(Qt::ApplicationInactive);
        QVERIFY(!f.Bench().LinkOpen());
        f.Form->ApplicationStateChanged(Qt::ApplicationActive);
        QVERIFY(f.Bench().LinkOpen());
        f.Bench().ReadDeviceId();
        QCOMPARE(f.Form->IdText(), QStringLiteral("7401"));
    }

    // The checks are queued on the form before ShowProgress, so they can run only while
    // ShowProgress is processing events, and its return is followed by a hidden box.
    void journalProgressInTheProgressBox()
    {
        TUiFixture f;
        QTimer::singleShot(0, f.Form.get(), [&f] {
            f.Form->ShowReadPercent(40);
            // A percentage is shown as "Считано: 40 %"; a record count replaces it with "Считано
            // записей: 125".
            QCOMPARE(ProgressBox().Detail(), QStringLiteral("Считано: 40 %"));
            f.Form->ShowReadCount(125);
            QCOMPARE(ProgressBox().Detail(), QStringLiteral("Считано записей: 125"));
            HideProgress();
        });
        ShowProgress(QStringLiteral("Чтение журнала событий..."));
        QVERIFY(!ProgressBox().isVisible());
    }

    // "Ввод/сброс пароля" against a controller in protected mode: the
    // driver's own cipher and switch, installed at start-up.
    void securePassword()
    {
        // The simulated controller is protected under the key derived from "1234" before the link
        // opens.
        TUiFixture f;
        Protect(f, QStringLiteral("1234"));
        // Register 101 starts at 77, so a successful write is seen as a changed value.
        f.Engine.Device().SetRegister(QStringLiteral("101"), vtInteger, {77});
        f.OpenLink();
        TKelvoDriver& driver = f.Driver();

        // Plain requests are refused.
        f.Boxes.Answer(true, QStringLiteral("5"));
        // No password has been entered yet, so the plain write is refused and the success message
        // must not appear.
        TriggerMenu(*f.Form, QStringLiteral("Смена пароля администратора (для терминала)"));
        // The write runs as a batch; waiting for idle makes the status check see its outcome.
        QTRY_VERIFY(f.Bench().Idle());
        QVERIFY(f.Form->StatusText() != QStringLiteral("Пароль администратора установлен"));

        f.Boxes.Answer(true, QStringLiteral("1234"));
        TriggerMenu(*f.Form, QStringLiteral("Ввод/сброс пароля"));
        // The password box has its own caption, starts empty and masks what is typed.
        QCOMPARE(f.Boxes.Requests.last().Caption, QStringLiteral("Ввод пароля"));
        QCOMPARE(f.Boxes.Requests.last().Value, QString());
        QVERIFY(f.Boxes.Requests.last().Masked);
        QVERIFY(driver.Secure());
        // After entering "1234" the driver is in secure mode and a write of 55 reaches the
        // controller.
        QVERIFY(WritesAdminPassword(f, 55));

        // A key in force shows as ten stars; confirming them, or cancelling, keeps it.
        f.Boxes.Answer(true, QStringLiteral("**********"));
        TriggerMenu(*f.Form, QStringLiteral("Ввод/сброс пароля"));
        // With a key in force the box is pre-filled with ten stars instead of the password.
        QCOMPARE(f.Boxes.Requests.last().Value, QStringLiteral("**********"));
        // Cancelling the box also keeps the current key, as the write of 56 shows.
        f.Boxes.Answer(false);
        TriggerMenu(*f.Form, QStringLiteral("Ввод/сброс пароля"));
        QVERIFY(driver.Secure());
        QVERIFY(WritesAdminPassword(f, 56));

        // A character the device's code page lacks changes nothing.
        f.Boxes.Answer(true, QStringLiteral("пароль\u4E2D"));
        // The Chinese character has no CP1251 byte, so the entry is refused with a yellow warning
        // and the old key stays.
        TriggerMenu(*f.Form, QStringLiteral("Ввод/сброс пароля"));
        QCOMPARE(f.Form->StatusColor(), QColor(Qt::yellow));
        QVERIFY(driver.Secure());
        QVERIFY(WritesAdminPassword(f, 57));

        // An empty password resets: secure mode goes, the key is cleared and the protected
        // controller refuses the write of 58.
        f.Boxes.Answer(true, QString());
        TriggerMenu(*f.Form, QStringLiteral("Ввод/сброс пароля"));
        QVERIFY(!driver.Secure());
        QVERIFY(driver.Crypt().HasNoKey());
        QVERIFY(!WritesAdminPassword(f, 58));
    }

    // A malformed master key in the settings is reported on start-up as a yellow warning that must
    // not repeat the value.
    void malformedMasterKeyWarned()
    {
        ProgramSettings()->setValue(QStringLiteral("Secure/MasterKey"), QStringLiteral("0123456789ABCDEG"));
        TUiFixture f;
        QVERIFY2(f.Form->StatusText().startsWith(QStringLiteral("Неверное значение параметра")),
                 qPrintable(f.Form->StatusText()));
        QVERIFY(!f.Form->StatusText().contains(QStringLiteral("0123456789ABCDEG"))); // a secret is never repeated
        QCOMPARE(f.Form->StatusColor(), QColor(Qt::yellow));
    }

    // "Смена пароля шифрования в устройстве" over a protected link: the new
    // key reaches the controller and the tool takes it only when written,
    // and neither the exchange log nor the view ever holds the sealed key.
    void encryptionPasswordChanged()
    {
        // The exchange log goes to a temporary folder, which is deleted with the test.
        QTemporaryDir logDir;
        TUiFixture f;
        Protect(f, QStringLiteral("1234"));
        f.Engine.Device().SetRegister(QStringLiteral("101"), vtInteger, {77});
        f.OpenLink();
        TKelvoCanal* canal = f.Driver().Channel();
        canal->Log().SetBaseDir(logDir.path());
        canal->SetLogEnabled(true);
        // The view is cleared so only this test's lines are searched for the keys.
        ClearView();
        f.Boxes.Answer(true, QStringLiteral("1234"));
        // The current password is entered first so the change request travels over the protected
        // link.
        TriggerMenu(*f.Form, QStringLiteral("Ввод/сброс пароля"));

        f.Boxes.Answer(true, QString());
        TriggerMenu(*f.Form, QStringLiteral("Смена пароля шифрования в устройстве"));
        // An empty new password is refused before anything is sent.
        QCOMPARE(f.Form->StatusText(), QStringLiteral("Пароль не может быть пустым"));
        f.Boxes.Answer(true, QStringLiteral("пароль\u4E2D"));
        TriggerMenu(*f.Form, QStringLiteral("Смена пароля шифрования в устройстве"));
        // A character outside CP1251 gives a yellow warning, and an idle driver shows that nothing
        // went out.
        QCOMPARE(f.Form->StatusColor(), QColor(Qt::yellow));
        QVERIFY(!f.Driver().IsBusy());

        // No answer: the tool stays on the old password.
        canal->SetTimeout(100);
        // Answers are dropped, so the change cannot be confirmed and the tool must keep the old
        // password.
        f.Engine.Faults().DropAnswers(100);
        f.Boxes.Answer(true, QStringLiteral("первый"));
        TriggerMenu(*f.Form, QStringLiteral("Смена пароля шифрования в устройстве"));
        QTRY_VERIFY(f.Bench().Idle());
        // The failure message may come after idle, so the status is polled until it is non-empty.
        QTRY_VERIFY(!f.Form->StatusText().isEmpty());
        QVERIFY(f.Form->StatusText() != QStringLiteral("Пароль установлен"));
        f.Engine.Faults().Clear();
        canal->SetTimeout(1000);
        // The lost write may or may not have reached the simulated device, so its key is reset to
        // "1234" to match what the tool still uses.
        f.Engine.Device().SetCipherKey(KeyOf(f, QStringLiteral("1234"))); // whatever the lost write did
        QVERIFY(WritesAdminPassword(f, 60));

        f.Boxes.Answer(true, QStringLiteral("новый"));
        TriggerMenu(*f.Form, QStringLiteral("Смена пароля шифрования в устройстве"));
        // With answers back the change goes through and the tool switches to the new key only
        // after the write.
        QTRY_COMPARE(f.Form->StatusText(), QStringLiteral("Пароль установлен"));
        QCOMPARE(f.Boxes.Requests.last().Caption, QStringLiteral("Смена пароля"));
        // The device now holds the key derived from the new password, and the next write works
        // under it.
        QVERIFY(f.Engine.Device().CipherKey() == KeyOf(f, QStringLiteral("новый")));
        QVERIFY(WritesAdminPassword(f, 61)); // under the new key
        canal->SetLogEnabled(false);

        // The search covers the view's lines plus every log file under the temporary folder,
        // decoded from CP1251.
        QStringList texts = ViewLines();
        QDirIterator it(logDir.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            texts << FromCp1251(file.readAll());
        }
        // More texts than view lines means at least one log file was found and read.
        QVERIFY(texts.size() > ViewLines().size()); // the log was written
        const QString all = texts.join(QLatin1Char('\n'));
        // A copy without spaces catches hex or digits that the log splits with spaces.
        QString compact = all;
        compact.remove(QLatin1Char(' '));
        // Each password is checked in every form it could leak: as typed, the sealed key as
        // uppercase hex, the sealed key as string-argument digits, and the key's own text.
        for (const QString& password : {QStringLiteral("первый"), QStringLiteral("новый")}) {
            const TCipherKey master = f.Engine.Device().MasterKey();
            const TCipherKey key = PasswordKey(ToCp1251(password), master);
            const QByteArray sealed = BlockBytes(EncryptBlock(master, {key.K0, key.K1}));
            // StringDigits gives the digits the sealed bytes would take as a string argument.
            const QStringList forms{password, QString::fromLatin1(sealed.toHex().toUpper()), StringDigits(sealed),
                                    CipherKeyText(key)};
            for (const QString& form : forms) {
                QVERIFY2(!all.contains(form, Qt::CaseInsensitive), qPrintable(form));
                QVERIFY2(!compact.contains(form, Qt::CaseInsensitive), qPrintable(form));
            }
        }
        // The password register's writes are there, masked.
        QVERIFY(all.contains(QLatin1String("*****")));
    }

    // Entering the transfer mode, as the engineer sees it for each way the
    // connected controller can take the command.
    void enterTransferMode_data()
    {
        // The controller column picks a simulated behaviour or, for any other value, the error
        // code to answer with.
        QTest::addColumn<QString>("controller"); // "silent", "answer", "unsupported" or an error code
        QTest::addColumn<bool>("entered");
        QTest::addColumn<QString>("status");
        QTest::newRow("silent controller") << QStringLiteral("silent") << true << QStringLiteral("Операция выполнена успешно");
        QTest::newRow("answered") << QStringLiteral("answer") << true << QStringLiteral("Операция выполнена успешно");
        QTest::newRow("unknown command") << QStringLiteral("unsupported") << false
                                         << QStringLiteral("Команда не поддерживается устройством");
        // A refusal with code 3 is shown with the step text, here an empty step name.
        QTest::newRow("refused") << QStringLiteral("3") << false << QStringLiteral("Ошибка: На шаге \"\" произошла ошибка: 3");
    }
    void enterTransferMode()
    {
        QFETCH(QString, controller);
        QFETCH(bool, entered);
        QFETCH(QString, status);
        TUiFixture f;
        f.OpenLink();
        f.Form->SetIdText(QStringLiteral("7401"));
        // A silent controller never answers, so the timeout is cut to 100 ms; this row still
        // expects success.
        if (controller == QStringLiteral("silent")) {
            SetSimTransferMode(f.Engine.Device(), TSimTransferMode::Silent);
            f.Driver().Channel()->SetTimeout(100);
        } else if (controller == QStringLiteral("answer")) {
            SetSimTransferMode(f.Engine.Device(), TSimTransferMode::Answer);
        } else if (controller == QStringLiteral("unsupported")) {
            SetSimTransferMode(f.Engine.Device(), TSimTransferMode::Unsupported);
        } else {
            // Any other row replaces the handler for command 43 with one that answers with the
            // row's error code.
            f.Engine.SetHandler(43, [controller](TkhCommand& command, TSimDevice&) { return SimErrorAnswer(command, controller); });
        }
        // No keep-alive runs before the mode is entered; it must start only when the mode is.
        QVERIFY(!f.Bench().KeepAliveRunning());
        OnNextDialog<TfOverMode>([](TfOverMode* d) {
            // When entering the mode the dialog shows no countdown label.
            QVERIFY(d->CountLabel()->isHidden());
            d->OkButton()->click();
        });
        TriggerMenu(*f.Form, QStringLiteral("Изменить режим работы"));
        QTRY_VERIFY(f.Bench().Idle());
        QCOMPARE(f.Bench().TransferMode(), entered);
        QCOMPARE(SimInTransferMode(f.Engine.Device()), entered);
        QCOMPARE(f.Form->StatusText(), status);
        QCOMPARE(f.Bench().KeepAliveRunning(), entered);
        // Entering the mode clears the ID, since the device behind the controller has its own.
        QCOMPARE(f.Form->IdText(), entered ? QString() : QStringLiteral("7401"));
        const QString label = f.Form->findChild<QLabel*>(QStringLiteral("lMode"))->text();
        QCOMPARE(label, entered ? QStringLiteral("Настраивается устройство,\nподключенное через \"Kelvo-740\"")
                                : QStringLiteral("Настраивается устройство,\nподключенное напрямую к компьютеру"));
    }

    // Leaving the mode: cancelling keeps it and its keep-alive; confirming runs the countdown,
    // ends the mode and brings back the controller's ID.
    void leaveTransferMode()
    {
        TUiFixture f;
        f.OpenLink();
        f.Form->SetIdText(QStringLiteral("7401"));
        SetSimTransferMode(f.Engine.Device(), TSimTransferMode::Answer);
        OnNextDialog<TfOverMode>([](TfOverMode* d) { d->OkButton()->click(); });
        TriggerMenu(*f.Form, QStringLiteral("Изменить режим работы"));
        QTRY_VERIFY(f.Bench().TransferMode());
        // The end event comes before the driver lets the batch go.
        QTRY_VERIFY(f.Bench().Idle());
        QVERIFY(SimInTransferMode(f.Engine.Device()));
        // Stands for the ID of the device behind the controller, replaced when the mode ends.
        f.Form->SetIdText(QStringLiteral("55")); // the device behind

        // Cancelled: the mode and the keep-alive go on.
        OnNextDialog<TfOverMode>([](TfOverMode* d) {
            // Leaving shows the countdown label, starting at "10 сек".
            QCOMPARE(d->CountLabel()->text(), QStringLiteral("10 сек"));
            d->reject();
        });
        TriggerMenu(*f.Form, QStringLiteral("Изменить режим работы"));
        QVERIFY(f.Bench().TransferMode());
        QVERIFY(f.Bench().KeepAliveRunning());

        // A short tick lets the countdown finish well inside the 3000 ms wait below.
        f.Form->OverModeDialog()->SetTickInterval(10);
        OnNextDialog<TfOverMode>([&f](TfOverMode* d) {
            d->OkButton()->click();
            // Keep-alives stop as soon as OK starts the countdown.
            QVERIFY(!f.Bench().KeepAliveRunning()); // the count runs without keep-alives
            QTRY_VERIFY_WITH_TIMEOUT(!d->isVisible(), 3000);
        });
        TriggerMenu(*f.Form, QStringLiteral("Изменить режим работы"));
        QVERIFY(!f.Bench().TransferMode());
        // The controller's ID from before the mode comes back on leaving it.
        QCOMPARE(f.Form->IdText(), QStringLiteral("7401"));
        QVERIFY(!f.Bench().KeepAliveRunning());
    }

    // Sides and hoses come from the configuration: two sides, and 3 + 2 = 5 hoses; the other
    // entries are checked as the table gives them.
    void selectorTableFromTheConfiguration()
    {
        TConfRec conf;
        conf.sideCount = 2;
        conf.Sides[0].nozzleCnt = 3;
        conf.Sides[1].nozzleCnt = 2;
        const TSelectorTable t = MakeSelectorTable({2, 2, 1, 3, 2}, conf);
        QCOMPARE(t[pgSide], 2);
        QCOMPARE(t[pgHose], 5); // three hoses of side 1, then the second of side 2
        QCOMPARE(t[pgProtocol], 2);
        QCOMPARE(t[pgTank], 3);
        QCOMPARE(t[pgBillAcceptor], 2);
        QCOMPARE(t[pgPaymentPost], 2);
        QCOMPARE(t[pgPaymentSystem], 2);
        QCOMPARE(t[pgDevice], 1);
    }

    // A 300 ms answer delay keeps the first batch running while a second is offered; the second is
    // refused with "Драйвер занят" and the first still ends.
    void busyDriverRefusesASecondBatch()
    {
        TUiFixture f;
        f.OpenLink();
        f.Engine.Faults().SetDelay(300);
        bool firstEnded = false;
        auto first = f.Bench().NewBatch();
        first->Add<TActionReadReg>(GroupRegAddress(507, pgDevice, 1), QString(), amCurrent, vtString);
        // RunBatch returns true when it takes the batch; the callback marks the first batch's end.
        QVERIFY(f.Bench().RunBatch(std::move(first), [&](const QString&) { firstEnded = true; }));
        auto second = f.Bench().NewBatch();
        second->Add<TActionReadReg>(GroupRegAddress(507, pgDevice, 1), QString(), amCurrent, vtString);
        // Refused at once, so an empty callback is enough.
        QVERIFY(!f.Bench().RunBatch(std::move(second), {}));
        QCOMPARE(f.Form->StatusText(), QStringLiteral("Драйвер занят"));
        QTRY_VERIFY(firstEnded);
    }

    // A number is written as is, empty input is written as 0, and letters or a minus sign are
    // rejected so the register keeps 77.
    void adminPassword_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QVariant>("written");
        QTest::newRow("number") << QStringLiteral("1234") << QStringLiteral("Пароль администратора установлен") << QVariant(1234);
        QTest::newRow("empty is 0") << QString() << QStringLiteral("Пароль администратора установлен") << QVariant(0);
        QTest::newRow("letters") << QStringLiteral("12ab") << QStringLiteral("Введено некорректное значение") << QVariant();
        QTest::newRow("negative") << QStringLiteral("-5") << QStringLiteral("Введено некорректное значение") << QVariant();
    }
    void adminPassword()
    {
        QFETCH(QString, typed);
        QFETCH(QString, status);
        QFETCH(QVariant, written);
        TUiFixture f;
        f.OpenLink();
        f.Engine.Device().SetRegister(QStringLiteral("101"), vtInteger, {77});
        // The register is write-only on the device, so the tool cannot read it back; the test
        // reads the simulator's store directly.
        f.Engine.Device().SetWriteOnly(QStringLiteral("101"), true);
        f.Boxes.Answer(true, typed);
        TriggerMenu(*f.Form, QStringLiteral("Смена пароля администратора (для терминала)"));
        QTRY_COMPARE(f.Form->StatusText(), status);
        QCOMPARE(f.Boxes.Requests[0].Kind, TBoxRequest::bkInput);
        QVERIFY(f.Boxes.Requests[0].Masked);
        QCOMPARE(f.Boxes.Requests[0].Caption, QStringLiteral("Смена пароля"));
        const QVariantList values = f.Engine.Device().Values(QStringLiteral("101"));
        // An invalid expected value means nothing was written and the register still holds 77.
        QCOMPARE(values.value(0).toInt(), written.isValid() ? written.toInt() : 77);
    }

    // A controller refusal with code 3 is shown without the "Ошибка" prefix and without colour,
    // but with the code.
    void refusedServiceWriteShowsTheErrorPlain()
    {
        TUiFixture f;
        f.OpenLink();
        f.Engine.Device().SetRegister(QStringLiteral("101"), vtInteger, {77});
        f.Engine.Device().SetWriteError(QStringLiteral("101"), QStringLiteral("3"));
        f.Boxes.Answer(true, QStringLiteral("5"));
        TriggerMenu(*f.Form, QStringLiteral("Смена пароля администратора (для терминала)"));
        QTRY_VERIFY(f.Bench().Idle());
        QVERIFY2(!f.Form->StatusText().startsWith(QStringLiteral("Ошибка")), qPrintable(f.Form->StatusText()));
        QVERIFY2(f.Form->StatusText().contains(QStringLiteral("3")), qPrintable(f.Form->StatusText()));
        QVERIFY(!f.Form->StatusColor().isValid());
    }

    // Choosing the third rate, index 2, writes 57600 to register 452.
    void controlSpeedWritten()
    {
        TUiFixture f;
        f.OpenLink();
        OnNextDialog<TfBaudRate>([](TfBaudRate* d) {
            // The simulator's channel has no serial speed: nothing selected.
            QCOMPARE(d->SelectedText(), QString());
            d->Rates()->setCurrentIndex(2);
            d->accept();
        });
        TriggerMenu(*f.Form, QStringLiteral("Скорость системы управления"));
        QTRY_COMPARE(f.Form->StatusText(), QStringLiteral("Скорость системы управления установлена"));
        QCOMPARE(f.Engine.Device().Values(QStringLiteral("452")).value(0).toInt(), 57600);
    }

private:
    // Encodes text to CP1251 bytes, the encoding the Errors.ini written above uses.
    static QByteArray Cp1251(const QString& text)
    {
        QStringEncoder encoder("windows-1251");
        return encoder.encode(text);
    }
    // Derives the key from the CP1251 bytes of the password and the simulated device's master key,
    // for setting and comparing the device's key.
    static TCipherKey KeyOf(TUiFixture& f, const QString& password)
    {
        return PasswordKey(ToCp1251(password), f.Engine.Device().MasterKey());
    }
    // The controller in protected mode under the password.
    static void Protect(TUiFixture& f, const QString& password)
    {
        // The key is set before protection is switched on.
        f.Engine.Device().SetCipherKey(KeyOf(f, password));
        f.Engine.Device().SetProtected(true);
    }
    // Writes the terminal's administrator password (register 101) as the
    // engineer does; true when the controller took it.
    static bool WritesAdminPassword(TUiFixture& f, int value)
    {
        // The answer is queued before the menu item so the input box is answered at once; the
        // result is read from the device only after the driver is free, within 10 s.
        f.Boxes.Answer(true, QString::number(value));
        TriggerMenu(*f.Form, QStringLiteral("Смена пароля администратора (для терминала)"));
        if (!QTest::qWaitFor([&f] { return !f.Driver().IsBusy(); }, 10000))
            return false;
        return f.Engine.Device().Values(QStringLiteral("101")).value(0).toInt() == value;
    }
    // How a string argument writes bytes: five digits a pair, three for a last single byte.
    static QString StringDigits(const QByteArray& bytes)
    {
        // Trace: bytes 01 02 03 give 1 × 256 + 2 = 258 as "00258", then the last byte 3 as "003",
        // so "00258003".
        QString s;
        for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
            s += QStringLiteral("%1").arg(quint8(bytes[i]) * 256 + quint8(bytes[i + 1]), 5, 10, QLatin1Char('0'));
        if (bytes.size() % 2)
            s += QStringLiteral("%1").arg(quint8(bytes.back()), 3, 10, QLatin1Char('0'));
        return s;
    }
    // The session start goes out before answers are dropped.
    static void StartSession(TUiFixture& f)
    {
        auto batch = f.Bench().NewBatch();
        batch->Add<TActionReadReg>(GroupRegAddress(507, pgDevice, 1), QString(), amCurrent, vtString);
        QVERIFY(f.Bench().RunBatch(std::move(batch), {}));
        QTRY_VERIFY(f.Bench().Idle());
    }
};

// QTEST_MAIN creates the application and runs the test object; the .moc include is needed because
// the Q_OBJECT class is declared in this file.
QTEST_MAIN(TMainWindowTest)
#include "test_main_window.moc"
