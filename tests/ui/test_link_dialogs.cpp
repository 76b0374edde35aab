// The link dialogs: the COM settings' checks, the channel dialog on a real
// serial channel over the simulator's pseudo-terminal, and the control-system
// speed that the PC's port follows only after the controller took it.

#include "ui_fixture.h"

#include "channels/com_canal.h"
#include "operations/register_actions.h"
#include "sim/sim_pty.h"
#include "ui/dialogs/com_settings_dialog.h"
#include "ui/dialogs/control_speed_dialog.h"
#include "ui/dialogs/tcp_settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Made once in initTestCase and deleted in cleanupTestCase; init clears its settings before each
// test, so a speed or timeout one test applies is never seen by the next.
TPrivateFolders* g_folders = nullptr;

// The serial channel behind the form's link, reached through the bench; the tests read its speed
// and port settings to see what a dialog or a speed change really reached the port.
TKelvoCOMCanal* Serial(TForm1& form)
{
    return form.Bench().Link().SerialChannel();
}

} // namespace

class TTestLinkDialogs : public QObject {
    Q_OBJECT

private slots:
    // One folder set serves the whole run; each slot builds its own dialog, form or fixture on top
    // of it.
    void initTestCase() { g_folders = new TPrivateFolders; }
    void cleanupTestCase() { delete g_folders; }
    void init() { g_folders->ClearSettings(); }

    // Each row gives the data bits, the stop-bits value and whether the pair is taken. The data
    // bits become a list index by subtracting 5, so 5 picks index 0 and 8 picks index 3. The
    // stop-bits enum value is used directly as its index.
    void dataAndStopBits_data()
    {
        QTest::addColumn<int>("dataBits");
        QTest::addColumn<int>("stopBits");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("5 + 2") << 5 << int(sbTwo) << false;
        QTest::newRow("8 + 1.5") << 8 << int(sbOneAndHalf) << false;
        QTest::newRow("6 + 1.5") << 6 << int(sbOneAndHalf) << false;
        QTest::newRow("5 + 1.5") << 5 << int(sbOneAndHalf) << true;
        QTest::newRow("8 + 2") << 8 << int(sbTwo) << true;
        QTest::newRow("8 + 1") << 8 << int(sbOne) << true;
    }
    // Applying a refused pair leaves the dialog not Accepted and shows exactly one box with the
    // combination message. An accepted pair closes the dialog with no box. For "5 + 2", index 0
    // and sbTwo are set and the box is expected.
    void dataAndStopBits()
    {
        QFETCH(int, dataBits);
        QFETCH(int, stopBits);
        QFETCH(bool, accepted);
        TBoxScript boxes;
        TfComSettings dialog;
        dialog.Fill(TComPortSettings(), false);
        dialog.DataBits()->setCurrentIndex(dataBits - 5);
        dialog.StopBits()->setCurrentIndex(stopBits);
        dialog.ApplyClicked();
        QCOMPARE(dialog.result() == QDialog::Accepted, accepted);
        QCOMPARE(boxes.Texts(), accepted ? QStringList()
                                         : QStringList{QStringLiteral("Недопустимая комбинация параметров \"Данные\" и \"Стоп биты\"")});
    }

    // The read-interval field stays disabled until expert mode is toggled, and expert mode also
    // enables the data bits. The input filter drops "-" and "a", so "1-a.5" arrives as "1.5".
    // Apply still refuses that as a bad timeout and the dialog stays open.
    void timeouts()
    {
        TBoxScript boxes;
        TfComSettings dialog;
        dialog.Fill(TComPortSettings(), false);
        QLineEdit* interval = dialog.Timeout(TfComSettings::toReadInterval);
        QVERIFY(!interval->isEnabled());
        dialog.ToggleExpert();
        QVERIFY(interval->isEnabled());
        QVERIFY(dialog.DataBits()->isEnabled());

        // Only digits and "." can be typed.
        QLineEdit* multiplier = dialog.Timeout(TfComSettings::toWriteMultiplier);
        multiplier->clear();
        QTest::keyClicks(multiplier, QStringLiteral("1-a.5"));
        QCOMPARE(multiplier->text(), QStringLiteral("1.5"));
        dialog.ApplyClicked();
        QCOMPARE(boxes.Texts(), QStringList{QStringLiteral("Некорректное значение таймаута")});
        QVERIFY(dialog.result() != QDialog::Accepted);

        // "-1" comes from the defaults and is taken.
        dialog.SetDefaults();
        QCOMPARE(interval->text(), QStringLiteral("-1"));
        dialog.ApplyClicked();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The fields checked here are the ones SetDefaults filled: write multiplier 100, write
        // constant 1000, RTS toggle, DTR enable and 19200 baud.
        const TComPortSettings applied = dialog.Applied(TComPortSettings());
        QCOMPARE(applied.ReadInterval, -1);
        QCOMPARE(applied.WriteTotalMultiplier, 100);
        QCOMPARE(applied.WriteTotalConstant, 1000);
        QCOMPARE(applied.ControlRTS, rtsToggle);
        QCOMPARE(applied.ControlDTR, dtrEnable);
        QCOMPARE(applied.Rate(), 19200);
    }

