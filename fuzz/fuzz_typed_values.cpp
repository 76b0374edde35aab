// Values typed by the engineer over arbitrary UTF-8: the type the
// arbitrary-parameter window finds and every fixed format (never a crash; a
// value found is of the type said), dash integers, and the quoted parts of
// the provider string, which must come back from their joining.

#include "fuzz_check.h"

#include "protocol/exceptions.h"
#include "protocol/value_types.h"
#include "model/typed_values.h"

#include <QDateTime>

#include <cmath>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    for (int format = 0; format <= 8; ++format) {
        quint8 type = 0xFF;
        try {
            const QVariant value = TypedValue(text, format, type);
            if (format > 0)
                FUZZ_CHECK(type == format - 1);
            switch (type) {
            case vtReal:
                FUZZ_CHECK(format != 0 || std::isfinite(value.toDouble()));
                break;
            case vtDate:
            case vtDateTime:
                FUZZ_CHECK(value.toDateTime().isValid());
                break;
            case vtString:
                FUZZ_CHECK(value.toString() == text);
                break;
            default:
                FUZZ_CHECK(format != 0);
            }
        } catch (const EKelvoException&) {
            FUZZ_CHECK(format == vtDate + 1 || format == vtDateTime + 1);
        }
    }

    for (int dashDigits : {0, 1, 2}) {
        qint64 n = 0;
        if (ReadDashInteger(text, dashDigits, n) && dashDigits == 0) {
            qint64 again = 0;
            FUZZ_CHECK(ReadDashInteger(QString::number(n), 0, again) && again == n);
        }
    }

    // Up to three parts, one a line. A part's own double quotes could read as
    // a separator, so only parts without them must come back.
    QStringList parts = text.split(QLatin1Char('\n')).mid(0, 3);
    while (parts.size() > 1 && parts.last().isEmpty())
        parts.removeLast();
    bool plain = true;
    for (qsizetype i = 0; i < parts.size(); ++i)
        plain = plain && !parts[i].contains(QLatin1Char('"')) && (i == 0 || !parts[i].isEmpty());
    if (plain)
        FUZZ_CHECK(QuotedParts(QuotedJoin(parts)) == parts);
    QuotedParts(text);
    return 0;
}
