#include "table_output.h"

#include "console.h"

TFormat FormatOption(const TCliArgs& args)
{
    const QString f = args.Value(QStringLiteral("format"), QStringLiteral("table"));
    if (f == QLatin1String("table"))
        return TFormat::Table;
    if (f == QLatin1String("csv"))
        return TFormat::Csv;
    if (f == QLatin1String("json"))
        return TFormat::Json;
    throw ECliError(QStringLiteral("--format is table, csv or json, not \"%1\"").arg(f));
}

void PrintTable(const QStringList& header, const QList<QStringList>& rows)
{
    QList<qsizetype> widths(header.size(), 0);
    for (qsizetype c = 0; c < header.size(); ++c)
        widths[c] = header[c].size();
    for (const QStringList& r : rows)
        for (qsizetype c = 0; c < r.size() && c < widths.size(); ++c)
            widths[c] = std::max(widths[c], r[c].size());
    auto line = [&](const QStringList& r) {
        QString out;
        for (qsizetype c = 0; c < r.size(); ++c)
            out += c + 1 < r.size() && c < widths.size() ? r[c].leftJustified(widths[c] + 2) : r[c];
        // One cell of a multi-line text would break the columns.
        PrintLine(out.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    };
    line(header);
    for (const QStringList& r : rows)
        line(r);
}

QString CsvField(const QString& text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')) &&
        !text.contains(QLatin1Char('\r')))
        return text;
    return QLatin1Char('"') + QString(text).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + QLatin1Char('"');
}

void PrintCsv(const QStringList& header, const QList<QStringList>& rows)
{
    auto line = [](const QStringList& r) {
        QStringList f;
        for (const QString& c : r)
            f << CsvField(c);
        PrintLine(f.join(QLatin1Char(',')));
    };
    line(header);
    for (const QStringList& r : rows)
        line(r);
}
