// The configuration image as XML: DEVICE with Config (sides and their
// nozzles), Params (groups of par values) and Types (device types).

#include "model/dev_image.h"

#include "model/decimal_text.h"
#include "model/image_values.h"
#include "model/xml_declaration.h"
#include "protocol/cp1251.h"
#include "protocol/value_encoding.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <limits>

namespace {

// The only root element the reader accepts, and the one the writer opens.
const QString kRoot = QStringLiteral("DEVICE");

// Reads one image from bytes, once. The constructor checks the declared encoding and decodes the
// text. Read then walks the start tags by depth: 1 is the root, 2 a section, 3 an item of it, 4 a
// sub-item. Other depths, and names no section knows, are passed over. Every refusal is an
// EDevImageError carrying the reader's current line.
class TImageReader {
public:
    explicit TImageReader(const QByteArray& bytes)
    {
        const QString encoding = DeclaredXmlEncoding(bytes);
        if (!IsCp1251EncodingName(encoding))
            throw EDevImageError(1, encoding.isEmpty()
                                        ? QStringLiteral("нет объявления XML с кодировкой Windows-1251")
                                        : QStringLiteral("кодировка \"%1\", а не Windows-1251").arg(encoding.left(40)));
        // Decoded here: Qt's reader does not know code page 1251 by every name.
        m_text = FromCp1251(bytes);
        // Names are then compared as written, with any prefix, so "x:side" is not a side.
        m_r.setNamespaceProcessing(false);
        m_r.addData(m_text);
    }

    // Trace for DEVICE > Config > side > nozzle: depths 1, 2, 3, 4, so the nozzle reaches
    // StartSubItem with section "Config" and parent "side". A closing tag lowers the depth and
    // clears the names no longer open.
    TDevImage Read()
    {
        int depth = 0;
        bool rootSeen = false;
        QString section;  // the DEVICE child the reader is in
        QString parent;   // the element at depth 3 the reader is in
        while (!m_r.atEnd()) {
            m_r.readNext();
            if (m_r.isEndElement()) {
                --depth;
                if (depth < 3)
                    parent.clear();
                if (depth < 2)
                    section.clear();
                continue;
            }
            if (!m_r.isStartElement())
                continue;
            ++depth;
            const QString name = m_r.qualifiedName().toString();
            if (depth == 1) {
                if (name != kRoot)
                    Fail(QStringLiteral("корневой элемент \"%1\", а не %2").arg(name.left(40), kRoot));
                rootSeen = true;
            } else if (depth == 2) {
                section = name;
                StartSection(name);
            } else if (depth == 3) {
                parent = name;
                StartItem(section, name);
            } else if (depth == 4) {
                StartSubItem(section, parent, name);
            }
        }
        // A malformed document ends the loop early; the reader's own message is reported at the
        // line where it stopped.
        if (m_r.hasError())
            Fail(m_r.errorString());
        if (!rootSeen)
            Fail(QStringLiteral("нет элемента %1").arg(kRoot));
        return m_image;
    }

private:
    // The line is the reader's position when the fault is found, usually the element being read.
    [[noreturn]] void Fail(const QString& reason) const { throw EDevImageError(int(m_r.lineNumber()), reason); }

    bool Has(const QString& attribute) const { return m_r.attributes().hasAttribute(attribute); }
    QString Text(const QString& attribute) const { return m_r.attributes().value(attribute).toString(); }

    // An absent attribute gives absent. A present one must be a 32-bit integer within min..max.
    // The bounds are 64-bit so the defaults span the whole 32-bit range. Example: Byte on
    // addr="300" fails with "вне диапазона 0-255: 300".
    qint32 Integer(const QString& attribute, qint32 absent, qint64 min = std::numeric_limits<qint32>::min(),
                   qint64 max = std::numeric_limits<qint32>::max()) const
    {
        if (!Has(attribute))
            return absent;
        const QString text = Text(attribute);
        qint32 n = 0;
        if (!ParseInt32(text, n))
            Fail(QStringLiteral("атрибут %1 элемента %2 - не целое число: \"%3\"")
                     .arg(attribute, m_r.qualifiedName().toString(), text.left(40)));
        if (n < min || n > max)
            Fail(QStringLiteral("атрибут %1 элемента %2 вне диапазона %3-%4: %5")
                     .arg(attribute, m_r.qualifiedName().toString())
                     .arg(min)
                     .arg(max)
                     .arg(n));
        return n;
    }

    // Only "0" and "1" pass; "2" or "true" is refused.
    bool Boolean(const QString& attribute) const { return Integer(attribute, 0, 0, 1) != 0; }
    quint8 Byte(const QString& attribute) const { return quint8(Integer(attribute, 0, 0, 255)); }

