#pragma once
// What the XML declaration of a file the tool reads says about its encoding.
// The files of this tool are code page 1251, which Qt's XML reader does not
// know by every name, so the readers decode it themselves.

#include <QByteArray>
#include <QString>

// The encoding the declaration names, lower-cased; empty without one.
QString DeclaredXmlEncoding(const QByteArray& bytes);

// "windows-1251", "cp1251" and the other names the files use for it, in any
// letter case.
bool IsCp1251EncodingName(const QString& name);
