// The extension-device window against the in-process simulator (a level
// gauge, a touch keyboard and a module of a type the tool does not know):
// the module list, the parameter tree read, edited and written, the
// calibration table read, written and resumed, imported, dropped and
// exported, its curve with the points that do not rise, the arbitrary request, the status line, and what is refused
// before anything is sent. What the modules were asked is logged on the
// simulator's side, decoded from the requests as they came over the wire.

#include "ui_fixture.h"

#include "model/tarir_files.h"
#include "protocol/exceptions.h"
#include "operations/module_params.h"
#include "sim/sim_module.h"
#include "sim_module_log.h"
#include "test_helpers.h"
#include "ui/service/module_param_model.h"
#include "ui/service/module_window.h"
#include "ui/service/tarir_chart.h"

#include <QComboBox>
#include <QLabel>
#include <QLineSeries>
#include <QScatterSeries>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTreeView>

namespace {

TPrivateFolders* g_folders = nullptr;

constexpr quint64 kGauge = 100000000001ULL;
constexpr quint64 kKeyboard = 2000001ULL;

enum TModuleRow { rowGauge, rowKeyboard, rowType7 };

struct TWindow {
    explicit TWindow(TUiFixture& fixture)
        : f(fixture)
        , W(f.Bench(), f.Form.get())
    {
        f.Engine.SetHandler(64, [this](TkhCommand& command, TSimDevice& device) {
            const QString line = Describe(command, true);
            if (!line.isEmpty())
                Asked << line;
            return SimModuleRequest(command, device);
        });
        f.OpenLink();
        W.RefreshModules();
        Idle();
    }

    // The driver lets a batch go a moment after its end was reported.
    void Idle() const { QTRY_VERIFY(f.Bench().Idle()); }
    void Click(QAbstractButton* button) const
    {
        Idle();
        button->click();
        Idle();
    }

    TModParamModel& Model() const { return W.ParamModel(); }
    TParam* Param(qint32 reg) const
    {
        for (TParam* p : Model().Params())
            if (p->FirstRegister() == reg)
                return p;
        return nullptr;
    }
    QString ValueCell(qint32 reg) const { return Model().IndexOf(Param(reg), TModParamModel::colValue).data().toString(); }
    bool TabShown(QWidget* tab) const { return W.Pages->isTabVisible(W.Pages->indexOf(tab)); }

    // Opens the value's editor the way moving onto its row does.
    QWidget* Editor(qint32 reg)
    {
        const QModelIndex value = Model().IndexOf(Param(reg), TModParamModel::colValue);
        W.vstList->setCurrentIndex(QModelIndex());
        W.vstList->setCurrentIndex(value.siblingAtColumn(TModParamModel::colName));
        return W.vstList->indexWidget(value);
    }
    void Type(qint32 reg, const QString& text)
    {
        // A write refused as "Драйвер занят" would send nothing.
        Idle();
        auto* edit = qobject_cast<QLineEdit*>(Editor(reg));
        QVERIFY(edit);
        edit->clear();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
        Idle();
    }

    TSimTarirTank Tank(qint32 tank) const { return SimModuleOf(f.Engine.Device(), kGauge)->Tanks.value(tank); }

    TUiFixture& f;
    TfModExt W;
    QStringList Asked;
};

TTarirData Points(int n)
{
    TTarirData t;
    for (int i = 0; i < n; ++i)
        t << TTarirPoint{i * 10, TCurrency{qint64(i) * 25000}};
    return t;
}

QMimeData* Files(const QStringList& paths)
{
    auto* mime = new QMimeData;
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls << QUrl::fromLocalFile(p);
    mime->setUrls(urls);
    return mime;
}

// Whether the window takes the files dropped on it, and what it did with them.
bool Drop(TfModExt& w, const QStringList& paths)
{
    std::unique_ptr<QMimeData> mime(Files(paths));
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &drop);
    return drop.isAccepted();
}

} // namespace

class TModuleWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { g_folders = new TPrivateFolders; }
    void cleanupTestCase() { delete g_folders; }
    void init() { g_folders->ClearSettings(); }

    void listsModulesAndBuildsTheirTrees()
    {
        TUiFixture f;
        TWindow w(f);
        QCOMPARE(w.W.cbModList->count(), 3);
        QCOMPARE(w.W.cbModList->itemText(rowGauge), QStringLiteral("ID: 100000000001 (Kelvo-550)"));
        QCOMPARE(w.W.cbModList->itemText(rowKeyboard), QStringLiteral("ID: 2000001 (Серия Kelvo-540)"));
        QCOMPARE(w.W.cbModList->itemText(rowType7), QStringLiteral("ID: 3000007 (Тип 7)"));
        QVERIFY(w.Asked.isEmpty());

        // The first module is chosen: a gauge, with its table tab.
        QCOMPARE(w.W.cbModList->currentIndex(), int(rowGauge));
        QCOMPARE(w.Model().rowCount(), 2);
        QCOMPARE(w.Model().index(0, 0).data().toString(), QStringLiteral(" Параметры устройства"));
        QCOMPARE(w.Model().index(1, 0).data().toString(), QStringLiteral(" Параметры уровнемера"));
        QCOMPARE(w.Model().Params().size(), 4 + 9);
        QCOMPARE(w.W.lNum->text(), QStringLiteral("№ уровнемера"));
        QCOMPARE(w.W.seNum->maximum(), 12);
        QVERIFY(w.TabShown(w.W.tsCaliber));
        QVERIFY(w.W.bReadAll->isEnabled());

        w.W.Pages->setCurrentWidget(w.W.tsCaliber);
        w.W.SelectModule(rowKeyboard);
        QCOMPARE(w.W.lNum->text(), QStringLiteral("№ клавиши"));
        QCOMPARE(w.W.seNum->maximum(), 16);
        QCOMPARE(w.Model().index(1, 0).data().toString(), QStringLiteral(" Параметры кнопки"));
        QVERIFY(!w.TabShown(w.W.tsCaliber));
        QCOMPARE(w.W.Pages->currentWidget(), w.W.tsParams);

        w.W.SelectModule(rowType7);
        QCOMPARE(w.Model().rowCount(), 0);
        QVERIFY(!w.W.bReadAll->isEnabled());
        QVERIFY(!w.W.seNum->isEnabled());
        QCOMPARE(w.W.lNum->text(), QStringLiteral("№ клавиши"));
        QVERIFY(!w.TabShown(w.W.tsCaliber));
    }

    void noModuleRefusesWhatNeedsOne()
    {
        TUiFixture f;
        TWindow w(f);
        for (quint64 id : {kGauge, kKeyboard, quint64(3000007)})
            RemoveSimModule(f.Engine.Device(), id);
        w.W.RefreshModules();
        w.Idle();
        QCOMPARE(w.W.cbModList->count(), 0);
        QCOMPARE(w.W.StatusText(), f.Driver().ErrorText(1, QStringLiteral("5")).trimmed());
        QVERIFY(w.W.StatusShowsError());
        // The gauge's rows stay, but there is nothing to ask.
        QCOMPARE(w.Model().Params().size(), 13);
        f.Boxes.Requests.clear();
        w.Click(w.W.bReadAll);
        w.W.eParCode->setText(QStringLiteral("620"));
        w.Click(w.W.bRandRead);
        w.Click(w.W.bRCaliber);
        QCOMPARE(f.Boxes.Texts(), QStringList(3, kNoModuleText));
        QVERIFY(w.Asked.isEmpty());
    }

    // While another batch holds the driver every exchange of the window is
    // refused with "Драйвер занят": nothing is asked, and the window is left
    // as it was (no progress box, no half-written table).
    void exchangesRefusedWhileBusy()
    {
        TUiFixture f;
        TWindow w(f);
        w.W.Pages->setCurrentWidget(w.W.tsCaliber);
        w.Click(w.W.bRCaliber);
        w.W.eParCode->setText(QStringLiteral("620"));
        w.Click(w.W.bRandRead);
        QVERIFY(w.W.bWCaliber->isEnabled());
        QVERIFY(w.W.bRandWrite->isEnabled());
        w.Asked.clear();
        const QString status = w.W.StatusText();

        THeldBatch held(f.Bench());
        const QList<QAbstractButton*> buttons{w.W.sbModList, w.W.bReadAll,  w.W.bRCaliber,
                                              w.W.bWCaliber, w.W.bRandRead, w.W.bRandWrite};
        for (QAbstractButton* b : buttons) {
            f.Form->ShowStatus(QString());
            b->click();
            QVERIFY2(f.Form->StatusText() == QStringLiteral("Драйвер занят"), qPrintable(b->objectName()));
        }
        // A value typed into the tree is not written either.
        w.W.Pages->setCurrentWidget(w.W.tsParams);
        f.Form->ShowStatus(QString());
        auto* edit = qobject_cast<QLineEdit*>(w.Editor(618));
        QVERIFY(edit);
        edit->clear();
        QTest::keyClicks(edit, QStringLiteral("5"));
        QTest::keyClick(edit, Qt::Key_Return);
        QTRY_COMPARE(f.Form->StatusText(), QStringLiteral("Драйвер занят"));
        QCOMPARE(w.ValueCell(618), QString());

        QCOMPARE(w.W.cbModList->count(), 3);
        QCOMPARE(w.W.bWCaliber->text(), QStringLiteral("Записать"));
        QCOMPARE(w.W.StatusText(), status);
        QVERIFY(!QApplication::activeModalWidget());
        held.Release();
        w.Idle();
        QVERIFY(w.Asked.isEmpty());
    }

    void garbageSlotIsSkipped()
    {
        TUiFixture f;
        f.Engine.Device().SetRegister(QStringLiteral("617.1.1.9"), vtString, {QStringLiteral("мусор")});
        TWindow w(f);
        QCOMPARE(w.W.cbModList->count(), 3);
        QVERIFY(w.W.StatusText().isEmpty());
    }

    void readsAllWithStatusesAndSeriesCutShort()
    {
        TUiFixture f;
        TWindow w(f);
        w.W.seNum->setValue(2);
        w.Click(w.W.bReadAll);
        QCOMPARE(w.Asked.size(), 13);
        QCOMPARE(w.Asked[0], QStringLiteral("read 53"));
        QVERIFY(w.Asked.contains(QStringLiteral("read 620.-15.2")));
        QCOMPARE(w.ValueCell(53), QStringLiteral("3021"));
        QCOMPARE(w.ValueCell(620), QStringLiteral("0.861"));
        QCOMPARE(w.ValueCell(622), kStatusUnavailable);
        QCOMPARE(w.ValueCell(676), kStatusUnsupported); // the gauge has no density on tank 2
        QCOMPARE(w.W.StatusText(), QStringLiteral("Параметры считаны"));
        QVERIFY(!w.W.StatusShowsError());

        // A protected module ends the series: the rows after it are not
        // shown as read, those before keep what was read.
        EditSimModule(f.Engine.Device(), kGauge,
                      [](TSimModule& m) { m.Registers[SimRegKey(Addr(QStringLiteral("619.-15.2")))].Status = QStringLiteral("16"); });
        w.Click(w.W.bReadAll);
        QVERIFY(w.W.StatusShowsError());
        QCOMPARE(w.ValueCell(53), QStringLiteral("3021"));
        QCOMPARE(w.ValueCell(618), QStringLiteral("2"));
        QCOMPARE(w.ValueCell(620), QString());
        QCOMPARE(w.ValueCell(676), QString());

        // One row alone, by its double click.
        w.Asked.clear();
        w.W.ReadOne(w.Model().IndexOf(w.Param(621), TModParamModel::colName));
        QCOMPARE(w.Asked, QStringList{QStringLiteral("read 621.-15.2")});
        QCOMPARE(w.ValueCell(621), QStringLiteral("11.000"));
        QCOMPARE(w.W.StatusText(), QStringLiteral("Параметр считан"));
    }

    void editsAndWritesInPlace()
    {
        TUiFixture f;
        TWindow w(f);
        w.Click(w.W.bReadAll);
        w.Asked.clear();

        w.Type(618, QStringLiteral("5"));
        QTRY_COMPARE(w.W.StatusText(), QStringLiteral("Параметр записан"));
        QVERIFY2(f.Boxes.Requests.isEmpty(), qPrintable(f.Boxes.Texts().join('|')));
        QCOMPARE(w.Asked, QStringList{QStringLiteral("write 618=5")});
        QCOMPARE(w.ValueCell(618), QStringLiteral("5"));

        // The same value again asks first; "Нет" sends nothing.
        w.Asked.clear();
        f.Boxes.Requests.clear();
        f.Boxes.Answer(false);
        w.Type(618, QStringLiteral("5"));
        QTRY_COMPARE(f.Boxes.Requests.size(), 1);
        QVERIFY(f.Boxes.Texts()[0].startsWith(QStringLiteral("Новое значение совпадает со старым. Все равно записать?\r\n\r\nOldValue: 5")));
        // Text that is no value is refused, and nothing is written.
        w.Type(618, QStringLiteral("five"));
        QTRY_COMPARE(f.Boxes.Requests.size(), 2);
        QCOMPARE(f.Boxes.Texts()[1], kBadParamValueText);
        QCOMPARE(w.ValueCell(618), QStringLiteral("5"));
        QVERIFY(w.Asked.isEmpty());

        // A list is picked from its items (the gauge measures in millimetres).
        QCOMPARE(w.ValueCell(619), QStringLiteral("миллиметры"));
        auto* box = qobject_cast<QComboBox*>(w.Editor(619));
        QVERIFY(box);
        box->setCurrentIndex(0);
        emit box->activated(0);
        QTest::keyClick(box, Qt::Key_Return);
        QTRY_COMPARE(w.Asked, QStringList{QStringLiteral("write 619=0")});
        QTRY_COMPARE(w.ValueCell(619), QStringLiteral("метры"));

        // Up and Down move the row from an editor, a closed drop-down's as a
        // line edit's; the editor left closes, the new row's opens, and
        // nothing is written.
        w.Asked.clear();
        box = qobject_cast<QComboBox*>(w.Editor(619));
        QVERIFY(box);
        const QModelIndex at619 = w.Model().IndexOf(w.Param(619), TModParamModel::colValue);
        const QModelIndex at618 = w.Model().IndexOf(w.Param(618), TModParamModel::colValue);
        QTest::keyClick(box->lineEdit(), Qt::Key_Up);
        QTRY_VERIFY(qobject_cast<QLineEdit*>(w.W.vstList->indexWidget(at618)));
        QCOMPARE(w.W.vstList->currentIndex().row(), at618.row());
        QVERIFY(!w.W.vstList->indexWidget(at619));
        QTest::keyClick(w.W.vstList->indexWidget(at618), Qt::Key_Down);
        QTRY_VERIFY(qobject_cast<QComboBox*>(w.W.vstList->indexWidget(at619)));
        QVERIFY(!w.W.vstList->indexWidget(at618));
        QCOMPARE(w.ValueCell(619), QStringLiteral("метры"));
        QVERIFY(w.Asked.isEmpty());

        // A write the module refuses keeps the value it has.
        EditSimModule(f.Engine.Device(), kGauge,
                      [](TSimModule& m) { m.Registers[SimRegKey(Addr(QStringLiteral("618")))].WriteError = QStringLiteral("8"); });
        w.Type(618, QStringLiteral("7"));
        QTRY_COMPARE(w.W.StatusText(), f.Driver().ErrorText(kModuleCommandCode, QStringLiteral("8")).trimmed());
        QVERIFY(w.W.StatusShowsError());
        QCOMPARE(w.ValueCell(618), QStringLiteral("5"));
        QCOMPARE(w.Param(618)->PendingValue.Item(0).toInt(), 5);
    }

    void onlyWritableValueCellsEdit()
    {
        TUiFixture f;
        TWindow w(f);
        w.Click(w.W.bReadAll);
        const TModParamModel& m = w.Model();
        const auto editable = [&m](const QModelIndex& i) { return bool(m.flags(i) & Qt::ItemIsEditable); };
        QVERIFY(editable(m.IndexOf(w.Param(618), TModParamModel::colValue)));
        QVERIFY(!editable(m.IndexOf(w.Param(618), TModParamModel::colName)));
        QVERIFY(!editable(m.IndexOf(w.Param(618), TModParamModel::colCode)));
        QVERIFY(!editable(m.IndexOf(w.Param(620), TModParamModel::colValue))); // read-only
        QVERIFY(!editable(m.index(0, TModParamModel::colValue)));             // a header
        w.W.seNum->setValue(2);
        w.Click(w.W.bReadAll);
        w.Param(618)->StatusText = kStatusUnsupported;
        QVERIFY(!editable(m.IndexOf(w.Param(618), TModParamModel::colValue)));
    }

    void readsWritesAndResumesTheTable()
    {
        TUiFixture f;
        TWindow w(f);
        w.W.Pages->setCurrentWidget(w.W.tsCaliber);
        QVERIFY(!w.W.bWCaliber->isEnabled());
        w.W.seNum2->setValue(2);
        w.Click(w.W.bRCaliber);
        QCOMPARE(w.W.StatusText(), QStringLiteral("Таблица тарировки считана"));
        QCOMPARE(w.W.Table().size(), 5);
        QCOMPARE(w.W.vstView->model()->rowCount(), 2);
        QCOMPARE(w.W.vstView->model()->index(1, 2).data().toString(), QStringLiteral("1000"));
        QCOMPARE(w.W.vstView->model()->index(1, 3).data().toString(), QStringLiteral("5650.25"));
        QCOMPARE(w.W.vstView->model()->index(1, 4).data().toString(), QString());
        QVERIFY(w.W.bWCaliber->isEnabled());

        // A table of 40 points that the module refuses from point 22 on.
        const QString csv = g_folders->Path() + QStringLiteral("/forty.csv");
        WriteTarirCsv(Points(40), csv);
        w.W.ImportTable(csv);
        QCOMPARE(w.W.Table().size(), 40);
        EditSimModule(f.Engine.Device(), kGauge, [](TSimModule& m) { m.RefuseRowsFrom = 22; });
        w.Asked.clear();
        w.Click(w.W.bWCaliber);
        QVERIFY(w.W.StatusShowsError());
        QVERIFY(w.W.StatusText().startsWith(QStringLiteral("Ошибка: ")));
        QCOMPARE(w.W.bWCaliber->text(), QStringLiteral("Продолжить"));
        const QStringList first = w.Asked.filter(QStringLiteral("rows "));
        QVERIFY(!first.isEmpty());

        EditSimModule(f.Engine.Device(), kGauge, [](TSimModule& m) { m.RefuseRowsFrom = 0; });
        w.Asked.clear();
        w.Click(w.W.bWCaliber);
        QCOMPARE(w.W.StatusText(), QStringLiteral("Таблица тарировки записана"));
        QCOMPARE(w.W.bWCaliber->text(), QStringLiteral("Записать"));
        // The rest went once, from where the first write stopped.
        const QStringList rest = w.Asked.filter(QStringLiteral("rows "));
        QVERIFY(!rest.isEmpty());
        QCOMPARE(rest.first(), QStringLiteral("rows 22-24"));
        QCOMPARE(rest.last(), QStringLiteral("rows 40-40"));
        QCOMPARE(rest.size(), 7);
        QCOMPARE(w.Tank(2).Rows, Points(40));
    }

    void tableFilesAndDrops()
    {
        TUiFixture f;
        TWindow w(f);
        const QString dir = g_folders->Path();
        w.Click(w.W.sbSave);
        QCOMPARE(f.Boxes.Texts(), QStringList{QStringLiteral("Нет данных для экспорта")});

        const QString xml = dir + QStringLiteral("/two.xml");
        g_folders->WriteFile(QStringLiteral("two.xml"), "<r><sensor number=\"3\"><value code=\"1\">10</value></sensor>"
                                                         "<sensor number=\"5\"><value code=\"2\">20</value><value code=\"3\">30</value></sensor></r>");
        // Files are taken on the table's page only, one at a time, .xml or .csv.
        QVERIFY(!Drop(w.W, {xml}));
        w.W.Pages->setCurrentWidget(w.W.tsCaliber);
        QVERIFY(!Drop(w.W, {dir + QStringLiteral("/table.txt")}));
        QVERIFY(!Drop(w.W, {xml, dir + QStringLiteral("/other.csv")}));
        f.Boxes.Requests.clear();
        f.Boxes.Answer(true, QStringLiteral("5"));
        QVERIFY(Drop(w.W, {xml}));
        QTRY_COMPARE(w.W.Table().size(), 2);
        QCOMPARE(w.W.Table()[1].Code, 3);
        QCOMPARE(f.Boxes.Requests.size(), 1);
        QCOMPARE(f.Boxes.Requests[0].Caption, QStringLiteral("Выберите номер сенсора"));
        QCOMPARE(f.Boxes.Requests[0].Text, QStringLiteral("Варианты:  3 5 "));
        QCOMPARE(f.Boxes.Requests[0].Value, QStringLiteral("3"));
        // Cancelled, the table stays.
        f.Boxes.Answer(false);
        w.W.ImportTable(xml);
        QCOMPARE(w.W.Table().size(), 2);

        const QString out = dir + QStringLiteral("/out.csv");
        w.W.ExportTable(out, false);
        QCOMPARE(w.W.StatusText(), QStringLiteral("Файл сохранен"));
        QCOMPARE(ReadTarirCsv(out), w.W.Table());

        // Duplicate codes: refused before anything is sent.
        g_folders->WriteFile(QStringLiteral("twice.csv"), "1,10\r\n1,20\r\n");
        w.W.ImportTable(dir + QStringLiteral("/twice.csv"));
        f.Boxes.Requests.clear();
        w.Asked.clear();
        w.Click(w.W.bWCaliber);
        QCOMPARE(f.Boxes.Requests.size(), 1);
        QVERIFY(w.Asked.isEmpty());

        // A broken file empties the table and says why.
        g_folders->WriteFile(QStringLiteral("broken.csv"), "1,10\r\nx,20\r\n");
        f.Boxes.Requests.clear();
        QVERIFY(Drop(w.W, {dir + QStringLiteral("/broken.csv")}));
        QTRY_COMPARE(f.Boxes.Requests.size(), 1);
        QVERIFY(f.Boxes.Texts()[0].contains(QStringLiteral("broken.csv")));
        QVERIFY(w.W.Table().isEmpty());
        QVERIFY(!w.W.bWCaliber->isEnabled());
        QCOMPARE(w.W.vstView->model()->rowCount(), 0);
    }

    // The curve holds the table's points in code order after every read and
    // import; the points where the volume does not rise are red and named.
    void curveFollowsTheTable()
    {
        const auto points = [](const QXYSeries* s) { return s->points(); };
        const auto curve = [](const TTarirData& table) {
            TTarirData sorted = table;
            SortByCode(sorted);
            QList<QPointF> out;
            for (const TTarirPoint& p : sorted)
                out.append(QPointF(p.Code, p.Value.ToDouble()));
            return out;
        };
        TUiFixture f;
        TWindow w(f);
        TTarirChart* chart = w.W.chTarir;
        QCOMPARE(chart->accessibleName(), QStringLiteral("Кривая тарировки"));
        QVERIFY(points(chart->Curve()).isEmpty());
        w.W.Pages->setCurrentWidget(w.W.tsCaliber);

        w.W.seNum2->setValue(3);
        w.Click(w.W.bRCaliber);
        QCOMPARE(w.W.Table().size(), 7);
        QCOMPARE(points(chart->Curve()), curve(w.W.Table()));
        QCOMPARE(points(chart->FaultPoints()), QList<QPointF>{QPointF(450, 1295)});
        QCOMPARE(w.W.StatusText(), QStringLiteral("Таблица не монотонна: точка 4"));
        QVERIFY(w.W.StatusShowsError());

        w.W.seNum2->setValue(1);
        w.Click(w.W.bRCaliber);
        QCOMPARE(points(chart->Curve()), curve(w.W.Table()));
        QVERIFY(points(chart->FaultPoints()).isEmpty());
        QCOMPARE(w.W.StatusText(), QStringLiteral("Таблица тарировки считана"));

        // A file out of code order: drawn in code order, a repeated level red.
        g_folders->WriteFile(QStringLiteral("mixed.csv"), "20,5\r\n0,0\r\n10,2.5\r\n10,3\r\n");
        w.W.ImportTable(g_folders->Path() + QStringLiteral("/mixed.csv"));
        QCOMPARE(points(chart->Curve()), (QList<QPointF>{{0, 0}, {10, 2.5}, {10, 3}, {20, 5}}));
        QCOMPARE(points(chart->FaultPoints()), QList<QPointF>{QPointF(10, 3)});
        QCOMPARE(w.W.StatusText(), QStringLiteral("Таблица не монотонна: точка 4"));
        QCOMPARE(chart->toolTip(), w.W.StatusText());

        // A rising import clears what was said of the table before.
        g_folders->WriteFile(QStringLiteral("rising.csv"), "0,0\r\n10,2.5\r\n");
        w.W.ImportTable(g_folders->Path() + QStringLiteral("/rising.csv"));
        QCOMPARE(points(chart->Curve()), (QList<QPointF>{{0, 0}, {10, 2.5}}));
        QVERIFY(points(chart->FaultPoints()).isEmpty());
        QCOMPARE(w.W.StatusText(), QString());

        // A broken file empties the table, and the curve with it.
        g_folders->WriteFile(QStringLiteral("broken2.csv"), "1,10\r\nx,20\r\n");
        QVERIFY_THROWS_EXCEPTION(EKelvoException, w.W.ImportTable(g_folders->Path() + QStringLiteral("/broken2.csv")));
        QVERIFY(points(chart->Curve()).isEmpty());
        QVERIFY(points(chart->FaultPoints()).isEmpty());
    }

    void arbitraryRequest()
    {
        TUiFixture f;
        TWindow w(f);
        w.W.Pages->setCurrentWidget(w.W.tsRandom);
        QVERIFY(!w.W.bRandWrite->isEnabled());

        // Refused before anything is sent.
        w.W.eParCode->setText(QStringLiteral("620.x"));
        w.Click(w.W.bRandRead);
        w.W.eParCode->setText(QStringLiteral("620.-32.1"));
        w.Click(w.W.bRandRead);
        QCOMPARE(f.Boxes.Texts(), (QStringList{QStringLiteral("Указан некорректный адрес регистра (620.x)"),
                                               QStringLiteral("Указан некорректный адрес регистра (620.-32.1)")}));
        QVERIFY(w.Asked.isEmpty());

        EditSimModule(f.Engine.Device(), kGauge, [](TSimModule& m) {
            TSimRegister r;
            r.Addr = Addr(QStringLiteral("9000.-15.2"));
            r.Type = vtReal;
            r.Values = {2.5};
            m.Registers[SimRegKey(r.Addr)] = r;
        });
        w.W.eParCode->setText(QStringLiteral(" 9000.-15.2 "));
        w.Click(w.W.bRandRead);
        QCOMPARE(w.Asked, QStringList{QStringLiteral("read 9000.-15.2")});
        QCOMPARE(w.W.eValue->text(), QStringLiteral("2.5"));
        QVERIFY(w.W.bRandWrite->isEnabled());

        w.W.eValue->setText(QStringLiteral("7,25"));
        w.Click(w.W.bRandWrite);
        QCOMPARE(w.W.StatusText(), QStringLiteral("Параметр записан"));
        QCOMPARE(SimModuleOf(f.Engine.Device(), kGauge)->Registers.value(SimRegKey(Addr(QStringLiteral("9000.-15.2")))).Values.value(0).toDouble(), 7.25);

        // Another address typed since the read: read it first.
        f.Boxes.Requests.clear();
        w.W.eParCode->setText(QStringLiteral("9000.-15.3"));
        w.Click(w.W.bRandWrite);
        w.W.eParCode->setText(QStringLiteral("9000.-15.2"));
        w.W.eValue->setText(QStringLiteral("seven"));
        w.Click(w.W.bRandWrite);
        QCOMPARE(f.Boxes.Texts(), (QStringList{kReadBeforeWriteText, QStringLiteral("Введено некорректное число")}));

        // A failed read forgets the type.
        w.W.eParCode->setText(QStringLiteral("9001"));
        w.Click(w.W.bRandRead);
        QVERIFY(w.W.StatusShowsError());
        QCOMPARE(w.W.eValue->text(), QString());
        QVERIFY(!w.W.bRandWrite->isEnabled());
    }

    void statusLineGoesRedAndClears()
    {
        TUiFixture f;
        TWindow w(f);
        w.W.eParCode->setText(QStringLiteral("9001"));
        w.Click(w.W.bRandRead);
        QVERIFY(w.W.StatusShowsError());
        QCOMPARE(w.W.StatusBar1->palette().color(QPalette::Window), TfModExt::kErrorBackground);
        QVERIFY(w.W.Timer1->isActive());
        QCOMPARE(w.W.Timer1->interval(), 4000);
        // Shortened only now: a loaded machine may take longer than a short
        // time-out to report the read; the test need not wait four seconds.
        w.W.Timer1->setInterval(50);
        QTRY_COMPARE(w.W.StatusText(), QString());
        QVERIFY(!w.W.StatusShowsError());
        QVERIFY(w.W.StatusBar1->palette().color(QPalette::Window) != TfModExt::kErrorBackground);
    }

    void openedFromTheMenuWithTheLinkOpen()
    {
        TUiFixture f;
        f.Form->show();
        TriggerMenu(*f.Form, QStringLiteral("Параметры дополнительных устройств"));
        QCOMPARE(f.Form->StatusText(), QStringLiteral("Канал связи не установлен"));
        f.OpenLink();
        int listed = -1;
        OnNextDialog<TfModExt>([&listed](TfModExt* w) { QTRY_COMPARE(w->cbModList->count(), 3); listed = w->cbModList->count(); });
        TriggerMenu(*f.Form, QStringLiteral("Параметры дополнительных устройств"));
        QCOMPARE(listed, 3);
    }
};

QTEST_MAIN(TModuleWindowTest)
#include "test_module_window.moc"
