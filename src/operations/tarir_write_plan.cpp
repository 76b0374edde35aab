/*
 * Tracks where a stopped calibration-table write resumes, and vets a table before it is written.
 * From clamps the stored row to the table it is given, so a row past the table's end restarts at
 * 0; Stopped turns negative rows into 0. TarirWriteProblem returns the first problem in the order
 * empty, oversize, repeated code, and names both repeated points 1-based.
 */
#include "operations/tarir_write_plan.h"

#include "operations/tarir_actions.h"

#include <QHash>

int TTarirResume::From(const TTarirData& table) const
{
    // Example: after stopping at row 7, a 5-row table starts at 0 and a 10-row table at 7.
    return m_next < table.size() ? m_next : 0;
}

void TTarirResume::Stopped(int nextRow)
{
    m_next = qMax(nextRow, 0);
    m_stopped = true;
}

void TTarirResume::Reset()
{
    m_next = 0;
    m_stopped = false;
}

QString TTarirResume::Caption() const
{
    return m_stopped ? QStringLiteral("Продолжить") : QStringLiteral("Записать");
}

QString TarirWriteProblem(const TTarirData& table)
{
    if (table.isEmpty())
        return QStringLiteral("Нет данных для записи");
    if (table.size() > kMaxTarirRows)
        return QStringLiteral("В таблице тарировки %1 точек, а уровнемер принимает не больше %2")
            .arg(table.size())
            .arg(kMaxTarirRows);
    // A gauge looks a level up by its code: two volumes for one code leave
    // it to chance which one counts.
    QHash<qint32, qsizetype> seen;
    seen.reserve(table.size());
    for (qsizetype i = 0; i < table.size(); ++i) {
        const auto earlier = seen.constFind(table[i].Code);
        if (earlier != seen.cend())
            return QStringLiteral("Код %1 повторяется в таблице тарировки (точки %2 и %3)")
                .arg(table[i].Code)
                .arg(*earlier + 1)
                .arg(i + 1);
        seen.insert(table[i].Code, i);
    }
    return QString();
}
