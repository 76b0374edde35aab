#pragma once
// The help documents the program carries: RTF in code page 1251, each kept as
// a zlib stream under the resource name "PAR" + key. Names compare without
// regard to case.

#include <QByteArray>
#include <QString>
#include <QStringList>

class QTextDocument;
class QTextEdit;

bool HasHelp(const QString& key);
// The decompressed document of "PAR" + key; empty when there is none or its
// stream is broken.
QByteArray HelpDocument(const QString& key);

// A zlib stream (RFC 1950) inflated; false for a broken stream or one that
// would inflate beyond limit bytes.
bool InflateZlib(const QByteArray& packed, QByteArray& plain, qsizetype limit = 4 << 20);

// Puts the RTF document into doc; false, with doc emptied, when it cannot be read.
bool RtfToDocument(const QByteArray& rtf, QTextDocument& doc);

// Loads the help of the key into the view; false, with the view emptied, when
// the resource is missing or cannot be read.
bool LoadHelp(QTextEdit* view, const QString& key);
