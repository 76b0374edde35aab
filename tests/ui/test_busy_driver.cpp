// The windows while a batch runs: every change of link and of the cipher key
// is refused with "Драйвер занят", and pressing any control of the program
// lets no exception escape.

#include "ui_fixture.h"

#include "ui/service/arbitrary_param_window.h"

#include <QAbstractButton>
#include <QMenu>
#include <QRadioButton>

namespace {

TPrivateFolders* g_folders = nullptr;

const QString kBusy = QStringLiteral("Драйвер занят");

// Presses every enabled button of each modal dialog once as it opens, then
// closes it; pop-up menus are closed. The presses run from timers of their
// own, so a dialog a press opens is served too.
class TEveryButton : public QObject {
public:
    TEveryButton()
    {
        connect(&m_timer, &QTimer::timeout, this, &TEveryButton::Look);
        m_timer.start(5);
    }

    static void PressAll(QWidget* window)
    {
        for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
            if (b->isEnabled() && b->isVisibleTo(window))
                b->click();
    }

private:
    void Look()
    {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
            return;
        }
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (m_seen.contains(modal)) {
            QTimer::singleShot(0, modal, [modal] { modal->close(); });
            return;
        }
        m_seen.insert(modal);
        QTimer::singleShot(0, modal, [modal] {
            PressAll(modal);
            modal->close();
        });
    }

    QTimer m_timer;
    QSet<QWidget*> m_seen;
};

} // namespace

class TBusyDriverTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { g_folders = new TPrivateFolders; }
    void cleanupTestCase() { delete g_folders; }
    void init() { g_folders->ClearSettings(); }

    // Closing the port, another link type, the port's settings: each refused
    // while the batch holds the channel, which stays as it was.
    void linkChangesRefused()
    {
        TUiFixture f;
        f.OpenLink();
        THeldBatch held(f.Bench());
        TfPort* port = f.Form->PortDialog();
        port->ChooseButton()->click();
        QVERIFY(f.Bench().LinkOpen());
        for (int type : {TLinkControl::ltBluetooth, TLinkControl::ltTcp})
            port->SetLinkType(type);
        QCOMPARE(f.Bench().Link().LinkType(), int(TLinkControl::ltCom));
        QCOMPARE(f.Driver().PacketSize(), TLinkControl::kComPacketLimit);
        port->SettingsClicked();
        QVERIFY(!f.Boxes.Texts().isEmpty());
        for (const QString& text : f.Boxes.Texts())
            QVERIFY2(text.startsWith(kBusy), qPrintable(text));
        held.Release();
        QTRY_VERIFY(f.Bench().Idle());
        QVERIFY(f.Bench().LinkOpen());
    }

    // The password commands leave the cipher alone while the driver may be
    // encrypting with it, and say why.
    void passwordCommandsRefused_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("password") << QStringLiteral("Ввод/сброс пароля");
        QTest::newRow("device password") << QStringLiteral("Смена пароля шифрования в устройстве");
    }
    void passwordCommandsRefused()
    {
        QFETCH(QString, command);
        TUiFixture f;
        f.OpenLink();
        THeldBatch held(f.Bench());
        f.Boxes.Answer(true, QStringLiteral("1234"));
        TriggerMenu(*f.Form, command);
        QCOMPARE(f.Form->StatusText(), kBusy);
        QVERIFY(!f.Driver().Secure());
        QVERIFY(f.Driver().Crypt().HasNoKey());
        held.Release();
        QTRY_VERIFY(f.Bench().Idle());
    }

    // Every toolbar and menu item, every page's buttons and every dialog's
    // controls, pressed while a batch runs: the program stays up, and the
    // batch is left to end by itself.
    void everyControlWhileBusy()
    {
        TUiFixture f;
        f.Form->show();
        f.OpenLink();
        THeldBatch held(f.Bench());
        TEveryButton presser;
        for (QAction* a : f.Form->findChildren<QAction*>())
            if (a->isEnabled() && !a->menu() && a->text() != QStringLiteral("Выход"))
                a->trigger();
        for (int i = 0; i < f.Form->Pages()->count(); ++i)
            TEveryButton::PressAll(f.Form->Pages()->widget(i));
        for (QDialog* dialog : f.Form->findChildren<QDialog*>())
            if (!dialog->isVisible())
                dialog->exec();
        QVERIFY(f.Driver().IsBusy());
        QVERIFY(f.Bench().LinkOpen());
        // Pressed, "Непрерывный опрос" would keep the driver busy for good.
        f.Form->RandParWindow()->chReadPoll->setChecked(false);
        held.Release();
        QTRY_VERIFY(f.Bench().Idle());
    }
};

QTEST_MAIN(TBusyDriverTest)
#include "test_busy_driver.moc"
