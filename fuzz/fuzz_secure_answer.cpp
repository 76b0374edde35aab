// Opening the answer of a secure exchange: an arbitrary outer frame, whose
// command 99 carries a session value and an encrypted inner answer, under a
// fixed key and stamp (the seeds are encrypted under them). The inner answer
// that comes out must read to its end like any packet; the masking of
// secrets in shown bytes runs over the same input.

#include "fuzz_check.h"

#include "protocol/command_spans.h"
#include "protocol/crypt.h"
#include "protocol/kh_parser.h"
#include "protocol/secret_args.h"
#include "protocol/secure_envelope.h"

#include <cstdint>

namespace {

// The seeds' stamp: 01.03.2016 14:05:09.
TCrypt MakeCrypt()
{
    TCrypt crypt;
    crypt.SetPassword(QStringLiteral("1234"));
    crypt.SetClock([] { return QDateTime(QDate(2016, 3, 1), QTime(14, 5, 9)); });
    crypt.SetSession(1);
    (void)crypt.Encrypt(QByteArray(8, '\0'));
    return crypt;
}

void CheckSpans(const QByteArray& bytes, const QList<TNibbleSpan>& spans)
{
    for (const TNibbleSpan& span : spans) {
        FUZZ_CHECK(span.From >= 0);
        FUZZ_CHECK(span.From < span.To);
    }
    (void)bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray frame(reinterpret_cast<const char*>(data), qsizetype(size));
    CheckSpans(frame, CommandSpans(frame, true));
    CheckSpans(frame, CommandSpans(frame, false));
    for (const TNibbleSpan& span : SecretNibbles(frame))
        FUZZ_CHECK(span.From >= 0 && span.From < span.To && span.To <= 2 * frame.size() + 2);

    TCrypt crypt = MakeCrypt();
    const auto inner = UnwrapSecureAnswer(frame, crypt);
    if (!inner)
        return 0;
    // Closed by the end nibble, filling its byte.
    FUZZ_CHECK(!inner->isEmpty());
    FUZZ_CHECK((quint8(inner->back()) & 0x0F) == 0x0D);
    TkhParser reader;
    reader.Init(*inner, TkhParser::pmInner, 0);
    reader.SetPositioned();
    int commands = 0;
    while (auto command = reader.NextCommand()) {
        FUZZ_CHECK(++commands <= inner->size() * 2);
        int args = 0;
        while (command->NextArg())
            FUZZ_CHECK(++args <= (inner->size() * 2 + 1) * 1000); // a skip counts up to 999
    }
    // The same answer opens the same way again.
    TCrypt again = MakeCrypt();
    FUZZ_CHECK(UnwrapSecureAnswer(frame, again) == inner);
    return 0;
}
