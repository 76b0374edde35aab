#pragma once
// The parameter catalogue as a tree for the parameters page: one parent row
// per group that has entries, in group order, and under it the group's
// entries in catalogue order. Each entry's row keeps what the page shows for
// it - the value text and the changed mark - apart from the entry's value.

#include <QAbstractItemModel>
#include <QHash>
#include <QIcon>

#include <functional>
#include <vector>

class TParam;
class TParamList;

class TParamModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum TColumn { colNumber, colCode, colName, colValue, colInfo, kColumnCount };
    enum TRole {
        ChangedRole = Qt::UserRole + 1, // bool; settable: the changed mark
        HasInfoRole,                    // bool: a description exists
        IsGroupRole,                    // bool
    };
    // Whether a parameter code has a description.
    using THasHelp = std::function<bool(const QString& code)>;

    TParamModel(TParamList& list, const THasHelp& hasHelp, QObject* parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    TParamList& List() const { return m_list; }
    // The entry of a row; null for a group row.
    TParam* Param(const QModelIndex& index) const;
    QModelIndex IndexOf(const TParam* param, int column = colNumber) const;

    // "Значение": empty until a value is read. A status ("< не поддерживается >",
    // "Ошибка: код 3", ...) stands where no value could be shown.
    QString RowText(const TParam* param) const;
    bool ShowsStatus(const TParam* param) const;
    void SetRowText(const TParam* param, const QString& text, bool status = false);
    bool Changed(const TParam* param) const;
    void SetChanged(const TParam* param, bool changed);

    static QIcon ChangedIcon();
    static QIcon InfoIcon();

private:
    struct TGroupRows {
        int Group;
        std::vector<int> Positions; // catalogue positions
    };
    struct TRowState {
        int GroupRow = 0;
        int Row = 0;
        bool HasInfo = false;
        bool Changed = false;
        bool Status = false;
        QString Text;
    };

    const TRowState* State(const TParam* param) const;
    QVariant GroupData(int groupRow, const QModelIndex& index, int role) const;
    QVariant EntryData(const TParam& param, const TRowState& state, int column, int role) const;
    void RowChanged(const TParam* param);

    TParamList& m_list;
    std::vector<TGroupRows> m_groups;
    std::vector<TRowState> m_rows; // by catalogue position
    QHash<const TParam*, int> m_positions;
};
