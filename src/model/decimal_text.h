#pragma once
// Fixed-point numbers as text with a chosen decimal separator, exactly: no
// detour through floating point, so a value written and read back is the
// same value.

#include <QChar>
#include <QString>
#include <QStringView>

// raw / 10^decimals, with the separator, no trailing fractional zeros and no
// separator when nothing follows it: 25000 with 4 decimals is "2.5".
QString DecimalText(qint64 raw, int decimals, QChar separator);

// An optional sign, digits, and optionally the separator and more digits
// (".5" and "5." are taken); blanks around it are ignored. The value is
// rounded half away from zero to the given decimals and returned as
// value × 10^decimals. False for anything else, and for values beyond 64 bits.
bool ParseDecimal(QStringView text, QChar separator, int decimals, qint64& raw);

// As ParseDecimal, but a value with more decimals than kept (other than
// trailing zeros) is refused rather than rounded.
bool ParseExactDecimal(QStringView text, QChar separator, int decimals, qint64& raw);

// The whole text as a 32-bit decimal integer (optional sign, blanks around
// it ignored).
bool ParseInt32(QStringView text, qint32& out);

// The workstation's decimal separator, as files written for it use.
QChar WorkstationDecimalPoint();
