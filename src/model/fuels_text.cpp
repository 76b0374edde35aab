/*
 * Writes a fuel list as CSV text and reads it back. The text is a price_format line, the header
 * code,price,name, then one record per fuel. TCsvRecords splits the text into records, each with
 * the line it starts on. ParseFuelsCsv checks the records in that order and throws EFuelsTextError
 * with the line. ParseFuelsCsvBytes first chooses between UTF-8 and code page 1251. Blank records
 * are skipped anywhere.
 */
#include "model/fuels_text.h"

#include "model/csv_field.h"
#include "model/decimal_text.h"
#include "protocol/cp1251.h"

#include <QStringDecoder>
#include <QStringList>

namespace {

// A field quoted in a message is cut here.
constexpr int kMaxQuoted = 40;

// Example: a 50-character field shows its first 40 characters and then `..."`. Unprintable
// characters become '?', so a message carries no control characters.
QString Quoted(const QString& text)
{
    QString t = text.left(kMaxQuoted);
    for (QChar& ch : t)
        if (!ch.isPrint())
            ch = u'?';
    return QLatin1Char('"') + t + (text.size() > kMaxQuoted ? QStringLiteral("...\"") : QStringLiteral("\""));
}

// The records of the text, one at a time. A quoted field may hold commas,
// doubled quotes and line breaks; a line break outside quotes ends the
// record.
class TCsvRecords {
public:
    explicit TCsvRecords(const QString& text) : m_text(text) {}

    // The next record: the line it starts on, its text (for messages) and
    // its fields. False at the end of the text.
    bool Next(int& lineNo, QString& raw, QStringList& fields)
    {
        // A text ending in a line break gives no extra empty record, since m_at then stands at the
        // end.
        if (m_at >= m_text.size())
            return false;
        lineNo = m_line;
        const qsizetype start = m_at;
        fields.clear();
        for (;;) {
            fields << Field(lineNo);
            if (At() == u',') {
                ++m_at;
                continue;
            }
            raw = m_text.mid(start, m_at - start);
            // With CR LF breaks the record text ends in CR, which is dropped here.
            if (raw.endsWith(u'\r'))
                raw.chop(1);
            if (m_at < m_text.size()) {
                ++m_at; // the line break
                ++m_line;
            }
            return true;
        }
    }

private:
    QChar At() const { return m_at < m_text.size() ? m_text[m_at] : QChar(); }
    void SkipBlanks()
    {
        while (At() == u' ' || At() == u'\t')
            ++m_at;
    }
    // A line break ahead: LF, or CR LF, or CR at the end.
    bool AtLineEnd() const
    {
        return At() == u'\n' || (At() == u'\r' && (m_at + 1 >= m_text.size() || m_text[m_at + 1] == u'\n'));
    }

    QString Field(int lineNo)
    {
        QString field;
        SkipBlanks();
        // An unquoted field runs to a comma or LF. trimmed() also removes the CR of a CR LF break.
        // Example: "12 , 3\r\n" gives "12" and "3".
        if (At() != u'"') {
            while (m_at < m_text.size() && At() != u',' && At() != u'\n')
                field += m_text[m_at++];
            return field.trimmed();
        }
        // A doubled quote stands for one quote. Line breaks inside the quotes are counted so that
        // later records keep true line numbers.
        for (++m_at;; ++m_at) {
            if (m_at >= m_text.size())
                throw EFuelsTextError(lineNo, QStringLiteral("a quoted field is not closed"));
            const QChar ch = m_text[m_at];
            if (ch == u'"') {
                if (m_at + 1 < m_text.size() && m_text[m_at + 1] == u'"') {
                    field += u'"';
                    ++m_at;
                    continue;
                }
                ++m_at;
                break;
            }
            if (ch == u'\n')
                ++m_line;
            field += ch;
        }
        SkipBlanks();
        // After the closing quote only blanks may come before a comma, a line break or the end.
        if (m_at < m_text.size() && At() != u',' && !AtLineEnd())
            throw EFuelsTextError(lineNo, QStringLiteral("text after a quoted field"));
        // The CR of a CR LF is stepped over so that Next finds the LF as the record's end.
        if (At() == u'\r')
            ++m_at;
        return field;
    }

    // Only a reference: the text must outlive the splitter, as ParseFuelsCsv's parameter does.
    const QString& m_text;
    qsizetype m_at = 0;
    int m_line = 1;
};

} // namespace

EFuelsTextError::EFuelsTextError(int line, const QString& reason)
    : EKelvoException(line > 0 ? QStringLiteral("line %1: %2").arg(line).arg(reason) : reason), m_line(line)
{
}

QString FuelsCsvText(const TFuelsInfo& fuels)
{
    // Prices go out with "." and all four decimals, names through CsvField, and lines end in LF.
    // ParseFuelsCsv reads this back.
    QString text = QStringLiteral("price_format,%1\ncode,price,name\n").arg(fuels.PriceFormat);
    for (const TFuelInfo& f : fuels.Fuels)
        text += QStringLiteral("%1,%2,%3\n").arg(f.Code).arg(DecimalText(f.Price.Raw, 4, u'.'), CsvField(f.Name));
    return text;
}

TFuelsInfo ParseFuelsCsv(const QString& text)
{
    TFuelsInfo fuels;
    int seen = 0; // content records so far: the price format, the header, the fuels
    TCsvRecords records(text);
    int lineNo = 0;
    QString line;
    QStringList f;
    while (records.Next(lineNo, line, f)) {
        // A blank record is one empty field on a blank line. ",," gives three fields, and "" in
        // quotes has non-blank text, so neither is skipped.
        if (f.size() == 1 && f[0].isEmpty() && line.trimmed().isEmpty())
            continue;
        // Example: "price_format,102" then "code,price,name" take seen from 0 to 2; every later
        // record is a fuel.
        if (seen == 0) {
            if (f.size() != 2 || f[0] != QLatin1String("price_format") || !ParseInt32(f[1], fuels.PriceFormat))
                throw EFuelsTextError(lineNo, QStringLiteral("expected price_format,N first, got %1").arg(Quoted(line)));
        } else if (seen == 1) {
            if (f != QStringList{"code", "price", "name"})
                throw EFuelsTextError(lineNo, QStringLiteral("expected the header code,price,name, got %1").arg(Quoted(line)));
        } else {
            if (f.size() != 3)
                throw EFuelsTextError(lineNo, QStringLiteral("expected code,price,name, got %1 field(s)").arg(f.size()));
            // Checked before the record is parsed, so the list never holds more than
            // kMaxFuelsInText.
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
            // Only whether the name can be encoded is checked here; the encoded bytes are
            // discarded and the length is not limited.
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
    // Empty bytes decode without error to an empty text, which ParseFuelsCsv then refuses. A
    // leading byte-order mark is removed only on the UTF-8 path.
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = FromCp1251(bytes);
    else if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return ParseFuelsCsv(text);
}
