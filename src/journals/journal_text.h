#pragma once
// How journal values are written in texts: amounts with two decimals and a
// comma, moments in the program's date and time form.

#include "protocol/value_types.h"

#include <QDateTime>
#include <QString>

// Two decimals, rounded half away from zero, comma as separator.
QString AmountText(qint64 raw);
inline QString AmountText(TCurrency amount) { return AmountText(amount.Raw); }
// "-" when the amount is absent.
QString AmountText(qint64 raw, bool present);

// "dd.MM.yyyy hh:mm:ss"; empty for an invalid moment.
QString MomentText(const QDateTime& moment);
// The same of a packed moment (PackMoment); empty for none.
QString PackedMomentText(qint64 packed);

// A moment as a plain number of seconds (Julian day × 86400 + seconds of the
// day): no time zone, so a controller's clock time that falls into a
// daylight-saving gap is kept as it was read. 0 means none.
qint64 PackMoment(const QDateTime& moment);
QDateTime UnpackMoment(qint64 packed);
