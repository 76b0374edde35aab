// The device log's bytes as the window keeps and shows them: any bytes the
// controller sends. One character per byte, no NUL kept, no NUL and no
// unassigned character shown.

#include "fuzz_check.h"

#include "journals/dev_log_text.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray log(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QByteArray kept = DevLogShownBytes(log);
    FUZZ_CHECK(kept.size() == log.size());
    FUZZ_CHECK(!kept.contains('\0'));
    const QString view = DevLogViewText(kept);
    FUZZ_CHECK(view.size() == kept.size());
    FUZZ_CHECK(!view.contains(QChar(0)));
    FUZZ_CHECK(!view.contains(QChar(0x98)));
    return 0;
}
