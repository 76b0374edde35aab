#pragma once
// Parameter values in a configuration image, as text by their value type
// code: integers in decimal, a fixed-point number with four decimals (type
// 3), a real with "." (type 4), dates as 2016-03-01T14-05-09 (types 5, 6),
// and the text itself for every other type. Reading takes "." or "," as the
// decimal mark, whatever the workstation's.

#include <QString>
#include <QVariant>

// The value as the image writes it. Type 3 is written with the
// workstation's decimal separator.
QString ImageValueText(const QVariant& value, quint8 type);

// The value the text stands for under type (qint32 for 0 and 1, qint64 for 2,
// TCurrency for 3, double for 4, QDateTime for 5 and 6, QString otherwise);
// false with the reason when it cannot be read so.
bool ReadImageValue(const QString& text, quint8 type, QVariant& value, QString& error);
