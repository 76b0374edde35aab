#pragma once
// The parameter list of the parameters page: groups as parent rows, one row
// per parameter. A left click on a row's changed mark removes it, one on its
// "Инфо" icon asks for the description; the pointer is a hand over both.
// Ctrl+C (Ctrl+Insert) copies the value, Ctrl+Shift+C (Ctrl+Shift+Insert)
// code, name and value; space removes the changed mark.

#include <QTreeView>

class TParamTree : public QTreeView {
    Q_OBJECT
public:
    explicit TParamTree(QWidget* parent = nullptr);

    // Where the icons of a row lie, in viewport coordinates.
    QRect ChangedMarkRect(const QModelIndex& index) const;
    QRect InfoIconRect(const QModelIndex& index) const;
    // The text a copy key puts on the clipboard for the row.
    static QString CopyText(const QModelIndex& index, bool whole);

signals:
    void ReadRequested(const QModelIndex& index);
    void EditRequested(const QModelIndex& index);
    void DescriptionRequested(const QModelIndex& index);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    bool OnIcon(const QModelIndex& index, const QPoint& at) const;
};
