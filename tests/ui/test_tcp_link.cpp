// The channel dialog on the TCP link: simulated controllers dial the tool's
// server in this process, the device list follows them, the engineer picks
// one and the window's requests go to it; the server's port is set up or
// refused as the engineer sees it.

#include "ui_fixture.h"

#include "channels/tcp_canal.h"
#include "channels/tcp_client.h"
#include "protocol/cp1251.h"
#include "sim/sim_tcp_dialer.h"
#include "ui/dialogs/tcp_settings_dialog.h"

#include <QComboBox>
#include <QDirIterator>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpServer>

namespace {

TPrivateFolders* g_folders = nullptr;

// A simulated controller with its own ID and name, dialling the server.
struct TController {
    TController(qint32 id, const QString& name, quint16 port)
    {
        Engine.Device().SetId(id);
        Engine.Device().SetName(name);
        Engine.Device().SetRegister(QStringLiteral("52"), vtInt64, {id});
        Dialer.SetRedialInterval(100);
        Dialer.Start(QStringLiteral("127.0.0.1"), port);
    }
    TSimEngine Engine{DefaultSimProfile()};
    TSimTcpDialer Dialer{Engine};
};

// A port nobody listens on now.
quint16 FreePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        qFatal("no free port");
    return probe.serverPort();
}

void SetTcpSettings(const QString& address, const QString& port)
{
    const auto settings = ProgramSettings();
    settings->setValue(QStringLiteral("ConnectType"), TLinkControl::ltTcp);
    if (!address.isEmpty())
        settings->setValue(QStringLiteral("TCP/IP"), address);
    if (!port.isEmpty())
        settings->setValue(QStringLiteral("TCP/Port"), port);
}

QStringList DeviceTexts(const QComboBox* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->itemText(i);
    return texts;
}

QString LogText(const QString& dir)
{
    QString all;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            all += FromCp1251(file.readAll());
    }
    return all;
}

} // namespace

