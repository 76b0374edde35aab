/*
 * Scans stored events in store order for repeated and non-consecutive numbers, then turns the
 * result into the diagnostics box's text lines.
 */
#include "journals/event_gaps.h"

#include "journals/local_db.h"

TEventGaps FindEventGaps(const TLocalDB& db)
{
    TEventGaps gaps;
    bool any = false;
    qint32 previous = 0;
    for (int i = 0; i < db.EventCount(); ++i) {
        const qint32 number = db.Event(i)->Number;
        if (number == 0)
            continue;
        // The first numbered event is a gap only when unnumbered events stand before it; e.g.
        // numbers 0, 0, 7, 8 give Gaps = {7}.
        if (!any) {
            if (i != 0)
                gaps.Gaps << number;
        } else if (number == previous) {
            gaps.Repeats << number;
        } else if (qAbs(qint64(number) - qint64(previous)) > 1) {
            // Either way: the readers walk the journal back from the newest.
            gaps.Gaps << number;
        }
        any = true;
        previous = number;
    }
    return gaps;
}

QStringList EventGapLines(const TEventGaps& gaps)
{
    QStringList lines;
    if (!gaps.Repeats.isEmpty()) {
        lines << QStringLiteral("Повторы:");
        for (const qint32 n : gaps.Repeats)
            lines << QString::number(n);
        // The empty line keeps the repeats apart from a gap list that may follow.
        lines << QString();
    }
    if (!gaps.Gaps.isEmpty()) {
        lines << QStringLiteral("Пропуски:");
        for (const qint32 n : gaps.Gaps)
            lines << QString::number(n);
    }
    return lines;
}
