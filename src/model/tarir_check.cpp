/*
 * Checks that a calibration table rises in code order and turns the faults into a status-line
 * message. TarirFaults sorts indices rather than the points themselves, so each fault keeps the
 * point's place in the table as held. TarirFaultsText then numbers those places from 1.
 */
#include "model/tarir_check.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

// The status line has room for a few numbers, not for a table gone wrong.
constexpr qsizetype kListedFaults = 10;

} // namespace

QList<TTarirFault> TarirFaults(const TTarirData& table)
{
    // The indices 0..n-1 are sorted by code below; the table itself is never reordered.
    std::vector<qsizetype> order(size_t(table.size()));
    std::iota(order.begin(), order.end(), qsizetype(0));
    // Equal codes keep table order, as the write sorts them.
    std::stable_sort(order.begin(), order.end(), [&table](qsizetype a, qsizetype b) { return table[a].Code < table[b].Code; });
    QList<TTarirFault> faults;
    for (size_t i = 1; i < order.size(); ++i) {
        const TTarirPoint& before = table[order[i - 1]];
        const TTarirPoint& point = table[order[i]];
        const bool sameLevel = point.Code == before.Code;
        // Example: codes 10, 5, 20 with volumes 1, 2, 3 sort to indices 1, 0, 2. Volume 1 after
        // volume 2 does not rise, so index 0 is a fault with index 1 before it.
        if (sameLevel || point.Value.Raw <= before.Value.Raw)
            faults.append(TTarirFault{order[i], order[i - 1], sameLevel});
    }
    return faults;
}

QString TarirFaultsText(const QList<TTarirFault>& faults)
{
    if (faults.isEmpty())
        return QString();
    QList<qsizetype> points;
    points.reserve(faults.size());
    for (const TTarirFault& f : faults)
        points.append(f.Point + 1);
    std::sort(points.begin(), points.end());
    QStringList numbers;
    // At most kListedFaults numbers are listed, and they are the smallest, since the points were
    // sorted.
    for (qsizetype i = 0; i < points.size() && i < kListedFaults; ++i)
        numbers.append(QString::number(points[i]));
    QString text = (points.size() == 1 ? QStringLiteral("Таблица не монотонна: точка ") : QStringLiteral("Таблица не монотонна: точки "))
                   + numbers.join(QStringLiteral(", "));
    if (points.size() > kListedFaults)
        text += QStringLiteral(", … (всего %1)").arg(points.size());
    return text;
}
