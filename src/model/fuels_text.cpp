#include "model/fuels_text.h"

#include "model/decimal_text.h"
#include "protocol/cp1251.h"

#include <QStringDecoder>
#include <QStringList>

namespace {

// A field quoted in a message is cut here.
constexpr int kMaxQuoted = 40;

QString Quoted(const QString& text)
{
    QString t = text.left(kMaxQuoted);
    for (QChar& ch : t)
        if (!ch.isPrint())
            ch = u'?';
    return QLatin1Char('"') + t + (text.size() > kMaxQuoted ? QStringLiteral("...\"") : QStringLiteral("\""));
}

QString CsvField(const QString& text)
{
    const bool quote = text.contains(u',') || text.contains(u'"') || text != text.trimmed();
    if (!quote)
        return text;
    QString inner = text;
    inner.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

// The fields of one line; a quoted field may hold commas and doubled quotes.
QStringList SplitCsv(const QString& line, int lineNo)
{
    QStringList fields;
    QString field;
    qsizetype i = 0;
    for (;;) {
        field.clear();
        while (i < line.size() && (line[i] == u' ' || line[i] == u'\t'))
            ++i;
        if (i < line.size() && line[i] == u'"') {
            for (++i;; ++i) {
                if (i >= line.size())
                    throw EFuelsTextError(lineNo, QStringLiteral("a quoted field is not closed"));
                if (line[i] == u'"') {
                    if (i + 1 < line.size() && line[i + 1] == u'"') {
                        field += u'"';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += line[i];
            }
            while (i < line.size() && (line[i] == u' ' || line[i] == u'\t'))
                ++i;
            if (i < line.size() && line[i] != u',')
                throw EFuelsTextError(lineNo, QStringLiteral("text after a quoted field"));
        } else {
            while (i < line.size() && line[i] != u',')
                field += line[i++];
            field = field.trimmed();
        }
        fields << field;
        if (i >= line.size())
            return fields;
        ++i; // the comma
    }
}

} // namespace

EFuelsTextError::EFuelsTextError(int line, const QString& reason)
    : EKelvoException(line > 0 ? QStringLiteral("line %1: %2").arg(line).arg(reason) : reason), m_line(line)
{
}

QString FuelsCsvText(const TFuelsInfo& fuels)
{
    QString text = QStringLiteral("price_format,%1\ncode,price,name\n").arg(fuels.PriceFormat);
    for (const TFuelInfo& f : fuels.Fuels)
        text += QStringLiteral("%1,%2,%3\n").arg(f.Code).arg(DecimalText(f.Price.Raw, 4, u'.'), CsvField(f.Name));
    return text;
}

TFuelsInfo ParseFuelsCsv(const QString& text)
{
    TFuelsInfo fuels;
    const QStringList lines = text.split(u'\n');
    int seen = 0; // content lines so far: the price format, the header, the fuels
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int lineNo = int(qMin<qsizetype>(i + 1, INT_MAX));
        QString line = lines[i];
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        const QStringList f = SplitCsv(line, lineNo);
        if (seen == 0) {
            if (f.size() != 2 || f[0] != QLatin1String("price_format") || !ParseInt32(f[1], fuels.PriceFormat))
                throw EFuelsTextError(lineNo, QStringLiteral("expected price_format,N first, got %1").arg(Quoted(line)));
        } else if (seen == 1) {
            if (f != QStringList{"code", "price", "name"})
                throw EFuelsTextError(lineNo, QStringLiteral("expected the header code,price,name, got %1").arg(Quoted(line)));
        } else {
            if (f.size() != 3)
                throw EFuelsTextError(lineNo, QStringLiteral("expected code,price,name, got %1 field(s)").arg(f.size()));
            if (fuels.Count() >= kMaxFuelsInText)
                throw EFuelsTextError(lineNo, QStringLiteral("more than %1 fuels").arg(kMaxFuelsInText));
            TFuelInfo fuel;
            if (!ParseInt32(f[0], fuel.Code))
                throw EFuelsTextError(lineNo, QStringLiteral("code %1 is not a whole number").arg(Quoted(f[0])));
            qint64 raw = 0;
            if (!ParseExactDecimal(f[1], u'.', 4, raw))
                throw EFuelsTextError(lineNo, QStringLiteral("price %1 is not a number with at most four decimals")
                                                  .arg(Quoted(f[1])));
            fuel.Price.Raw = raw;
            QString bad;
            QByteArray bytes;
            if (!TryToCp1251(f[2], bytes, &bad))
                throw EFuelsTextError(lineNo, QStringLiteral("the name holds %1, which the controller cannot store").arg(bad));
            fuel.Name = f[2];
            fuels.Fuels.append(fuel);
        }
        ++seen;
    }
    if (seen < 2)
        throw EFuelsTextError(0, QStringLiteral("the price_format line and the header code,price,name are needed"));
    return fuels;
}

TFuelsInfo ParseFuelsCsvBytes(const QByteArray& bytes)
{
    // Cyrillic in code page 1251 practically never forms valid UTF-8.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = FromCp1251(bytes);
    else if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return ParseFuelsCsv(text);
}