    // The first Fill shows 38400 in the speed list. The second Fill, with 115200, is expected to
    // leave 38400 showing rather than change the list. Filling with true leaves the echo option
    // set.
    void unlistedSpeedLeavesTheListAsItWas()
    {
        TfComSettings dialog;
        TComPortSettings port;
        port.CustomBaudRate = 38400;
        dialog.Fill(port, true);
        QCOMPARE(dialog.BaudRate()->currentText(), QStringLiteral("38400"));
        port.CustomBaudRate = 115200;
        dialog.Fill(port, true);
        QCOMPARE(dialog.BaudRate()->currentText(), QStringLiteral("38400"));
        QVERIFY(dialog.Echo());
    }

    void settingsReachTheSerialChannel()
    {
        TBoxScript boxes;
        TForm1 form(nullptr, false);
        // The dialog that SettingsClicked opens is scripted here. Index 2 of the speed list turns
        // out to be 57600, the write constant is set to 700, and the dialog's first check box is
        // ticked. The asserts show that box carries echo suppression to both the channel and the
        // link.
        OnNextDialog<TfComSettings>([](TfComSettings* d) {
            d->BaudRate()->setCurrentIndex(2);
            d->Timeout(TfComSettings::toWriteConstant)->setText(QStringLiteral("700"));
            d->findChild<QCheckBox*>()->setChecked(true);
            d->ApplyClicked();
        });
        form.PortDialog()->SettingsClicked();
        QCOMPARE(Serial(form)->BaudRate(), 57600);
        QCOMPARE(Serial(form)->Settings().WriteTotalConstant, 700);
        QVERIFY(Serial(form)->EchoSuppression());
        QVERIFY(form.Bench().Link().Echo());
    }

    // The whole way an engineer goes: a typed port path (pseudo-terminals are
    // never listed), open, read the ID, change the control-system speed.
    void serialLinkEndToEnd()
    {
        // The simulator is served over a pseudo-terminal. It is started before the form, so the
        // typed path already exists when the port is chosen.
        TSimEngine engine(DefaultSimProfile());
        TSimPty pty(engine);
        pty.Start();
        TBoxScript boxes;
        TForm1 form(nullptr, false);
        form.PortDialog()->SetPortText(pty.PortPath());
        form.PortDialog()->ChooseClicked();
        // On failure the message boxes' texts are joined into the message, so a refused open shows
        // its reason.
        QVERIFY2(form.Bench().LinkOpen(), qPrintable(boxes.Texts().join(u'\n')));
        form.Bench().ReadDeviceId();
        QCOMPARE(form.IdText(), QStringLiteral("7401"));

        // The dialog is expected to preselect 19200. Index 2 picks 57600, which register 452 and
        // both port ends are then checked against.
        OnNextDialog<TfBaudRate>([](TfBaudRate* d) {
            QCOMPARE(d->SelectedText(), QStringLiteral("19200"));
            d->Rates()->setCurrentIndex(2);
            d->accept();
        });
        TriggerMenu(form, QStringLiteral("Скорость системы управления"));
        // The speed change runs as a batch, so the status text is polled until it arrives.
        QTRY_COMPARE(form.StatusText(), QStringLiteral("Скорость системы управления установлена"));
        // Written at the old speed, and only then the port switched.
        QCOMPARE(engine.Device().Values(QStringLiteral("452")).value(0).toInt(), 57600);
        QCOMPARE(Serial(form)->BaudRate(), 57600);
        QTRY_COMPARE(pty.BaudRate(), 57600);
        // Both ends moved: the link goes on at the new speed. The progress box
        // closes as the batch ends; the driver lets it go just after.
        QTRY_VERIFY(form.Bench().Idle());
        // The ID is cleared so that the second read has to fill it again through the port at
        // 57600.
        form.SetIdText(QString());
        form.Bench().ReadDeviceId();
        QCOMPARE(form.IdText(), QStringLiteral("7401"));
        QTRY_VERIFY(form.Bench().Idle());
        // Choosing again while the link is open closes it.
        form.PortDialog()->ChooseClicked();
        QVERIFY(!form.Bench().LinkOpen());
        pty.Stop();
    }

