#pragma once
// A journal read that ends with a note puts it between "<EC>" and "</EC>" in
// the batch's error text: a warning to show with what was read, not a
// failure.

#include <QString>

struct TJournalOutcome {
    QString Error;   // trimmed; empty: no failure
    QString Warning; // without its marks, trimmed; empty: none
};

TJournalOutcome SplitJournalWarning(const QString& errText);
