#pragma once
// Paints and edits the configuration grid's cells. A hose cell holds its
// address above and its fuel below, with a strip on the left for the in-use
// check box and, when tanks are used, the tank box "E<n>"; a cell whose
// fields differ from the reference copy is yellow. The in-place editor works
// on one half of a hose cell at a time and stores every number typed.

#include <QLineEdit>
#include <QPointer>
#include <QStyledItemDelegate>

class TConfGrid;

// Where the parts of a hose cell lie, for painting and for hit tests.
struct THoseCellLayout {
    QRect Strip;
    QRect Check; // the in-use check box
    QRect Tank;  // the tank box; empty when tanks are not used
    QRect Upper; // the address, right of the strip
    QRect Lower; // the fuel, right of the strip
};
THoseCellLayout HoseCellLayout(const QRect& cell, bool tanksUsed, const QFontMetrics& metrics);

class TConfGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TConfGridDelegate(TConfGrid* grid);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The editor open now, if any.
    QLineEdit* OpenEditor() const { return m_editor; }
    // Shows the field of the grid's edit half in the open editor.
    void ReloadEditor(const QModelIndex& index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The field the editor works on: hose address or fuel, or the side address.
    int EditRole(const QModelIndex& index) const;
    void PaintHose(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;

    TConfGrid* m_grid;
    mutable QPointer<QLineEdit> m_editor;
};