class TTestTcpLink : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { g_folders = new TPrivateFolders; }
    void cleanupTestCase() { delete g_folders; }
    void init() { g_folders->ClearSettings(); }

    // The server does not listen: said while the channel dialog is created.
    void serverThatDoesNotListen_data()
    {
        QTest::addColumn<QString>("port"); // "busy": one that another program holds
        QTest::addColumn<QString>("message");
        QTest::newRow("no port") << QString() << QStringLiteral("Не задан TCP-порт");
        QTest::newRow("port 0") << QStringLiteral("0") << QStringLiteral("Не задан TCP-порт");
        QTest::newRow("taken") << QStringLiteral("busy")
                               << QStringLiteral("Не удалось открыть порт %1. Возможно он занят другим приложением");
    }
    void serverThatDoesNotListen()
    {
        QFETCH(QString, port);
        QFETCH(QString, message);
        QTcpServer other;
        if (port == QStringLiteral("busy")) {
            QVERIFY(other.listen(QHostAddress::LocalHost, 0));
            port = QString::number(other.serverPort());
            message = message.arg(port);
        }
        SetTcpSettings(QStringLiteral("127.0.0.1"), port);
        TBoxScript boxes;
        TForm1 form(nullptr, false);
        QCOMPARE(boxes.Texts(), QStringList{message});
        QCOMPARE(boxes.Requests[0].Kind, TBoxRequest::bkWarning);
        QVERIFY(form.Bench().Link().TcpChannel() != nullptr);
        QVERIFY(!form.Bench().Link().TcpChannel()->IsActive());
        QVERIFY(!form.Bench().LinkOpen());
    }

    // Two controllers dial in; the engineer picks each in turn from the
    // list, and the ID read goes to the one picked.
    void controllersDialInAndOneIsChosen()
    {
        QTemporaryDir logDir;
        const quint16 port = FreePort();
        SetTcpSettings(QStringLiteral("127.0.0.1"), QString::number(port));
        TBoxScript boxes;
        TForm1 form(nullptr, false);
        QVERIFY(boxes.Requests.isEmpty());
        TfPort* dialog = form.PortDialog();
        TKelvoTCPCanal* canal = form.Bench().Link().TcpChannel();
        QVERIFY(canal && canal->IsActive());
        QCOMPARE(canal->Port(), port);
        canal->SetTimeout(2000);
        canal->Log().SetBaseDir(logDir.path());
        canal->SetLogEnabled(true);
        QComboBox* list = dialog->DeviceList();
        QVERIFY(list->isVisibleTo(dialog));
        QVERIFY(!dialog->PortList()->isVisibleTo(dialog));

        // Nobody yet: the dialog waits, "Выбрать" stays off.
        OnNextDialog<TfPort>([&](TfPort* d) {
            QCOMPARE(d->DeviceList()->count(), 0);
            QCOMPARE(d->DeviceList()->placeholderText(), QStringLiteral("Ожидание подключения устройств..."));
            QCOMPARE(d->ChooseButton()->text(), QStringLiteral("Выбрать"));
            QVERIFY(!d->ChooseButton()->isEnabled());
        });
        form.OpenChannelDialog();
        QVERIFY(!form.Bench().LinkOpen());
        QCOMPARE(form.LinkStateColor(), QColor(Qt::red));
        form.Bench().SetSavedId(QStringLiteral("123"));

        TController first(7402, QStringLiteral("АЗС-2"), port);
        QTRY_COMPARE(DeviceTexts(list), QStringList{QStringLiteral("АЗС-2 (ID: 7402)")});
        TController nameless(0, QString(), port);
        QTRY_COMPARE(DeviceTexts(list), (QStringList{QStringLiteral("АЗС-2 (ID: 7402)"), QStringLiteral("127.0.0.1")}));
        // The first to dial in became current by itself; the status bar names it.
        QTRY_VERIFY(form.Bench().LinkOpen());
        QCOMPARE(form.LinkStateText(), QStringLiteral("АЗС-2 (ID: 7402)"));
        QVERIFY(!form.LinkStateColor().isValid());

        // A controller without an ID leaves the saved ID as it was.
        OnNextDialog<TfPort>([&](TfPort* d) {
            QCOMPARE(d->DeviceList()->currentIndex(), 0);
            d->DeviceList()->setCurrentIndex(1);
            QVERIFY(d->ChooseButton()->isEnabled());
            d->ChooseButton()->click();
        });
        form.OpenChannelDialog();
        QVERIFY(canal->CurrentClient() && canal->CurrentClient()->Info().ID() == 0);
        QCOMPARE(form.IdText(), QStringLiteral("123"));
        QCOMPARE(form.StatusText(), QStringLiteral("Канал связи установлен"));
        QCOMPARE(form.LinkStateText(), QStringLiteral("127.0.0.1"));

        // The other: its ID comes into the field, and the ID read asks it.
        OnNextDialog<TfPort>([&](TfPort* d) {
            QCOMPARE(d->DeviceList()->currentIndex(), 1); // the choice kept
            d->DeviceList()->setCurrentIndex(0);
            d->ChooseButton()->click();
        });
        form.OpenChannelDialog();
        QCOMPARE(canal->CurrentClient()->Info().ID(), 7402u);
        QCOMPARE(form.IdText(), QStringLiteral("7402"));
        form.SetIdText(QString());
        form.Bench().ReadDeviceId();
        QTRY_COMPARE(form.IdText(), QStringLiteral("7402"));

        // The current controller hangs up: the link is down, in red, and the list follows.
        first.Dialer.SetRedialInterval(-1);
        first.Dialer.Stop();
        QTRY_VERIFY(!form.Bench().LinkOpen());
        QCOMPARE(form.LinkStateColor(), QColor(Qt::red));
        QTRY_COMPARE(DeviceTexts(list), QStringList{QStringLiteral("127.0.0.1")});
        canal->SetLogEnabled(false);

        const QString log = LogText(logDir.path());
        QVERIFY2(log.contains(QStringLiteral("127.0.0.1 - добавление IP в список")), qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral("АЗС-2 (ID: 7402) - удаление IP из списка")), qPrintable(log));
    }

    // "Настройка": the server moves to the new port, or says why it cannot.
    void serverSettings()
    {
        const quint16 port = FreePort();
        SetTcpSettings(QStringLiteral("127.0.0.1"), QString::number(port));
        TBoxScript boxes;
        TForm1 form(nullptr, false);
        TfPort* dialog = form.PortDialog();
        TKelvoTCPCanal* canal = form.Bench().Link().TcpChannel();
        QVERIFY(canal->IsActive());

        const quint16 next = FreePort();
        OnNextDialog<TfTCPSett>([&](TfTCPSett* d) {
            QCOMPARE(d->Address(), QStringLiteral("127.0.0.1"));
            QCOMPARE(d->Port(), QString::number(port));
            d->PortEdit()->setText(QString::number(next));
            d->OkClicked();
        });
        dialog->SettingsClicked();
        QCOMPARE(canal->Port(), next);
        QVERIFY(canal->IsActive());
        TController controller(7403, QStringLiteral("АЗС-3"), next);
        QTRY_VERIFY(form.Bench().LinkOpen());

        QTcpServer other;
        QVERIFY(other.listen(QHostAddress::LocalHost, 0));
        OnNextDialog<TfTCPSett>([&](TfTCPSett* d) {
            d->PortEdit()->setText(QString::number(other.serverPort()));
            d->OkClicked();
        });
        dialog->SettingsClicked();
        QVERIFY(!canal->IsActive());
        QCOMPARE(boxes.Requests.size(), 1);
        QCOMPARE(boxes.Requests[0].Kind, TBoxRequest::bkWarning);
        QVERIFY2(boxes.Requests[0].Text.startsWith(QStringLiteral("Не удалось открыть порт\n")),
                 qPrintable(boxes.Requests[0].Text));
        QVERIFY(boxes.Requests[0].Text.size() > QStringLiteral("Не удалось открыть порт\n").size());

        // The settings keep what was set last, for the next run.
        form.PortDialog()->SetLinkType(TLinkControl::ltCom);
        QCOMPARE(ProgramSettings()->value(QStringLiteral("TCP/Port")).toString(), QString::number(other.serverPort()));
        QCOMPARE(ProgramSettings()->value(QStringLiteral("TCP/IP")).toString(), QStringLiteral("127.0.0.1"));
    }

    // Closing does nothing on TCP: the engineer can still go back to a serial port.
    void linkTypeStaysSelectableOnTcp()
    {
        const quint16 port = FreePort();
        SetTcpSettings(QStringLiteral("127.0.0.1"), QString::number(port));
        TBoxScript boxes;
        TForm1 form(nullptr, false);
        TController controller(7404, QStringLiteral("АЗС-4"), port);
        QTRY_VERIFY(form.Bench().LinkOpen());
        OnNextDialog<TfPort>([](TfPort* d) {
            for (QRadioButton* type : d->findChildren<QRadioButton*>())
                QVERIFY2(type->isEnabled(), qPrintable(type->text()));
        });
        form.OpenChannelDialog();
        QVERIFY(form.Bench().IsTcpLink());
        form.PortDialog()->SetLinkType(TLinkControl::ltCom);
        QVERIFY(!form.Bench().IsTcpLink());
        QVERIFY(!form.Bench().LinkOpen());
        QVERIFY(form.Bench().Link().TcpChannel() == nullptr);
    }
};

QTEST_MAIN(TTestTcpLink)
#include "test_tcp_link.moc"
