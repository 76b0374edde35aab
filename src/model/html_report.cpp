/*
 * Builds the report as text in a TPage, one line at a time, and turns the whole into code page
 * 1251 bytes only at the end. HtmlReportBytes writes the head, then the hose configuration through
 * WriteConfiguration when one is given, then each table through WriteTable; SaveHtmlReport hands
 * those bytes to SaveWholeFiles. Each text taken from the configuration or a table passes through
 * HtmlEscaped. HtmlEscaped turns markup characters into entities and any character the code page
 * lacks into a numeric reference, so the final conversion in TPage::Bytes has nothing left that it
 * cannot encode. Cp1251Chars supplies the set of characters HtmlEscaped may pass through
 * unchanged.
 */
#include "model/html_report.h"

#include "model/whole_files.h"
#include "protocol/cp1251.h"

#include <bitset>
#include <memory>

namespace {

const QString kTableLine = QStringLiteral(
    R"(<table style="text-align: center;" align="center" border="1" cellpadding="1" cellspacing="0">)");
const QString kHeadLine = QStringLiteral(R"(  <thead align="center" style="background: #fc0">)");

// The characters code page 1251 holds: ASCII and the 128 its upper bytes
// decode to.
const std::bitset<0x10000>& Cp1251Chars()
{
    // A function-local static: built on the first call and reused by every later HtmlEscaped call;
    // the bit index is the UTF-16 code unit.
    static const auto chars = [] {
        auto set = std::make_unique<std::bitset<0x10000>>();
        for (int c = 0; c < 0x80; ++c)
            set->set(size_t(c));
        QByteArray upper;
        for (int b = 0x80; b < 0x100; ++b)
            upper.append(char(b));
        // The 128 upper bytes are decoded together, and each resulting character is marked, so the
        // set follows whatever FromCp1251 maps them to.
        for (const QChar ch : FromCp1251(upper))
            set->set(ch.unicode());
        return set;
    }();
    return *chars;
}

class TPage {
public:
    void Line(const QString& text)
    {
        m_text += text;
        // Every line ends in CR LF, the last one included.
        m_text += QLatin1String("\r\n");
    }
    QByteArray Bytes() const
    {
        // Every character outside code page 1251 is a reference by now.
        return ToCp1251(m_text);
    }

private:
    QString m_text;
};

QString HoseCell(const TConfSideRec& side, int hose)
{
    // The caller asks for each index up to kMaxSideHoses, so the hoses past the side's own count
    // show "-".
    if (hose >= side.nozzleCnt)
        return QStringLiteral("-");
    const TConfHoseRec& h = side.Nozzles[size_t(hose)];
    const QString fuel = HtmlEscaped(FuelShortName(h.fuel));
    // An active hose's address is set off as a list bullet, and an inactive one's is followed by a
    // line break: address 3 with fuel АИ-92 gives "<li>3</li>АИ-92" when active and "3<br>АИ-92"
    // when not.
    if (h.active)
        return QStringLiteral("<li>%1</li>%2").arg(h.addr).arg(fuel);
    return QStringLiteral("%1<br>%2").arg(h.addr).arg(fuel);
}

void WriteConfiguration(TPage& page, const TConfRec& conf)
{
    page.Line(QStringLiteral(R"(<H2 ALIGN="center">Конфигурация рукавов</H2>)"));
    page.Line(kTableLine);
    page.Line(kHeadLine);
    page.Line(QStringLiteral("   <tr>"));
    page.Line(QStringLiteral("    <th>&nbsp;</th>"));
    page.Line(QStringLiteral("    <th>Адрес</th>"));
    for (int n = 1; n <= kMaxSideHoses; ++n)
        page.Line(QStringLiteral("    <th>Рукав %1</th>").arg(n));
    page.Line(QStringLiteral("    <th>Кол-во</th>"));
    page.Line(QStringLiteral("   </tr>"));
    page.Line(QStringLiteral("  </thead>"));
    // The count comes from the controller, so it is capped at kMaxSides before it indexes Sides.
    const int sides = qMin(int(conf.sideCount), kMaxSides);
    for (int s = 0; s < sides; ++s) {
        const TConfSideRec& side = conf.Sides[size_t(s)];
        page.Line(QStringLiteral("   <tr>"));
        page.Line(QStringLiteral(R"(    <td bgcolor="#eeeeee">Сторона %1</td>)").arg(s + 1));
        // The side address is shown only when the configuration allows side addresses; otherwise
        // the cell shows "-".
        const QString addr = conf.allowSideAddr ? QString::number(side.addr) : QStringLiteral("-");
        page.Line(QStringLiteral(R"(    <td bgcolor="#eeeeee">%1</td>)").arg(addr));
        for (int h = 0; h < kMaxSideHoses; ++h)
            page.Line(QStringLiteral("    <td>%1</td>").arg(HoseCell(side, h)));
        page.Line(QStringLiteral(R"(    <td bgcolor="#eeeeee">%1</td>)").arg(side.nozzleCnt));
        page.Line(QStringLiteral("   </tr>"));
    }
    page.Line(QStringLiteral("</table>"));
    page.Line(QStringLiteral("<br>"));
}

void WriteTable(TPage& page, const TReportTable& table)
{
    page.Line(QStringLiteral(R"(<H2 ALIGN="center">%1</H2>)").arg(HtmlEscaped(table.Title())));
    page.Line(kTableLine);
    page.Line(kHeadLine);
    page.Line(QStringLiteral("<tr>"));
    const int columns = table.ColumnCount();
    // These two lists run in parallel: openings[i] is the opening cell tag for column exported[i].
    // Both are built once here and reused for every row.
    QList<int> exported;
    QStringList openings;
    for (int c = 0; c < columns; ++c) {
        if (!table.IsExported(c))
            continue;
        exported << c;
        const QString align = table.Align(c);
        // For example, an Align of "left" gives <td ALIGN="left">, and an empty one gives a bare
        // <td>.
        openings << (align.isEmpty() ? QStringLiteral("<td>") : QStringLiteral(R"(<td ALIGN="%1">)").arg(align));
        page.Line(QStringLiteral("<td><b><center>%1</center></b></td>").arg(HtmlEscaped(table.Caption(c))));
    }
    page.Line(QStringLiteral("</tr>"));
    page.Line(QStringLiteral("  </thead>"));
    for (int g = 0; g < table.GroupCount(); ++g) {
        const QString caption = table.GroupCaption(g);
        // The comparison ignores case, so any spelling of kDefaultGroup writes no caption row.
        // colspan uses every column, exported or not.
        if (caption.compare(kDefaultGroup, Qt::CaseInsensitive) != 0)
            page.Line(QStringLiteral("<tr><td colspan=%1><center><b>%2</b></center></td></tr>")
                          .arg(columns)
                          .arg(HtmlEscaped(caption)));
        for (int r = 0; r < table.RowCount(g); ++r) {
            QString line = table.IsGrey(g, r) ? QStringLiteral(R"(<tr ALIGN="center" style="color:gray">)")
                                              : QStringLiteral(R"(<tr ALIGN="center">)");
            // Only exported columns are written, in column order, each with its own opening tag.
            for (qsizetype i = 0; i < exported.size(); ++i) {
                const QString text = table.Cell(g, r, exported[i]);
                line += openings[i];
                line += text.isEmpty() ? QStringLiteral("-") : HtmlEscaped(text);
                line += QLatin1String("</td>");
            }
            line += QLatin1String("</tr>");
            page.Line(line);
        }
    }
    page.Line(QStringLiteral("</table>"));
}

} // namespace

// The five markup characters are replaced first, although the code page holds them. Any other
// character in the code page passes as it is, and everything else becomes "&#N;" with N its code
// point.
QString HtmlEscaped(const QString& text)
{
    const std::bitset<0x10000>& cp1251 = Cp1251Chars();
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        switch (ch.unicode()) {
        case '<': out += QLatin1String("&lt;"); continue;
        case '>': out += QLatin1String("&gt;"); continue;
        case '&': out += QLatin1String("&amp;"); continue;
        case '"': out += QLatin1String("&quot;"); continue;
        case '\'': out += QLatin1String("&#39;"); continue;
        default: break;
        }
        if (cp1251.test(ch.unicode())) {
            out += ch;
            continue;
        }
        uint code = ch.unicode();
        // A surrogate pair is joined into one code point and both halves are consumed: U+1F600
        // gives "&#128512;". A lone half is written as U+FFFD, "&#65533;".
        if (ch.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            code = QChar::surrogateToUcs4(ch, text.at(++i));
        else if (ch.isSurrogate())
            code = QChar::ReplacementCharacter; // a lone half names no character
        out += QStringLiteral("&#%1;").arg(code);
    }
    return out;
}

QByteArray HtmlReportBytes(const TConfRec* conf, const std::vector<const TReportTable*>& tables)
{
    TPage page;
    page.Line(QStringLiteral("<html>"));
    page.Line(QStringLiteral("<head>"));
    page.Line(QStringLiteral(R"(<title>Полная конфигурация "Kelvo-740"</title>)"));
    page.Line(QStringLiteral(R"(<meta content="text/html; charset=Windows-1251" http-equiv="content-type">)"));
    page.Line(QStringLiteral("</head>"));
    // With a null conf, no configuration section is written.
    if (conf)
        WriteConfiguration(page, *conf);
    // Every pointer is dereferenced, so none may be null.
    for (const TReportTable* table : tables)
        WriteTable(page, *table);
    page.Line(QStringLiteral("</html>"));
    return page.Bytes();
}

void SaveHtmlReport(const QString& path, const TConfRec* conf, const std::vector<const TReportTable*>& tables)
{
    // The whole page is built before any file is touched.
    SaveWholeFiles({{path, HtmlReportBytes(conf, tables)}});
}
