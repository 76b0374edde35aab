/*
 * Groups a parameter list for the report and answers the report table's queries from those groups.
 * Each cell is read through the stored list and value function when it is asked for, so the report
 * shows the list as it is at writing time.
 */
#include "model/param_report_table.h"

#include "model/param.h"

#include <map>

TParamReportTable::TParamReportTable(const TParamList& list, TValueText valueText)
    : m_list(list), m_valueText(std::move(valueText))
{
    // std::map keeps the groups in ascending number. Positions inside a group stay in catalogue
    // order because i only grows: groups 3, 1, 3 give group 1 → [1] and group 3 → [0, 2].
    std::map<int, std::vector<int>> byGroup;
    for (int i = 0; i < list.Count(); ++i)
        byGroup[list.Items(i)->Group].push_back(i);
    for (auto& [group, positions] : byGroup)
        m_groups.push_back({group, std::move(positions)});
}

QString TParamReportTable::Caption(int column) const
{
    static const char* const kCaptions[kColumnCount] = {"", "Код", "Параметр", "Значение", "Инфо"};
    return QString::fromUtf8(kCaptions[column]);
}

QString TParamReportTable::GroupCaption(int group) const
{
    return ::GroupCaption(m_groups[size_t(group)].Group);
}

const TParam& TParamReportTable::Entry(int group, int row) const
{
    return *m_list.Items(m_groups[size_t(group)].Positions[size_t(row)]);
}

QString TParamReportTable::Cell(int group, int row, int column) const
{
    const TParam& p = Entry(group, row);
    switch (column) {
    // The number column starts again at 1 in each group.
    case colNumber: return QString::number(row + 1);
    case colCode: return p.Code;
    case colName: return p.Name;
    case colValue: return m_valueText(p);
    default: return QString();
    }
}

bool TParamReportTable::IsGrey(int group, int row) const
{
    return Entry(group, row).Access == paReadOnly;
}

QString TParamReportTable::Align(int column) const
{
    return column == colName ? QStringLiteral("left") : QString();
}
