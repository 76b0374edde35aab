// The HTML report byte for byte: the hose configuration, a grouped
// parameter list with a read-only row, a list without groups, and texts
// from the controller that must not become markup or lose characters.

#include "model/conf_rec.h"
#include "model/html_report.h"
#include "model/param.h"
#include "model/param_report_table.h"
#include "protocol/cp1251.h"

#include <QtTest>

namespace {

// A list without groups; column 0 is not exported.
class TFakeFills : public TReportTable {
public:
    // The title holds '&', '<' and '>', so the expected page shows how a table title passes
    // through escaping.
    QString Title() const override { return QStringLiteral("Журнал & <наливов>"); }
    int ColumnCount() const override { return 3; }
    // Only column 0 is left out, so the caption "Скрыто" and the cells "x" and "y" belong to the
    // column that is not exported.
    bool IsExported(int column) const override { return column != 0; }
    QString Caption(int column) const override
    {
        // The column indexes the list directly and must lie in 0..2, as ColumnCount says; the last
        // caption has a CRLF break inside it.
        return QStringList{"Скрыто", "Карта", "Сторона - рукав\r\n(адрес)"}[column];
    }
    int GroupCount() const override { return 1; }
    // GroupCaption ignores which group it is asked for; with GroupCount 1 there is only group 0.
    QString GroupCaption(int) const override { return QStringLiteral("default group"); }
    int RowCount(int) const override { return 2; }
    QString Cell(int, int row, int column) const override
    {
        // Built once as a static table, indexed by row and then column. Row 0 mixes a separator,
        // both kinds of quote and, in column 2, a check mark and an emoji that needs a surrogate
        // pair in UTF-16. Row 1 has an empty cell.
        static const QStringList rows[] = {{"x", "A;B \"C\" 'D'", QString::fromUtf8("✓😀")}, {"y", "", "1-2 (3)"}};
        return rows[row][column];
    }
    bool IsGrey(int, int) const override { return false; }
    // Only column 2 names an alignment; the others give an empty string.
    QString Align(int column) const override { return column == 2 ? QStringLiteral("right") : QString(); }
};

// Two sides with addresses 1 and 12. Hose records hold address, fuel, tank and in-use flag in that
// order, so hose 2 is out of use and hose 3 has tank 0.
TConfRec Conf()
{
    TConfRec c;
    c.DeviceId = 7401;
    c.sideCount = 2;
    c.allowSideAddr = true;
    c.Sides[0].addr = 1;
    c.Sides[0].nozzleCnt = 2;
    c.Sides[0].Nozzles[0] = {1, 0, 1, true};
    c.Sides[0].Nozzles[1] = {2, 1, 1, false};
    c.Sides[1].addr = 12;
    c.Sides[1].nozzleCnt = 1;
    c.Sides[1].Nozzles[0] = {3, 7, 0, true};
    return c;
}

void FillParams(TParamList& list)
{
    list.Add(TParam::IntegerReadOnly(pgDevice, 52, QStringLiteral("ID-номер")));
    list.Add(TParam::Integer(pgSide, 102, QStringLiteral("Адрес стороны"), 1, 0, 255));
    list.Add(TParam::Text(pgDevice, 507, QStringLiteral("Название"), QString()));
    // Row 1 gets no value, so its shown text is empty; row 2 is script markup that the page has to
    // escape.
    list.Items(0)->Value.SetSingle(7401);
    list.Items(2)->Value.SetSingle(QStringLiteral("<script>alert(\"x\")</script>"));
}

QString ShownValue(const TParam& p)
{
    // Choice 0 is the status text when one is set, and otherwise the current value.
    return p.ValueText(0);
}

QByteArray Expected(const QString& name)
{
    // QFINDTESTDATA looks the file up from the test's source or build directories; qFatal stops
    // the whole run rather than failing one test.
    QFile f(QFINDTESTDATA(QStringLiteral("model/data/") + name));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing expected file %s", qPrintable(name));
    return f.readAll();
}

} // namespace

class TestHtmlReport : public QObject {
    Q_OBJECT

private slots:
    void wholeReport()
    {
        TParamList list;
        FillParams(list);
        const TParamReportTable params(list, ShownValue);
        const TFakeFills fills;
        const TConfRec conf = Conf();
        // The parameters table comes before the fills list in the order given.
        const QByteArray bytes = HtmlReportBytes(&conf, {&params, &fills});
        // Line by line first, so that a difference names its line.
        const QList<QByteArray> got = bytes.split('\n');
        const QList<QByteArray> want = Expected(QStringLiteral("report.html")).split('\n');
        // Only the common prefix of lines is compared here; a surplus or missing line is left for
        // the whole-byte comparison below. Decoding from CP1251 makes a failure print readable
        // Cyrillic; each split line keeps its trailing '\r'.
        for (qsizetype i = 0; i < qMin(got.size(), want.size()); ++i)
            QCOMPARE(FromCp1251(got[i]), FromCp1251(want[i]));
        // This catches what the line loop cannot: a differing line count, or bytes that decode to
        // the same text.
        QCOMPARE(bytes, Expected(QStringLiteral("report.html")));
    }

    // No configuration read: no hose table; no list after the parameters:
    // the page ends right after them.
    void parametersOnly()
    {
        TParamList list;
        FillParams(list);
        const TParamReportTable params(list, ShownValue);
        // A null configuration and a single table, so only the parameter table follows the head.
        const QString page = FromCp1251(HtmlReportBytes(nullptr, {&params}));
        QVERIFY(!page.contains(QStringLiteral("Конфигурация рукавов")));
        QVERIFY(page.contains(QStringLiteral("</head>\r\n<H2 ALIGN=\"center\">Параметры</H2>\r\n")));
        QVERIFY(page.endsWith(QStringLiteral("</tr>\r\n</table>\r\n</html>\r\n")));
    }

    // A side address is written only when the controller has them.
    void sideWithoutAddress()
    {
        TConfRec conf = Conf();
        conf.allowSideAddr = false;
        const QString page = FromCp1251(HtmlReportBytes(&conf, {}));
        // With side addresses off, side 2's address cell shows "-" on a grey background instead of
        // 12.
        QVERIFY(page.contains(QStringLiteral("Сторона 2</td>\r\n    <td bgcolor=\"#eeeeee\">-</td>")));
        QVERIFY(!page.contains(QStringLiteral(">12<")));
    }

    void escaped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("html");
        // Characters that CP1251 holds, such as Cyrillic, '№' and guillemets, pass through
        // unchanged.
        QTest::newRow("plain cyrillic") << "Налив №5 «Восток»" << "Налив №5 «Восток»";
        QTest::newRow("markup") << "<b>&nbsp;</b>" << "&lt;b&gt;&amp;nbsp;&lt;/b&gt;";
        QTest::newRow("quotes") << "\"a\" 'b'" << "&quot;a&quot; &#39;b&#39;";
        // '€' is in CP1251 and stays as it is, while '中' becomes its decimal character reference.
        QTest::newRow("outside cp1251") << QString::fromUtf8("中€") << "&#20013;€";
        QTest::newRow("surrogate pair") << QString::fromUtf8("😀") << "&#128512;";
        // A lone high surrogate becomes the reference of U+FFFD, and the following 'x' is kept.
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + "x" << "&#65533;x";
        QTest::newRow("empty") << "" << "";
    }
    void escaped()
    {
        QFETCH(QString, text);
        QFETCH(QString, html);
        QCOMPARE(HtmlEscaped(text), html);
    }
};

QTEST_GUILESS_MAIN(TestHtmlReport)
#include "test_html_report.moc"
