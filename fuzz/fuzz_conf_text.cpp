// The configuration text reader over arbitrary bytes (code page 1251 or
// UTF-8). A text it accepts must fit the record, pass through the checks
// without trouble, and come back unchanged when written out and read again.

#include "fuzz_check.h"

#include "model/conf_rec.h"
#include "model/conf_text.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 8192)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    TConfRec conf;
    try {
        conf = ParseConfTextBytes(bytes);
    } catch (const EConfTextError& e) {
        FUZZ_CHECK(e.Line() >= 1);
        FUZZ_CHECK(!e.Message().isEmpty());
        return 0;
    }
    FUZZ_CHECK(conf.sideCount <= kMaxSides);
    FUZZ_CHECK(CountsError(conf).isEmpty());
    FUZZ_CHECK(conf.DeviceId == 0 && !conf.nozzleCountChange);

    QString message;
    (void)Validate(conf, message);
    for (int s = 0; s <= kMaxSides + 1; ++s)
        for (int h = 0; h <= kMaxSideHoses + 1; ++h)
            (void)HoseAddress(conf, s, h);

    // Written out (code page 1251, CR LF) and read back: the same record.
    const TConfRec back = ParseConfTextBytes(ConfTextBytes(conf));
    FUZZ_CHECK(back == conf);
    FUZZ_CHECK(ParseConfText(FormatConfText(conf)) == conf);
    return 0;
}
