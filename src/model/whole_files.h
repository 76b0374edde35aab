#pragma once
// Files the tool writes for the engineer to keep (reports, exports): written
// whole or not at all. A disk that fills up or a folder that refuses the
// file never leaves a half file in place of a good one.

#include <QByteArray>
#include <QList>
#include <QString>

struct TFileBytes {
    QString Path;
    QByteArray Bytes;
};

// Creates a missing folder. Every file is written under a temporary name
// beside it, and the files replace the old ones only once all of them were
// written. Throws EKelvoException "path: reason" naming the file that
// failed; the old files then stay as they were. A path that exists and is
// not a plain file (a device, a pipe) is written in place: renaming over it
// would replace it.
void SaveWholeFiles(const QList<TFileBytes>& files);
