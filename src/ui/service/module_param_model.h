#pragma once
// A module's parameters as the extension-device window's tree shows them: a
// header row per group, in the order the groups first appear, and under it
// the group's parameters in catalogue order. Only the value of a writable
// parameter that shows no status is edited; an edit is not taken here but
// handed on (ValueEdited), since writing it is the window's business.

#include "ui/widgets/grid_lines_delegate.h"

#include <QAbstractItemModel>

#include <vector>

class TParam;
class TParamList;

class TModParamModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum TColumn { colCode, colName, colValue, kColumnCount };
    static inline const QColor kReadOnlyColour = QColor(0x00, 0x80, 0x00);

    explicit TModParamModel(TParamList& params, QObject* parent = nullptr);

    // After the list was filled anew.
    void Rebuild();
    // After values of the list changed.
    void ValuesChanged();

    // The parameter of a row; null for a header row.
    TParam* Param(const QModelIndex& index) const;
    QModelIndex IndexOf(const TParam* param, int column) const;
    // The parameters in tree order.
    QList<TParam*> Params() const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // The engineer committed text in the value cell of param.
    void ValueEdited(TParam* param, const QString& text);

private:
    struct TGroupRows {
        QString Title;
        std::vector<int> Params; // positions in the list
    };

    TParamList& m_params;
    std::vector<TGroupRows> m_groups;
};

// The in-place editor of a value: an editable drop-down of the items for a
// list parameter, a line edit otherwise, starting from the value read.
class TModParamDelegate : public TGridLinesDelegate {
    Q_OBJECT
public:
    // Longer text is cut, as a typed value never needs more.
    static constexpr int kMaxEditChars = 1024;

    explicit TModParamDelegate(const TModParamModel& model, QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    const TModParamModel& m_model;
};
