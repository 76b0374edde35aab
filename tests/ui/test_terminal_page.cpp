// The terminal page against the in-process simulator: sending a line, the
// list following the exchange list, colours, copying at most a thousand
// lines, the context menu, saving and clearing, and the help text.

#include "ui_fixture.h"

#include "protocol/cp1251.h"
#include "trace/exchange_view.h"
#include "ui/pages/exchange_list_model.h"
#include "ui/dialogs/command_view.h"
#include "ui/pages/terminal_page.h"

#include <QClipboard>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTableView>

namespace {

// One private folder serves all test functions; init clears its settings before each one.
TPrivateFolders* g_folders = nullptr;

// The cast gives null if the terminal page is not a TTerminalPage.
TTerminalPage* Page(TUiFixture& f)
{
    return qobject_cast<TTerminalPage*>(f.Form->Page(tsTerminal));
}

// Each line gets the stem as its prefix and its index as its text. The rows therefore end in "0",
// "1", … and the row helpers read that last word.
void AddLines(int count, const QString& stem = QStringLiteral("12:00:00:000 SIM >> D 007 00"))
{
    for (int i = 0; i < count; ++i)
        AddViewLine(stem, {}, QString::number(i));
}

// UpdateMenu runs first, so the enabled states match the list as it is now.
QStringList MenuState(TTerminalPage* page)
{
    page->UpdateMenu();
    QStringList enabled;
    for (QAction* a : page->ContextMenu()->actions())
        if (a->isEnabled())
            enabled << a->text();
    return enabled;
}

} // namespace

class TTerminalPageTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { g_folders = new TPrivateFolders; }
    void cleanupTestCase() { delete g_folders; }
    // Clearing the exchange list makes every test start with zero rows.
    void init()
    {
        g_folders->ClearSettings();
        ClearView();
        // A fixed clock makes the data lines the same in every run.
        TExchangeView::Instance().SetClock([] { return QDateTime(QDate(2016, 3, 1), QTime(12, 0, 0, 15)); });
    }

    void sendsTheLine()
    {
        TUiFixture f;
        f.OpenLink();
        TTerminalPage* page = Page(f);
        // The lines from opening the link are cleared, so the count covers only this command's
        // exchange.
        ClearView();
        page->CommandEdit()->setText(QStringLiteral("C1 R127"));
        QTest::mouseClick(page->SendButton(), Qt::LeftButton);
        QCOMPARE(f.Form->StatusText(), QStringLiteral("Команда подана"));
        // Command 1, register 127 to the device in use.
        QCOMPARE(f.Engine.Counters().LastRequest.toHex(' ').toUpper(), QByteArray("D0 10 00 B1 AE 12 7E DD 41 98"));
        // The model must mirror the exchange list row for row.
        const int count = page->Model()->rowCount();
        QCOMPARE(count, TExchangeView::Instance().ViewLineCount());
        QVERIFY(count >= 2);
        // The last line is the current one, and the answer is in the list.
        QCOMPARE(page->List()->currentIndex().row(), count - 1);
        // The answer may be the last line or the one before it.
        QVERIFY(page->Model()->Line(count - 1).contains(QStringLiteral(">>")) ||
                page->Model()->Line(count - 2).contains(QStringLiteral(">>")));
    }

    void sendErrors_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("status");
        QTest::newRow("no command") << QStringLiteral("R20.1") << QStringLiteral("Ошибка: Не указана команда");
        QTest::newRow("bad token") << QStringLiteral("C10 20.26.05") << QStringLiteral("Ошибка: Некорректный формат запроса");
    }
    void sendErrors()
    {
        QFETCH(QString, line);
        QFETCH(QString, status);
        TUiFixture f;
        f.OpenLink();
        const qint64 before = f.Engine.Counters().RequestsReceived;
        Page(f)->CommandEdit()->setText(line);
        QTest::mouseClick(Page(f)->SendButton(), Qt::LeftButton);
        // The prefix and the message tail are checked separately, so any text between them is
        // allowed.
        QVERIFY2(f.Form->StatusText().endsWith(status.mid(QStringLiteral("Ошибка: ").size())), qPrintable(f.Form->StatusText()));
        QVERIFY(f.Form->StatusText().startsWith(QStringLiteral("Ошибка: ")));
        QCOMPARE(f.Form->StatusColor(), QColor(Qt::red));
        // Nothing but the session start went out.
        QVERIFY(f.Engine.Counters().RequestsReceived <= before + 1);
    }

    // Sending an empty line still reports the command as given, but no request goes out.
    void emptyLineSendsNothing()
    {
        TUiFixture f;
        f.OpenLink();
        const qint64 before = f.Engine.Counters().RequestsReceived;
        Page(f)->Send();
        QCOMPARE(f.Form->StatusText(), QStringLiteral("Команда подана"));
        // Nothing but the session start went out.
        QVERIFY(f.Engine.Counters().RequestsReceived <= before + 1);
    }

    // QTRY is needed because the lines from the other thread arrive in the model later, as does
    // the emptying after ClearView.
    void listFollowsTheExchangeList()
    {
        TUiFixture f;
        TTerminalPage* page = Page(f);
        AddLines(3);
        // Lines added on another thread reach the list without any batch.
        std::thread([] { AddLines(2); }).join();
        QTRY_COMPARE(page->Model()->rowCount(), 5);
        ClearView();
        QTRY_COMPARE(page->Model()->rowCount(), 0);
    }

    // The rows follow the lines the list keeps: the ones it drops as too old
    // leave the top of the list, none is left behind empty.
    void listDropsTheLinesTheExchangeListDrops()
    {
        TUiFixture f;
        TTerminalPage* page = Page(f);
        TExchangeListModel* model = page->Model();
        // Five kept lines makes dropping easy to see. The guard restores the default even if a
        // check returns early.
        TExchangeView::Instance().SetMaxViewLines(5);
        auto restore = qScopeGuard([] { TExchangeView::Instance().SetMaxViewLines(TExchangeView::kDefaultMaxLines); });
        QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(model, &QAbstractItemModel::modelReset);
        // Each row is reduced to its last space-separated word, which is the index AddLines gave
        // it.
        auto rows = [model] {
            QStringList texts;
            for (int row = 0; row < model->rowCount(); ++row)
                texts << model->index(row, 0).data().toString().section(QLatin1Char(' '), -1);
            return texts;
        };

        AddLines(3);
        page->RefreshCount();
        QCOMPARE(rows(), (QStringList{"0", "1", "2"}));
        // There are 3 + 4 = 7 lines with room for 5, so the two oldest go in one rowsRemoved
        // signal covering rows 0 to 1. The signal's arguments are the parent, the first row and
        // the last row.
        AddLines(4, QStringLiteral("more"));
        page->RefreshCount();
        QCOMPARE(rows(), (QStringList{"2", "0", "1", "2", "3"}));
        QCOMPARE(removed.size(), 1);
        QCOMPARE(removed.at(0).at(1).toInt(), 0);
        QCOMPARE(removed.at(0).at(2).toInt(), 1);

        // More new lines than are kept: every old row goes, only kept lines come.
        AddLines(12, QStringLiteral("last"));
        page->RefreshCount();
        QCOMPARE(rows(), (QStringList{"7", "8", "9", "10", "11"}));
        QCOMPARE(removed.size(), 2);
        QCOMPARE(removed.at(1).at(2).toInt(), 4);
        QCOMPARE(reset.size(), 0);
    }

    void commentLinesAreGreen_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("green");
        // Lines starting with "echo", a blank first word, "#" or "***" are drawn green (0, 128,
        // 0). A time-stamped line or an empty one has no foreground set.
        QTest::newRow("echo") << QStringLiteral("echo D 007 00") << true;
        QTest::newRow("blank") << QStringLiteral(" Нет ответа") << true;
        QTest::newRow("hash") << QStringLiteral("# Сеанс") << true;
        QTest::newRow("star") << QStringLiteral("*** 12:00") << true;
        QTest::newRow("time stamp") << QStringLiteral("12:00:00:015 SIM << D 007") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void commentLinesAreGreen()
    {
        QFETCH(QString, line);
        QFETCH(bool, green);
        TUiFixture f;
        TTerminalPage* page = Page(f);
        // The first word becomes the line's prefix and the rest its text. " Нет ответа" therefore
        // gets an empty prefix.
        TExchangeView::Instance().AddViewLine(line.section(QLatin1Char(' '), 0, 0), {}, line.section(QLatin1Char(' '), 1));
        page->RefreshCount();
        const QModelIndex index = page->Model()->index(0, 0);
        QCOMPARE(index.data(Qt::ForegroundRole).isValid(), green);
        if (green)
            QCOMPARE(index.data(Qt::ForegroundRole).value<QColor>(), QColor(0, 128, 0));
    }

    void copyTakesAThousandLines()
    {
        TUiFixture f;
        TTerminalPage* page = Page(f);
        // RefreshCount brings the 2000 added lines into the model before rows are selected.
        AddLines(2000);
        page->RefreshCount();
        QTableView* list = page->List();
        // 1500 rows are selected in two ranges, the higher one first. The copy takes rows in row
        // order and stops at kMaxCopiedLines, so it runs from row 10 to row 1009, and the lines
        // are joined by CR LF.
        list->selectionModel()->select(QItemSelection(page->Model()->index(1000, 0), page->Model()->index(1499, 0)),
                                       QItemSelectionModel::Select);
        list->selectionModel()->select(QItemSelection(page->Model()->index(10, 0), page->Model()->index(1009, 0)),
                                       QItemSelectionModel::Select);
        QTest::keyClick(list, Qt::Key_C);
        const QStringList copied = QApplication::clipboard()->text().split(QStringLiteral("\r\n"));
        QCOMPARE(copied.size(), TTerminalPage::kMaxCopiedLines);
        QCOMPARE(copied.first(), page->Model()->Line(10));
        QCOMPARE(copied.last(), page->Model()->Line(1009));
        // Ctrl+Insert does the same; a single line comes trimmed.
        list->clearSelection();
        list->selectionModel()->select(page->Model()->index(0, 0), QItemSelectionModel::Select);
        QTest::keyClick(list, Qt::Key_Insert, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), page->Model()->Line(0).trimmed());
    }

    void menuFollowsTheList()
    {
        TUiFixture f;
        TTerminalPage* page = Page(f);
        // With no lines, no menu action is enabled. Lines enable three actions, and a selection
        // enables a fourth.
        QCOMPARE(MenuState(page), QStringList());
        AddLines(3);
        page->RefreshCount();
        QCOMPARE(MenuState(page), (QStringList{QStringLiteral("Выделить все"), QStringLiteral("Сохранить в файл..."),
                                               QStringLiteral("Очистить")}));
        page->List()->selectAll();
        QCOMPARE(MenuState(page).size(), 4);
        // The last action clears both the model and the exchange list.
        page->ContextMenu()->actions().last()->trigger();
        QCOMPARE(page->Model()->rowCount(), 0);
        QCOMPARE(TExchangeView::Instance().ViewLineCount(), 0);
        QCOMPARE(MenuState(page), QStringList());
    }

    void savesTheWholeList()
    {
        TUiFixture f;
        TTerminalPage* page = Page(f);
        // The file holds each line as its prefix, a space and its text, ended by CR LF, in
        // windows-1251.
        AddViewLine(QStringLiteral("#"), {}, QStringLiteral("Сеанс связи"));
        AddViewLine(QStringLiteral("12:00:00:015 SIM <<"), {}, QStringLiteral("D 007 00"));
        page->RefreshCount();
        const QString path = g_folders->Path() + QStringLiteral("/terminal.log");
        OnNextDialog<QFileDialog>([&](QFileDialog* d) {
            QCOMPARE(d->nameFilters(), QStringList{QStringLiteral("Лог-файлы (*.log)")});
            QCOMPARE(d->defaultSuffix(), QStringLiteral("log"));
            // selectFile leaves the name field alone once it has the focus,
            // which it gets at some point after showing: type the name.
            d->selectFile(path);
            auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setText(path);
            static_cast<QDialog*>(d)->accept();
        });
        page->SaveToFile();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(FromCp1251(file.readAll()), QStringLiteral("# Сеанс связи\r\n12:00:00:015 SIM << D 007 00\r\n"));
        // A file that cannot be written is reported.
        QVERIFY(!page->SaveLines(g_folders->Path() + QStringLiteral("/no-such-folder/x.log")));
    }

    void proposedFileNameHasNoColons()
    {
        // Colons in the time become spaces, so 14:05:09 shows as "14 05 09".
        const QString name = TTerminalPage::ProposedFileName(QDateTime(QDate(2016, 3, 1), QTime(14, 5, 9)));
        QVERIFY(name.endsWith(QStringLiteral(".log")));
        QVERIFY(!name.contains(QLatin1Char(':')));
        QVERIFY(!name.contains(QLatin1Char('/')));
        QVERIFY2(name.contains(QStringLiteral("14 05 09")), qPrintable(name));
    }

    void doubleClickShowsTheCommand()
    {
        TUiFixture f;
        TTerminalPage* page = Page(f);
        AddViewLine(QStringLiteral("12:00:00:015 SIM <<"), {}, QStringLiteral("C1 R507 BF493515353647409"));
        page->RefreshCount();
        // The form must be shown and exposed before visualRect gives real coordinates for the
        // click.
        f.Form->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.Form.get()));
        f.Form->Pages()->setCurrentIndex(tsTerminal);
        const QRect row = page->List()->visualRect(page->Model()->index(0, 0));
        // A widget's double click comes after the press of its first click.
        QTest::mouseClick(page->List()->viewport(), Qt::LeftButton, {}, row.center());
        QTest::mouseDClick(page->List()->viewport(), Qt::LeftButton, {}, row.center());
        // The line view opens asynchronously, and its title carries the row's prefix.
        QTRY_VERIFY(f.Form->LineView()->isVisible());
        QVERIFY(f.Form->LineView()->windowTitle().contains(QStringLiteral("SIM <<")));
        // It is hidden so that the window does not stay open after the test.
        f.Form->LineView()->hide();
    }

    void helpText()
    {
        TUiFixture f;
        Page(f)->HelpButton()->click();
        QCOMPARE(f.Boxes.Requests.size(), 1);
        // The help box text is split on LF, and four of its 18 lines are checked by position.
        const QStringList lines = f.Boxes.Requests[0].Text.split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 18);
        QCOMPARE(lines[0], QStringLiteral("Адресация:"));
        QCOMPARE(lines[4], QStringLiteral("  A0<n>(+<m>) - ID-номер физ. устр-ва и порядковый номер логического"));
        QCOMPARE(lines[13], QStringLiteral("\"xxXXxxXX\" - hex-строка"));
        QCOMPARE(lines[15], QString());
        QCOMPARE(lines[17], QStringLiteral("пример: C10 R20.1 10.5 150 0x200 $200 20.26.05 'wfwefwefwfw' b01001010"));
    }
};

QTEST_MAIN(TTerminalPageTest)
#include "test_terminal_page.moc"