    // The flags are read from Config's own start tag. Missing flags read as false.
    void StartSection(const QString& name)
    {
        if (name != u"Config" && name != u"Params" && name != u"Types")
            return;
        // Two of them leave it open which one is meant.
        if (m_sections.contains(name))
            Fail(QStringLiteral("второй элемент %1").arg(name));
        m_sections << name;
        if (name == u"Config") {
            m_image.Config.allowSideAddr = Boolean(QStringLiteral("allowSideAddr"));
            m_image.Config.nozzleCountChange = Boolean(QStringLiteral("nozzleCountChange"));
        }
    }

    // Sides and groups are appended in file order. The num, sideCount and nozzleCnt attributes the
    // writer puts out are not read back; counts and order come from the elements themselves. A
    // side without addr keeps TImageSide's default; a type without start gets 1.
    void StartItem(const QString& section, const QString& name)
    {
        if (section == u"Config" && name == u"side") {
            TImageSide side;
            if (Has(QStringLiteral("addr")))
                side.addr = Byte(QStringLiteral("addr"));
            m_image.Config.Sides << side;
        } else if (section == u"Params" && name == u"group") {
            m_image.Groups << TImageGroup{Integer(QStringLiteral("num"), 0), Text(QStringLiteral("name")), {}};
        } else if (section == u"Types" && name == u"type") {
            m_image.Types << TImageType{Text(QStringLiteral("values")), Integer(QStringLiteral("start"), 1)};
        }
    }

    // last() always has an element here: a depth-4 tag inside a side or group follows that item's
    // StartItem, which appended it.
    void StartSubItem(const QString& section, const QString& parent, const QString& name)
    {
        if (section == u"Config" && parent == u"side" && name == u"nozzle") {
            TConfHoseRec hose;
            hose.addr = Byte(QStringLiteral("addr"));
            hose.active = Boolean(QStringLiteral("active"));
            hose.fuel = Byte(QStringLiteral("fuel"));
            m_image.Config.Sides.last().Nozzles << hose;
        } else if (section == u"Params" && parent == u"group" && name == u"par") {
            m_image.Groups.last().Pars << Par();
        }
    }

    // The value text is parsed according to the par's type (0-255). It must then also pass the
    // write check.
    TImagePar Par() const
    {
        TImagePar p;
        p.Reg = Integer(QStringLiteral("reg"), 0);
        p.Name = Text(QStringLiteral("name"));
        p.Type = Byte(QStringLiteral("type"));
        const QString text = Text(QStringLiteral("value"));
        QString error;
        if (!ReadImageValue(text, p.Type, p.Value, error))
            Fail(QStringLiteral("значение параметра %1 (тип %2): %3").arg(p.Reg).arg(p.Type).arg(error));
        // Refused here rather than by the write, when half the image is in
        // the controller.
        error = ValueWriteError(p.Value, p.Type);
        if (!error.isEmpty())
            Fail(QStringLiteral("значение параметра %1 (тип %2): %3").arg(p.Reg).arg(p.Type).arg(error));
        return p;
    }

    // The decoded document that m_r reads.
    QString m_text;
    QXmlStreamReader m_r;
    // Sections already seen, to refuse a second one.
    QStringList m_sections;
    TDevImage m_image;
};

// A character XML 1.0 cannot carry (control characters, non-characters, a
// lone surrogate) would make a file no reader takes back.
void CheckXmlText(const QString& text, const QString& what)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        bool bad = (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xFFFE || c == 0xFFFF;
        if (QChar::isHighSurrogate(c)) {
            bad = i + 1 >= text.size() || !text[i + 1].isLowSurrogate();
            ++i;
        } else if (QChar::isLowSurrogate(c)) {
            bad = true;
        }
        if (bad)
            throw EKelvoException(QStringLiteral("%1: символ U+%2 не может быть записан в XML")
                                      .arg(what)
                                      .arg(uint(c), 4, 16, QLatin1Char('0')));
    }
}

// Builds one image's text in m_text through m_w, then adjusts the layout and encodes it to code
// page 1251. One instance writes one image, since m_text only grows.
class TImageWriter {
public:
    // m_w gets the address of m_text. This relies on m_text being declared before m_w, so that it
    // is constructed first.
    TImageWriter() : m_w(&m_text)
    {
        m_w.setAutoFormatting(true);
        m_w.setAutoFormattingIndent(2);
    }

