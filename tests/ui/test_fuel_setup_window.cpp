// "Настройка видов топлива" against the in-process simulator: read, edit and
// write the controller's table, "Записать" only after a read, the
// identification first, the price format's decimals, row operations, cell
// texts that do not convert, and the driver busy with another batch.

#include "ui_fixture.h"

#include "sim/sim_fuels.h"
#include "ui/service/fuel_setup_window.h"
#include "ui/service/fuel_table_model.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

namespace {

TPrivateFolders* g_folders = nullptr;

TFuelsInfo Fuels(qint32 format, QList<TFuelInfo> list)
{
    TFuelsInfo f;
    f.PriceFormat = format;
    f.Fuels = std::move(list);
    return f;
}

TCurrency Price(qint64 tenThousandths)
{
    return TCurrency{tenThousandths};
}

// The window the main window made, opened from its menu, on an open link
// whose device ID is known unless told otherwise.
struct TWindow {
    explicit TWindow(TUiFixture& f, bool knownId = true) : F(f)
    {
        f.OpenLink();
        if (knownId)
            f.Form->SetIdText(QStringLiteral("7401"));
        TriggerMenu(*f.Form, QStringLiteral("Настройка видов топлива"));
        W = f.Form->findChild<TfFuelSetup*>();
    }
    // Presses the button and waits until the driver has let the batch go.
    void Press(QPushButton* b)
    {
        b->click();
        QTRY_VERIFY(F.Bench().Idle() && !F.Driver().IsBusy());
        QCoreApplication::processEvents();
    }
    QString Cell(int row, int column) const { return W->Model().data(W->Model().index(row, column), Qt::DisplayRole).toString(); }
    QStringList Column(int column) const
    {
        QStringList texts;
        for (int row = 0; row < W->Model().rowCount(); ++row)
            texts << Cell(row, column);
        return texts;
    }
    void Select(int row) { W->sgFuels->setCurrentIndex(W->Model().index(row, fcCode)); }

    TUiFixture& F;
    TfFuelSetup* W = nullptr;
};

} // namespace

class TFuelSetupWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        g_folders = new TPrivateFolders;
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    }
    void cleanupTestCase() { delete g_folders; }
    void init() { g_folders->ClearSettings(); }

    // A non-modal window: the main window stays usable behind it.
    void opensFromTheMenuWithoutBlocking()
    {
        TUiFixture f;
        TWindow w(f);
        QVERIFY(w.W);
        QVERIFY(w.W->isVisible());
        QVERIFY(!w.W->isModal());
        QCOMPARE(w.W->windowTitle(), QStringLiteral("Настройка видов топлива"));
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
    }

    // Until a read in this window "Записать" would wipe the controller's
    // table with an empty one: it is off.
    void readThenWriteBack()
    {
        TUiFixture f;
        TWindow w(f);
        QVERIFY(!w.W->bWrite->isEnabled());
        w.Press(w.W->bRead);
        QCOMPARE(f.Boxes.Texts(), QStringList());
        QVERIFY(w.W->bWrite->isEnabled());
        QCOMPARE(w.Column(fcNumber), (QStringList{"1", "2", "3"}));
        QCOMPARE(w.Column(fcCode), (QStringList{"92", "95", "50"}));
        QCOMPARE(w.Column(fcName), (QStringList{"АИ-92", "АИ-95", "ДТ"}));
        QCOMPARE(w.Column(fcPrice), (QStringList{"52,35", "56,90", "61,10"}));
        QCOMPARE(w.W->meFormat->text(), QStringLiteral("0 - 2"));

        QVERIFY(w.W->sgFuels->model()->setData(w.W->Model().index(2, fcName), QStringLiteral("ДТ зимнее")));
        QVERIFY(w.W->sgFuels->model()->setData(w.W->Model().index(2, fcPrice), QStringLiteral("63,4")));
        w.Press(w.W->bWrite);
        QCOMPARE(f.Boxes.Texts(), QStringList{"Параметры видов топлива записаны в устройство"});
        QCOMPARE(f.Boxes.Requests[0].Kind, TBoxRequest::bkInfo);
        QCOMPARE(SimFuelsOf(f.Engine.Device()),
                 Fuels(2, {{92, Price(523500), "АИ-92"}, {95, Price(569000), "АИ-95"}, {50, Price(634000), "ДТ зимнее"}}));
    }

    // One fuel written back as read, byte for byte: to controller 7401, 761,
    // 762, then 758, 760 and 759 of fuel 1.
    void writeRequestBytes()
    {
        TUiFixture f;
        SetSimFuels(f.Engine.Device(), Fuels(2, {{92, Price(523500), "АИ"}}));
        TWindow w(f);
        w.Press(w.W->bRead);
        w.Press(w.W->bWrite);
        QCOMPARE(f.Engine.Counters().LastRequest.toHex(' '),
                 QByteArray("d0 40 07 40 1a 2a e7 61 ea 2c 02 ae 76 2e a1 c0 2a e7 58 ea 92 c0 2a e7 60 ea 52 35 f2 c0 2a e7 "
                            "59 eb f4 93 52 dd 72 7b"));
    }

    // No fuel types: no rows. Deleting the only one and writing leaves the
    // controller with none, deliberately.
    void emptyTables()
    {
        TUiFixture f;
        SetSimFuels(f.Engine.Device(), Fuels(2, {{92, Price(523500), "АИ"}}));
        TWindow w(f);
        w.Press(w.W->bRead);
        w.Select(0);
        w.W->sbDel->click();
        QCOMPARE(w.W->Model().rowCount(), 0);
        w.Press(w.W->bWrite);
        QCOMPARE(SimFuelsOf(f.Engine.Device()), Fuels(2, {}));
        w.Press(w.W->bRead);
        QCOMPARE(w.W->Model().rowCount(), 0);
        QVERIFY(w.W->bWrite->isEnabled());
    }

    // The units digit is the decimals shown; the stored price stays.
    void formatDigitsChangeTheDecimals()
    {
        TUiFixture f;
        SetSimFuels(f.Engine.Device(), Fuels(42, {{92, Price(455000), "АИ"}}));
        TWindow w(f);
        w.Press(w.W->bRead);
        QCOMPARE(w.W->meFormat->text(), QStringLiteral("4 - 2"));
        QCOMPARE(w.Cell(0, fcPrice), QStringLiteral("45,50"));
        w.W->meFormat->setFocus();
        w.W->meFormat->setCursorPosition(4);
        QTest::keyClick(w.W->meFormat, Qt::Key_3);
        QCOMPARE(w.W->meFormat->text(), QStringLiteral("4 - 3"));
        QCOMPARE(w.Cell(0, fcPrice), QStringLiteral("45,500"));
        QCOMPARE(w.W->Model().Table().Fuels().PriceFormat, 43);
        QCOMPARE(w.W->Model().Table().Fuels().Fuels[0].Price, Price(455000));
    }

    // A code or price that does not convert leaves the cell; a name is always taken.
    void cellTexts()
    {
        TUiFixture f;
        TWindow w(f);
        w.Press(w.W->bRead);
        QAbstractItemModel* m = w.W->sgFuels->model();
        QVERIFY(!m->setData(w.W->Model().index(0, fcPrice), QStringLiteral("abc")));
        QVERIFY(!m->setData(w.W->Model().index(0, fcCode), QStringLiteral("9x")));
        QVERIFY(m->setData(w.W->Model().index(0, fcName), QString()));
        QCOMPARE(w.Cell(0, fcPrice), QStringLiteral("52,35"));
        QCOMPARE(w.Cell(0, fcCode), QStringLiteral("92"));
        QCOMPARE(w.Cell(0, fcName), QString());
        QVERIFY(!(m->flags(w.W->Model().index(0, fcNumber)) & Qt::ItemIsEditable));
        QCOMPARE(m->data(w.W->Model().index(0, fcPrice), Qt::EditRole).toString(), QStringLiteral("52,35"));
    }

    // Up on the first row and down on the last do nothing; the current row
    // moves with its fuel.
    void rows()
    {
        TUiFixture f;
        TWindow w(f);
        w.Press(w.W->bRead);
        w.Select(0);
        w.W->sbUp->click();
        w.Select(2);
        w.W->sbDown->click();
        QCOMPARE(w.Column(fcCode), (QStringList{"92", "95", "50"}));
        w.W->sbUp->click();
        QCOMPARE(w.Column(fcCode), (QStringList{"92", "50", "95"}));
        QCOMPARE(w.W->sgFuels->currentIndex().row(), 1);
        w.W->sbAdd->click();
        QCOMPARE(w.Column(fcCode), (QStringList{"92", "50", "95", "0"}));
        QCOMPARE(w.W->sgFuels->currentIndex(), w.W->Model().index(3, fcCode));
        QCOMPARE(w.Column(fcNumber), (QStringList{"1", "2", "3", "4"}));
        w.Select(0);
        w.W->sbDel->click();
        QCOMPARE(w.Column(fcCode), (QStringList{"50", "95", "0"}));
        QCOMPARE(w.Column(fcNumber), (QStringList{"1", "2", "3"}));
    }

    // Without an ID the read runs the identification first; when that finds
    // no controller, nothing else goes out.
    void identificationFirst()
    {
        TUiFixture f;
        TWindow w(f, false);
        QCOMPARE(f.Driver().DeviceId(), 0u);
        w.Press(w.W->bRead);
        QCOMPARE(f.Form->IdText(), QStringLiteral("7401"));
        QCOMPARE(w.W->Model().rowCount(), 3);
    }
    void identificationFails()
    {
        TUiFixture f;
        TWindow w(f, false);
        f.Driver().Channel()->SetTimeout(100);
        f.Engine.Faults().DropAnswers(1000);
        w.Press(w.W->bRead);
        QCOMPARE(f.Form->IdText(), QString());
        QCOMPARE(w.W->Model().rowCount(), 0);
        QVERIFY(!w.W->bWrite->isEnabled());
        // The ID read says why in the status bar; a fuel read would have
        // failed too, in a box.
        QCOMPARE(f.Boxes.Texts(), QStringList());
    }

    // A refused write (a name the controller cannot keep) says why, and the
    // controller keeps its table.
    void writeRefused()
    {
        TUiFixture f;
        TWindow w(f);
        w.Press(w.W->bRead);
        w.W->sgFuels->model()->setData(w.W->Model().index(1, fcName), QString(33, u'Ж'));
        f.Engine.ResetCounters();
        w.Press(w.W->bWrite);
        QCOMPARE(f.Boxes.Texts(), QStringList{"Вид топлива 2: название длиннее 32 символов"});
        QCOMPARE(f.Engine.Counters().RequestsReceived, qint64(0));
        QCOMPARE(SimFuelsOf(f.Engine.Device()).Count(), 3);
    }

    // Another batch holds the driver: the window says so and changes nothing.
    void busyDriver()
    {
        TUiFixture f;
        TWindow w(f);
        w.Press(w.W->bRead);
        {
            THeldBatch held(f.Bench());
            w.W->bRead->click();
            w.W->bWrite->click();
            QCOMPARE(f.Boxes.Texts(), (QStringList{"Драйвер занят", "Драйвер занят"}));
        }
        QTRY_VERIFY(!f.Driver().IsBusy());
        QCOMPARE(w.W->Model().rowCount(), 3);
    }
};

QTEST_MAIN(TFuelSetupWindowTest)
#include "test_fuel_setup_window.moc"
