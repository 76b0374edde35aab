/*
 * Picks the output format from --format and prints rows either as a padded table or as CSV; JSON
 * is left to each subcommand.
 */
#include "table_output.h"

#include "console.h"

#include "model/csv_field.h"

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
    // The header becomes the first row for the one-argument PrintTable, so its cells count in the
    // column widths.
    PrintTable(QList<QStringList>{header} + rows);
}

void PrintCsv(const QStringList& header, const QList<QStringList>& rows)
{
    // Each cell is quoted as CsvField decides and joined with commas, giving one output line per
    // row.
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
