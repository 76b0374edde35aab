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

// A header line, then the rows; every field as CsvField puts it.
void PrintCsv(const QStringList& header, const QList<QStringList>& rows);
