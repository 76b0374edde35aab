// The phone fields of the notification page over arbitrary UTF-8: a text
// read as a number must be one the phone form writes back to the same
// number, and the form of any number a controller can send must read back.

#include "fuzz_check.h"

#include "model/notify_settings.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 256)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<qint64> number = PhoneNumber(text);
    if (number && *number >= 0) {
        const QString form = PhoneText(*number);
        FUZZ_CHECK(form.startsWith(QLatin1Char('+')) && form.size() >= 19);
        FUZZ_CHECK(PhoneNumber(form) == number);
    }
    // The input's first eight bytes as a number the controller sends.
    qint64 sent = 0;
    std::memcpy(&sent, data, std::min(size, sizeof sent));
    if (sent >= 0)
        FUZZ_CHECK(PhoneNumber(PhoneText(sent)) == std::optional<qint64>(sent));
    else
        PhoneText(sent); // no phone, but no crash either
    return 0;
}
