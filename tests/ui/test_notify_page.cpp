// The page "Уведомления" against the in-process simulator: a read fills the
// phones and the grid, a phone and an event the controller does not have,
// switching flags by key and by click, what a write sends and what it never
// sends, a phone that is not a number, a failing link and a busy driver.

#include "ui_fixture.h"

#include "model/notify_settings.h"
#include "protocol/register_address.h"
#include "sim/sim_commands.h"
#include "ui/pages/notify_grid_delegate.h"
#include "ui/pages/notify_grid_model.h"
#include "ui/pages/notify_page.h"
#include "workbench/status_text.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTabWidget>
#include <QTextEdit>

namespace {

TPrivateFolders* g_folders = nullptr;

constexpr int kJournal = TNotifyGridModel::colFirstRecipient;
constexpr int kPhone3 = TNotifyGridModel::colFirstRecipient + 3;

// The main window shown on the notification page, its write requests
// recorded by register address.
struct TPage {
    explicit TPage(TUiFixture& f)
        : F(f)
        , Page(qobject_cast<TNotifyPage*>(f.Form->Page(tsNotify)))
        , Grid(Page->Grid())
        , Model(Page->GridModel())
    {
        F.Engine.SetHandler(2, [this](TkhCommand& c, TSimDevice& dev) {
            TkhCommand copy = c;
            const TArgPtr a = copy.NextArg();
            if (a && a->Kind() == TArgKind::RegAddr)
                Written << RegAddrText(static_cast<const TkhRegAddr*>(a.get())->Addr);
            return SimWriteRegister(c, dev);
        });
        F.Form->Pages()->setCurrentWidget(Page);
        F.Form->show();
        QVERIFY(QTest::qWaitForWindowExposed(F.Form.get()));
    }
    void Read() const
    {
        QTest::mouseClick(Page->ReadButton(), Qt::LeftButton);
        QTRY_VERIFY(F.Bench().Idle());
    }
    void Write() const
    {
        QTest::mouseClick(Page->WriteButton(), Qt::LeftButton);
        QTRY_VERIFY(F.Bench().Idle());
    }
    QModelIndex Cell(int event, int column) const { return Model->index(event, column); }
    int Flag(int event, int column) const { return Cell(event, column).data(TNotifyGridModel::FlagRole).toInt(); }
    void Click(const QPoint& at) const { QTest::mouseClick(Grid->viewport(), Qt::LeftButton, {}, at); }
    QRect Box(const QModelIndex& index) const { return TNotifyGridDelegate::CheckBoxRect(Grid->visualRect(index)); }
    qint64 Requests() const { return F.Engine.Counters().RequestsReceived; }

    TUiFixture& F;
    TNotifyPage* Page;
    QTableView* Grid;
    TNotifyGridModel* Model;
    QStringList Written;
};

int EventRow(qint32 reg)
{
    const QList<TNotifyRec> events = NotifyList();
    for (qsizetype i = 0; i < events.size(); ++i)
        if (events[i].Register == reg)
            return int(i);
    return -1;
}

} // namespace

class TNotifyPageTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { g_folders = new TPrivateFolders; }
    void cleanupTestCase() { delete g_folders; }
    void init() { g_folders->ClearSettings(); }

    // The default controller: phones 1 and 2, no phone 3, no recipient 4,
    // and no event 873 at all.
    void readFillsPhonesAndGrid()
    {
        TUiFixture f;
        TPage p(f);
        QVERIFY(!p.Page->ReadButton()->isEnabled());
        QVERIFY(!p.Page->WriteButton()->isEnabled());
        f.OpenLink();
        QVERIFY(p.Page->ReadButton()->isEnabled());
        QVERIFY(!p.Page->WriteButton()->isEnabled());
        QVERIFY(!p.Grid->isEnabled());
        QVERIFY(p.Page->HelpBox()->isVisible());
        QVERIFY(!p.Page->HelpBox()->toPlainText().isEmpty());

        QCOMPARE(f.Driver().DeviceId(), 0u);
        p.Read();
        QCOMPARE(f.Form->StatusText(), QStringLiteral("Настройки уведомления о событиях считаны"));
        // Without an ID the page asked for it first.
        QVERIFY(f.Driver().DeviceId() != 0);
        QCOMPARE(p.Page->PhoneEdit(0)->displayText(), QStringLiteral("+   7(916)123-45-67"));
        QCOMPARE(p.Page->PhoneEdit(1)->displayText(), QStringLiteral("+   7(903)765-43-21"));
        for (int i = 0; i < kPhoneCount; ++i) {
            QCOMPARE(p.Page->PhoneEdit(i)->isEnabled(), i < 2);
            QCOMPARE(p.Page->PhoneLabel(i)->isEnabled(), i < 2);
        }
        QVERIFY(p.Page->WriteButton()->isEnabled());
        QVERIFY(p.Grid->isEnabled());

        QCOMPARE(p.Model->rowCount(), 21);
        QCOMPARE(p.Cell(0, TNotifyGridModel::colEvent).data().toString(), QStringLiteral("Включение устройства"));
        QCOMPARE(p.Cell(0, kJournal).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
        QCOMPARE(p.Cell(1, kJournal + 1).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
        QCOMPARE(p.Cell(0, kJournal).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::white));
        // Recipient 4 (phone 3) is nowhere: grey, without a box.
        QVERIFY(!p.Cell(0, kPhone3).data(Qt::CheckStateRole).isValid());
        QCOMPARE(p.Cell(0, kPhone3).data(Qt::BackgroundRole).value<QColor>(), QColor(238, 238, 238));
        QVERIFY(!(p.Cell(0, kPhone3).flags() & Qt::ItemIsUserCheckable));
        QCOMPARE(p.Cell(0, TNotifyGridModel::colEvent).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::white));
        const int last = EventRow(873);
        QCOMPARE(p.Cell(last, TNotifyGridModel::colEvent).data(Qt::BackgroundRole).value<QColor>(), QColor(238, 238, 238));
        QCOMPARE(p.Cell(last, TNotifyGridModel::colEvent).data(Qt::ForegroundRole).value<QColor>(), QColor(128, 128, 128));

        QStringList headers;
        for (int c = 0; c < TNotifyGridModel::kColumnCount; ++c)
            headers << p.Model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        QCOMPARE(headers, (QStringList{QStringLiteral("Уведомление о событиях"), QStringLiteral("Журнал"),
                                       QStringLiteral("Тел. 1"), QStringLiteral("Тел. 2"), QStringLiteral("Тел. 3")}));
        QVERIFY(p.Model->headerData(0, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
        // The caption's column takes what the others leave, and a long caption wraps.
        const QHeaderView* header = p.Grid->horizontalHeader();
        int width = 0;
        for (int c = 0; c < TNotifyGridModel::kColumnCount; ++c)
            width += header->sectionSize(c);
        QCOMPARE(width, p.Grid->viewport()->width());
        QVERIFY(p.Grid->rowHeight(0) >= p.Grid->fontMetrics().height() + 2 * TNotifyGridDelegate::kCaptionMargin);
        const int longest = EventRow(638);
        QCOMPARE(p.Grid->rowHeight(longest), p.Grid->rowHeight(0));
        f.Form->resize(500, f.Form->height());
        QTRY_VERIFY(p.Grid->rowHeight(longest) > p.Grid->rowHeight(0));
    }

    // The phone form into the field and the number back from what the field shows.
    void phoneFormBothWays_data()
    {
        QTest::addColumn<qint64>("number");
        QTest::addColumn<QString>("shown");
        QTest::newRow("11 digits") << qint64(79161234567) << QStringLiteral("+   7(916)123-45-67");
        QTest::newRow("12 digits") << qint64(380441234567) << QStringLiteral("+  38(044)123-45-67");
        QTest::newRow("14 digits") << qint64(12345678901234) << QStringLiteral("+1234(567)890-12-34");
        QTest::newRow("short, zeros in front") << qint64(1234567) << QStringLiteral("+   0(000)123-45-67");
        QTest::newRow("zero") << qint64(0) << QStringLiteral("+   0(000)000-00-00");
    }
    void phoneFormBothWays()
    {
        QFETCH(qint64, number);
        QFETCH(QString, shown);
        QLineEdit edit;
        edit.setInputMask(TNotifyPage::kPhoneMask);
        QCOMPARE(edit.displayText().size(), 19);
        QCOMPARE(PhoneText(number), shown);
        edit.setText(PhoneText(number));
        QCOMPARE(edit.displayText(), shown);
        QCOMPARE(PhoneNumber(edit.displayText()), std::optional<qint64>(number));
    }

    // Space on the current cell and a click on the box (give or take a
    // pixel) switch a supported flag; a click beside the box and any key or
    // click on an unsupported flag change nothing. The write sends what the
    // grid shows, and never phone 3, recipient 4 or event 873.
    void switchAndWrite()
    {
        TUiFixture f;
        TPage p(f);
        f.OpenLink();
        p.Read();
        p.Written.clear();

        p.Grid->setFocus();
        p.Grid->setCurrentIndex(p.Cell(0, kJournal));
        QTest::keyClick(p.Grid, Qt::Key_Space);
        QCOMPARE(p.Flag(0, kJournal), 0);
        QTest::keyClick(p.Grid, Qt::Key_Space);
        QCOMPARE(p.Flag(0, kJournal), 1);
        QTest::keyClick(p.Grid, Qt::Key_Space);
        QCOMPARE(p.Flag(0, kJournal), 0);
        p.Grid->setCurrentIndex(p.Cell(0, kPhone3));
        QTest::keyClick(p.Grid, Qt::Key_Space);
        QCOMPARE(p.Flag(0, kPhone3), int(kFlagUnsupported));

        const QModelIndex cell = p.Cell(1, kJournal + 1); // 853 to phone 1: off
        const QRect box = p.Box(cell);
        QCOMPARE(box.size(), QSize(16, 16));
        QVERIFY(p.Grid->visualRect(cell).center().x() - box.center().x() <= 1);
        const struct {
            QPoint At;
            int Flag;
        } clicks[] = {
            {box.center(), 1},
            {box.topLeft() - QPoint(1, 1), 0},        // one pixel off: still the box
            {box.bottomRight() + QPoint(1, 1), 1},
            {box.topLeft() - QPoint(3, 0), 1},        // beside it: nothing
            {box.bottomRight() + QPoint(0, 3), 1},
        };
        for (const auto& c : clicks) {
            p.Click(c.At);
            QCOMPARE(p.Flag(1, kJournal + 1), c.Flag);
        }
        p.Click(p.Box(p.Cell(0, kPhone3)).center());
        QCOMPARE(p.Flag(0, kPhone3), int(kFlagUnsupported));

        p.Page->PhoneEdit(1)->setText(PhoneText(88005553535));
        p.Write();
        QCOMPARE(f.Form->StatusText(), QStringLiteral("Настройки уведомления о событиях сохранены"));
        // Phones 1 and 2, then three recipients of each of the 20 events the controller has.
        QCOMPARE(p.Written.size(), 2 + 20 * 3);
        QCOMPARE(p.Written.mid(0, 3), (QStringList{"531", "531.1.1.1.1.1.1.1.1.2", "532"}));
        for (const QString& addr : p.Written) {
            QVERIFY2(!addr.endsWith(QLatin1String(".1.1.1.1.1.1.1.1.4")), qPrintable(addr));
            QVERIFY2(addr != QLatin1String("531.1.1.1.1.1.1.1.1.3") && addr.section(QLatin1Char('.'), 0, 0) != QLatin1String("873"),
                     qPrintable(addr));
        }
        TSimDevice& d = f.Engine.Device();
        QCOMPARE(d.Values(QStringLiteral("531.-8.1")).value(0).toLongLong(), qint64(79161234567));
        QCOMPARE(d.Values(QStringLiteral("531.-8.2")).value(0).toLongLong(), qint64(88005553535));
        QCOMPARE(d.Values(QStringLiteral("532.-8.1")).value(0).toInt(), 0);
        QCOMPARE(d.Values(QStringLiteral("853.-8.2")).value(0).toInt(), 1);
        QCOMPARE(d.Values(QStringLiteral("533.-8.1")).value(0).toInt(), 1);
    }

    // An event whose four recipients all fail, in the middle of the list:
    // grey, without boxes, and left out of the write.
    void eventWithoutRecipients()
    {
        TUiFixture f;
        TSimDevice& d = f.Engine.Device();
        const QStringList codes{QStringLiteral("5"), QStringLiteral("4.5"), QStringLiteral("5"), QStringLiteral("5")};
        for (int r = 1; r <= kNotifyRecipients; ++r)
            d.SetRegisterStatus(QStringLiteral("533.-8.%1").arg(r), codes[r - 1]);
        TPage p(f);
        f.OpenLink();
        p.Read();
        const int row = EventRow(533);
        QCOMPARE(p.Cell(row, TNotifyGridModel::colEvent).data(Qt::BackgroundRole).value<QColor>(), QColor(238, 238, 238));
        for (int c = kJournal; c <= kPhone3; ++c)
            QVERIFY(!p.Cell(row, c).data(Qt::CheckStateRole).isValid());
        QCOMPARE(p.Cell(row + 1, TNotifyGridModel::colEvent).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::white));
        p.Write();
        QCOMPARE(p.Written.size(), 2 + 19 * 3);
        for (const QString& addr : p.Written)
            QVERIFY2(addr.section(QLatin1Char('.'), 0, 0) != QLatin1String("533"), qPrintable(addr));
    }

    // Nothing goes out before a read: every flag would be a guess.
    void writeOnlyAfterRead()
    {
        TUiFixture f;
        TPage p(f);
        f.OpenLink();
        const qint64 before = p.Requests();
        p.Page->WriteAll();
        QVERIFY(f.Bench().Idle());
        QCOMPARE(p.Requests(), before);
        QVERIFY(p.Written.isEmpty());
    }

    // Settings read from one controller are never written to another: the
    // ID changed since the read refuses the write before any byte.
    void writeOnlyToTheControllerRead()
    {
        TUiFixture f;
        TPage p(f);
        f.OpenLink();
        p.Read();
        f.Form->SetIdText(QStringLiteral("7402"));
        const qint64 before = p.Requests();
        p.Write();
        QCOMPARE(p.Requests(), before);
        QCOMPARE(f.Boxes.Texts(), QStringList{QStringLiteral(
                                      "Настройки уведомления для ID-номера \"7402\" не считаны. Считайте их перед записью")});
        f.Form->SetIdText(QStringLiteral("7401"));
        p.Write();
        QVERIFY(!p.Written.isEmpty());
        QCOMPARE(f.Form->StatusText(), QStringLiteral("Настройки уведомления о событиях сохранены"));
    }

    // A phone field that does not hold a number stops the write before any
    // byte, the ID's read included, and names the field.
    void phoneNotANumber_data()
    {
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("keys");
        QTest::newRow("digit rubbed out") << 11 << QStringLiteral("\x7f");
        QTest::newRow("digit before a gap") << 1 << QStringLiteral("5");
        QTest::newRow("emptied") << -1 << QString();
    }
    void phoneNotANumber()
    {
        QFETCH(int, cursor);
        QFETCH(QString, keys);
        TUiFixture f;
        TPage p(f);
        f.OpenLink();
        p.Read();
        // Without an ID again, so that not even its read may go out.
        f.Bench().SetIdText(QString());
        QLineEdit* edit = p.Page->PhoneEdit(0);
        if (cursor < 0) {
            edit->clear();
        } else {
            edit->setFocus();
            edit->setCursorPosition(cursor);
            for (QChar k : keys)
                QTest::keyClick(edit, k == QChar(0x7f) ? Qt::Key_Delete : Qt::Key(k.unicode()), {}, -1);
        }
        const qint64 before = p.Requests();
        f.Boxes.Requests.clear();
        p.Page->WriteAll();
        QVERIFY(f.Bench().Idle());
        QCOMPARE(p.Requests(), before);
        QCOMPARE(f.Boxes.Texts().size(), 1);
        QVERIFY2(f.Boxes.Texts()[0].startsWith(QStringLiteral("Тел. 1: \"") + edit->displayText()), qPrintable(f.Boxes.Texts()[0]));
    }

    // Digits typed into an emptied field fill it from its first required
    // position over the brackets and dashes, and are what the write sends.
    void typedPhoneIsWritten()
    {
        TUiFixture f;
        TPage p(f);
        f.OpenLink();
        p.Read();
        QLineEdit* edit = p.Page->PhoneEdit(0);
        edit->clear();
        edit->setFocus();
        edit->setCursorPosition(4);
        for (QChar c : QStringLiteral("79031112233"))
            QTest::keyClick(edit, c.toLatin1());
        QCOMPARE(edit->displayText(), QStringLiteral("+   7(903)111-22-33"));
        p.Write();
        QCOMPARE(f.Engine.Device().Values(QStringLiteral("531.-8.1")).value(0).toLongLong(), qint64(79031112233));
    }

    // A link that fails after a good read: the error is shown, the page keeps
    // what it had read, and the write stays possible; a failed write says so.
    void failingLinkKeepsWhatWasRead()
    {
        TUiFixture f;
        TPage p(f);
        f.OpenLink();
        p.Read();
        p.Page->PhoneEdit(0)->setText(PhoneText(88005553535));
        f.Engine.Faults().CorruptAnswers(1000);
        p.Read();
        QVERIFY2(f.Form->StatusText().startsWith(kErrorPrefix), qPrintable(f.Form->StatusText()));
        QCOMPARE(f.Form->StatusColor(), QColor(Qt::red));
        QCOMPARE(p.Page->PhoneEdit(0)->displayText(), PhoneText(88005553535));
        QCOMPARE(p.Flag(0, kJournal), 1);
        QVERIFY(p.Page->WriteButton()->isEnabled());
        p.Write();
        QVERIFY2(f.Form->StatusText().startsWith(kErrorPrefix), qPrintable(f.Form->StatusText()));
        QVERIFY(f.Form->StatusText() != QStringLiteral("Настройки уведомления о событиях сохранены"));
    }

    // While another batch runs both buttons are refused and nothing changes.
    void busyDriver()
    {
        TUiFixture f;
        TPage p(f);
        f.OpenLink();
        p.Read();
        {
            THeldBatch held(f.Bench());
            p.Page->PhoneEdit(0)->setText(PhoneText(88005553535));
            for (QPushButton* button : {p.Page->ReadButton(), p.Page->WriteButton()}) {
                QTest::mouseClick(button, Qt::LeftButton);
                QCOMPARE(f.Form->StatusText(), QStringLiteral("Драйвер занят"));
            }
            QCOMPARE(p.Page->PhoneEdit(0)->displayText(), PhoneText(88005553535));
        }
        QTRY_VERIFY(f.Bench().Idle());
        QCOMPARE(f.Engine.Device().Values(QStringLiteral("531.-8.1")).value(0).toLongLong(), qint64(79161234567));
    }

    // The description box opens at its first line, and is hidden without a help text.
    void helpBox()
    {
        TUiFixture f;
        TPage p(f);
        QTextEdit* help = p.Page->HelpBox();
        QVERIFY(help->verticalScrollBar()->maximum() > 0);
        QCOMPARE(help->verticalScrollBar()->value(), 0);
        QVERIFY(!p.Page->ShowHelp(QStringLiteral("NoSuchHelp")));
        QVERIFY(!p.Page->HelpBox()->isVisible());
        QVERIFY(p.Page->ShowHelp(QStringLiteral("531")));
        QVERIFY(p.Page->HelpBox()->isVisible());
    }
};

QTEST_MAIN(TNotifyPageTest)
#include "test_notify_page.moc"
