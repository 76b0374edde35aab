#pragma once
// Writing a file whole or not at all.

#include <QByteArray>
#include <QString>

// A regular file (or a new one) is written under a temporary name and
// renamed over the old one, so that a failed write (a full disk) keeps the
// old file. Anything else that is there (a device, a pipe) is written in
// place: a rename would replace it. Returns empty on success, else the
// reason the system gave.
QString SaveFileBytes(const QString& path, const QByteArray& bytes);
