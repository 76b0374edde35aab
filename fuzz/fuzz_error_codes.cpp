// The error-code helpers over arbitrary text, with and without a texts file.

#include "fuzz_check.h"

#include "protocol/command_args.h"
#include "protocol/error_codes.h"
#include "protocol/ini_file.h"

#include <QRegularExpression>

#include <cstdint>

namespace {

// Built once and shared by every input: a texts table read from an INI image with UserCodes, Codes
// and ExCodes sections, so the lookups below also run against a file.
const TErrorTexts& TextsWithFile()
{
    static const TErrorTexts texts(TIniFile(QByteArray("[UserCodes]\r\n7.7=user\r\n[Codes]\r\n4=class four\r\n"
                                                       "5=class five\r\n[ExCodes]\r\n5=five\r\n")));
    return texts;
}

bool KnownCommand(qint32 command)
{
    // Only these commands may get a non-empty text from BuiltInText, as the check after it
    // requires.
    static const qint32 kWithTexts[] = {1, 2, 7, 64, 73, 74, 75};
    for (qint32 c : kWithTexts)
        if (c == command)
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 2048)
        return 0;
    static const qint32 kCommands[] = {kUnknownCommand, 1, 2, 7, 64, 73, 74, 75, 0, 99999};
    // The first byte picks one of ten commands, among them the unknown marker, zero and an
    // out-of-range value; byte 13 gives 13 % 10 = 3, command 7.
    const qint32 command = kCommands[data[0] % std::size(kCommands)];
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));

    QString code;
    // A text read as an error code must yield a dotted-digits code found inside it, which
    // ExtractCode also returns; otherwise ExtractCode gives back the whole text.
    if (IsErrorCode(text, &code)) {
        static const QRegularExpression dotted(QStringLiteral("^\\d+(\\.\\d+)*$"));
        FUZZ_CHECK(dotted.match(code).hasMatch());
        FUZZ_CHECK(text.contains(code));
        FUZZ_CHECK(ExtractCode(text) == code);
    } else {
        FUZZ_CHECK(ExtractCode(text) == text);
    }
    const QString builtIn = BuiltInText(command, text);
    FUZZ_CHECK(builtIn.isEmpty() || KnownCommand(command));
    // The appended dot makes "15" and "15.2" match the prefix while "150" does not.
    FUZZ_CHECK(InClass(text, 15) == (text + u'.').startsWith(QStringLiteral("15.")));
    (void)InClass(text, text);

    FUZZ_CHECK(TErrorTexts().ErrorText(kUnknownCommand, text) == text);
    (void)TErrorTexts().ErrorText(command, text);
    (void)TextsWithFile().ErrorText(command, text);
    (void)TkhErrCode::FromText(text).Text();
    return 0;
}
