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
    PrintTable(QList<QStringList>{header} + rows);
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