    // Register 452 starts at 19200 and refuses writes with error "3". Picking another speed must
    // then end without the success status, and the PC's port must stay at 19200.
    void failedSpeedWriteKeepsThePortSpeed()
    {
        TSimEngine engine(DefaultSimProfile());
        engine.Device().SetRegister(QStringLiteral("452"), vtInteger, {19200});
        engine.Device().SetWriteError(QStringLiteral("452"), QStringLiteral("3"));
        TSimPty pty(engine);
        pty.Start();
        TBoxScript boxes;
        TForm1 form(nullptr, false);
        form.PortDialog()->SetPortText(pty.PortPath());
        form.PortDialog()->ChooseClicked();
        QVERIFY(form.Bench().LinkOpen());
        OnNextDialog<TfBaudRate>([](TfBaudRate* d) {
            d->Rates()->setCurrentIndex(1);
            d->accept();
        });
        TriggerMenu(form, QStringLiteral("Скорость системы управления"));
        QTRY_VERIFY(form.Bench().Idle());
        QTRY_VERIFY(!form.StatusText().isEmpty());
        QVERIFY(form.StatusText() != QStringLiteral("Скорость системы управления установлена"));
        QCOMPARE(Serial(form)->BaudRate(), 19200);
        pty.Stop();
    }

    // Only "7400" lets the dialog close; zero, a negative number, text and an empty field all keep
    // it open.
    void tcpSettings_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("closes");
        QTest::newRow("port") << QStringLiteral("7400") << true;
        QTest::newRow("zero") << QStringLiteral("0") << false;
        QTest::newRow("negative") << QStringLiteral("-1") << false;
        QTest::newRow("text") << QStringLiteral("port") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void tcpSettings()
    {
        QFETCH(QString, port);
        QFETCH(bool, closes);
        TfTCPSett dialog;
        QVERIFY(dialog.AddressBox()->findText(QStringLiteral("127.0.0.1")) >= 0); // loopback is listed
        dialog.Fill(QStringLiteral("0.0.0.0"), port);
        dialog.OkClicked();
        // Accepted or not, the dialog hands back the address and port exactly as filled.
        QCOMPARE(dialog.result() == QDialog::Accepted, closes);
        QCOMPARE(dialog.Address(), QStringLiteral("0.0.0.0"));
        QCOMPARE(dialog.Port(), port);
    }

    // Over a real port: the controller going away mid-run is reported as a
    // failed operation, and the window goes on.
    void portThatVanishes()
    {
        TSimEngine engine(DefaultSimProfile());
        // The pseudo-terminal is held by pointer so that reset() can destroy it while the port is
        // still open, taking the controller away.
        auto pty = std::make_unique<TSimPty>(engine);
        pty->Start();
        TBoxScript boxes;
        TForm1 form(nullptr, false);
        form.PortDialog()->SetPortText(pty->PortPath());
        form.PortDialog()->ChooseClicked();
        QVERIFY(form.Bench().LinkOpen());
        // A 200 ms timeout makes the read of the vanished port fail quickly.
        form.Bench().Driver().Channel()->SetTimeout(200);
        pty.reset();
        form.Bench().ReadDeviceId();
        // The status is checked right after the call with no waiting: the failure has already been
        // reported when ReadDeviceId returns.
        QVERIFY2(form.StatusText().startsWith(QStringLiteral("Ошибка: ")), qPrintable(form.StatusText()));
        QCOMPARE(form.IdText(), QString());
        QTRY_VERIFY(form.Bench().Idle());
    }

    void busyDriverKeepsTheComSettingsClosed()
    {
        TUiFixture f;
        f.OpenLink();
        // A 300 ms reply delay keeps the read of register 507 running, so the driver is still busy
        // when the settings button is pressed.
        f.Engine.Faults().SetDelay(300);
        auto batch = f.Bench().NewBatch();
        batch->Add<TActionReadReg>(GroupRegAddress(507, pgDevice, 1), QString(), amCurrent, vtString);
        QVERIFY(f.Bench().RunBatch(std::move(batch), {}));
        f.Form->PortDialog()->SettingsClicked();
        QCOMPARE(f.Boxes.Texts(), QStringList{QStringLiteral("Драйвер занят. Дождитесь окончания текущей операции")});
        QCOMPARE(f.Boxes.Requests[0].Kind, TBoxRequest::bkInfo);
        // No settings dialog was even created, only the info box.
        QVERIFY(f.Form->PortDialog()->ComSettingsDialog() == nullptr);
        // The delayed batch is waited out so it ends before the fixture is torn down.
        QTRY_VERIFY(f.Bench().Idle());
    }
};

QTEST_MAIN(TTestLinkDialogs)
#include "test_link_dialogs.moc"
