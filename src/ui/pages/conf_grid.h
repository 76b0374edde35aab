#pragma once
// The configuration grid: sides as rows, the side address, hoses 1..8 and
// the hose count as columns. Digits edit the selected cell, Tab switches the
// editor between a hose's address and its fuel, space switches the hose's
// in-use flag; a click on the check box does the same, a click on the tank
// box opens the tank menu.

#include <QTableView>

class QMenu;
class TConfGridDelegate;
class TConfGridModel;

class TConfGrid : public QTableView {
    Q_OBJECT
public:
    enum TEditHalf { ehAddress, ehFuel };

    explicit TConfGrid(TConfGridModel* model, QWidget* parent = nullptr);

    TConfGridModel* GridModel() const { return m_model; }
    TConfGridDelegate* Delegate() const { return m_delegate; }

    TEditHalf EditHalf() const { return m_half; }
    void SetEditHalf(TEditHalf half);
    // Tab: the other half, with the editor moved there when it is open.
    void ToggleEditHalf();
    // Space: the in-use flag of the current hose.
    void ToggleActive();

    // One radio item per tank, "Емкость 1" ... "Емкость n".
    void RebuildTankMenu(int tankCount);
    QMenu* TankMenu() const { return m_tankMenu; }
    // Opens the tank menu for the hose at index, at a point of the viewport.
    void OpenTankMenu(const QModelIndex& index, const QPoint& at);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void ChooseTank(int tank);

    TConfGridModel* m_model;
    TConfGridDelegate* m_delegate;
    TEditHalf m_half = ehAddress;
    QMenu* m_tankMenu;
    QPersistentModelIndex m_tankMenuHose;
};
