// The parameters page against the in-process simulator: reading all values
// into the grouped list, the filters, reading and editing one parameter for
// every kind of value, "Отложенная запись", writing all with its exclusions,
// the selectors, the copy keys and the description icon.

#include "ui_fixture.h"

#include "model/param.h"
#include "operations/register_actions.h"
#include "ui/dialogs/param_description.h"
#include "ui/pages/param_editing.h"
#include "ui/pages/param_filter.h"
#include "ui/pages/param_model.h"
#include "ui/pages/param_tree.h"
#include "ui/pages/params_page.h"
#include "ui/dialogs/value_editor.h"
#include "workbench/selector_table.h"
#include "cli/cli_runner.h"
#include "protocol/kh_command.h"
#include "protocol/kh_parser.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace {

// Created once in initTestCase and deleted in cleanupTestCase. init clears its settings before
// every test, so no test starts from settings another test saved.
TPrivateFolders* g_folders = nullptr;

// The question the page puts through the message box when a value action needs a configuration
// that has not been read. Tests compare the recorded box texts against it word for word.
const QString kAskConfig = QStringLiteral("Конфигурация устройства не считана. Считать ее сейчас?");

// Holds plain pointers into the fixture's form and model, so an instance must not outlive the
// TUiFixture it was built from.
struct TPage {
    explicit TPage(TUiFixture& f)
        : F(f)
        , Page(qobject_cast<TParamsPage*>(f.Form->Page(tsParams)))
        , Model(Page->Model())
    {
    }

    // Walks the whole catalogue for the first parameter whose first register equals reg. It
    // returns nullptr when none matches, and the helpers below pass that on unchecked.
    TParam* Param(qint32 reg) const
    {
        TParamList& list = F.Bench().Catalogue();
        for (int i = 0; i < list.Count(); ++i)
            if (list.Items(i)->FirstRegister() == reg)
                return list.Items(i);
        return nullptr;
    }
    // The row text exactly as the user sees it, formatted under the Russian locale set in
    // initTestCase, e.g. "52,35" for a real.
    QString Text(qint32 reg) const { return Model->RowText(Param(reg)); }
    // Maps the source index through the filter proxy. The result is invalid when the filter hides
    // the row, and Shown relies on exactly that.
    QModelIndex Row(qint32 reg, int column = TParamModel::colNumber) const
    {
        return Page->Filter()->mapFromSource(Model->IndexOf(Param(reg), column));
    }
    bool Shown(qint32 reg) const { return Row(reg).isValid(); }
    // Captions of the groups shown, and how many rows each shows.
    QMap<QString, int> Groups() const
    {
        // The filter's top-level rows are the groups. Keying by caption means a group the filter
        // empties and drops vanishes from the map, which filters() checks through groupsGone.
        QMap<QString, int> groups;
        TParamFilter* filter = Page->Filter();
        for (int row = 0; row < filter->rowCount(); ++row) {
            const QModelIndex group = filter->index(row, 0);
            groups.insert(group.data().toString(), filter->rowCount(group));
        }
        return groups;
    }
    // Link open and configuration read; returns once both are done.
    void Prepare() const
    {
        // The configuration read needs an open link, so the order matters. WaitIdle lets the
        // read's batch finish before the test goes on.
        F.OpenLink();
        F.Bench().ReadConfig();
        WaitIdle();
    }
    // The batch's end handler has run when the click returns; the driver
    // takes a moment more to be free for the next batch, and work waiting
    // for the configuration goes on once it is.
    void ReadAll() const
    {
        QTest::mouseClick(Page->ReadAllButton(), Qt::LeftButton);
        WaitIdle();
    }
    void WriteAll() const
    {
        // Waits like ReadAll does, so the status text and simulator values checked afterwards are
        // the ones the write left.
        QTest::mouseClick(Page->WriteAllButton(), Qt::LeftButton);
        WaitIdle();
    }
    // The value editor for the parameter, acted on by fill, with OK.
    void Edit(qint32 reg, std::function<void(TfmPopup*)> fill) const
    {
        // The hook is registered before EditOne because EditOne itself brings up the editor. fill
        // sets the fields, and accept then acts as the OK button would.
        OnNextDialog<TfmPopup>([fill](TfmPopup* d) {
            fill(d);
            d->accept();
        });
        Page->EditOne(Param(reg));
    }
    // QTRY_VERIFY keeps the event loop running while it polls, so queued work proceeds. It fails
    // the test if the bench is not idle within QTest's default timeout.
    void WaitIdle() const { QTRY_VERIFY(F.Bench().Idle()); }

    TUiFixture& F;
    TParamsPage* Page;
    TParamModel* Model;
};

// Writes the default controller refuses with code 3 are taken for these tests.
void AcceptAllWrites(TUiFixture& f)
{
    // An empty error code removes the refusal for registers 500 and 628. Only these two are
    // touched, so tests that want other refusals, like writeAllLeavesOut, add them after this
    // call.
    f.Engine.Device().SetWriteError(QStringLiteral("500"), QString());
    f.Engine.Device().SetWriteError(QStringLiteral("628"), QString());
}


