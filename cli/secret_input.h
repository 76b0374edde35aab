#pragma once
// Passwords typed at kelvo-cli: read from standard input, one line each,
// without echo when it is a terminal, so that they appear neither on the
// screen nor in the shell's history.

#include <QString>

// True when standard input is a terminal (a person types).
bool StdinIsTerminal();
// One line of standard input without its line end; on a terminal the prompt
// goes to standard error first and nothing typed is echoed. Throws ECliError
// when the input ends before the line.
QString ReadSecretLine(const QString& prompt);
