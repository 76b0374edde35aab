// Register address texts as the engineer types them on the extension-device
// window's arbitrary-request tab, and the write record built from one with
// a value text. The first byte picks the type of the last read (4, 7 or
// another) and whether it was of the same register; the rest is UTF-8:
// the address text, a line break, the value text.
//
// An accepted address must carry only what the wire can (components up to
// 99999) and come back from its own text; a refusal names the text; a
// write record is of the register named and holds a finite real or the
// text as typed.

#include "fuzz_check.h"

#include "operations/module_random.h"
#include "protocol/exceptions.h"

#include <cmath>
#include <cstdint>

namespace {

TRegAddress Normal(TRegAddress a)
{
    for (qint32& c : a)
        if (IsDefaultComponent(c))
            c = 1;
    return a;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const qsizetype nl = text.indexOf(u'\n');
    const QString addrText = nl < 0 ? text : text.left(nl);
    const QString valueText = nl < 0 ? QString() : text.mid(nl + 1);

    const auto addr = ParseRegAddrText(addrText);
    if (addr) {
        for (qint32 c : *addr)
            FUZZ_CHECK(c <= kMaxAddrComponent);
        const auto again = ParseRegAddrText(RegAddrText(*addr));
        FUZZ_CHECK(again && Normal(*again) == Normal(*addr));
    }
    try {
        const TRegAddress named = ModuleAddressFromText(addrText);
        FUZZ_CHECK(addr && named == *addr);
    } catch (const EKelvoException& e) {
        FUZZ_CHECK(!addr && e.Message().contains(addrText));
    }

    static const quint8 kTypes[] = {vtReal, vtString, vtInteger, vtDateTime};
    TModuleRandomRead last;
    last.Type = kTypes[data[0] & 3];
    if (data[0] & 4 && addr)
        last.Addr = *addr;
    try {
        const TRegRec rec = ModuleRandomWriteRec(addrText, valueText, last);
        FUZZ_CHECK(addr && Normal(rec.Addr) == Normal(*addr) && rec.ValType == last.Type && rec.Value.Count() == 1);
        if (rec.ValType == vtReal)
            FUZZ_CHECK(std::isfinite(rec.Value.Item(0).toDouble()));
        else
            FUZZ_CHECK(rec.ValType == vtString && rec.Value.Item(0).toString() == valueText);
    } catch (const EKelvoException& e) {
        FUZZ_CHECK(!e.Message().isEmpty());
    }
    return 0;
}
