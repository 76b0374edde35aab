/*
 * Splits an error text into its failure part and the note between the marks; the greedy match
 * spans from the first <EC> to the last </EC>.
 */
#include "journals/journal_warning.h"

#include <QRegularExpression>

TJournalOutcome SplitJournalWarning(const QString& errText)
{
    static const QRegularExpression marks(QStringLiteral("<EC>(.*)</EC>"),
                                          QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = marks.match(errText);
    if (!m.hasMatch())
        return {errText.trimmed(), QString()};
    QString rest = errText;
    rest.remove(m.capturedStart(), m.capturedLength());
    return {rest.trimmed(), m.captured(1).trimmed()};
}
