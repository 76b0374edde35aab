#pragma once
// Which events go where, as a grid: one row per reportable event, its caption
// and a column per recipient (the journal, phones 1..3). A recipient the
// controller does not support has no check box; an event with none at all is
// greyed out. Edits go straight into the settings.

#include <QAbstractTableModel>

class TNotifySettings;

class TNotifyGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum TColumn { colEvent = 0, colFirstRecipient = 1, kColumnCount = colFirstRecipient + 4 };
    // The recipient's flag as the controller holds it: 0, 1 or 255.
    static constexpr int FlagRole = Qt::UserRole + 1;

    explicit TNotifyGridModel(TNotifySettings& settings, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // Qt::CheckStateRole on a supported flag; anything else is refused.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The settings changed as a whole (a read): everything is redrawn.
    void Refresh();
    // A supported flag switched between on and off; false for any other cell.
    bool Toggle(const QModelIndex& index);

    static bool IsFlagColumn(int column) { return column >= colFirstRecipient && column < kColumnCount; }

private:
    int Flag(const QModelIndex& index) const;

    TNotifySettings& m_settings;
};