// The register writes (command 2) of the requests in an exchange log
// folder, each as its address and value arguments: what a request asks,
// without the destination and sequence nibble, which follow the link.
QStringList LoggedWrites(const QString& logDir)
{
    QStringList writes;
    // Walks the log folder and its subfolders. Every readable file's text is split on CRLF into
    // one pool of lines, and files that fail to open are skipped silently.
    QDirIterator files(logDir, QDir::Files, QDirIterator::Subdirectories);
    QStringList lines;
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly))
            lines << QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"));
    }
    for (const QString& line : lines) {
        // Only lines carrying the mark are taken; everything else in the log is skipped.
        const qsizetype mark = line.indexOf(QStringLiteral("  >> "));
        if (mark < 0)
            continue;
        TkhParser reader;
        // The five characters of the mark are skipped, and the hex that follows is decoded into a
        // frame and parsed as a whole frame.
        reader.Init(QByteArray::fromHex(line.mid(mark + 5).toLatin1()), TkhParser::pmFrame, 0);
        // A frame whose sequence cannot be read is dropped whole, so it adds no line to the
        // result.
        if (reader.ReadSeq() < 0)
            continue;
        // A frame may carry several commands. Each code-2 command becomes one line, and commands
        // with other codes are ignored.
        while (const auto cmd = reader.NextCommand()) {
            if (cmd->Code() != 2)
                continue;
            QStringList args;
            // Addresses become dotted text, strings become hex bytes, numbers become their real
            // value, and any other kind becomes its numeric kind. Two logs therefore compare equal
            // only when every argument matches in both kind and value.
            while (const TArgPtr arg = cmd->NextArg()) {
                if (arg->Kind() == TArgKind::RegAddr)
                    args << RegAddrText(static_cast<const TkhRegAddr&>(*arg).Addr);
                else if (arg->Kind() == TArgKind::String)
                    args << QString::fromLatin1(static_cast<const TkhString&>(*arg).Bytes.toHex());
                else if (arg->Kind() == TArgKind::Number)
                    args << QString::number(static_cast<const TkhNumber&>(*arg).ToReal());
                else
                    args << QString::number(int(arg->Kind()));
            }
            // Arguments are joined with single spaces. For example, register 127 written with the
            // number 5 gives "127 5".
            writes << args.join(QLatin1Char(' '));
        }
    }
    return writes;
}

} // namespace

