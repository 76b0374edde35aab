#pragma once
// Where the files the tool keeps beside itself land (fix.ini, the journal
// store's log, the saved device logs): the program's folder when the tool may
// write there (a portable copy), otherwise the per-user data folder, so that
// an installed program never fails because its own folder is read-only.

#include <QString>

// The folder the program runs from; the working directory without an
// application object.
QString ProgramDir();

// The first of the two folders the tool can write into; the data folder is
// created when it is chosen. Exposed for tests, which cannot make a folder
// read-only for root otherwise than by naming one on a read-only file system.
QString ChooseWritableFolder(const QString& programDir, const QString& dataDir);

// ChooseWritableFolder over the program's folder and the per-user data
// folder (~/.local/share/Kelvo/Z740I on Linux, %LOCALAPPDATA%/Kelvo/Z740I on
// Windows); worked out once per process.
QString ProgramFolder();

// An optional file the user puts beside the program or into the data folder:
// the program's folder is looked at first. Empty when neither holds it.
QString FindProgramFile(const QString& name);
