// The XML calibration file: sensors under the root element, each with one
// "value" element per point holding ten times the point's value.

#include "model/decimal_text.h"
#include "model/tarir_files.h"
#include "model/xml_declaration.h"
#include "protocol/cp1251.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

// Ten times the value with four decimals is the value with three.
constexpr int kXmlDecimals = 3;

// One sensor element: its number attribute (0 when missing) and its value points in file order.
struct TSensor {
    qint32 Number = 0;
    TTarirData Points;
};

// The declared "Cp1251" is decoded here: Qt's reader does not know that
// name on every platform. Everything else (UTF-8, UTF-16 with its mark, the
// names Qt knows) is left to the reader.
void SetInput(QXmlStreamReader& r, const QByteArray& bytes, QString& decoded)
{
    // The decoded text is kept in the caller's string, which lives as long as the reader in
    // ReadSensors.
    if (IsCp1251EncodingName(DeclaredXmlEncoding(bytes))) {
        decoded = FromCp1251(bytes);
        r.addData(decoded);
    } else {
        r.addData(bytes);
    }
}

[[noreturn]] void Fail(const QXmlStreamReader& r, const QString& reason)
{
    throw ETarirFileError(int(r.lineNumber()), reason);
}

// A missing attribute reads as 0. One that is not an integer stops the read with the reader's
// current line and at most 40 characters of its text.
qint32 IntegerAttribute(const QXmlStreamReader& r, const QString& element, const QString& name)
{
    const QXmlStreamAttributes attrs = r.attributes();
    if (!attrs.hasAttribute(name))
        return 0;
    qint32 n = 0;
    if (!ParseInt32(attrs.value(name), n))
        Fail(r, QStringLiteral("атрибут %1 элемента %2 - не целое число: \"%3\"")
                    .arg(name, element, attrs.value(name).left(40).toString()));
    return n;
}

QList<TSensor> ReadSensors(const QByteArray& bytes)
{
    QXmlStreamReader r;
    // The root's "tns:" prefix is never declared in these files.
    r.setNamespaceProcessing(false);
    QString decoded;
    SetInput(r, bytes, decoded);
    const QChar point = WorkstationDecimalPoint();
    QList<TSensor> sensors;
    // depth counts open elements: the root is 1, a sensor directly under it is 2, and a value
    // directly in a sensor is 3. Elements at other depths or with other names are passed over.
    int depth = 0;
    bool inSensor = false;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isEndElement()) {
            // Closing any element at depth 2 ends the sensor, so a value element after it is not
            // taken.
            if (--depth == 1)
                inSensor = false;
            continue;
        }
        if (!r.isStartElement())
            continue;
        ++depth;
        if (depth == 2 && r.qualifiedName() == u"sensor") {
            sensors.append(TSensor{IntegerAttribute(r, QStringLiteral("sensor"), QStringLiteral("number")), {}});
            inSensor = true;
        } else if (depth == 3 && inSensor && r.qualifiedName() == u"value") {
            TTarirPoint p;
            p.Code = IntegerAttribute(r, QStringLiteral("value"), QStringLiteral("code"));
            const int line = int(r.lineNumber());
            // No end event follows for this element. If depth were not lowered, it would gain one
            // per value, and later sensors would sit at the wrong depth and be missed.
            const QString text = r.readElementText(QXmlStreamReader::SkipChildElements);
            --depth; // the element's end was read with its text
            if (r.hasError())
                break;
            qint64 raw = 0;
            // The file holds ten times the volume, so reading it with three decimals into the
            // four-decimal Raw divides it by ten. For example, "123,4" (with a comma as the
            // workstation's separator) gives the Raw of 12.34.
            if (!ParseDecimal(text, point, kXmlDecimals, raw))
                throw ETarirFileError(line, QStringLiteral("значение \"%1\" - не число с разделителем \"%2\"")
                                                .arg(text.left(40), QString(point)));
            p.Value.Raw = raw;
            sensors.last().Points.append(p);
        }
    }
    if (r.hasError())
        Fail(r, r.errorString());
    return sensors;
}

QString VariantsText(const QList<TSensor>& sensors)
{
    // A blank comes first, then each number followed by a blank, so every number sits between
    // blanks: sensors 3 and 5 give " 3 5 ".
    QString text = QStringLiteral(" ");
    for (const TSensor& s : sensors)
        text += QString::number(s.Number) + QLatin1Char(' ');
    return text;
}

} // namespace

// Writes one sensor, numbered 0, holding every point. The CR LF line ends and tab indents are
// written by hand as characters, and the text is encoded to code page 1251 to match the
// declaration.
QByteArray TarirXmlBytes(const TTarirData& table)
{
    const QChar point = WorkstationDecimalPoint();
    QString text;
    QXmlStreamWriter w(&text);
    // The declaration as the files have it; Qt's own would name UTF-8.
    w.writeProcessingInstruction(QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"Cp1251\""));
    w.writeCharacters(QStringLiteral("\r\n"));
    w.writeStartElement(QStringLiteral("tns:vehicle"));
    w.writeCharacters(QStringLiteral("\r\n\t"));
    w.writeStartElement(QStringLiteral("sensor"));
    w.writeAttribute(QStringLiteral("number"), QStringLiteral("0"));
    for (const TTarirPoint& p : table) {
        w.writeCharacters(QStringLiteral("\r\n\t\t"));
        w.writeStartElement(QStringLiteral("value"));
        w.writeAttribute(QStringLiteral("code"), QString::number(p.Code));
        w.writeCharacters(DecimalText(p.Value.Raw, kXmlDecimals, point));
        w.writeEndElement();
    }
    w.writeCharacters(QStringLiteral("\r\n\t"));
    w.writeEndElement();
    w.writeCharacters(QStringLiteral("\r\n"));
    w.writeEndElement();
    return ToCp1251(text);
}

// A single sensor is taken without asking, whatever its number. With several, the chooser is
// asked, offering the first sensor's number, until it cancels or names a listed number. The first
// sensor with that number gives the table.
std::optional<TTarirData> ParseTarirXml(const QByteArray& bytes, const TSensorChooser& chooser)
{
    const QList<TSensor> sensors = ReadSensors(bytes);
    if (sensors.isEmpty())
        throw ETarirFileError(0, QStringLiteral("Не найдены данные для импорта"));
    if (sensors.size() == 1)
        return sensors[0].Points;
    const QString variants = VariantsText(sensors);
    if (!chooser)
        throw ETarirFileError(0, QStringLiteral("в файле несколько сенсоров (%1), нужно выбрать один").arg(variants.trimmed()));
    for (;;) {
        const std::optional<QString> answer = chooser(variants, sensors[0].Number);
        if (!answer)
            return std::nullopt;
        const QString chosen = answer->trimmed();
        // The trimmed answer must stand between blanks in the variants text. So "3" matches " 3 5
        // ", but "03" does not and is asked again.
        if (!variants.contains(QLatin1Char(' ') + chosen + QLatin1Char(' ')))
            continue;
        for (const TSensor& s : sensors)
            if (QString::number(s.Number) == chosen)
                return s.Points;
    }
}
