// The fuel types' CSV reader over arbitrary bytes (UTF-8 or code page 1251).
// A text it accepts must come back as the same list when written out and
// read again.

#include "fuzz_check.h"

#include "model/fuels_text.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    TFuelsInfo fuels;
    try {
        fuels = ParseFuelsCsvBytes(bytes);
    } catch (const EFuelsTextError& e) {
        FUZZ_CHECK(e.Line() >= 0);
        FUZZ_CHECK(!e.Message().isEmpty());
        return 0;
    }
    FUZZ_CHECK(fuels.Count() <= kMaxFuelsInText);
    FUZZ_CHECK(ParseFuelsCsv(FuelsCsvText(fuels)) == fuels);
    return 0;
}
