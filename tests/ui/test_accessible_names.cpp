// Every control of the windows is found on the accessibility bus by the words
// the user sees: its caption, or the text of the label beside it.

#include "ui_fixture.h"

#include "ui/dialogs/about_box.h"
#include "ui/dialogs/com_settings_dialog.h"
#include "ui/dialogs/control_speed_dialog.h"
#include "ui/dialogs/command_view.h"
#include "ui/dialogs/transfer_mode_dialog.h"
#include "ui/dialogs/param_description.h"
#include "ui/dialogs/tcp_settings_dialog.h"
#include "ui/dialogs/value_editor.h"
#include "ui/service/device_log_window.h"
#include "ui/service/fuel_setup_window.h"
#include "ui/service/log_params_window.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

// Created in initTestCase and deleted in cleanupTestCase, so it exists around every test.
TPrivateFolders* g_folders = nullptr;

// The controls of the window without an accessible name.
QStringList Unnamed(QWidget* window)
{
    QStringList unnamed;
    // Adds a control to the list, as its class name and object name, when it has no accessible
    // interface or only a blank accessible name.
    const auto check = [&unnamed](QWidget* w) {
        // Qt's own parts of composite widgets (a combo box's line edit, a spin
        // box's edit, a table's corner button, a view's cell editor) speak
        // for their owner.
        for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
            if (qobject_cast<QComboBox*>(p) || qobject_cast<QAbstractSpinBox*>(p) || qobject_cast<QAbstractItemView*>(p))
                return;
        // Widgets whose object name starts with qt_ are skipped as well.
        if (w->objectName().startsWith(QLatin1String("qt_")))
            return;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        if (!a || a->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << QStringLiteral("%1 %2").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName());
    };
    // Only buttons, line edits, combo boxes, spin boxes and the two kinds of text edit are
    // checked; labels and other widgets are not.
    for (QAbstractButton* w : window->findChildren<QAbstractButton*>())
        check(w);
    for (QLineEdit* w : window->findChildren<QLineEdit*>())
        check(w);
    for (QComboBox* w : window->findChildren<QComboBox*>())
        check(w);
    for (QAbstractSpinBox* w : window->findChildren<QAbstractSpinBox*>())
        check(w);
    for (QTextEdit* w : window->findChildren<QTextEdit*>())
        check(w);
    for (QPlainTextEdit* w : window->findChildren<QPlainTextEdit*>())
        check(w);
    return unnamed;
}

} // namespace

class TTestAccessibleNames : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { g_folders = new TPrivateFolders; }
    void cleanupTestCase() { delete g_folders; }

    void everyControlIsNamed()
    {
        TUiFixture f;
        // Includes the main window, dialogs it hands out, windows found among its children,
        // dialogs created here with the main window as parent, and an input box from CreateBox.
        QList<QWidget*> windows{f.Form.get(),
                                f.Form->PortDialog(),
                                f.Form->ValueEditor(),
                                f.Form->ParamDescription(),
                                f.Form->LineView(),
                                f.Form->OverModeDialog(),
                                f.Form->findChild<TfFuelSetup*>(),
                                f.Form->findChild<Tf740Log*>(),
                                f.Form->findChild<TfLogParams*>(),
                                new TfComSettings(f.Form.get()),
                                new TfTCPSett(f.Form.get()),
                                new TfBaudRate(f.Form.get()),
                                new TAboutBox(f.Form.get()),
                                CreateBox({TBoxRequest::bkInput, QStringLiteral("Введите"), QStringLiteral("Ввод"), {}, true},
                                          f.Form.get())};
        for (QWidget* window : windows) {
            // Each window is shown while it is checked and hidden afterwards. The failure message
            // names the window class and lists its unnamed controls, comma-separated.
            window->show();
            const QStringList unnamed = Unnamed(window);
            QVERIFY2(unnamed.isEmpty(),
                     qPrintable(QString::fromLatin1(window->metaObject()->className()) + QStringLiteral(": ") + unnamed.join(u',')));
            window->hide();
        }
    }
};

QTEST_MAIN(TTestAccessibleNames)
#include "test_accessible_names.moc"
