#pragma once
// Writing a file the user named so that a failure never costs the file that
// was there: a regular file (or a new one) is written under a temporary name
// beside it, flushed, and only then renamed over the old one; anything else
// (a pipe, a device) is written in place, since renaming over it would
// replace it with a regular file. Every write and the flush are checked.

#include <QByteArray>
#include <QString>

// The reason it failed (the system's words), empty when the bytes are
// there whole.
QString WriteWholeFile(const QString& path, const QByteArray& bytes);