    QByteArray Write(const TDevImage& image)
    {
        // The declaration as the files have it; Qt's own would name UTF-8.
        m_w.writeProcessingInstruction(QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"Windows-1251\""));
        m_w.writeStartElement(kRoot);
        WriteConfig(image.Config);
        WriteParams(image.Groups);
        // Types is left out when empty, while Config and Params are always written. The reader
        // takes a file without any of the three.
        if (!image.Types.isEmpty()) {
            m_w.writeStartElement(QStringLiteral("Types"));
            for (const TImageType& t : image.Types) {
                m_w.writeStartElement(QStringLiteral("type"));
                Attribute(QStringLiteral("values"), t.Values);
                Attribute(QStringLiteral("start"), t.Start);
                m_w.writeEndElement();
            }
            m_w.writeEndElement();
        }
        m_w.writeEndElement();
        m_w.writeEndDocument();
        // The layout puts a line break before the declaration, with which the
        // file must begin. The writer escapes line breaks inside attributes,
        // so every one left is the layout's.
        if (m_text.startsWith(u'\n'))
            m_text.remove(0, 1);
        // Example: "<DEVICE>\n  <Config" becomes "<DEVICE>\r\n  <Config".
        m_text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
        return ToCp1251(m_text);
    }

private:
    // Every text attribute is checked before it is written. A bad character throws
    // EKelvoException, naming the attribute, before any bytes are produced.
    void Attribute(const QString& name, const QString& value)
    {
        CheckXmlText(value, name);
        m_w.writeAttribute(name, value);
    }
    // Counts, flags, bytes and 32-bit values all fit qint64 and are written in decimal.
    void Attribute(const QString& name, qint64 value) { m_w.writeAttribute(name, QString::number(value)); }

    // Sides and nozzles are numbered from 1 in list order. A side's addr is written only with
    // allowSideAddr; the reader takes it whenever it is present.
    void WriteConfig(const TImageConfig& c)
    {
        m_w.writeStartElement(QStringLiteral("Config"));
        Attribute(QStringLiteral("sideCount"), c.Sides.size());
        Attribute(QStringLiteral("allowSideAddr"), c.allowSideAddr ? 1 : 0);
        Attribute(QStringLiteral("nozzleCountChange"), c.nozzleCountChange ? 1 : 0);
        for (qsizetype s = 0; s < c.Sides.size(); ++s) {
            const TImageSide& side = c.Sides[s];
            m_w.writeStartElement(QStringLiteral("side"));
            Attribute(QStringLiteral("num"), s + 1);
            if (c.allowSideAddr)
                Attribute(QStringLiteral("addr"), side.addr);
            Attribute(QStringLiteral("nozzleCnt"), side.Nozzles.size());
            for (qsizetype h = 0; h < side.Nozzles.size(); ++h) {
                const TConfHoseRec& hose = side.Nozzles[h];
                m_w.writeStartElement(QStringLiteral("nozzle"));
                Attribute(QStringLiteral("num"), h + 1);
                Attribute(QStringLiteral("addr"), hose.addr);
                Attribute(QStringLiteral("active"), hose.active ? 1 : 0);
                Attribute(QStringLiteral("fuel"), hose.fuel);
                m_w.writeEndElement();
            }
            m_w.writeEndElement();
        }
        m_w.writeEndElement();
    }

    // The value goes out through ImageValueText by type, the counterpart of ReadImageValue in Par.
    void WriteParams(const QList<TImageGroup>& groups)
    {
        m_w.writeStartElement(QStringLiteral("Params"));
        for (const TImageGroup& g : groups) {
            m_w.writeStartElement(QStringLiteral("group"));
            Attribute(QStringLiteral("num"), g.Num);
            Attribute(QStringLiteral("name"), g.Name);
            for (const TImagePar& p : g.Pars) {
                m_w.writeStartElement(QStringLiteral("par"));
                Attribute(QStringLiteral("reg"), p.Reg);
                Attribute(QStringLiteral("name"), p.Name);
                Attribute(QStringLiteral("type"), p.Type);
                Attribute(QStringLiteral("value"), ImageValueText(p.Value, p.Type));
                m_w.writeEndElement();
            }
            m_w.writeEndElement();
        }
        m_w.writeEndElement();
    }

    QString m_text;
    QXmlStreamWriter m_w;
};

} // namespace

// Throws EDevImageError with a line number; the caller prefixes the path.
TDevImage ParseDevImage(const QByteArray& bytes)
{
    return TImageReader(bytes).Read();
}

// Throws EKelvoException when a text cannot be carried in XML.
QByteArray DevImageBytes(const TDevImage& image)
{
    return TImageWriter().Write(image);
}
