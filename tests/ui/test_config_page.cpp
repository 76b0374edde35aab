// The configuration page against the in-process simulator: the grid after a
// read, which cells can be edited, typing, Tab, space and clicks on a hose
// cell, the tank menu, and saving with the check before it.

#include "ui_fixture.h"

#include "sim/sim_config.h"
#include "ui/pages/conf_grid.h"
#include "ui/pages/conf_grid_delegate.h"
#include "ui/pages/conf_grid_model.h"
#include "ui/pages/config_page.h"

#include <QMenu>
#include <QPushButton>

namespace {

// Created once for the test case; init clears its settings before each test.
TPrivateFolders* g_folders = nullptr;

// Builds a simulator hose from address, fuel, tank and in-use flag, which defaults to in use.
TSimConfHose Hose(int addr, int fuel, int tank, int inUse = 1)
{
    return {addr, fuel, tank, inUse};
}

// Side 1 with three hoses, side 2 with one.
TSimConfig ThreeAndOne(int tankCount)
{
    TSimConfig c;
    // Side 11 has hoses at addresses 1, 2 and 3, the third with tank 0 and out of use. Side 12 has
    // one hose at address 4, with fuel 1 and tank 1.
    c.Sides = {{11, {Hose(1, 0, 1), Hose(2, 1, 2), Hose(3, 2, 0, 0)}}, {12, {Hose(4, 1, 1)}}};
    c.TankCount = tankCount;
    c.Protocols = {QStringLiteral("Протокол А")};
    return c;
}

struct TPage {
    // Reaches the configuration page, its grid and the grid's model through the fixture's main
    // window. The helpers map 1-based side and hose numbers to model indexes.
    explicit TPage(TUiFixture& f)
        : F(f)
        , Page(qobject_cast<TConfigPage*>(f.Form->Page(tsConfig)))
        , Grid(Page->Grid())
        , Model(Grid->GridModel())
    {
    }
    // "Считать конфигурацию" (after the ID, when there is none); returns
    // once the read has ended.
    void Read() const
    {
        QTest::mouseClick(Page->ReadButton(), Qt::LeftButton);
        // Waits, within QTRY_VERIFY's timeout, until the bench is idle, so the grid holds the read
        // result when this returns.
        QTRY_VERIFY(F.Bench().Idle());
    }
    // The row is side - 1, so side 12's header sits at row 11.
    QModelIndex Cell(int side, int column) const { return Model->index(side - 1, column); }
    // Hose 1 lies in column colFirstHose.
    QModelIndex HoseCell(int side, int hose) const { return Cell(side, TConfGridModel::colFirstHose + hose - 1); }
    THoseCellLayout Layout(const QModelIndex& index) const
    {
        // Gives the parts of a hose cell (check box, upper and lower half, tank box, strip) for
        // its current rectangle, with no tank box when the model has no tanks.
        return HoseCellLayout(Grid->visualRect(index), Model->TankCount() > 0, Grid->fontMetrics());
    }
    void Click(const QPoint& at) const { QTest::mouseClick(Grid->viewport(), Qt::LeftButton, {}, at); }
    // Keys go to the grid, or to its editor once that is open.
    void Type(const QString& text) const
    {
        for (QChar c : text) {
            // The target is chosen per character, because one key on the grid can open the editor
            // and the keys after it must reach that editor.
            QWidget* target = Grid->Delegate()->OpenEditor() ? static_cast<QWidget*>(Grid->Delegate()->OpenEditor())
                                                             : static_cast<QWidget*>(Grid);
            // Only Latin-1 characters can be sent this way.
            QTest::keyClick(target, c.toLatin1());
        }
    }

    TUiFixture& F;
    TConfigPage* Page;
    TConfGrid* Grid;
    TConfGridModel* Model;
};

} // namespace

class TConfigPageTest : public QObject {
    Q_OBJECT

private:
    // A shown main window on the simulator with config, the link open and the
    // configuration read.
    std::unique_ptr<TUiFixture> ReadFixture(const TSimConfig& config)
    {
        auto f = std::make_unique<TUiFixture>();
        SetSimConfig(f->Engine.Device(), config);
        f->Form->show();
        // Returns null when the window never becomes exposed; each caller checks the result with
        // QVERIFY.
        if (!QTest::qWaitForWindowExposed(f->Form.get()))
            return nullptr;
        f->OpenLink();
        TPage(*f).Read();
        return f;
    }

private slots:
    void initTestCase() { g_folders = new TPrivateFolders; }
    void cleanupTestCase() { delete g_folders; }
    void init() { g_folders->ClearSettings(); }

