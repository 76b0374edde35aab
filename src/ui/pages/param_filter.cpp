/*
 * Proxy over TParamModel that decides which rows the tree shows and shades them. Entries are
 * tested one by one in EntryShown; a group row is accepted when at least one of its entries
 * passes. Dynamic filtering is off, so the Set… calls take effect only once Apply runs.
 */
#include "ui/pages/param_filter.h"

#include "model/param.h"
#include "ui/pages/param_model.h"

#include <QColor>

namespace {

const QColor kShadedRow(255, 252, 240);

} // namespace

TParamFilter::TParamFilter(TParamModel* model, QObject* parent)
    : QSortFilterProxyModel(parent)
    , m_model(model)
{
    // Filtering happens when the page asks, not on every value read.
    setDynamicSortFilter(false);
    setSourceModel(model);
}

void TParamFilter::Apply()
{
    invalidateFilter();
}

bool TParamFilter::EntryShown(int sourceRow, const QModelIndex& sourceParent) const
{
    // A row with no parameter is hidden, and so is any unsupported entry: that entry is detected
    // by its displayed status text.
    const TParam* p = m_model->Param(m_model->index(sourceRow, 0, sourceParent));
    if (!p)
        return false;
    if (m_hideUnsupported && m_model->RowText(p) == kStatusUnsupported)
        return false;
    switch (m_mode) {
    case fmHideReadOnly:
        return p->Access != paReadOnly;
    case fmHideWritable:
        return p->Access == paReadOnly;
    case fmName:
        return p->Name.contains(m_name, Qt::CaseInsensitive);
    case fmAll:
        break;
    }
    return true;
}

bool TParamFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    // Entry rows are tested directly; top-level rows are group rows and are tested through their
    // entries.
    if (sourceParent.isValid())
        return EntryShown(sourceRow, sourceParent);
    const QModelIndex group = m_model->index(sourceRow, 0);
    for (int row = 0; row < m_model->rowCount(group); ++row)
        if (EntryShown(row, group))
            return true;
    return false;
}

QVariant TParamFilter::data(const QModelIndex& index, int role) const
{
    // The first, third, fifth ... row shown in a group is shaded.
    if (role == Qt::BackgroundRole && index.parent().isValid() && index.row() % 2 == 0)
        return kShadedRow;
    return QSortFilterProxyModel::data(index, role);
}
