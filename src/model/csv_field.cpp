/*
 * Quotes a field only when needed and doubles the quotes inside it: a"b becomes "a""b".
 */
#include "model/csv_field.h"

QString CsvField(const QString& text)
{
    // Leading or trailing blanks also force quotes, so that they survive.
    const bool quote = text.contains(u',') || text.contains(u'"') || text.contains(u'\n') || text.contains(u'\r') ||
                       text != text.trimmed();
    if (!quote)
        return text;
    QString inner = text;
    inner.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}
