#pragma once
// Console output of kelvo-cli: always UTF-8, whatever the locale says, so
// that Russian texts reach pipes and tests unchanged.

#include <QString>

void InitConsole();
// The text and a line end on standard output.
void PrintLine(const QString& text);
// The text and a line end on standard error.
void PrintError(const QString& text);
