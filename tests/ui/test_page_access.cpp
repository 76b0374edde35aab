// What a screen reader finds in the rows and cells of the parameters list,
// the configuration grid and the terminal list: the texts the user sees,
// also where the cell is painted rather than written.

#include "ui_fixture.h"

#include "trace/exchange_view.h"
#include "ui/pages/conf_grid.h"
#include "ui/pages/config_page.h"
#include "ui/pages/param_tree.h"
#include "ui/pages/params_page.h"
#include "ui/pages/terminal_page.h"

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QTableView>

namespace {

TPrivateFolders* g_folders = nullptr;

// Asks Qt's accessibility layer for the view, then its table interface, then the cell, and returns
// the cell's Name text. If any step yields nothing (no interface, no table interface, no such
// cell), the result is an empty string, so the comparison fails instead of dereferencing null.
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

    void rowsAndCellsSpeakTheirTexts()
    {
        TUiFixture f;
        f.OpenLink();
        // The configuration grid only has rows after a configuration read. Waiting for the bench
        // to go idle makes the read finish before any cell is asked.
        f.Bench().ReadConfig();
        QTRY_VERIFY(f.Bench().Idle());

        auto* grid = qobject_cast<TConfigPage*>(f.Form->Page(tsConfig))->Grid();
        QCOMPARE(CellText(grid, 0, 1), QStringLiteral("адрес 1, топливо ДТ, емкость 1, используется"));
        QCOMPARE(CellText(grid, 1, 0), QStringLiteral("2"));

        auto* tree = qobject_cast<TParamsPage*>(f.Form->Page(tsParams))->Tree();
        QCOMPARE(CellText(tree, 0, 0), QStringLiteral("Параметры устройства"));

        // Clearing the exchange view first makes the one added line row 0. RefreshCount then lets
        // the terminal list take up the new line count before its cell is queried.
        ClearView();
        AddViewLine(QStringLiteral("#"), {}, QStringLiteral("Сеанс связи"));
        auto* terminal = qobject_cast<TTerminalPage*>(f.Form->Page(tsTerminal));
        terminal->RefreshCount();
        QCOMPARE(CellText(terminal->List(), 0, 0), QStringLiteral("# Сеанс связи"));
    }
};

QTEST_MAIN(TPageAccessTest)
#include "test_page_access.moc"
