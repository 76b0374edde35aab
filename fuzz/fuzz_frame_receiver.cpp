// The frame receiver, serial and TCP variants, fed the same arbitrary bytes.

#include "fuzz_check.h"

#include "protocol/frame.h"
#include "protocol/frame_receiver.h"

#include <cstdint>

namespace {

// Each byte goes singly to a fresh receiver of the variant, and the stored bytes must never pass
// the frame limit.
void FeedAll(TFrameReceiver::TVariant variant, const uint8_t* data, size_t size)
{
    TFrameReceiver receiver(variant);
    for (size_t i = 0; i < size; ++i) {
        const TFrameReceiver::TEvent event = receiver.Feed(data[i]);
        FUZZ_CHECK(receiver.Stored().size() <= kMaxFrameBytes);
        switch (event) {
        case TFrameReceiver::feFrame: {
            const QByteArray& frame = receiver.Frame();
            FUZZ_CHECK(receiver.Complete());
            FUZZ_CHECK(frame.size() >= 3);
            // A whole frame has at least three bytes, 0xD as its first byte's high nibble, and a
            // CRC-16/Modbus of zero when taken over its own CRC.
            FUZZ_CHECK((static_cast<quint8>(frame[0]) >> 4) == 0xD);
            FUZZ_CHECK(Crc16Modbus(frame) == 0);
            (void)CheckFrame(frame);
            // The next byte then starts a new frame.
            receiver.Reset();
            break;
        }
        case TFrameReceiver::feBadCrc:
            FUZZ_CHECK(Crc16Modbus(receiver.BadFrame()) != 0);
            break;
        case TFrameReceiver::feTooLong:
            // The channel fails the exchange and starts over.
            receiver.Reset();
            break;
        case TFrameReceiver::feNone:
            break;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Both variants get the same bytes.
    FeedAll(TFrameReceiver::rvSerial, data, size);
    FeedAll(TFrameReceiver::rvTcp, data, size);
    return 0;
}
