// The calibration CSV reader over arbitrary bytes, with the workstation's
// decimal separator a point or a comma (bit 0 of the first byte). A file it
// accepts must come back as the same table when written out and read again.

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
    TTarirData table;
    try {
        table = ParseTarirCsv(bytes);
    } catch (const ETarirFileError& e) {
        FUZZ_CHECK(e.Line() >= 0);
        FUZZ_CHECK(!e.Reason().isEmpty());
        return 0;
    }
    // At most one point per line.
    FUZZ_CHECK(table.size() <= bytes.count('\n') + 1);
    FUZZ_CHECK(ParseTarirCsv(TarirCsvBytes(table)) == table);
    return 0;
}
