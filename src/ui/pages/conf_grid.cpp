/*
 * A table view over TConfGridModel, painted and edited by TConfGridDelegate. The grid holds the
 * edit half (address or fuel). The delegate reads that half to place the focus frame and the
 * editor, and to pick the model role it reads and writes. Key and mouse handlers turn Tab, space
 * and clicks on a hose cell's check box or tank box into half switches, ActiveRole toggles or the
 * tank menu. The tank menu must be filled by RebuildTankMenu before OpenTankMenu can offer any
 * tank. The mouse hit test uses the same HoseCellLayout as painting, so the clickable areas match
 * what is drawn.
 */
#include "ui/pages/conf_grid.h"

#include "ui/pages/conf_grid_delegate.h"
#include "ui/pages/conf_grid_model.h"

#include <QActionGroup>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>

namespace {

constexpr int kMinColumnWidth = 64;
constexpr int kRowHeight = 36;

} // namespace

// All sections are fixed size. A column is at least 64 px or the width of "Рукав 8" plus 12. A row
// is at least 36 px or two line spacings plus 6; with a line spacing of 17 that is 40.
TConfGrid::TConfGrid(TConfGridModel* model, QWidget* parent)
    : QTableView(parent)
    , m_model(model)
    , m_delegate(new TConfGridDelegate(this))
    , m_tankMenu(new QMenu(this))
{
    setObjectName(QStringLiteral("sgConf"));
    setAccessibleName(QStringLiteral("Стороны и рукава"));
    setModel(model);
    setItemDelegate(m_delegate);
    setSelectionMode(SingleSelection);
    setSelectionBehavior(SelectItems);
    setEditTriggers(DoubleClicked | SelectedClicked | EditKeyPressed | AnyKeyPressed);
    setWordWrap(false);
    // Narrow enough for the whole grid to fit a window of 800 pixels.
    horizontalHeader()->setDefaultSectionSize(
        std::max(kMinColumnWidth, fontMetrics().horizontalAdvance(QStringLiteral("Рукав 8")) + 12));
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    // Two lines of text must fit a hose cell whatever the font.
    verticalHeader()->setDefaultSectionSize(std::max(kRowHeight, 2 * fontMetrics().lineSpacing() + 6));
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setHighlightSections(false);
    m_tankMenu->setObjectName(QStringLiteral("pmTanks"));
}

// When an editor is open, it is reloaded with the other half's value and moved over that half. The
// viewport is repainted either way, so the focus frame follows the new half.
void TConfGrid::SetEditHalf(TEditHalf half)
{
    m_half = half;
    if (state() == EditingState && m_delegate->OpenEditor()) {
        m_delegate->ReloadEditor(currentIndex());
        updateEditorGeometries();
    }
    viewport()->update();
}

void TConfGrid::ToggleEditHalf()
{
    SetEditHalf(m_half == ehAddress ? ehFuel : ehAddress);
}

// Only editable hose cells take the toggle; the side address, the hose count and locked cells
// ignore it. The flag is flipped through ActiveRole, so the model decides what follows.
void TConfGrid::ToggleActive()
{
    const QModelIndex index = currentIndex();
    if (!TConfGridModel::IsHoseColumn(index.column()) || !(index.flags() & Qt::ItemIsEditable))
        return;
    m_model->setData(index, !index.data(TConfGridModel::ActiveRole).toBool(), TConfGridModel::ActiveRole);
}

// The old actions are cleared before new ones are added. The group is exclusive by Qt's default,
// so only one tank is checked at a time. Each action captures its own tank number. With a count of
// 0 or less the menu is left empty.
void TConfGrid::RebuildTankMenu(int tankCount)
{
    m_tankMenu->clear();
    auto* group = new QActionGroup(m_tankMenu);
    for (int tank = 1; tank <= tankCount; ++tank) {
        QAction* item = m_tankMenu->addAction(QStringLiteral("Емкость %1").arg(tank));
        item->setCheckable(true);
        item->setData(tank);
        group->addAction(item);
        connect(item, &QAction::triggered, this, [this, tank] { ChooseTank(tank); });
    }
}

// A persistent index is kept because the menu is non-blocking and the choice arrives later. If
// that hose's row is removed meanwhile, the index turns invalid and ChooseTank does nothing. The
// item matching the hose's current tank is checked; if none matches, none is checked.
void TConfGrid::OpenTankMenu(const QModelIndex& index, const QPoint& at)
{
    m_tankMenuHose = index;
    const int tank = index.data(TConfGridModel::TankRole).toInt();
    for (QAction* item : m_tankMenu->actions())
        item->setChecked(item->data().toInt() == tank);
    // popup, not exec: the grid's window keeps its event loop.
    m_tankMenu->popup(viewport()->mapToGlobal(at));
}

void TConfGrid::ChooseTank(int tank)
{
    if (m_tankMenuHose.isValid())
        m_model->setData(m_tankMenuHose, tank, TConfGridModel::TankRole);
}

// Tab and Backtab switch halves instead of moving focus, and space toggles the in-use flag.
// Backspace goes to the base view. Printable keys without Ctrl or Alt are filtered as the comment
// below says. Everything else, such as arrows and Enter, keeps the base behaviour.
void TConfGrid::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        ToggleEditHalf();
        event->accept();
        return;
    case Qt::Key_Space:
        ToggleActive();
        event->accept();
        return;
    case Qt::Key_Backspace:
        QTableView::keyPressEvent(event); // opens the editor
        return;
    default:
        break;
    }
    const QString text = event->text();
    if (!text.isEmpty() && text[0].isPrint() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        // Digits open the editor with the digit typed; every other character is swallowed.
        if (text[0].isDigit())
            QTableView::keyPressEvent(event);
        else
            event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

// A left click in an editable hose cell is tested against the same layout the delegate paints. A
// hit on the check box makes the cell current and flips the flag, skipping the base handler, so no
// editor opens. The tank box is grown by 1 px on each side before its test. Any other point picks
// the half that was clicked, then the base view handles selection and editing.
void TConfGrid::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const QModelIndex index = indexAt(at);
    if (event->button() == Qt::LeftButton && TConfGridModel::IsHoseColumn(index.column()) &&
        (index.flags() & Qt::ItemIsEditable)) {
        const bool tanksUsed = m_model->TankCount() > 0;
        const auto layout = HoseCellLayout(visualRect(index), tanksUsed, fontMetrics());
        if (layout.Check.contains(at)) {
            setCurrentIndex(index);
            m_model->setData(index, !index.data(TConfGridModel::ActiveRole).toBool(), TConfGridModel::ActiveRole);
            return;
        }
        if (tanksUsed && layout.Tank.adjusted(-1, -1, 1, 1).contains(at)) {
            setCurrentIndex(index);
            OpenTankMenu(index, at);
            return;
        }
        SetEditHalf(layout.Lower.contains(at) ? ehFuel : ehAddress);
    }
    QTableView::mousePressEvent(event);
}
