#pragma once
// Where the files that belong beside the program go (Providers.ini,
// Errors.ini, the exchange logs): the program's folder when it is writable, as
// in a portable install; otherwise the per-user data folder, so that an
// installed program never fails on its read-only folder.

#include <QString>

QString ProgramFileDir();
QString ProgramFilePath(const QString& name);
// Tests and the demo point it elsewhere; an empty folder brings the rule back.
void SetProgramFileDir(const QString& dir);
