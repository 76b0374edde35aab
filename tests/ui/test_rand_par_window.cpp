// The arbitrary-parameter window against the in-process simulator: every
// kind of address for reading and writing, the types "Автоопределение"
// finds, continuous reading and how an error stops it, the drop of a read
// value, and input that sends nothing.

#include "ui_fixture.h"

#include "operations/register_actions.h"
#include "ui/service/arbitrary_param_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMimeData>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>

namespace {

// Drives the arbitrary-parameter window, TfRandPar, through its buttons, fields and poll checkbox.
// Each test builds a fresh TUiFixture and seeds registers on f.Engine.Device(). It then wraps the
// window in TWindow, which opens the link and fills in the address. After clicking, QTRY_ macros
// wait for the status text, the device's stored values, the request counters or the texts of the
// message boxes captured in f.Boxes. Answers for those boxes are queued beforehand, and g_folders
// lives for the whole run with its settings cleared before each test.
TPrivateFolders* g_folders = nullptr;

// Test helper that owns the window under test and fills in its address and format the way a user
// would.
struct TWindow {
    // Builds the window on the fixture's bench, with the fixture's form as parent, and then calls
    // OpenLink, so every click in a test happens after the link is opened.
    explicit TWindow(TUiFixture& f)
        : W(f.Bench(), f.Form.get())
    {
        f.OpenLink();
    }
    // Sets code, belonging, number and free-form address in that order; number defaults to 1 and
    // other to empty, so device-style rows only need code and belonging.
    void Address(const QString& code, TfRandPar::TBelonging belonging, int number = 1, const QString& other = {})
    {
        W.eCode->setText(code);
        W.SetBelonging(belonging);
        // Numbers may hold null for a belonging without a number spin box; the number argument is
        // then ignored rather than dereferencing null.
        if (W.Numbers[belonging])
            W.Numbers[belonging]->setValue(number);
        W.eOther->setText(other);
    }
    // Selects by visible text, so item must match a combo entry exactly, for example "Int" or
    // "Date".
    void Format(const QString& item) { W.cbFormat->setCurrentText(item); }

    TfRandPar W;
};

} // namespace

class TRandParWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before all tests; g_folders must exist before init clears it.
    void initTestCase()
    {
        g_folders = new TPrivateFolders;
        // Dates are typed in the workstation's format; this one reads 31.12.2015.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    }
    void cleanupTestCase() { delete g_folders; }
    // Runs before every test so that a setting saved by one window does not leak into the next.
    void init() { g_folders->ClearSettings(); }

    // Each row pairs a belonging and its number or free-form text with the simulator address the
    // request must reach. For example, side 2 becomes "9100.-7.2" and hose 5 becomes "9100.5". The
    // "other" row passes " -16.3 " with spaces, and the test passes code " 9100" with a leading
    // space, so both fields must be trimmed.
    void readsAndWritesEveryAddressKind_data()
    {
        QTest::addColumn<int>("belonging");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("simAddr");
        QTest::newRow("device") << int(TfRandPar::bDevice) << 1 << QString() << QStringLiteral("9100");
        QTest::newRow("side 2") << int(TfRandPar::bSide) << 2 << QString() << QStringLiteral("9100.-7.2");
        QTest::newRow("hose 5") << int(TfRandPar::bHose) << 5 << QString() << QStringLiteral("9100.5");
        QTest::newRow("protocol 3") << int(TfRandPar::bProtocol) << 3 << QString() << QStringLiteral("9100.-9.3");
        QTest::newRow("tank 4") << int(TfRandPar::bTank) << 4 << QString() << QStringLiteral("9100.-15.4");
        QTest::newRow("terminal 2") << int(TfRandPar::bTerminal) << 2 << QString() << QStringLiteral("9100.-19.2");
        QTest::newRow("other") << int(TfRandPar::bOther) << 1 << QStringLiteral(" -16.3 ") << QStringLiteral("9100.-16.3");
    }
    // Reads the seeded 4242 back from the window, then writes " 77 " in Int format and checks that
    // the simulator holds exactly 77 and that no message box was raised.
    void readsAndWritesEveryAddressKind()
    {
        QFETCH(int, belonging);
        QFETCH(int, number);
        QFETCH(QString, other);
        QFETCH(QString, simAddr);
        TUiFixture f;
        f.Engine.Device().SetRegister(simAddr, vtInteger, {4242});
        TWindow w(f);
        w.Address(QStringLiteral(" 9100"), TfRandPar::TBelonging(belonging), number, other);
        w.W.bbRead->click();
        // The window reports a batch's end on the main thread's next turn.
        QTRY_COMPARE(w.W.StatusText(), QStringLiteral("Параметр считан"));
        QCOMPARE(w.W.eReadValue->text(), QStringLiteral("4242"));

        w.Format(QStringLiteral("Int"));
        w.W.eWriteValue->setText(QStringLiteral(" 77 "));
        w.W.PngBitBtn1->click();
        QTRY_COMPARE(w.W.StatusText(), QStringLiteral("Параметр записан"));
        QCOMPARE(f.Engine.Device().Values(simAddr), QVariantList{77});
        QVERIFY(f.Boxes.Requests.isEmpty());
    }

    // Reads a string through the free-form address and compares the last request byte for byte, so
    // any change in request encoding breaks this test.
    void requestBytes()
    {
        TUiFixture f;
        f.Engine.Device().SetRegister(QStringLiteral("565.-16.1"), vtString, {QStringLiteral("Налив")});
        TWindow w(f);
        w.Address(QStringLiteral("565"), TfRandPar::bOther, 1, QStringLiteral("-16.1"));
        w.W.bbRead->click();
        QTRY_COMPARE(w.W.eReadValue->text(), QStringLiteral("Налив"));
        // Command 1 with register 565 (index 17 at 1 is the default), after the session start.
        QCOMPARE(f.Engine.Counters().LastRequest.toHex(' ').toUpper(), QByteArray("D0 10 00 B1 AE 56 5E DD 18 4D"));
    }

    // Each row seeds register 9200 with the given type and a value of that type, then writes text
    // with the format combo left as it stands. For example, "12" is stored as 12.0 under vtReal,
    // and "1,5" becomes 1.5 because the default locale uses a comma.
    void automaticTypes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariant>("before");
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("integer text is a real") << QStringLiteral("12") << int(vtReal) << QVariant(0.5) << QVariant(12.0);
        QTest::newRow("comma") << QStringLiteral("1,5") << int(vtReal) << QVariant(0.5) << QVariant(1.5);
        QTest::newRow("date") << QStringLiteral("31.12.2015") << int(vtDate) << QVariant(QDate(2001, 1, 1))
                              << QVariant(QDate(2015, 12, 31));
        QTest::newRow("date and time") << QStringLiteral("31.12.2015 10:20:30") << int(vtDateTime)
                                       << QVariant(QDateTime(QDate(2001, 1, 1), QTime(0, 0)))
                                       << QVariant(QDateTime(QDate(2015, 12, 31), QTime(10, 20, 30)));
        QTest::newRow("text") << QStringLiteral("abc") << int(vtString) << QVariant(QStringLiteral("x"))
                              << QVariant(QStringLiteral("abc"));
    }
    // Writes without reading first; success needs the "Параметр записан" status, no boxes, and the
    // register's first value equal to the expected one.
    void automaticTypes()
    {
        QFETCH(QString, text);
        QFETCH(int, type);
        QFETCH(QVariant, before);
        QFETCH(QVariant, stored);
        TUiFixture f;
        // The controller reads a written value under its register's type, and
        // refuses one written under another.
        f.Engine.Device().SetRegister(QStringLiteral("9200"), quint8(type), {before});
        TWindow w(f);
        w.Address(QStringLiteral("9200"), TfRandPar::bDevice);
        w.W.eWriteValue->setText(text);
        w.W.PngBitBtn1->click();
        QTRY_COMPARE(w.W.StatusText(), QStringLiteral("Параметр записан"));
        QCOMPARE(f.Boxes.Texts(), QStringList());
        QCOMPARE(f.Engine.Device().Values(QStringLiteral("9200")).value(0), stored);
    }

    // Each row is refused before sending. "no code" and "empty value" (spaces only) are refused
    // silently. The bad full address "x.1" shows one box for the write and one for the read, hence
    // two copies. Month 13 fails the Date format, and a date without a time fails DateTime.
    void inputThatSendsNothing_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("belonging");
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("boxes");
        const QString badAddress = QStringLiteral("Введен некорректный адрес регистра");
        // The first two stop the read as well as the write.
        QTest::newRow("no code") << QString() << int(TfRandPar::bDevice) << QString() << QStringLiteral("Int")
                                 << QStringLiteral("1") << QStringList();
        QTest::newRow("bad full address") << QStringLiteral("565") << int(TfRandPar::bOther) << QStringLiteral("x.1")
                                          << QStringLiteral("Int") << QStringLiteral("1")
                                          << QStringList{badAddress, badAddress};
        QTest::newRow("empty value") << QStringLiteral("127") << int(TfRandPar::bDevice) << QString()
                                     << QStringLiteral("Int") << QStringLiteral("   ") << QStringList();
        QTest::newRow("bad date") << QStringLiteral("127") << int(TfRandPar::bDevice) << QString()
                                  << QStringLiteral("Date") << QStringLiteral("31.13.2015")
                                  << QStringList{QStringLiteral("\"31.13.2015\" - некорректная дата")};
        QTest::newRow("bad date and time") << QStringLiteral("127") << int(TfRandPar::bDevice) << QString()
                                           << QStringLiteral("DateTime") << QStringLiteral("31.12.2015")
                                           << QStringList{QStringLiteral("\"31.12.2015\" - некорректные дата и время")};
    }
    // Clicks write, and also read for the address rows, then checks that the request counter did
    // not move and compares the boxes' texts exactly.
    void inputThatSendsNothing()
    {
        QFETCH(QString, code);
        QFETCH(int, belonging);
        QFETCH(QString, other);
        QFETCH(QString, format);
        QFETCH(QString, value);
        QFETCH(QStringList, boxes);
        TUiFixture f;
        TWindow w(f);
        w.Address(code, TfRandPar::TBelonging(belonging), 1, other);
        w.Format(format);
        w.W.eWriteValue->setText(value);
        const qint64 before = f.Engine.Counters().RequestsReceived;
        w.W.PngBitBtn1->click();
        // Only the "no code" and "bad full address" rows match here, so only they get the second,
        // read click.
        if (code.isEmpty() || belonging == TfRandPar::bOther)
            w.W.bbRead->click();
        // Refused before any batch starts.
        QVERIFY(!f.Driver().IsBusy());
        QCOMPARE(f.Engine.Counters().RequestsReceived, before);
        QCOMPARE(f.Boxes.Texts(), boxes);
    }

    // Typing letters and a minus sign into the code field leaves only the digits, "1a2-3" becoming
    // "123"; the link is never opened here.
    void codeTakesDigitsOnly()
    {
        TUiFixture f;
        TfRandPar w(f.Bench(), f.Form.get());
        QTest::keyClicks(w.eCode, QStringLiteral("1a2-3"));
        QCOMPARE(w.eCode->text(), QStringLiteral("123"));
    }

    // The simulator's register status picks the failure: "5" yields the not-supported text, and
    // "3" yields the step error carrying the code 3.
    void readErrors_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("box");
        QTest::newRow("not supported") << QStringLiteral("5") << QStringLiteral("Ошибка: Параметр не поддерживается");
        QTest::newRow("refused") << QStringLiteral("3")
                                 << QStringLiteral("Ошибка: На шаге \"Чтение регистра\" произошла ошибка: 3");
    }
    // A failed read must show exactly one warning box and leave the read field empty.
    void readErrors()
    {
        QFETCH(QString, status);
        QFETCH(QString, box);
        TUiFixture f;
        f.Engine.Device().SetRegister(QStringLiteral("9300"), vtInteger, {1});
        f.Engine.Device().SetRegisterStatus(QStringLiteral("9300"), status);
        TWindow w(f);
        w.Address(QStringLiteral("9300"), TfRandPar::bDevice);
        w.W.bbRead->click();
        QTRY_COMPARE(f.Boxes.Texts(), QStringList{box});
        QCOMPARE(f.Boxes.Requests[0].Kind, TBoxRequest::bkWarning);
        QCOMPARE(w.W.eReadValue->text(), QString());
    }

    // Ticking chReadPoll starts repeated reads; more than five new requests show that polling is
    // running, and the read field must follow a changed register value.
    void pollingStopsWhenTheUserDeclines()
    {
        TUiFixture f;
        f.Engine.Device().SetRegister(QStringLiteral("9400"), vtInteger, {1});
        TWindow w(f);
        w.Address(QStringLiteral("9400"), TfRandPar::bDevice);
        const auto requests = [&f] { return f.Engine.Counters().RequestsReceived; };
        QTest::mouseClick(w.W.chReadPoll, Qt::LeftButton);
        QVERIFY(w.W.chReadPoll->isChecked());
        const qint64 start = requests();
        QTRY_VERIFY(requests() > start + 5);
        // The readings follow the register's changes.
        f.Engine.Device().SetRegister(QStringLiteral("9400"), vtInteger, {2});
        QTRY_COMPARE(w.W.eReadValue->text(), QStringLiteral("2"));

        // An error asks; "Да" goes on polling, "Нет" stops it.
        f.Boxes.Answer(true);
        f.Boxes.Answer(false);
        f.Engine.Device().SetRegisterStatus(QStringLiteral("9400"), QStringLiteral("3"));
        QTRY_COMPARE(f.Boxes.Requests.size(), 2);
        // Unticking and the bench going idle are both awaited, since the stop takes effect
        // asynchronously.
        QTRY_VERIFY(!w.W.chReadPoll->isChecked());
        QTRY_VERIFY(f.Bench().Idle());
        const QString question = QStringLiteral("Ошибка: На шаге \"Чтение регистра\" произошла ошибка: 3\r\n"
                                                "Продолжить непрерывный опрос?");
        QCOMPARE(f.Boxes.Texts(), (QStringList{question, question}));
        QCOMPARE(f.Boxes.Requests[0].Kind, TBoxRequest::bkYesNo);
        // What was queued before the stop finds the box unticked.
        const qint64 stopped = requests();
        // Lets any queued work run once more; the request count must stay where it was when
        // polling stopped.
        QCoreApplication::processEvents();
        QVERIFY(!f.Driver().IsBusy());
        QCOMPARE(requests(), stopped);
    }

    // Ticking the poll box while another window's batch is still running must not fail or raise a
    // box; the poll waits and then reads the register.
    void pollingWaitsBehindOtherWork()
    {
        TUiFixture f;
        f.Engine.Device().SetRegister(QStringLiteral("9400"), vtInteger, {1});
        TWindow w(f);
        w.Address(QStringLiteral("9400"), TfRandPar::bDevice);
        // A slow batch of another window is running when the box is ticked.
        f.Engine.Faults().SetDelay(200);
        auto batch = f.Bench().NewBatch();
        batch->Add<TActionReadReg>(GroupRegAddress(127, pgDevice, 1), QString(), amCurrent, vtInteger);
        QVERIFY(f.Bench().RunBatch(std::move(batch), {}));
        QVERIFY(f.Driver().IsBusy());
        QTest::mouseClick(w.W.chReadPoll, Qt::LeftButton);
        f.Engine.Faults().SetDelay(0);
        QTRY_COMPARE(w.W.eReadValue->text(), QStringLiteral("1"));
        // Unticking in code stops polling; the test then waits for idle so no batch outlives the
        // fixture.
        w.W.chReadPoll->setChecked(false);
        QTRY_VERIFY(f.Bench().Idle());
        QCOMPARE(f.Boxes.Texts(), QStringList());
    }

    void dropTakesOnlyTheReadValue_data()
    {
        QTest::addColumn<bool>("fromReadField");
        QTest::newRow("read field") << true;
        QTest::newRow("elsewhere") << false;
    }
    // A drag carrying only plain text is refused at enter and leaves the write field empty. With
    // kReadValueMime data added, the enter is accepted and "15" lands in the field.
    void dropTakesOnlyTheReadValue()
    {
        QFETCH(bool, fromReadField);
        TUiFixture f;
        // Built with the bench only and no parent form, since drops need no link.
        TfRandPar w(f.Bench());
        QMimeData mime;
        mime.setText(QStringLiteral("15"));
        if (fromReadField)
            mime.setData(TfRandPar::kReadValueMime, QByteArray("15"));
        QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.eWriteValue, &enter);
        QCOMPARE(enter.isAccepted(), fromReadField);
        QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.eWriteValue, &drop);
        QCOMPARE(w.eWriteValue->text(), fromReadField ? QStringLiteral("15") : QString());
    }
};

QTEST_MAIN(TRandParWindowTest)
#include "test_rand_par_window.moc"
