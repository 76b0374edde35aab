// A logging level as kelvo-cli takes it from the command line: a name or a
// number, arbitrary UTF-8. A level found is never negative, and a level
// with a name is found again by that name.

#include "fuzz_check.h"

#include "operations/log_levels.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 256)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<qint32> level = ParseLogLevel(text);
    if (!level)
        return 0;
    FUZZ_CHECK(*level >= 0);
    const QString name = LogLevelName(*level);
    if (!name.isEmpty())
        FUZZ_CHECK(ParseLogLevel(name) == level);
    FUZZ_CHECK(LogLevelReg(1, *level).Value.FirstAsInteger() == *level);
    return 0;
}
