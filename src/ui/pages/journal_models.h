#pragma once
// The three journal lists of the main window as table models over the
// lists the journal book keeps: fills, events and tank measurements. A model
// keeps nothing per row; every cell is worked out from the store when the
// view asks, so a journal of a hundred thousand events costs the view no copy
// of it. The page calls Refresh when the book says a list changed.

#include <QAbstractTableModel>

class TEventOrder;
class TFillList;
class TLevelList;
class TLocalDB;

// What the three share: the reset after the list underneath has changed.
class TJournalModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    // Nothing of the old rows is asked for between the two calls.
    void Refresh()
    {
        beginResetModel();
        endResetModel();
    }
};

class TFillListModel : public TJournalModel {
    Q_OBJECT
public:
    explicit TFillListModel(const TFillList& fills, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const TFillList& m_fills;
};

class TEventListModel : public TJournalModel {
    Q_OBJECT
public:
    TEventListModel(const TLocalDB& store, const TEventOrder& order, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    static QString ColumnCaption(int column);
    // The text colour of an event type: 1 green, 2 blue, 3 red, 4 orange,
    // the others the view's own.
    static QColor TypeColor(int type);

private:
    const TLocalDB& m_store;
    const TEventOrder& m_order;
};

class TLevelListModel : public TJournalModel {
    Q_OBJECT
public:
    TLevelListModel(const TLocalDB& store, const TLevelList& levels, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const TLocalDB& m_store;
    const TLevelList& m_levels;
};
