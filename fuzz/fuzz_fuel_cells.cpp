// The fuel types window's cells as the engineer types into them: the first
// byte picks the column, the typing separator and the price format digits;
// the rest is the typed text (UTF-8). A text taken must come back from its
// editing text unchanged; a text refused must leave the fuel as it was.

#include "fuzz_check.h"

#include "model/fuel_table.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    const uint8_t pick = data[0];
    const QString typed = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    const int column = pick % fcColumns;
    const QChar point = (pick & 4) ? u',' : u'.';

    TFuelsInfo fuels;
    fuels.PriceFormat = pick >> 3;
    fuels.Fuels = {{92, TCurrency{455000}, QStringLiteral("АИ-92")}};
    TFuelTable table(point);
    table.Load(fuels);
    table.SetFormatDigits(typed.left(2));
    FUZZ_CHECK(table.FormatDigits().size() == 2);
    FUZZ_CHECK(table.PriceDecimals() >= 0 && table.PriceDecimals() <= 9);

    const TFuelInfo before = table.Fuels().Fuels[0];
    const QString why = table.SetText(0, column, typed);
    const TFuelInfo after = table.Fuels().Fuels[0];
    if (!why.isEmpty()) {
        FUZZ_CHECK(after == before);
        return 0;
    }
    FUZZ_CHECK(column != fcNumber);
    // The editing text is taken back as the same value.
    FUZZ_CHECK(table.SetText(0, column, table.EditText(0, column)).isEmpty());
    FUZZ_CHECK(table.Fuels().Fuels[0] == after);
    FUZZ_CHECK(!table.Text(0, fcPrice).isEmpty());
    FUZZ_CHECK(!table.Text(0, fcPrice).contains(u'.'));
    return 0;
}
