#pragma once
// The parameters list as the report writes it: a group per parameter group
// in group order, its entries in catalogue order, the columns "", "Код",
// "Параметр" and "Значение" ("Инфо" is not written).

#include "model/html_report.h"

#include <functional>
#include <vector>

class TParam;
class TParamList;

class TParamReportTable : public TReportTable {
public:
    enum TColumn { colNumber, colCode, colName, colValue, colInfo, kColumnCount };
    // What the list shows as an entry's value.
    using TValueText = std::function<QString(const TParam&)>;

    // The list must outlive the table.
    TParamReportTable(const TParamList& list, TValueText valueText);

    QString Title() const override { return QStringLiteral("Параметры"); }
    int ColumnCount() const override { return kColumnCount; }
    bool IsExported(int column) const override { return column != colInfo; }
    QString Caption(int column) const override;
    int GroupCount() const override { return int(m_groups.size()); }
    QString GroupCaption(int group) const override;
    int RowCount(int group) const override { return int(m_groups[size_t(group)].Positions.size()); }
    QString Cell(int group, int row, int column) const override;
    bool IsGrey(int group, int row) const override;
    QString Align(int column) const override;

private:
    struct TGroup {
        int Group;
        std::vector<int> Positions; // in the catalogue
    };
    const TParam& Entry(int group, int row) const;

    const TParamList& m_list;
    TValueText m_valueText;
    std::vector<TGroup> m_groups;
};
