// The help documents' readers over arbitrary bytes: the RTF subset reader
// (never a crash; a document it takes has text only in its paragraphs), the
// zlib inflater with its size limit, and the command view's text decoder.

#include "fuzz_check.h"

#include "trace/command_text.h"
#include "model/rtf_reader.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 16384)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    QList<TRtfParagraph> paragraphs;
    if (ParseRtf(bytes, paragraphs)) {
        FUZZ_CHECK(bytes.startsWith("{\\rtf"));
        for (const TRtfParagraph& p : paragraphs)
            for (const TRtfRun& run : p)
                FUZZ_CHECK(!run.Text.isEmpty());
    } else {
        FUZZ_CHECK(paragraphs.isEmpty());
    }

    const QString line = QString::fromLatin1(bytes);
    const TCommandView view = CommandViewOf(line, size % 2 == 0);
    FUZZ_CHECK(view.Valid == (line.trimmed().contains(QStringLiteral(" << ")) || line.trimmed().contains(QStringLiteral(" >> "))));
    QByteArray decoded;
    if (!DecodeBfText(QStringLiteral("BF") + line, decoded))
        FUZZ_CHECK(decoded.isEmpty());
    return 0;
}
