// The configuration image reader over arbitrary bytes, with the
// workstation's decimal separator a point or a comma (bit 0 of the first
// byte). An image it accepts holds only values the wire can carry, comes back
// the same when written out and read again, and merges with a controller's
// configuration into one that fits the record.

#include "fuzz_check.h"

#include "model/dev_image.h"
#include "model/image_merge.h"
#include "protocol/value_encoding.h"

#include <QLocale>
#include <cstdint>

namespace {

// Two sides of three and two hoses, with side addresses.
TConfRec Device()
{
    TConfRec c;
    c.sideCount = 2;
    c.allowSideAddr = true;
    c.Sides[0].nozzleCnt = 3;
    c.Sides[1].nozzleCnt = 2;
    return c;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 65536)
        return 0;
    QLocale::setDefault(QLocale(data[0] & 1 ? QLocale::Russian : QLocale::C));
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    TDevImage image;
    try {
        image = ParseDevImage(bytes);
    } catch (const EDevImageError& e) {
        FUZZ_CHECK(!e.Reason().isEmpty() && e.Line() >= 0);
        return 0;
    }
    for (const TImageGroup& g : image.Groups)
        for (const TImagePar& p : g.Pars)
            FUZZ_CHECK(ValueWriteError(p.Value, p.Type).isEmpty());

    TConfRec merged;
    const QString refusal = MergeImageConf(image.Config, Device(), ImageSideStart(image.Types, 3), merged);
    if (refusal.isEmpty()) {
        FUZZ_CHECK(merged.sideCount == 2 && merged.Sides[0].nozzleCnt == 3 && merged.Sides[1].nozzleCnt == 2);
        QString message;
        Validate(merged, message);
    }

    QByteArray written;
    try {
        written = DevImageBytes(image);
    } catch (const EKelvoException& e) {
        // Only a character the file cannot hold (a control character by reference).
        FUZZ_CHECK(e.Message().contains(QStringLiteral("символ")));
        return 0;
    }
    TDevImage back = ParseDevImage(written);
    // A side's address is written only with allowSideAddr.
    if (!image.Config.allowSideAddr)
        for (TImageSide& s : image.Config.Sides)
            s.addr = kImageNoSideAddr;
    FUZZ_CHECK(back == image);
    return 0;
}
