#pragma once
// Values typed on the command line, per value type code, and values read
// back as text. Dates are "dd.MM.yyyy" and "dd.MM.yyyy hh:mm:ss", decimals
// use ".".

#include "protocol/register_address.h"

#include <QString>
#include <QVariant>

// The value to hand to the builder under type (0..12); type 8 gives a
// TRegAddress inside the variant. Throws ECliError for text the type cannot
// take, and for type 13, which is only read.
QVariant ParseValueText(quint8 type, const QString& text);

// Exact, with "." and no trailing fractional zeros: 5000, 12.5, -0.0001.
QString CurrencyText(qint64 raw);
// The shortest text that reads back as the same double.
QString RealText(double v);
QString ValueText(const QVariant& value);
