// The calibration XML reader over arbitrary bytes, with the workstation's
// decimal separator a point or a comma (bit 0 of the first byte). The sensor
// chooser answers the first number once and then cancels, so a file of
// several sensors ends either way. A table it accepts must come back the
// same when written out and read again.

#include "fuzz_check.h"

#include "model/tarir_files.h"

#include <QLocale>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 65536)
        return 0;
    QLocale::setDefault(QLocale(data[0] & 1 ? QLocale::Russian : QLocale::C));
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    int asked = 0;
    const TSensorChooser chooser = [&asked](const QString& variants, qint32 first) -> std::optional<QString> {
        FUZZ_CHECK(variants.startsWith(QLatin1Char(' ')) && variants.endsWith(QLatin1Char(' ')));
        FUZZ_CHECK(variants.contains(QStringLiteral(" %1 ").arg(first)));
        if (asked++ > 0)
            return std::nullopt;
        return QString::number(first);
    };
    std::optional<TTarirData> table;
    try {
        table = ParseTarirXml(bytes, chooser);
    } catch (const ETarirFileError& e) {
        FUZZ_CHECK(!e.Reason().isEmpty());
        return 0;
    }
    // The first sensor's number is always among the variants: the first
    // answer is taken.
    FUZZ_CHECK(table.has_value());
    FUZZ_CHECK(asked <= 1);
    const auto back = ParseTarirXml(TarirXmlBytes(*table), nullptr);
    FUZZ_CHECK(back.has_value() && *back == *table);
    return 0;
}
