#pragma once
// Rows written out as the user asks (--format): a padded table, CSV with a
// header line, or JSON (each subcommand builds its own objects).

#include "cli_args.h"

#include <QList>
#include <QStringList>

enum class TFormat { Table, Csv, Json };

// --format, "table" when absent; throws ECliError for another word.
TFormat FormatOption(const TCliArgs& args);

// Columns padded to their widest cell (the header's included); the last one
// is not padded; line breaks in a cell become blanks.
void PrintTable(const QStringList& header, const QList<QStringList>& rows);

// RFC 4180: a field with a comma, a quote or a line break goes in quotes.
QString CsvField(const QString& text);
void PrintCsv(const QStringList& header, const QList<QStringList>& rows);
