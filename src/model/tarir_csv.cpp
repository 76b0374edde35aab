// The comma-separated calibration file: "code,value" per line, CR LF, no
// header.

#include "model/decimal_text.h"
#include "model/tarir_files.h"
#include "protocol/cp1251.h"

namespace {

// A token quoted in a message is cut here: a binary file has long "lines".
constexpr int kMaxQuoted = 40;

QString Quoted(QStringView text)
{
    QString t = text.left(kMaxQuoted).toString();
    for (QChar& ch : t)
        if (!ch.isPrint())
            ch = u'?';
    if (text.size() > kMaxQuoted)
        t += QStringLiteral("...");
    return QLatin1Char('"') + t + QLatin1Char('"');
}

} // namespace

QByteArray TarirCsvBytes(const TTarirData& table)
{
    const QChar point = WorkstationDecimalPoint();
    QString text;
    for (const TTarirPoint& p : table)
        text += QString::number(p.Code) + QLatin1Char(',') + DecimalText(p.Value.Raw, 4, point) + QStringLiteral("\r\n");
    return ToCp1251(text);
}

TTarirData ParseTarirCsv(const QByteArray& bytes)
{
    // A file saved as UTF-8 by a spreadsheet starts with a byte-order mark;
    // the numbers are the same in either code page.
    const QByteArray body = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    if (body.contains('\0'))
        throw ETarirFileError(0, QStringLiteral("это не текстовый файл: в нём есть нулевые байты (двоичные данные или UTF-16)"));
    const QString text = FromCp1251(body);
    const QChar point = WorkstationDecimalPoint();
    TTarirData table;
    const QList<QStringView> lines = QStringView(text).split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int line = int(i + 1);
        QStringView row = lines[i];
        if (row.endsWith(u'\r'))
            row.chop(1);
        // A blank line holds no point (the last line ends with CR LF too).
        if (row.trimmed().isEmpty())
            continue;
        const qsizetype comma = row.indexOf(u',');
        if (comma < 0)
            throw ETarirFileError(line, QStringLiteral("нет запятой между кодом и значением: %1").arg(Quoted(row)));
        TTarirPoint p;
        if (!ParseInt32(row.left(comma), p.Code))
            throw ETarirFileError(line, QStringLiteral("код %1 - не целое число").arg(Quoted(row.left(comma))));
        if (!ParseDecimal(row.mid(comma + 1), point, 4, p.Value.Raw))
            throw ETarirFileError(line, QStringLiteral("значение %1 - не число с разделителем \"%2\"")
                                            .arg(Quoted(row.mid(comma + 1)), QString(point)));
        // The table keeps four decimals: more would be rounded away unseen.
        if (!ParseExactDecimal(row.mid(comma + 1), point, 4, p.Value.Raw))
            throw ETarirFileError(line, QStringLiteral("значение %1 - больше четырёх знаков после разделителя")
                                            .arg(Quoted(row.mid(comma + 1))));
        table.append(p);
    }
    return table;
}
