// What a screen reader finds on the parameters, configuration and terminal
// pages and in the arbitrary-parameter window: a name on every control, and
// the texts of list rows and grid cells.

#include "ui_fixture.h"

#include "trace/exchange_view.h"
#include "ui/conf_grid.h"
#include "ui/config_page.h"
#include "ui/param_tree.h"
#include "ui/params_page.h"
#include "ui/rand_par_window.h"
#include "ui/terminal_page.h"

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QTableView>

namespace {

TPrivateFolders* g_folders = nullptr;

QString AccessibleName(QObject* object)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(object);
    return face ? face->text(QAccessible::Name) : QString();
}

// The controls a user acts on or reads, without a name.
QStringList Unnamed(QWidget* root)
{
    QStringList unnamed;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                             qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
                             qobject_cast<QAbstractItemView*>(w);
        // Parts of other controls (a combo box's line edit, a view's header or
        // corner button) speak for them.
        const bool part = qobject_cast<QAbstractSpinBox*>(w->parentWidget()) ||
                          qobject_cast<QAbstractItemView*>(w->parentWidget()) ||
                          qobject_cast<QComboBox*>(w->parentWidget()) || qobject_cast<QHeaderView*>(w) ||
                          qobject_cast<QAbstractScrollArea*>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr);
        if (control && !part && AccessibleName(w).trimmed().isEmpty())
            unnamed << QStringLiteral("%1 %2").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName());
    }
    return unnamed;
}

QString CellText(QAbstractItemView* view, int row, int column)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(view);
    QAccessibleTableInterface* table = face ? face->tableInterface() : nullptr;
    QAccessibleInterface* cell = table ? table->cellAt(row, column) : nullptr;
    return cell ? cell->text(QAccessible::Name) : QString();
}

} // namespace

class TPageAccessTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { g_folders = new TPrivateFolders; }
    void cleanupTestCase() { delete g_folders; }

    void everyControlHasAName_data()
    {
        QTest::addColumn<int>("window");
        QTest::newRow("parameters") << int(TForm1::tsParams);
        QTest::newRow("configuration") << int(TForm1::tsConfig);
        QTest::newRow("terminal") << int(TForm1::tsTerminal);
        QTest::newRow("arbitrary parameter") << -1;
    }
    void everyControlHasAName()
    {
        QFETCH(int, window);
        TUiFixture f;
        f.OpenLink();
        f.Form->ReadConfig();
        QWidget* root = window < 0 ? static_cast<QWidget*>(f.Form->RandParWindow()) : f.Form->Page(TForm1::TPageIndex(window));
        const QStringList unnamed = Unnamed(root);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));
    }

    void rowsAndCellsSpeakTheirTexts()
    {
        TUiFixture f;
        f.OpenLink();
        f.Form->ReadConfig();
        QTRY_VERIFY(!f.Form->Driver()->IsBusy());

        auto* grid = qobject_cast<TConfigPage*>(f.Form->Page(TForm1::tsConfig))->Grid();
        QCOMPARE(CellText(grid, 0, 1), QStringLiteral("адрес 1, топливо ДТ, емкость 1, используется"));
        QCOMPARE(CellText(grid, 1, 0), QStringLiteral("2"));

        auto* tree = qobject_cast<TParamsPage*>(f.Form->Page(TForm1::tsParams))->Tree();
        QCOMPARE(CellText(tree, 0, 0), QStringLiteral("Параметры устройства"));

        ClearView();
        AddViewLine(QStringLiteral("#"), {}, QStringLiteral("Сеанс связи"));
        auto* terminal = qobject_cast<TTerminalPage*>(f.Form->Page(TForm1::tsTerminal));
        terminal->RefreshCount();
        QCOMPARE(CellText(terminal->List(), 0, 0), QStringLiteral("# Сеанс связи"));
    }
};

QTEST_MAIN(TPageAccessTest)
#include "test_page_access.moc"