// Each test builds its own TUiFixture, so it meets the default simulated controller. Settings are
// cleared in init.
class TParamsPageTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        g_folders = new TPrivateFolders;
        // The workstation's formats: a comma in reals, dates as 31.12.2015.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    }
    void cleanupTestCase() { delete g_folders; }
    void init() { g_folders->ClearSettings(); }

    // No configuration has been read yet, and the message box is told to answer yes. One click
    // must then ask exactly once, read the configuration and go on to the values.
    void readAllFillsTheList()
    {
        TUiFixture f;
        TPage p(f);
        f.OpenLink();
        // No configuration yet: the page asks, reads it, then the values.
        f.Boxes.Answer(true);
        p.ReadAll();
        QCOMPARE(f.Boxes.Texts(), QStringList{kAskConfig});
        QCOMPARE(f.Form->StatusText(), QStringLiteral("Все параметры считаны"));
        QCOMPARE(p.Text(52), QStringLiteral("7401"));
        QCOMPARE(p.Text(117), QStringLiteral("математически"));
        QCOMPARE(p.Text(124), QStringLiteral("52,35"));
        QCOMPARE(p.Text(385), kStatusUnavailable);
        QCOMPARE(p.Text(801), kStatusUnsupported);
        QCOMPARE(p.Text(445), QStringLiteral("2-2"));
        // Colours by access, grey for what the device lacks.
        QCOMPARE(p.Row(52, TParamModel::colValue).data(Qt::ForegroundRole).value<QColor>(), QColor(0, 128, 0));
        QVERIFY(!p.Row(127, TParamModel::colValue).data(Qt::ForegroundRole).isValid());
        // Hidden while "Скрывать неподдерживаемые" is ticked, as it is at first.
        QVERIFY(!p.Shown(801));
        // Unticking the box also clears the form's HideUnusedParams, so the box and the form
        // setting move together.
        p.Page->HideUnsupportedBox()->setChecked(false);
        QVERIFY(p.Shown(801));
        QVERIFY(!f.Form->HideUnusedParams());
        // Read straight from the source model rather than through the filter. The colour of an
        // unsupported value is the palette's disabled text colour.
        QCOMPARE(p.Model->IndexOf(p.Param(801), TParamModel::colValue).data(Qt::ForegroundRole).value<QColor>(),
                 QApplication::palette().color(QPalette::Disabled, QPalette::Text));
    }

    void readAllMovesWhatTheCatalogueReadMoves()
    {
        TUiFixture f;
        TPage p(f);
        p.Prepare();
        // The first ReadAll fills the catalogue, so both measured runs that follow start from the
        // same state.
        p.ReadAll();
        f.Engine.ResetCounters();
        p.ReadAll();
        const TSimCounters page = f.Engine.Counters();
        f.Engine.ResetCounters();
        // The same read built by hand: a TActionReadAllReg over the whole catalogue, with an empty
        // selection and a selector table made from the configuration. It must cost exactly the
        // requests and bytes the page's button costs.
        auto batch = f.Bench().NewBatch();
        batch->Add<TActionReadAllReg>(&f.Bench().Catalogue(), TSelectionSet(), MakeSelectorTable({}, f.Bench().Conf()));
        QVERIFY(f.Bench().RunBatchWithProgress(std::move(batch), QStringLiteral("..."), {}));
        QCOMPARE(page.RequestsReceived, f.Engine.Counters().RequestsReceived);
        QCOMPARE(page.BytesIn, f.Engine.Counters().BytesIn);
        QCOMPARE(page.BytesOut, f.Engine.Counters().BytesOut);
    }

    void rowBecomingUnsupportedHides()
    {
        TUiFixture f;
        TPage p(f);
        p.Prepare();
        p.ReadAll();
        QVERIFY(p.Shown(127));
        // The register now answers with status 5, which the next read takes as unsupported.
        // Because "Скрывать неподдерживаемые" starts ticked, the row leaves the filtered list.
        f.Engine.Device().SetRegisterStatus(QStringLiteral("127"), QStringLiteral("5"));
        p.ReadAll();
        QCOMPARE(p.Text(127), kStatusUnsupported);
        QVERIFY(!p.Shown(127));
    }

    void filters_data()
    {
        // item is the combo index, taken as a TParamFilter mode. shown and hidden are first
        // registers. groupsGone names groups present before the filter and absent after it.
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<qint32>>("shown");
        QTest::addColumn<QList<qint32>>("hidden");
        QTest::addColumn<QStringList>("groupsGone");
        QTest::newRow("all") << int(TParamFilter::fmAll) << QString() << QList<qint32>{52, 127, 508} << QList<qint32>{}
                             << QStringList();
        QTest::newRow("hide read-only") << int(TParamFilter::fmHideReadOnly) << QString() << QList<qint32>{127, 508}
                                        << QList<qint32>{52, 111} << QStringList();
        // The protocol group has no read-only parameter.
        QTest::newRow("hide writable") << int(TParamFilter::fmHideWritable) << QString() << QList<qint32>{52, 111}
                                       << QList<qint32>{127, 508}
                                       << QStringList{QStringLiteral("Параметры протокола")};
        // The lower-case pattern still finds names whatever their case. "Параметры емкости" loses
        // all its rows and disappears.
        QTest::newRow("by name, any case") << int(TParamFilter::fmName) << QStringLiteral("счетчик")
                                           << QList<qint32>{111, 112, 650} << QList<qint32>{52, 127}
                                           << QStringList{QStringLiteral("Параметры емкости")};
        // An editable name filter with nothing typed hides no row.
        QTest::newRow("by name, empty") << int(TParamFilter::fmName) << QString() << QList<qint32>{52, 127}
                                        << QList<qint32>{} << QStringList();
    }
    void filters()
    {
        QFETCH(int, item);
        QFETCH(QString, name);
        QFETCH(QList<qint32>, shown);
        QFETCH(QList<qint32>, hidden);
        QFETCH(QStringList, groupsGone);
        TUiFixture f;
        TPage p(f);
        QComboBox* box = p.Page->FilterBox();
        const QMap<QString, int> before = p.Groups();
        box->setCurrentIndex(item);
        // setCurrentIndex does not emit activated, which Qt emits only on user interaction. The
        // test emits it so the page's handler runs as it would on a real choice.
        emit box->activated(item);
        QCOMPARE(box->isEditable(), item == TParamFilter::fmName);
        if (box->isEditable()) {
            QCOMPARE(box->currentText(), QString());
            QCOMPARE(box->lineEdit()->placeholderText(), QStringLiteral("фильтр по названию..."));
            for (QChar c : name)
                QTest::sendKeyEvent(QTest::Click, box->lineEdit(), Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
        for (qint32 reg : shown)
            QVERIFY2(p.Shown(reg), qPrintable(QString::number(reg)));
        for (qint32 reg : hidden)
            QVERIFY2(!p.Shown(reg), qPrintable(QString::number(reg)));
        const QMap<QString, int> after = p.Groups();
        for (const QString& group : groupsGone) {
            QVERIFY(before.contains(group));
            QVERIFY2(!after.contains(group), qPrintable(group));
        }
        // Back to a plain choice.
        box->setCurrentIndex(TParamFilter::fmAll);
        emit box->activated(TParamFilter::fmAll);
        QVERIFY(!box->isEditable());
        QCOMPARE(p.Groups(), before);
    }

    void collapsedGroupsStayCollapsed()
    {
        TUiFixture f;
        TPage p(f);
        TParamTree* tree = p.Page->Tree();
        const QModelIndex device = p.Page->Filter()->index(0, 0);
        // The user collapses the first group, and ApplyFilter then rebuilds the filtered rows. The
        // collapse must survive while the second group stays expanded.
        tree->collapse(device);
        p.Page->ApplyFilter();
        QVERIFY(!tree->isExpanded(p.Page->Filter()->index(0, 0)));
        QVERIFY(tree->isExpanded(p.Page->Filter()->index(1, 0)));
        // Shading by place among the rows shown.
        const QModelIndex group = p.Page->Filter()->index(1, 0);
        // Shading alternates by place among the rows shown. The first row of the group is tinted,
        // and the second has no background at all.
        QCOMPARE(p.Page->Filter()->index(0, 2, group).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 252, 240));
        QVERIFY(!p.Page->Filter()->index(1, 2, group).data(Qt::BackgroundRole).isValid());
    }

    void readOne_data()
    {
        QTest::addColumn<qint32>("reg");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        // An empty status lets the simulator answer the real value. "5" and "5.2" both read as
        // unsupported, and "4.5" reads as temporarily unavailable.
        QTest::newRow("value") << 127 << QString() << QStringLiteral("3") << QStringLiteral("Параметр считан");
        QTest::newRow("not supported") << 127 << QStringLiteral("5") << kStatusUnsupported
                                       << QStringLiteral("Параметр не поддерживается");
        QTest::newRow("not supported, 5.2") << 127 << QStringLiteral("5.2") << kStatusUnsupported
                                            << QStringLiteral("Параметр не поддерживается");
        QTest::newRow("unavailable") << 127 << QStringLiteral("4.5") << kStatusUnavailable
                                     << QStringLiteral("Параметр временно недоступен");
    }
    void readOne()
    {
        QFETCH(qint32, reg);
        QFETCH(QString, status);
        QFETCH(QString, text);
        QFETCH(QString, message);
        TUiFixture f;
        TPage p(f);
        p.Prepare();
        if (!status.isEmpty())
            f.Engine.Device().SetRegisterStatus(QString::number(reg), status);
        // The row is marked changed first, so the test can prove the read clears the mark.
        p.Model->SetChanged(p.Param(reg), true);
        // The window is shown and the page selected so that visualRect returns real geometry for
        // the mouse events that follow.
        f.Form->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.Form.get()));
        f.Form->Pages()->setCurrentIndex(tsParams);
        const QRect row = p.Page->Tree()->visualRect(p.Row(reg, TParamModel::colName));
        // A single click selects the row, and the double click on the name column then reads this
        // one parameter.
        QTest::mouseClick(p.Page->Tree()->viewport(), Qt::LeftButton, {}, row.center());
        QTest::mouseDClick(p.Page->Tree()->viewport(), Qt::LeftButton, {}, row.center());
        QCOMPARE(p.Text(reg), text);
        QCOMPARE(f.Form->StatusText(), message);
        // A read takes the mark away, whatever it found.
        QVERIFY(!p.Model->Changed(p.Param(reg)));
    }

    void readOneOfASide()
    {
        TUiFixture f;
        TPage p(f);
        p.Prepare();
        // With the default configuration both the side and hose selectors go up to 2, and the
        // protocol selector is enabled on "Протокол 1".
        QCOMPARE(p.Page->SideBox()->maximum(), 2);
        QCOMPARE(p.Page->HoseBox()->maximum(), 2);
        QVERIFY(p.Page->ProtocolBox()->isEnabled());
        QCOMPARE(p.Page->ProtocolBox()->currentText(), QStringLiteral("Протокол 1"));
        // Choosing side 2 before ReadOne makes the read address the side-2 copy of register 664.
        p.Page->SideBox()->setValue(2);
        p.Page->ReadOne(p.Param(664));
        QCOMPARE(p.Text(664), QStringLiteral("2"));
        // Register 664.-7.2 (index 8 is the side) to device 7401.
        QCOMPARE(f.Engine.Counters().LastRequest.toHex(' ').toUpper(), QByteArray("D0 13 07 40 1B 1A E6 64 E7 F2 ED F7 7A"));
    }

    void edits_data()
    {
        QTest::addColumn<qint32>("reg");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("shown");
        // input is what is typed or chosen. For the composite editors "|" separates fields: access
        // point, login, password for 496, and server, port for 497. stored is the simulator's
        // value, and shown is the row text afterwards.
        QTest::newRow("integer") << 127 << QStringLiteral("7") << QVariant(7) << QStringLiteral("7");
        QTest::newRow("real with a comma") << 124 << QStringLiteral("12,5") << QVariant(12.5) << QStringLiteral("12,5");
        // A point is accepted in a real as well as a comma, but the row always shows the locale's
        // comma.
        QTest::newRow("real with a point") << 124 << QStringLiteral("12.25") << QVariant(12.25) << QStringLiteral("12,25");
        QTest::newRow("list") << 117 << QStringLiteral("1") << QVariant(1) << QStringLiteral("с переливом");
        QTest::newRow("text") << 507 << QStringLiteral("АЗС №2") << QVariant(QStringLiteral("АЗС №2")) << QStringLiteral("АЗС №2");
        QTest::newRow("date and time") << 125 << QStringLiteral("2017-05-04T10:11:12")
                                       << QVariant(QDateTime(QDate(2017, 5, 4), QTime(10, 11, 12)))
                                       << QStringLiteral("04.05.2017 10:11:12");
        // The two digits around the dash are stored joined, so "3-1" becomes 31.
        QTest::newRow("two digits with a dash") << 445 << QStringLiteral("3-1") << QVariant(31) << QStringLiteral("3-1");
        QTest::newRow("provider") << 496 << QStringLiteral("internet.ru|azs|secret")
                                  << QVariant(QStringLiteral("\"internet.ru\",\"azs\",\"secret\""))
                                  << QStringLiteral("\"internet.ru\",\"azs\",\"secret\"");
        // Spaces around the access point are trimmed and an empty password is dropped. Only two
        // quoted fields are stored.
        QTest::newRow("provider, no password") << 496 << QStringLiteral(" internet.ru |azs|")
                                               << QVariant(QStringLiteral("\"internet.ru\",\"azs\""))
                                               << QStringLiteral("\"internet.ru\",\"azs\"");
        QTest::newRow("server") << 497 << QStringLiteral("10.1.2.3|7400")
                                << QVariant(QStringLiteral("\"10.1.2.3\",\"7400\"")) << QStringLiteral("\"10.1.2.3\",\"7400\"");
    }
    void edits()
    {
        QFETCH(qint32, reg);
        QFETCH(QString, input);
        QFETCH(QVariant, stored);
        QFETCH(QString, shown);
        TUiFixture f;
        TPage p(f);
        p.Prepare();
        p.ReadAll();
        p.Edit(reg, [&](TfmPopup* d) {
            // Deferred writing is switched off so that OK writes at once. The switch below fills
            // whichever editor page the parameter's kind opened, and the plain line edit is the
            // fallback.
            d->SetLazyWrite(false);
            const QStringList parts = input.split(QLatin1Char('|'));
            switch (d->Page()) {
            case TfmPopup::tsList:
                d->ComboBox1()->setCurrentIndex(input.toInt());
                break;
            case TfmPopup::tsDateTime:
                d->SetDateTime(QDateTime::fromString(input, Qt::ISODate));
                break;
            case TfmPopup::tsMask:
                d->MaskEdit1()->setText(input);
                break;
            case TfmPopup::ts496:
                d->Gate()->setText(parts.value(0));
                d->Login()->setText(parts.value(1));
                d->Password()->setText(parts.value(2));
                break;
            case TfmPopup::ts497:
                d->Server()->setText(parts.value(0));
                d->ServerPort()->setText(parts.value(1));
                break;
            default:
                d->Edit1()->setText(input);
            }
        });
        // The write runs as a batch after the editor closes, so the checks wait for the bench to
        // go idle first.
        p.WaitIdle();
        QCOMPARE(f.Form->StatusText(), QStringLiteral("Параметр записан"));
        QCOMPARE(f.Engine.Device().Values(QString::number(reg)).value(0), stored);
        QCOMPARE(p.Text(reg), shown);
    }

    void editorShowsTheCurrentValue_data()
    {
        QTest::addColumn<qint32>("reg");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("shown");
        QTest::newRow("real") << 124 << int(TfmPopup::tsInt) << QStringLiteral("52,35");
        QTest::newRow("list") << 117 << int(TfmPopup::tsList) << QStringLiteral("математически");
        QTest::newRow("provider") << 496 << int(TfmPopup::ts496) << QStringLiteral("internet.example.ru|azs|azs");
        QTest::newRow("server") << 497 << int(TfmPopup::ts497) << QStringLiteral("192.168.1.10|7400");
        QTest::newRow("dash") << 445 << int(TfmPopup::tsMask) << QStringLiteral("2-2");
    }
    void editorShowsTheCurrentValue()
    {
        QFETCH(qint32, reg);
        QFETCH(int, page);
        QFETCH(QString, shown);
        TUiFixture f;
        TPage p(f);
        p.Prepare();
        p.ReadAll();
        QString seen;
        int seenPage = -1;
        bool lazyAvailable = false;
        // The editor is read and then rejected. The request count taken before shows that opening
        // an editor and cancelling it sends nothing.
        OnNextDialog<TfmPopup>([&](TfmPopup* d) {
            seenPage = d->Page();
            lazyAvailable = d->LazyWriteBox()->isEnabled();
            switch (d->Page()) {
            case TfmPopup::tsList:
                seen = d->ComboBox1()->currentText();
                break;
            case TfmPopup::tsMask:
                seen = d->MaskEdit1()->text();
                break;
            case TfmPopup::ts496:
                seen = QStringList{d->Gate()->text(), d->Login()->text(), d->Password()->text()}.join(QLatin1Char('|'));
                break;
            case TfmPopup::ts497:
                seen = QStringList{d->Server()->text(), d->ServerPort()->text()}.join(QLatin1Char('|'));
                break;
            default:
                seen = d->Edit1()->text();
            }
            d->reject();
        });
        const qint64 before = f.Engine.Counters().RequestsReceived;
        p.Page->EditOne(p.Param(reg));
        QCOMPARE(seenPage, page);
        QCOMPARE(f.Form->ValueEditor()->windowTitle(), p.Param(reg)->Name);
        QCOMPARE(seen, shown);
        QVERIFY(lazyAvailable);
        QCOMPARE(f.Engine.Counters().RequestsReceived, before);
    }

    void editRefusals_data()
    {
        QTest::addColumn<qint32>("reg");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("warning");
        // The warning lands in the status text, and the request count proves each refusal comes
        // before anything is sent.
        QTest::newRow("letters for an integer") << 127 << QStringLiteral("abc") << QStringLiteral("Введено некорретное значение параметра");
        QTest::newRow("letters for a real") << 124 << QStringLiteral("1,2,3") << QStringLiteral("Введено некорретное значение параметра");
        QTest::newRow("password without login") << 496 << QStringLiteral("internet.ru||secret")
                                                << QStringLiteral("Поле \"Логин\" не может быть пустым при непустом пароле");
        QTest::newRow("no access point") << 496 << QStringLiteral(" |azs|")
                                         << QStringLiteral("Поле \"Точка доступа\" должно быть заполнено");
        QTest::newRow("no server") << 497 << QStringLiteral("|7400") << QStringLiteral("Поле \"IP-адрес сервера\" должно быть заполнено");
        // Register 656 accepts only the value 0, so writing 1 is refused.
        QTest::newRow("656 takes only 0") << 656 << QStringLiteral("1") << QStringLiteral("Параметр поддерживает запись только значения 0");
    }
    void editRefusals()
    {
        QFETCH(qint32, reg);
        QFETCH(QString, input);
        QFETCH(QString, warning);
        TUiFixture f;
        TPage p(f);
        p.Prepare();
        p.ReadAll();
        const qint64 before = f.Engine.Counters().RequestsReceived;
        // Every page's fields are filled whichever page the editor shows, so one filler serves
        // every row. For non-numbers, toInt gives 0 for the list index.
        p.Edit(reg, [&](TfmPopup* d) {
            d->SetLazyWrite(false);
            const QStringList parts = input.split(QLatin1Char('|'));
            d->Edit1()->setText(input);
            d->ComboBox1()->setCurrentIndex(input.toInt());
            d->Gate()->setText(parts.value(0));
            d->Login()->setText(parts.value(1));
            d->Password()->setText(parts.value(2));
            d->Server()->setText(parts.value(0));
            d->ServerPort()->setText(parts.value(1));
        });
        QCOMPARE(f.Form->StatusText(), warning);
        QCOMPARE(f.Engine.Counters().RequestsReceived, before);
    }

    // The editor itself refuses a year the wire cannot carry, says why, and
    // stays open; nothing is sent and the row keeps its value.
    void editorRefusesYearsOutsideTheWire_data()
    {
        QTest::addColumn<QDateTime>("picked");
        QTest::addColumn<QString>("warning");
        QTest::newRow("1999") << QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59))
                              << QStringLiteral("Введено некорретное значение параметра: год 1999 вне диапазона 2000-2099");
        QTest::newRow("2100") << QDateTime(QDate(2100, 1, 1), QTime(0, 0, 0))
                              << QStringLiteral("Введено некорретное значение параметра: год 2100 вне диапазона 2000-2099");
    }
    void editorRefusesYearsOutsideTheWire()
    {
        QFETCH(QDateTime, picked);
        QFETCH(QString, warning);
        TUiFixture f;
        TPage p(f);
        p.Prepare();
        p.ReadAll();
        const QString before = p.Text(125);
        const qint64 requests = f.Engine.Counters().RequestsReceived;
        // The number of boxes so far is recorded, so only the boxes raised by this edit are
        // compared.
        const qsizetype boxes = f.Boxes.Requests.size();
        bool stayedOpen = false;
        QStringList shown;
        p.Edit(125, [&](TfmPopup* d) {
            QCOMPARE(d->Page(), TfmPopup::tsDateTime);
            // The year is outside 2000-2099. The editor's own accept refuses it, shows the reason,
            // and stays visible; the hook checks that state right after accept.
            d->SetDateTime(picked);
            d->accept();
            stayedOpen = d->isVisible();
            shown = f.Boxes.Texts().mid(boxes);
        });
        QVERIFY(stayedOpen);
        QCOMPARE(shown, QStringList{warning});
        QCOMPARE(f.Engine.Counters().RequestsReceived, requests);
        QCOMPARE(p.Text(125), before);
    }

    void readOnlyIsNotEdited()
    {
        TUiFixture f;
        TPage p(f);
        p.Prepare();
        // Register 52 is read-only. EditOne refuses with a status text and never shows the editor,
        // even with no values read.
        p.Page->EditOne(p.Param(52));
        QCOMPARE(f.Form->StatusText(), QStringLiteral("Параметр только для чтения"));
        QVERIFY(!f.Form->ValueEditor()->isVisible());
    }

    // "Not supported" may have been read for another side or hose: the row
    // is edited and written, only not selected.
    void unsupportedRowIsEditedNotSelected()
    {
        TUiFixture f;
        TPage p(f);
        p.Prepare();
        AcceptAllWrites(f);
        // The status is set before ReadAll and the hide box is unticked, so the row reads as
        // unsupported yet stays visible and editable.
        f.Engine.Device().SetRegisterStatus(QStringLiteral("127"), QStringLiteral("5"));
        p.Page->HideUnsupportedBox()->setChecked(false);
        p.ReadAll();
        QCOMPARE(p.Text(127), kStatusUnsupported);
        const QModelIndex selected = p.Row(52);
        p.Page->Tree()->setCurrentIndex(selected);
        // The status is cleared before editing so the simulator accepts the write that follows.
        f.Engine.Device().SetRegisterStatus(QStringLiteral("127"), QString());
        bool opened = false;
        p.Edit(127, [&opened](TfmPopup* d) {
            opened = true;
            d->LazyWriteBox()->setChecked(false);
            d->Edit1()->setText(QStringLiteral("4"));
        });
        QVERIFY(opened);
        p.WaitIdle();
        // The write must not move the selection from row 52 to the unsupported row that was
        // edited.
        QCOMPARE(p.Page->Tree()->currentIndex(), selected);
        QCOMPARE(p.Text(127), QStringLiteral("4"));
        QCOMPARE(f.Form->StatusText(), QStringLiteral("Параметр записан"));
    }

    void compositesNotOverTcp()
    {
        TUiFixture f;
        TPage p(f);
        for (qint32 reg : {496, 497}) {
            QString refusal;
            // With the boolean argument set, PrepareValueEditor refuses 496 and 497 and gives the
            // refusal text. With it cleared, the same parameters are accepted.
            QVERIFY(!PrepareValueEditor(*f.Form->ValueEditor(), *p.Param(reg), QString(), true, refusal));
            QCOMPARE(refusal, QStringLiteral("Параметр не доступен для редактирования при данном типе связи"));
            QVERIFY(PrepareValueEditor(*f.Form->ValueEditor(), *p.Param(reg), QString(), false, refusal));
        }
    }

    void deferredWrite()
    {
        TUiFixture f;
        TPage p(f);
        p.Prepare();
        p.ReadAll();
        AcceptAllWrites(f);
        // With deferred writing on, OK changes only the row and its changed mark. The simulator
        // still holds the old 3, and the row shows the mark's decoration.
        p.Edit(127, [](TfmPopup* d) {
            d->Edit1()->setText(QStringLiteral("9"));
            d->SetLazyWrite(true);
        });
        QCOMPARE(p.Text(127), QStringLiteral("9"));
        QVERIFY(p.Model->Changed(p.Param(127)));
        QCOMPARE(f.Engine.Device().Values(QStringLiteral("127")).value(0).toInt(), 3);
        QVERIFY(p.Row(127).data(Qt::DecorationRole).isValid());
        // "Счетчик потерь связи с колонками" at 5 stays out; at 0 goes in.
        p.Edit(650, [](TfmPopup* d) { d->Edit1()->setText(QStringLiteral("5")); });
        p.Edit(653, [](TfmPopup* d) { d->Edit1()->setText(QStringLiteral("0")); });
        // Side 2 is chosen before writing, so the write sends side parameter 664 to side 2, as
        // checked below.
        p.Page->SideBox()->setValue(2);
        f.Engine.ResetCounters();
        p.WriteAll();
        QCOMPARE(f.Form->StatusText(), QStringLiteral("Все параметры записаны"));
        QCOMPARE(f.Engine.Device().Values(QStringLiteral("127")).value(0).toInt(), 9);
        // The device still holds 0 for 650, which shows the 5 entered for it was never sent.
        QCOMPARE(f.Engine.Device().Values(QStringLiteral("650")).value(0).toInt(), 0);
        QCOMPARE(f.Engine.Device().Values(QStringLiteral("653")).value(0).toInt(), 0);
        // The side's parameter went to side 2.
        QCOMPARE(f.Engine.Device().Values(QStringLiteral("664.-7.2")).value(0).toInt(), 1);
        // A successful write of all clears the changed mark.
        QVERIFY(!p.Model->Changed(p.Param(127)));
    }

    void writeAllLeavesOut()
    {
        TUiFixture f;
        TPage p(f);
        p.Prepare();
        p.ReadAll();
        AcceptAllWrites(f);
        // Whatever the rows show, these are never written by "Записать все".
        f.Engine.Device().SetWriteError(QStringLiteral("125"), QStringLiteral("3"));
        // Each of these registers would refuse a write with code 3. The all-written status
        // therefore holds only if none of them is sent.
        f.Engine.Device().SetWriteError(QStringLiteral("385"), QStringLiteral("3"));
        f.Engine.Device().SetWriteError(QStringLiteral("801"), QStringLiteral("3"));
        f.Engine.Device().SetWriteError(QStringLiteral("508"), QStringLiteral("3"));
        p.WriteAll();
        QCOMPARE(f.Form->StatusText(), QStringLiteral("Все параметры записаны"));
    }

    void nothingToWrite()
    {
        TUiFixture f;
        TPage p(f);
        p.Prepare();
        // After only Prepare no value has been read, so the status reports nothing to write and no
        // request goes out.
        const qint64 before = f.Engine.Counters().RequestsReceived;
        p.WriteAll();
        QCOMPARE(f.Form->StatusText(), QStringLiteral("Нет параметров для записи"));
        QCOMPARE(f.Engine.Counters().RequestsReceived, before);
    }

    void rightClickAsksForTheConfiguration()
    {
        TUiFixture f;
        TPage p(f);
        f.OpenLink();
        f.Form->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.Form.get()));
        f.Form->Pages()->setCurrentIndex(tsParams);
        const QRect row = p.Page->Tree()->visualRect(p.Row(127, TParamModel::colName));
        // The message box will answer no. The right click on a row must ask kAskConfig once, leave
        // the configuration unread, and open no editor.
        f.Boxes.Answer(false);
        QTest::mouseClick(p.Page->Tree()->viewport(), Qt::RightButton, {}, row.center());
        QCOMPARE(f.Boxes.Texts(), QStringList{kAskConfig});
        QVERIFY(!f.Bench().ConfigRead());
        QVERIFY(!f.Form->ValueEditor()->isVisible());
    }

    void rowKeysAndIcons()
    {
        TUiFixture f;
        TPage p(f);
        p.Prepare();
        p.ReadAll();
        f.Form->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.Form.get()));
        f.Form->Pages()->setCurrentIndex(tsParams);
        TParamTree* tree = p.Page->Tree();
        tree->setCurrentIndex(p.Row(127));
        // Ctrl+C copies the value alone. Ctrl+Shift+Insert copies number, name and value separated
        // by tabs.
        QTest::keyClick(tree, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("3"));
        QTest::keyClick(tree, Qt::Key_Insert, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("127\tТайм-аут регистрации налива, c\t3"));
        // Space and a click on the mark take the mark away.
        p.Model->SetChanged(p.Param(127), true);
        QTest::keyClick(tree, Qt::Key_Space);
        QVERIFY(!p.Model->Changed(p.Param(127)));
        p.Model->SetChanged(p.Param(127), true);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->ChangedMarkRect(p.Row(127)).center());
        QVERIFY(!p.Model->Changed(p.Param(127)));
        // The "Инфо" icon of a parameter with a description opens it.
        QVERIFY(p.Row(445).data(TParamModel::HasInfoRole).toBool());
        // Only rows with a description report HasInfoRole. Clicking the info icon of 445 opens a
        // window whose text mentions the register.
        QVERIFY(!p.Row(127).data(TParamModel::HasInfoRole).toBool());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->InfoIconRect(p.Row(445)).center());
        QTRY_VERIFY(f.Form->ParamDescription()->isVisible());
        QVERIFY(f.Form->ParamDescription()->View()->toPlainText().contains(QStringLiteral("445")));
        f.Form->ParamDescription()->hide();
    }

    void nonsenseDuringReadAllKeepsWhatWasRead()
    {
        TUiFixture f;
        TPage p(f);
        p.Prepare();
        p.ReadAll();
        // Every answer from now on arrives damaged.
        f.Engine.Faults().CorruptAnswers(1000);
        // The second read fails on damaged answers. The status turns yellow "Нет связи с
        // устройством", while earlier values, unsupported marks included, stay in the rows.
        p.ReadAll();
        QCOMPARE(f.Form->StatusText(), QStringLiteral("Нет связи с устройством"));
        QCOMPARE(f.Form->StatusColor(), QColor(Qt::yellow));
        QCOMPARE(p.Text(52), QStringLiteral("7401"));
        QCOMPARE(p.Text(801), kStatusUnsupported);
        QVERIFY(p.Page->ReadAllButton()->isEnabled());
    }

    // kelvo-cli write-all and "Записать все" take the same plan: the same
    // catalogue and values make the same write requests.
    void writeAllAsTheCommandLine()
    {
        const QList<QPair<qint32, QString>> values{{127, QStringLiteral("5")},
                                                   {507, QStringLiteral("АЗС 7")},
                                                   {117, QStringLiteral("с переливом")},
                                                   {521, QStringLiteral("200")},
                                                   {650, QStringLiteral("0")}};
        QTemporaryDir dir;
        QByteArray file;
        // The values file has one "register=text" line per value in UTF-8. The command line then
        // runs write-all on it against its own simulator, logging to cliLog.
        for (const auto& [reg, text] : values)
            file += QByteArray::number(reg) + '=' + text.toUtf8() + '\n';
        const QString cliLog = dir.filePath(QStringLiteral("cli"));
        const TRun cli = RunCli({QStringLiteral("write-all"), WriteTestFile(QDir(dir.path()), QStringLiteral("values.txt"), file),
                                 QStringLiteral("--sim"), QStringLiteral("--log"), cliLog});
        QVERIFY2(cli.ExitCode == 0, qPrintable(cli.Err));

        TUiFixture f;
        TPage p(f);
        AcceptAllWrites(f);
        p.Prepare();
        TKelvoCanal* canal = f.Driver().Channel();
        const QString pageLog = dir.filePath(QStringLiteral("page"));
        // The base folder is set before logging is enabled, so every request of the page's write
        // lands under pageLog. Logging is switched off again before the files are read.
        canal->Log().SetBaseDir(pageLog);
        canal->SetLogEnabled(true);
        // Setting the row texts directly stands in for editing each row, and gives the page the
        // same values the file gave the command line.
        for (const auto& [reg, text] : values)
            p.Model->SetRowText(p.Param(reg), text);
        p.WriteAll();
        canal->SetLogEnabled(false);
        QCOMPARE(f.Form->StatusText(), QStringLiteral("Все параметры записаны"));

        const QStringList writes = LoggedWrites(pageLog);
        // One write per value, and the same decoded writes in the same order as the command line's
        // log.
        QCOMPARE(writes.size(), values.size());
        QCOMPARE(writes, LoggedWrites(cliLog));
    }
};

QTEST_MAIN(TParamsPageTest)
#include "test_params_page.moc"
