// The INI reader over arbitrary bytes, every lookup it offers, the error
// texts on top of it, and the code page it reads through.

#include "fuzz_check.h"

#include "protocol/cp1251.h"
#include "protocol/error_codes.h"
#include "protocol/ini_file.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 8192)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    // Every byte has a character and comes back as itself.
    QByteArray back;
    FUZZ_CHECK(TryToCp1251(FromCp1251(bytes), back));
    FUZZ_CHECK(back == bytes);

    const TIniFile ini(bytes);
    FUZZ_CHECK(ini.Loaded());
    for (const QString& section : ini.Sections()) {
        FUZZ_CHECK(ini.HasSection(section));
        for (const QString& key : ini.Keys(section)) {
            FUZZ_CHECK(ini.HasKey(section, key));
            (void)ini.ReadString(section, key);
            (void)ini.ReadInteger(section, key, -1);
        }
    }
    (void)ini.ReadString(QStringLiteral("Codes"), QStringLiteral("4"));

    const TErrorTexts texts(ini);
    static const char* const kCodes[] = {"4", "4.5", "5", "15.1", "3.10.2", "9.1", "Access violation 1.2", "x"};
    for (const char* code : kCodes) {
        (void)texts.ErrorText(kUnknownCommand, QString::fromLatin1(code));
        (void)texts.ErrorText(1, QString::fromLatin1(code));
    }
    return 0;
}
