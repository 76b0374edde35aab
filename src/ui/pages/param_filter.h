#pragma once
// Which parameter rows the page shows: all, only the writable ones, only the
// read-only ones, or those whose name holds a text; optionally without the
// ones the device does not support. A group shows while one of its rows
// does. Rows are shaded alternately by their place among the rows shown.

#include <QSortFilterProxyModel>

class TParamModel;

class TParamFilter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    // The items of the filter box, in order.
    enum TMode { fmAll, fmHideReadOnly, fmHideWritable, fmName };

    explicit TParamFilter(TParamModel* model, QObject* parent = nullptr);

    void SetMode(TMode mode) { m_mode = mode; }
    void SetNameText(const QString& text) { m_name = text; }
    void SetHideUnsupported(bool on) { m_hideUnsupported = on; }
    // Filters again; the filter does not follow value changes on its own.
    void Apply();

    QVariant data(const QModelIndex& index, int role) const override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    bool EntryShown(int sourceRow, const QModelIndex& sourceParent) const;

    TParamModel* m_model;
    TMode m_mode = fmAll;
    QString m_name;
    bool m_hideUnsupported = true;
};