    void readFillsTheGrid()
    {
        TUiFixture f;
        TPage p(f);
        // Before the link is open the grid and the read button are disabled. After the link opens,
        // saving stays off until a read.
        QVERIFY(!p.Grid->isEnabled());
        QVERIFY(!p.Page->ReadButton()->isEnabled());
        f.OpenLink();
        QVERIFY(!p.Page->SaveButton()->isEnabled());
        p.Read();
        QCOMPARE(f.Form->StatusText(), QStringLiteral("Конфигурация считана"));
        QVERIFY(p.Grid->isEnabled());
        QVERIFY(p.Page->SaveButton()->isEnabled());
        // The default controller: sides 1 and 2 with two hoses each, three tanks.
        QCOMPARE(p.Grid->currentIndex(), p.HoseCell(1, 1));
        QCOMPARE(p.HoseCell(2, 2).data(TConfGridModel::AddrRole).toInt(), 4);
        // The display text puts the address and the fuel name on two lines. The accessible text
        // spells out address, fuel, tank and in-use state.
        QCOMPARE(p.HoseCell(2, 2).data(Qt::DisplayRole).toString(), QStringLiteral("4\nГФ"));
        QCOMPARE(p.HoseCell(2, 2).data(Qt::AccessibleTextRole).toString(),
                 QStringLiteral("адрес 4, топливо ГФ, емкость 3, используется"));
        QCOMPARE(p.Cell(2, TConfGridModel::colSideAddr).data(Qt::DisplayRole).toInt(), 2);
        QCOMPARE(p.Cell(1, TConfGridModel::colHoseCount).data(Qt::DisplayRole).toInt(), 2);
        QCOMPARE(p.Model->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Рукав 1"));
        QCOMPARE(p.Model->headerData(11, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("Сторона 12"));
        QStringList tanks;
        for (QAction* a : p.Grid->TankMenu()->actions())
            tanks << a->text();
        QCOMPARE(tanks, (QStringList{QStringLiteral("Емкость 1"), QStringLiteral("Емкость 2"), QStringLiteral("Емкость 3")}));
        // Right after a read, no cell is marked as differing from what was read.
        for (int row = 0; row < kMaxSides; ++row)
            for (int column = 0; column < TConfGridModel::kColumnCount; ++column)
                QVERIFY(!p.Model->index(row, column).data(TConfGridModel::DiffersRole).toBool());
    }

    void editableCellsFollowTheCounts_data()
    {
        QTest::addColumn<bool>("sideAddresses");
        QTest::newRow("with side addresses") << true;
        QTest::newRow("without side addresses") << false;
    }
    void editableCellsFollowTheCounts()
    {
        QFETCH(bool, sideAddresses);
        TUiFixture f;
        SetSimConfig(f.Engine.Device(), ThreeAndOne(2));
        // Having the simulator refuse register 102 must leave the side address column empty and
        // read-only.
        if (!sideAddresses)
            RefuseSimConfigRegister(f.Engine.Device(), 102);
        f.OpenLink();
        TPage p(f);
        p.Read();
        const auto editable = [&](int side, int column) {
            return bool(p.Cell(side, column).flags() & Qt::ItemIsEditable);
        };
        // Editability follows each side's hose count. Side 1's third hose is editable though out
        // of use, but its fourth is not; side 2 has one hose and side 3 none. The hose count
        // column itself is never editable.
        QVERIFY(editable(1, TConfGridModel::colFirstHose + 2));
        QVERIFY(!editable(1, TConfGridModel::colFirstHose + 3));
        QVERIFY(editable(2, TConfGridModel::colFirstHose));
        QVERIFY(!editable(2, TConfGridModel::colFirstHose + 1));
        QVERIFY(!editable(3, TConfGridModel::colFirstHose));
        QVERIFY(!editable(1, TConfGridModel::colHoseCount));
        QCOMPARE(editable(1, TConfGridModel::colSideAddr), sideAddresses);
        QCOMPARE(p.Cell(1, TConfGridModel::colSideAddr).data(Qt::DisplayRole).isValid(), sideAddresses);
        QVERIFY(!p.Cell(3, TConfGridModel::colSideAddr).data(Qt::DisplayRole).isValid());
        // A hose beyond the count is reported as not used.
        QVERIFY(!p.HoseCell(1, 4).data(TConfGridModel::UsedRole).toBool());
    }

    void typingStoresBytes()
    {
        auto f = ReadFixture(ThreeAndOne(2));
        QVERIFY(f);
        TPage p(*f);
        p.Grid->setCurrentIndex(p.HoseCell(1, 2));
        // The address is kept as a quint8, so 300 is stored as 300 - 256 = 44.
        p.Type(QStringLiteral("300"));
        QCOMPARE(f->Bench().Conf().Sides[0].Nozzles[1].addr, quint8(44));
        // The editor keeps what was typed.
        QCOMPARE(p.Grid->Delegate()->OpenEditor()->text(), QStringLiteral("300"));
        // Only the edited cell gets the differs mark.
        QVERIFY(p.HoseCell(1, 2).data(TConfGridModel::DiffersRole).toBool());
        QVERIFY(!p.HoseCell(1, 1).data(TConfGridModel::DiffersRole).toBool());
        // Letters never reach a field.
        p.Type(QStringLiteral("x"));
        QCOMPARE(p.Grid->Delegate()->OpenEditor()->text(), QStringLiteral("300"));
    }

    void fuelChangedAndBack()
    {
        auto f = ReadFixture(ThreeAndOne(2));
        QVERIFY(f);
        TPage p(*f);
        p.Grid->setCurrentIndex(p.HoseCell(2, 1));
        // Tab on the grid switches the cell to its fuel half.
        QTest::keyClick(p.Grid, Qt::Key_Tab);
        QCOMPARE(p.Grid->EditHalf(), TConfGrid::ehFuel);
        p.Type(QStringLiteral("5"));
        QCOMPARE(f->Bench().Conf().Sides[1].Nozzles[0].fuel, quint8(5));
        QCOMPARE(f->Bench().Conf().Sides[1].Nozzles[0].addr, quint8(4));
        QVERIFY(p.HoseCell(2, 1).data(TConfGridModel::DiffersRole).toBool());
        QTest::keyClick(p.Grid->Delegate()->OpenEditor(), Qt::Key_Backspace);
        // Fuel back at its read value 1 clears the mark, since the mark compares with what was
        // read rather than recording that an edit happened.
        p.Type(QStringLiteral("1"));
        QCOMPARE(f->Bench().Conf().Sides[1].Nozzles[0].fuel, quint8(1));
        QVERIFY(!p.HoseCell(2, 1).data(TConfGridModel::DiffersRole).toBool());
        // Tab in the editor moves it back to the address.
        QTest::keyClick(p.Grid->Delegate()->OpenEditor(), Qt::Key_Tab);
        QCOMPARE(p.Grid->EditHalf(), TConfGrid::ehAddress);
        QCOMPARE(p.Grid->Delegate()->OpenEditor()->text(), QStringLiteral("4"));
    }

    void clicksOnAHoseCell()
    {
        auto f = ReadFixture(ThreeAndOne(2));
        QVERIFY(f);
        TPage p(*f);
        const QModelIndex cell = p.HoseCell(1, 1);
        const THoseCellLayout layout = p.Layout(cell);
        // Space and a click on the check box switch the in-use flag.
        p.Grid->setCurrentIndex(cell);
        QTest::keyClick(p.Grid, Qt::Key_Space);
        // Hose 1 starts in use, as Hose defaults to. Space clears the flag, and the later click
        // sets it back and removes the mark.
        QVERIFY(!f->Bench().Conf().Sides[0].Nozzles[0].active);
        QVERIFY(cell.data(TConfGridModel::DiffersRole).toBool());
        p.Click(layout.Check.center());
        QVERIFY(f->Bench().Conf().Sides[0].Nozzles[0].active);
        QVERIFY(!cell.data(TConfGridModel::DiffersRole).toBool());
        // The lower half right of the strip is the fuel, the upper the address.
        p.Click(layout.Lower.center());
        QCOMPARE(p.Grid->EditHalf(), TConfGrid::ehFuel);
        p.Click(layout.Upper.center());
        QCOMPARE(p.Grid->EditHalf(), TConfGrid::ehAddress);
        // The tank box opens the tank menu with the hose's tank checked.
        p.Click(layout.Tank.center());
        QTRY_VERIFY(p.Grid->TankMenu()->isVisible());
        const QList<QAction*> items = p.Grid->TankMenu()->actions();
        // Side 1's first hose has tank 1, so the first item is checked; triggering the second item
        // sets tank 2.
        QVERIFY(items[0]->isChecked());
        items[1]->trigger();
        p.Grid->TankMenu()->close();
        QCOMPARE(f->Bench().Conf().Sides[0].Nozzles[0].Tank, quint8(2));
    }

    void noTankBoxWithoutTanks()
    {
        auto f = ReadFixture(ThreeAndOne(0));
        QVERIFY(f);
        TPage p(*f);
        const QModelIndex cell = p.HoseCell(1, 1);
        const THoseCellLayout layout = p.Layout(cell);
        // With no tanks the layout has no tank box.
        QVERIFY(layout.Tank.isEmpty());
        // The menu would show within the click.
        p.Click(QPoint(layout.Strip.center().x(), layout.Strip.bottom() - 3));
        QVERIFY(!p.Grid->TankMenu()->isVisible());
        // The tank menu gets no items, and the accessible text leaves out the tank.
        QVERIFY(p.Grid->TankMenu()->actions().isEmpty());
        QVERIFY(!cell.data(Qt::AccessibleTextRole).toString().contains(QStringLiteral("емкость")));
    }

    void saveRefusesDuplicates()
    {
        auto f = ReadFixture(ThreeAndOne(2));
        QVERIFY(f);
        TPage p(*f);
        // Hose 2 of side 1 gets address 1, which hose 1 already has.
        p.Model->setData(p.HoseCell(1, 2), 1, TConfGridModel::AddrRole);
        const qint64 before = f->Engine.Counters().RequestsReceived;
        QTest::mouseClick(p.Page->SaveButton(), Qt::LeftButton);
        QCOMPARE(f->Boxes.Texts(), QStringList{QStringLiteral("Рукав 2 на стороне 1 - дублирующийся адрес")});
        QCOMPARE(f->Boxes.Requests.last().Kind, TBoxRequest::bkWarning);
        // The check runs before anything is sent: the simulator received no request and still
        // holds 2 in the value checked.
        QCOMPARE(f->Engine.Counters().RequestsReceived, before);
        QCOMPARE(f->Engine.Device().Values(QStringLiteral("108.2")).value(0).toInt(), 2);
    }

    void saveWritesAndClearsTheMarks()
    {
        auto f = ReadFixture(ThreeAndOne(2));
        QVERIFY(f);
        TPage p(*f);
        // One hose address and one side address are changed before saving.
        p.Model->setData(p.HoseCell(2, 1), 9, TConfGridModel::AddrRole);
        p.Model->setData(p.Cell(1, TConfGridModel::colSideAddr), 21, TConfGridModel::AddrRole);
        QVERIFY(p.Cell(1, TConfGridModel::colSideAddr).data(TConfGridModel::DiffersRole).toBool());
        QTest::mouseClick(p.Page->SaveButton(), Qt::LeftButton);
        QCOMPARE(f->Form->StatusText(), QStringLiteral("Конфигурация сохранена"));
        QVERIFY(!p.HoseCell(2, 1).data(TConfGridModel::DiffersRole).toBool());
        QVERIFY(!p.Cell(1, TConfGridModel::colSideAddr).data(TConfGridModel::DiffersRole).toBool());
        // The configuration the simulator now holds shows both values written.
        const auto written = SimConfigOf(f->Engine.Device());
        QVERIFY(written);
        QCOMPARE(written->Sides[1].Hoses[0].Addr, 9);
        QCOMPARE(written->Sides[0].Addr, 21);
    }

    void saveFailureKeepsTheMarks()
    {
        auto f = ReadFixture(ThreeAndOne(2));
        QVERIFY(f);
        TPage p(*f);
        // Makes the simulator fail a write, so saving ends in an error.
        f->Engine.Device().SetWriteError(QStringLiteral("108"), QStringLiteral("3"));
        p.Model->setData(p.HoseCell(1, 1), 7, TConfGridModel::AddrRole);
        QTest::mouseClick(p.Page->SaveButton(), Qt::LeftButton);
        QVERIFY2(f->Form->StatusText().startsWith(QStringLiteral("Ошибка: ")), qPrintable(f->Form->StatusText()));
        QCOMPARE(f->Form->StatusColor(), QColor(Qt::yellow));
        // A failed save keeps the differs mark on the edited cell.
        QVERIFY(p.HoseCell(1, 1).data(TConfGridModel::DiffersRole).toBool());
    }
};

QTEST_MAIN(TConfigPageTest)
#include "test_config_page.moc"
