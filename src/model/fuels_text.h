#pragma once
// The fuel types as a comma-separated text a user can edit (kelvo-cli
// fuels show --format csv, fuels write FILE):
//
//   price_format,2
//   code,price,name
//   92,52.35,АИ-92
//   50,61.1,"Дизель, зимний"
//
// Prices use "." and at most four decimals; a name with a comma, a double
// quote, a line break or blanks at its ends is quoted (CsvField), a quote
// inside doubled, and read back whole. Plain value
// code without I/O; the parser takes outside input and refuses what it
// cannot take with the line and the reason.

#include "model/fuels_info.h"
#include "protocol/exceptions.h"

#include <QByteArray>
#include <QString>

class EFuelsTextError : public EKelvoException {
public:
    EFuelsTextError(int line, const QString& reason);
    int Line() const { return m_line; } // 1-based; 0: the text as a whole

private:
    int m_line;
};

// More fuels than a controller could hold are refused.
constexpr int kMaxFuelsInText = 999;

// Lines end in "\n".
QString FuelsCsvText(const TFuelsInfo& fuels);
// Throws EFuelsTextError. Blank lines are skipped; CR LF ends lines too.
TFuelsInfo ParseFuelsCsv(const QString& text);
// UTF-8 (with or without a byte-order mark) or code page 1251.
TFuelsInfo ParseFuelsCsvBytes(const QByteArray& bytes);
