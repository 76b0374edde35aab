#pragma once
// Values as the engineer types them: a real with a comma or a point, an
// integer with a dash before its last digits ("2-2"), a date in the
// workstation's format, the type the arbitrary-parameter window finds from a
// text, and the quoted parts of the provider string and the server endpoint
// ("a","b","c"). Plain code on Qt Core.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

// A comma stands for the decimal point. False for anything else, and for
// an infinity or NaN, which have no form on the wire.
bool ReadRealText(const QString& text, double& value);

// With dashDigits above 0 every "." and "," counts as "-" and the first "-"
// is dropped, so "2-2", "2.2" and "2,2" all read 22.
bool ReadDashInteger(QString text, int dashDigits, qint64& value);

// The workstation's short date (with a four-digit year, so that no century
// is guessed) and long time; invalid when the text is not one.
QDate ReadDateText(const QString& text);
QDateTime ReadDateTimeText(const QString& text);

// The arbitrary-parameter window's formats: 0 finds the type (a real, else
// a date, else a date and time, else a string); 1..8 are the value types
// 0..7. Dates are converted here; other texts go as typed, reals with a
// comma read. Throws EKelvoException for a date or date and time that does
// not convert.
QVariant TypedValue(const QString& text, int formatIndex, quint8& type);

// The parts of "a","b","c": the text without its first and last character,
// split at each "," between quotes.
QStringList QuotedParts(const QString& text);
// The first part, then every later part that is not empty, each in double
// quotes, joined by commas.
QString QuotedJoin(const QStringList& parts);
