// What a dialled-in connection sends outside an exchange: arbitrary bytes in
// arbitrary pieces (the first byte of the input sets the piece size) cut
// into frames and stray bytes, and every frame tried as a greeting answer.

#include "fuzz_check.h"

#include "protocol/device_info.h"
#include "protocol/frame.h"
#include "protocol/unsolicited_reader.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const qsizetype piece = 1 + data[0] % 64;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    TUnsolicitedReader reader;
    qsizetype out = 0;
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
        for (const TUnsolicitedReader::TPiece& p : reader.Feed(bytes.mid(at, piece))) {
            FUZZ_CHECK(!p.Bytes.isEmpty());
            out += p.Bytes.size();
            if (p.Frame) {
                FUZZ_CHECK(p.Bytes.size() <= kMaxFrameBytes);
                FUZZ_CHECK(Crc16Modbus(p.Bytes) == 0);
            }
            if (const auto info = ParseDeviceInfo(p.Bytes))
                FUZZ_CHECK(p.Frame);
        }
        // Nothing is made up, and a started frame is all that is held back.
        FUZZ_CHECK(out <= at + piece);
        FUZZ_CHECK(out + kMaxFrameBytes >= qMin(at + piece, bytes.size()));
    }
    return 0;
}
