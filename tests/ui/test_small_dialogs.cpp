// The shared small dialogs: the command view's text decoding, the value
// editor with its operator menu, the transfer-mode count, the about box, and
// the boxes and progress box themselves.

#include "ui_fixture.h"

#include "ui/dialogs/about_box.h"
#include "workbench/build_info.h"
#include "trace/command_text.h"
#include "ui/dialogs/command_view.h"
#include "ui/dialogs/transfer_mode_dialog.h"
#include "ui/widgets/progress_box.h"
#include "model/providers_file.h"
#include "ui/dialogs/value_editor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>

namespace {

TPrivateFolders* g_folders = nullptr;

QByteArray Cp1251(const QString& text)
{
    QStringEncoder encoder("windows-1251");
    return encoder.encode(text);
}

} // namespace

class TTestSmallDialogs : public QObject {
    Q_OBJECT

private slots:
    // A single folder serves every test function here; the provider tests write Providers.ini into
    // its path and remove it again.
    void initTestCase() { g_folders = new TPrivateFolders; }
    void cleanupTestCase() { delete g_folders; }

    // The rows read the digits after "BF" as five-digit groups that each give two bytes, high byte
    // first, plus a shorter tail that gives one byte: 16706 = 0x4142 gives "AB", and the tail 67
    // adds 'C'.
    void decodesTextArguments_data()
    {
        QTest::addColumn<QString>("match");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("two characters") << QStringLiteral("BF16706") << true << QByteArray("AB");
        QTest::newRow("odd length") << QStringLiteral("BF1670667") << true << QByteArray("ABC");
        // 49650 = 0xC1F2, so the two bytes come out as C1 F2.
        QTest::newRow("cp1251") << QStringLiteral("BF49650") << true << QByteArray("\xc1\xf2");
        // 65536 does not fit in two bytes, so decoding fails.
        QTest::newRow("group too big") << QStringLiteral("BF65536") << false << QByteArray();
        // The five-digit group is fine, but the tail 256 does not fit in one byte, so the whole
        // argument fails.
        QTest::newRow("last too big") << QStringLiteral("BF16706256") << false << QByteArray();
        QTest::newRow("limits") << QStringLiteral("BF65535255") << true << QByteArray("\xff\xff\xff");
        // A bare prefix is not an error; it just yields no bytes.
        QTest::newRow("no digits") << QStringLiteral("BF") << true << QByteArray();
    }
    void decodesTextArguments()
    {
        QFETCH(QString, match);
        QFETCH(bool, ok);
        QFETCH(QByteArray, bytes);
        QByteArray got;
        // The output is compared on failure too, so a failed decode must leave it empty, as every
        // false row expects.
        QCOMPARE(DecodeBfText(match, got), ok);
        QCOMPARE(got, bytes);
    }

