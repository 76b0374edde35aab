#pragma once
// One field of a comma-separated text, as every CSV the tool writes puts it
// (RFC 4180): in double quotes when it holds a comma, a quote, a line break
// or blanks at its ends, a quote inside doubled. A reader that splits on
// unquoted commas and line breaks gets the field back unchanged.

#include <QString>

QString CsvField(const QString& text);
