#pragma once
// The in-house check of an event read: numbers the controller sent twice in
// a row and numbers after which some were missing, in store order.

#include <QList>
#include <QStringList>

class TLocalDB;

struct TEventGaps {
    // Each number equal to the one before it.
    QList<qint32> Repeats;
    // Each number that follows missing ones in store order: more than 1
    // above or below the one before it (a read walks forward or back), or
    // the first numbered event when events without a number stand before it.
    QList<qint32> Gaps;
};

// Events numbered 0 are passed over and never count as "the one before".
TEventGaps FindEventGaps(const TLocalDB& db);

// The diagnostics box's lines: "Повторы:", the numbers and an empty line
// when there are repeats; "Пропуски:" and the numbers when there are gaps.
QStringList EventGapLines(const TEventGaps& gaps);