    // The caption carries whatever stands before the command, such as the time stamp and
    // direction, trimmed of outer spaces. The text is the command, then one block per BF argument,
    // each after a "----" separator. An argument that fails to decode, like BF99999, gets a
    // message in place of its text.
    void commandView_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("hex");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("text");
        QTest::newRow("answer") << QStringLiteral(" 12:00:00:001 SIM << C19 BF49650 2 7401 ") << false
                                << QStringLiteral("Просмотр команды (12:00:00:001 SIM << )")
                                << QStringLiteral("C19 BF49650 2 7401\n----\nBF49650 = Бт");
        // With hex on, the decoded bytes are shown as spaced upper-case pairs instead of text.
        QTest::newRow("as hex") << QStringLiteral("SIM << C19 BF49650") << true << QStringLiteral("Просмотр команды (SIM << )")
                                << QStringLiteral("C19 BF49650\n----\nBF49650 = C1 F2");
        QTest::newRow("request, two strings") << QStringLiteral("SIM >> C2 BF16706 BF99999") << false
                                              << QStringLiteral("Просмотр команды (SIM >> )")
                                              << QStringLiteral("C2 BF16706 BF99999\n----\nBF16706 = AB\n----\n"
                                                                "BF99999 - не удалось распарсить строку");
    }
    void commandView()
    {
        QFETCH(QString, line);
        QFETCH(bool, hex);
        QFETCH(QString, caption);
        QFETCH(QString, text);
        const TCommandView view = CommandViewOf(line, hex);
        QVERIFY(view.Valid);
        QCOMPARE(view.Caption, caption);
        QCOMPARE(view.Text, text);
    }

    // A line with no direction marker must not open the window. The window keeps the last line it
    // showed, so switching the hex mode redraws that same line without a new ShowLine.
    void commandViewWindow()
    {
        TfLineView window;
        window.ShowLine(QStringLiteral("# a comment without a direction"));
        QVERIFY(!window.isVisible());
        window.ShowLine(QStringLiteral("SIM << C19 BF49650"));
        QVERIFY(window.isVisible());
        QVERIFY(window.View()->toPlainText().endsWith(QStringLiteral("BF49650 = Бт")));
        window.SetStringsAsHex(true); // the kept line shown again
        QVERIFY(window.View()->toPlainText().endsWith(QStringLiteral("BF49650 = C1 F2")));
    }

    // The section without Name is skipped, names lose their outer spaces, and the file order is
    // kept. The file is written in windows-1251, as Cp1251 produces.
    void providersMenu()
    {
        g_folders->WriteFile(QStringLiteral("Providers.ini"),
                             Cp1251(QStringLiteral("[MTS]\r\nName=МТС\r\nGate=internet.mts.example\r\nLogin=mts\r\nPswrd=mts\r\n"
                                                   "[NoName]\r\nGate=x\r\n"
                                                   "[Beeline]\r\nName= Билайн \r\nGate=internet.beeline.example\r\n")));
        // The provider list is read when the editor is built, so the file must exist before this
        // line.
        TfmPopup editor;
        QCOMPARE(editor.Providers().size(), 2);
        QCOMPARE(editor.Providers()[0].Name, QStringLiteral("МТС"));
        QCOMPARE(editor.Providers()[1].Name, QStringLiteral("Билайн"));
        // The providers button shows on this page only because the list is not empty.
        editor.SetPage(TfmPopup::ts496);
        QVERIFY(!editor.ProvidersButton()->isHidden());
        editor.Password()->setText(QStringLiteral("старый"));
        // Beeline has no Login or Pswrd keys, so choosing it clears both fields, including the
        // password typed before.
        editor.ChooseProvider(1);
        QCOMPARE(editor.Gate()->text(), QStringLiteral("internet.beeline.example"));
        QCOMPARE(editor.Login()->text(), QString());
        QCOMPARE(editor.Password()->text(), QString());
        editor.ChooseProvider(0);
        QCOMPARE(editor.Login()->text(), QStringLiteral("mts"));
        // Later tests expect no Providers.ini unless they write one, so the file is removed here.
        QFile::remove(g_folders->Path() + QStringLiteral("/Providers.ini"));
    }

    // A missing file, binary bytes, and a file larger than kProvidersFileLimit all leave the list
    // empty, even when a valid section follows the oversize bytes.
    void providersFileThatIsNotOne_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("binary") << QByteArray("\x00\x01[\xff\xfe]\x00Name\x00=\x01\x02", 15);
        QTest::newRow("huge") << QByteArray(kProvidersFileLimit + 10, 'x') + "\r\n[A]\r\nName=A\r\n";
    }
    void providersFileThatIsNotOne()
    {
        QFETCH(QByteArray, bytes);
        const QString path = g_folders->Path() + QStringLiteral("/Providers.ini");
        QFile::remove(path);
        // The empty "missing" row writes no file at all.
        if (!bytes.isEmpty())
            g_folders->WriteFile(QStringLiteral("Providers.ini"), bytes);
        TfmPopup editor;
        QVERIFY(editor.Providers().isEmpty());
        editor.SetPage(TfmPopup::ts496);
        QVERIFY(editor.ProvidersButton()->isHidden());
        QFile::remove(path);
    }

    // Each page is checked on the same editor, so the state left by one page carries into the
    // next.
    void valueEditorPages()
    {
        TfmPopup editor;
        editor.SetPage(TfmPopup::tsList);
        editor.SetItems({QStringLiteral("отключен"), QStringLiteral("включен")});
        editor.ComboBox1()->setCurrentIndex(1);
        // The handler runs on the dialog that exec shows, and there the list page must put the
        // focus on the combo box.
        OnNextDialog<TfmPopup>([](TfmPopup* d) {
            QCOMPARE(QApplication::focusWidget(), d->ComboBox1());
            d->accept();
        });
        QCOMPARE(editor.exec(), int(QDialog::Accepted));

        editor.SetPage(TfmPopup::tsInt);
        editor.Edit1()->setText(QStringLiteral("5"));
        // Even after lazy write is switched on, making it unavailable turns it off. After these
        // calls the integer edit is empty even though "5" was typed.
        editor.SetLazyWrite(true);
        editor.SetLazyWriteAvailable(false);
        QVERIFY(!editor.LazyWrite());
        QVERIFY(editor.Edit1()->text().isEmpty());

        editor.SetPage(TfmPopup::ts497);
        QTest::keyClick(&editor, Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(editor.Server()->text() + u':' + editor.ServerPort()->text(), DefaultServerEndpoint());

        editor.SetPage(TfmPopup::tsMask);
        // The mask page starts as "0-0". Typing "3x1" into the cleared field drops the 'x', keeps
        // the separator, and gives "3-1".
        QCOMPARE(editor.MaskEdit1()->text(), QStringLiteral("0-0"));
        editor.MaskEdit1()->setText(QString());
        editor.MaskEdit1()->setCursorPosition(0);
        QTest::keyClicks(editor.MaskEdit1(), QStringLiteral("3x1"));
        QCOMPARE(editor.MaskEdit1()->text(), QStringLiteral("3-1"));

        editor.SetPage(TfmPopup::tsDateTime);
        editor.SetDateTime(QDateTime(QDate(2016, 3, 1), QTime(14, 5, 9)));
        QCOMPARE(editor.DateTime(), QDateTime(QDate(2016, 3, 1), QTime(14, 5, 9)));
        // The handler only calls SetNow, yet exec still returns Accepted. The time it sets must be
        // within a minute of the clock.
        OnNextDialog<TfmPopup>([](TfmPopup* d) { d->SetNow(); });
        QCOMPARE(editor.exec(), int(QDialog::Accepted));
        QVERIFY(qAbs(editor.DateTime().secsTo(QDateTime::currentDateTime())) < 60);
    }

    // Entering the mode (false) hides the count and OK closes at once. Leaving it (true) shows the
    // count and makes OK start a countdown instead.
    void transferModeCount()
    {
        TfOverMode dialog;
        dialog.SetTickInterval(10);
        dialog.Prepare(false);
        QVERIFY(dialog.CountLabel()->isHidden());
        QVERIFY(dialog.View()->toPlainText().startsWith(QStringLiteral("Переход в режим преобразования")));
        OnNextDialog<TfOverMode>([](TfOverMode* d) { d->OkButton()->click(); });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));

        dialog.Prepare(true);
        QVERIFY(dialog.View()->toPlainText().startsWith(QStringLiteral("Выход из режима преобразования")));
        // The label shows the starting count set up by Prepare(true).
        QCOMPARE(dialog.CountLabel()->text(), QStringLiteral("10 сек"));
        QSignalSpy started(&dialog, &TfOverMode::CountdownStarted);
        QStringList seen;
        OnNextDialog<TfOverMode>([&seen](TfOverMode* d) {
            d->OkButton()->click();
            QVERIFY(d->isVisible()); // OK starts the count instead of closing
            QVERIFY(!d->OkButton()->isEnabled());
            // The dialog closes by itself when the count runs out; two seconds is the wait
            // allowed.
            QTRY_VERIFY_WITH_TIMEOUT(!d->isVisible(), 2000);
        });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        // The countdown must start exactly once, end at zero, and leave OK enabled for the next
        // use.
        QCOMPARE(started.count(), 1);
        QCOMPARE(dialog.Count(), 0);
        QVERIFY(dialog.OkButton()->isEnabled());
    }

    // The build info is set globally, so the about box shown below reads it.
    void aboutBox()
    {
        TBuildInfo info;
        info.Version = QStringLiteral("1.2.3");
        info.BuildTime = QDateTime(QDate(2026, 1, 2), QTime(22, 30), Qt::UTC);
        info.CommitTime = QDateTime(QDate(2026, 1, 2), QTime(20, 0), Qt::UTC);
        info.Revision = 42;
        info.Hash = QStringLiteral("0123456789abcdef0123");
        SetBuildInfo(info);
        // The times are given in UTC and shown at +0300: 22:30 becomes 01:30 of the next day, and
        // 20:00 becomes 23:00. The hash is cut to its first 12 characters, and the lines are
        // joined by CR LF.
        QCOMPARE(BuildInfoText(info), QStringLiteral("Build: 2026-01-03 01:30 +0300\r\nCommit: 2026-01-02 23:00 +0300\r\n"
                                                     "Revision: 42\r\nHash: 0123456789ab"));
        QWidget owner;
        // The "ProductName.Caption=…" entry overrides the product label text.
        TAboutBox* box = ShowAbout(&owner, QString(), QString(), {QStringLiteral("ProductName.Caption=Другое")});
        QCOMPARE(box->ProductLabel()->text(), QStringLiteral("Другое"));
        // The details start hidden, and ToggleDetails shows them with the build text.
        QVERIFY(box->Details()->isHidden());
        box->ToggleDetails();
        QVERIFY(!box->Details()->isHidden());
        QVERIFY(box->Details()->toPlainText().contains(QStringLiteral("Revision: 42")));
        box->close(); // destroyed when closed
        // QTRY waits because the box is deleted only after closing, and the owner must end with no
        // TAboutBox children.
        QTRY_VERIFY(owner.findChildren<TAboutBox*>().isEmpty());
    }

    // With the box handler cleared, a real QMessageBox appears. It has the program title and two
    // buttons; Escape answers no, and clicking "Да" answers yes.
    void realYesNoBoxAnswersNoOnEscape()
    {
        SetBoxHandler({});
        OnNextDialog<QMessageBox>([](QMessageBox* box) {
            QCOMPARE(box->windowTitle(), kProgramTitle);
            QCOMPARE(box->buttons().size(), 2);
            QTest::keyClick(box, Qt::Key_Escape);
        });
        QVERIFY(!AskYesNo(QStringLiteral("Вопрос?")));
        OnNextDialog<QMessageBox>([](QMessageBox* box) {
            for (QAbstractButton* b : box->buttons())
                if (b->text() == QStringLiteral("Да"))
                    b->click();
        });
        QVERIFY(AskYesNo(QStringLiteral("Вопрос?")));
    }

    // The password flag sets password echo and a 255-character limit, and the preset text starts
    // out selected.
    void realInputBoxMasks()
    {
        SetBoxHandler({});
        OnNextDialog<QDialog>([](QDialog* dialog) {
            auto* edit = dialog->findChild<QLineEdit*>();
            QCOMPARE(edit->echoMode(), QLineEdit::Password);
            QCOMPARE(edit->maxLength(), 255);
            QCOMPARE(edit->selectedText(), QStringLiteral("preset"));
            edit->clear();
            // Characters are sent one by one as key events with text, so that Cyrillic reaches the
            // edit.
            for (QChar ch : QStringLiteral("пароль"))
                QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
            // "*" for every character, whatever the style's own mask is.
            QCOMPARE(edit->displayText(), QStringLiteral("******"));
            dialog->accept();
        });
        // Accepting writes the typed text back into the passed string. Rejecting returns false and
        // leaves the string as it was.
        QString text = QStringLiteral("preset");
        QVERIFY(InputBox(QStringLiteral("Ввод пароля"), QStringLiteral("Введите"), text, true));
        QCOMPARE(text, QStringLiteral("пароль"));
        OnNextDialog<QDialog>([](QDialog* dialog) { dialog->reject(); });
        QVERIFY(!InputBox(QStringLiteral("Ввод пароля"), QStringLiteral("Введите"), text, true));
        QCOMPARE(text, QStringLiteral("пароль"));
    }

    // ShowProgress does not return until HideProgress is called. The queued lambda therefore runs
    // while the box is up and shows that neither reject nor close hides it.
    void progressBoxCannotBeClosedByTheUser()
    {
        TfProgress box;
        QTimer::singleShot(0, &box, [&box] {
            box.SetDetail(QStringLiteral("Считано: 50 %"));
            QCOMPARE(box.Detail(), QStringLiteral("Считано: 50 %"));
            box.reject();
            box.close();
            QVERIFY(box.isVisible());
            box.HideProgress();
        });
        box.ShowProgress(QStringLiteral("Считывание параметров..."));
        QVERIFY(!box.isVisible());
        // The main text stays readable after the box is hidden.
        QCOMPARE(box.Text(), QStringLiteral("Считывание параметров..."));
    }
};

QTEST_MAIN(TTestSmallDialogs)
#include "test_small_dialogs.moc"
