// Parameter definitions: display texts and typed texts for every kind, the
// code, the value type, and the list that owns them.

#include "model/param.h"

#include <QtTest>

namespace {

// List items are quoted and separated by semicolons.
const QString kOnOff = QStringLiteral("\"отключен\";\"включен\"");
// Items may contain commas and blanks inside their quotes.
const QString kSideChoice = QStringLiteral("\"отключен\";\"включен, 1 клавиатура\";\"включен, 2 клавиатуры\"");

// Builds a read-write device parameter on register 100. Of the three limits only the middle one is
// set; the rows call it MinValue, and it offsets list indexes.
std::unique_ptr<TParam> Make(int kind, const QString& items = QString(), const QVariant& min = kNoLimit,
                             int decimals = 0, int dash = 0)
{
    return std::make_unique<TParam>(pgDevice, paReadWrite, QList<qint32>{100}, quint8(kind),
                                    QStringLiteral("p"), kNoLimit, min, kNoLimit, items, decimals, dash);
}

// An empty list leaves the value with no items, which shows like nothing read yet.
TValueEx Values(const QVariantList& list)
{
    TValueEx v;
    for (const QVariant& x : list)
        v.Append(x);
    return v;
}

// Serves both as a date-time value and as a value of the wrong kind that has to give the
// conversion error.
const QDateTime kMarch1(QDate(2016, 3, 1), QTime(14, 5, 9));

} // namespace

class TestParam : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The tool shows numbers and dates the way the user's locale does;
        // the tests pin the one its users have.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    }

    void valueText_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("items");
        QTest::addColumn<QVariant>("min");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<int>("dash");
        QTest::addColumn<QVariantList>("value");
        QTest::addColumn<QString>("expected");

        const QVariant none = kNoLimit;
        // kConversionError is what ValueText shows when a value does not fit the kind.
        const QString bad = TParam::kConversionError;
        // A list value is an index into the items: 1 picks "включен".
        QTest::newRow("list item") << int(pkList) << kOnOff << QVariant(0) << 0 << 0 << QVariantList{qint64(1)} << "включен";
        QTest::newRow("list first item") << int(pkList) << kOnOff << QVariant(0) << 0 << 0 << QVariantList{qint64(0)} << "отключен";
        // Index 7 lies beyond the three items and is shown as a number.
        QTest::newRow("list beyond the items") << int(pkList) << kSideChoice << QVariant(0) << 0 << 0 << QVariantList{qint64(7)}
                                               << "Неизвестное значение: 7";
        QTest::newRow("list below the items") << int(pkList) << kOnOff << QVariant(0) << 0 << 0 << QVariantList{qint64(-1)}
                                              << "Неизвестное значение: -1";
        // MinValue is subtracted first: 6 - 5 = 1 picks "включен".
        QTest::newRow("list offset by MinValue") << int(pkList) << kOnOff << QVariant(5) << 0 << 0 << QVariantList{qint64(6)}
                                                 << "включен";
        // 9 - 5 = 4 lies beyond the items, and the message shows the index 4, not 9.
        QTest::newRow("list offset, unknown shows the index") << int(pkList) << kOnOff << QVariant(5) << 0 << 0
                                                              << QVariantList{qint64(9)} << "Неизвестное значение: 4";
        // A byte works as well as a qint64.
        QTest::newRow("list value from a byte register") << int(pkList) << kOnOff << QVariant(0) << 0 << 0
                                                         << QVariantList{QVariant::fromValue<quint8>(1)} << "включен";
        QTest::newRow("list value that is a date") << int(pkList) << kOnOff << QVariant(0) << 0 << 0 << QVariantList{kMarch1} << bad;

        // With dash 1 the last digit goes after the dash: 22 gives "2-2".
        QTest::newRow("dash 22") << int(pkInteger) << QString() << none << 0 << 1 << QVariantList{qint64(22)} << "2-2";
        // At least one digit stays before the dash, so 5 becomes "0-5".
        QTest::newRow("dash 5 gets a leading 0") << int(pkInteger) << QString() << none << 0 << 1 << QVariantList{qint64(5)} << "0-5";
        QTest::newRow("dash 40") << int(pkInteger) << QString() << none << 0 << 1 << QVariantList{qint64(40)} << "4-0";
        QTest::newRow("dash 0") << int(pkInteger) << QString() << none << 0 << 1 << QVariantList{qint64(0)} << "0-0";
        // Dash 2 puts two zero-filled digits after the dash: 7 gives "0-07".
        QTest::newRow("two dash digits") << int(pkInt64) << QString() << none << 0 << 2 << QVariantList{qint64(7)} << "0-07";
        QTest::newRow("plain integer") << int(pkInteger) << QString() << none << 0 << 0 << QVariantList{qint64(-30)} << "-30";
        QTest::newRow("large integer") << int(pkInt64) << QString() << none << 0 << 0 << QVariantList{qint64(1234567890123)}
                                       << "1234567890123";
        // A currency value is scaled down by 10000 here: 1230000 shows as 123, and for a real
        // 523500 shows as 52,35.
        QTest::newRow("integer from a currency") << int(pkInteger) << QString() << none << 0 << 0
                                                 << QVariantList{QVariant::fromValue(TCurrency{1230000})} << "123";
        QTest::newRow("integer that is a date") << int(pkInteger) << QString() << none << 0 << 0 << QVariantList{kMarch1} << bad;
        QTest::newRow("integer that is letters") << int(pkInteger) << QString() << none << 0 << 0
                                                 << QVariantList{QStringLiteral("abc")} << bad;

        // Fixed decimals use the locale's separator, here a comma.
        QTest::newRow("real 3 decimals") << int(pkReal) << QString() << none << 3 << 0 << QVariantList{1.5} << "1,500";
        // With 0 decimals a real shows in its shortest form, with no group separator.
        QTest::newRow("real general") << int(pkReal) << QString() << none << 0 << 0 << QVariantList{1.5} << "1,5";
        QTest::newRow("real general, no group separator") << int(pkReal) << QString() << none << 0 << 0
                                                          << QVariantList{1234567.5} << "1234567,5";
        // 1234.5678 rounds to two decimals: 1234,57.
        QTest::newRow("real rounded to its decimals") << int(pkReal) << QString() << none << 2 << 0 << QVariantList{1234.5678}
                                                      << "1234,57";
        QTest::newRow("real general from the wire") << int(pkReal) << QString() << none << 0 << 0
                                                    << QVariantList{1234568 * 1e-3} << "1234,568";
        // 0.1 + 0.2 is 0.30000000000000004 as a double, yet it shows as 0,3.
        QTest::newRow("real general hides binary noise") << int(pkReal) << QString() << none << 0 << 0
                                                         << QVariantList{0.1 + 0.2} << "0,3";
        // A whole qint64 value of a real parameter shows without decimals.
        QTest::newRow("real whole number") << int(pkReal) << QString() << none << 0 << 0 << QVariantList{qint64(3)} << "3";
        QTest::newRow("real from a currency") << int(pkReal) << QString() << none << 2 << 0
                                              << QVariantList{QVariant::fromValue(TCurrency{523500})} << "52,35";
        QTest::newRow("real that is letters") << int(pkReal) << QString() << none << 2 << 0 << QVariantList{QStringLiteral("x")}
                                              << bad;

        QTest::newRow("text") << int(pkText) << QString() << none << 0 << 0 << QVariantList{QStringLiteral("АЗС №1")} << "АЗС №1";
        // An empty string shows as empty, even for an integer kind.
        QTest::newRow("empty text") << int(pkText) << QString() << none << 0 << 0 << QVariantList{QString()} << "";
        QTest::newRow("empty text of an integer") << int(pkInteger) << QString() << none << 0 << 0 << QVariantList{QString()}
                                                  << "";
        // A null item shows as empty, even with dash digits set.
        QTest::newRow("null") << int(pkInteger) << QString() << none << 0 << 1 << QVariantList{QVariant()} << "";
        QTest::newRow("nothing read yet") << int(pkReal) << QString() << none << 2 << 0 << QVariantList{} << "";

        QTest::newRow("date-time") << int(pkDateTime) << QString() << none << 0 << 0 << QVariantList{kMarch1}
                                   << "01.03.2016 14:05:09";
        // A bare date shows at midnight.
        QTest::newRow("date alone") << int(pkDateTime) << QString() << none << 0 << 0 << QVariantList{QDate(2016, 2, 29)}
                                    << "29.02.2016 00:00:00";
        QTest::newRow("date-time that is a number") << int(pkDateTime) << QString() << none << 0 << 0
                                                    << QVariantList{qint64(-1)} << bad;

        // Several values show as raw numbers joined with " - " rather than as list items; the null
        // one is left out.
        QTest::newRow("several values joined") << int(pkList) << kOnOff << QVariant(0) << 0 << 0
                                               << QVariantList{qint64(10), QVariant(), qint64(30)} << "10 - 30";
    }

    void valueText()
    {
        QFETCH(int, kind);
        QFETCH(QString, items);
        QFETCH(QVariant, min);
        QFETCH(int, decimals);
        QFETCH(int, dash);
        QFETCH(QVariantList, value);
        QFETCH(QString, expected);
        auto p = Make(kind, items, min, decimals, dash);
        p->Value = Values(value);
        // Setting PendingValue as well lets choice 4, the pending value, match choice 0.
        p->PendingValue = Values(value);
        QCOMPARE(p->ValueText(0), expected);
        QCOMPARE(p->ValueText(4), expected);
    }

    // Choice 0 is the status when there is one; the others show the limits.
    void valueTextChoices()
    {
        // After the caption, Integer takes default 22, minimum 13, maximum 40 and dash 1, as
        // choices 1 to 3 show.
        auto p = TParam::Integer(pgProtocol, 445, QStringLiteral("Формат цены колонки"), 22, 13, 40, 1);
        p->Value.SetSingle(qint64(31));
        p->PendingValue.SetSingle(qint64(52));
        // Choice 0 is the value 31, 1 the minimum, 2 the maximum, 3 the default and 4 the pending
        // 52; choices 5 and -1 are empty.
        QCOMPARE(p->ValueText(0), QStringLiteral("3-1"));
        QCOMPARE(p->ValueText(1), QStringLiteral("1-3"));
        QCOMPARE(p->ValueText(2), QStringLiteral("4-0"));
        QCOMPARE(p->ValueText(3), QStringLiteral("2-2"));
        QCOMPARE(p->ValueText(4), QStringLiteral("5-2"));
        QCOMPARE(p->ValueText(5), QString());
        QCOMPARE(p->ValueText(-1), QString());

        // A status text replaces only choice 0, and it still does after the value is cleared.
        p->StatusText = kStatusUnsupported;
        QCOMPARE(p->ValueText(0), QStringLiteral("< не поддерживается >"));
        QCOMPARE(p->ValueText(3), QStringLiteral("2-2"));
        p->Value.Clear();
        QCOMPARE(p->ValueText(0), QStringLiteral("< не поддерживается >"));
    }

    void parseText_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("items");
        QTest::addColumn<QVariant>("min");
        QTest::addColumn<int>("dash");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("expected");

        const QVariant none = kNoLimit;
        // Any failed parse returns this fallback unchanged.
        const QVariant fallback = QStringLiteral("fallback");
        QTest::newRow("dash 3-1") << int(pkInteger) << QString() << none << 1 << "3-1" << QVariant(qint64(31));
        // A point or a comma works as the dash; all three texts give 31.
        QTest::newRow("dash 3.1") << int(pkInteger) << QString() << none << 1 << "3.1" << QVariant(qint64(31));
        QTest::newRow("dash 3,1") << int(pkInteger) << QString() << none << 1 << "3,1" << QVariant(qint64(31));
        // Digits alone are read as the plain number, 22.
        QTest::newRow("dash digits typed without the dash") << int(pkInteger) << QString() << none << 1 << "22"
                                                           << QVariant(qint64(22));
        // "0-5" gives 5; leading zeros before the dash do not matter.
        QTest::newRow("dash 0-5") << int(pkInt64) << QString() << none << 1 << "0-5" << QVariant(qint64(5));
        // A dash is refused when the parameter has no dash digits, and so are two dashes.
        QTest::newRow("a dash without dash digits") << int(pkInteger) << QString() << none << 0 << "2-2" << fallback;
        QTest::newRow("two dashes") << int(pkInteger) << QString() << none << 1 << "2-2-2" << fallback;
        QTest::newRow("letters for an integer") << int(pkInteger) << QString() << none << 0 << "abc" << fallback;
        // An empty text gives the fallback for every kind tested here, text included.
        QTest::newRow("empty integer") << int(pkInteger) << QString() << none << 0 << "" << fallback;
        QTest::newRow("negative integer") << int(pkInteger) << QString() << none << 0 << "-30" << QVariant(qint64(-30));
        QTest::newRow("64-bit integer") << int(pkInt64) << QString() << none << 0 << "1000000001234"
                                        << QVariant(qint64(1000000001234));
        QTest::newRow("beyond 64 bits") << int(pkInt64) << QString() << none << 0 << "99999999999999999999" << fallback;
        // An integer kind refuses a fractional text.
        QTest::newRow("a real for an integer") << int(pkInteger) << QString() << none << 0 << "1.5" << fallback;

        QTest::newRow("list item") << int(pkList) << kOnOff << QVariant(0) << 0 << "включен" << QVariant(qint64(1));
        // List items match regardless of case.
        QTest::newRow("list item in capitals") << int(pkList) << kOnOff << QVariant(0) << 0 << "ВКЛЮЧЕН" << QVariant(qint64(1));
        // MinValue is added to the item index: 1 + 5 = 6.
        QTest::newRow("list item with MinValue") << int(pkList) << kOnOff << QVariant(5) << 0 << "включен" << QVariant(qint64(6));
        QTest::newRow("not a list item") << int(pkList) << kOnOff << QVariant(0) << 0 << "да" << fallback;
        QTest::newRow("not a list item with MinValue") << int(pkList) << kOnOff << QVariant(5) << 0 << "да" << fallback;
        QTest::newRow("empty list text") << int(pkList) << kOnOff << QVariant(0) << 0 << "" << fallback;

        QTest::newRow("real with a comma") << int(pkReal) << QString() << none << 0 << "1,5" << QVariant(1.5);
        QTest::newRow("real with a point") << int(pkReal) << QString() << none << 0 << "1.5" << QVariant(1.5);
        QTest::newRow("real without decimals") << int(pkReal) << QString() << none << 0 << "2" << QVariant(2.0);
        // A real takes a comma or a point as its decimal separator, but not both, so group
        // separators are refused.
        QTest::newRow("real with both separators") << int(pkReal) << QString() << none << 0 << "1,000.5" << fallback;
        QTest::newRow("real that is letters") << int(pkReal) << QString() << none << 0 << "abc" << fallback;
        // Infinity and NaN are refused, although both are valid doubles.
        QTest::newRow("infinity") << int(pkReal) << QString() << none << 0 << "inf" << fallback;
        QTest::newRow("not a number") << int(pkReal) << QString() << none << 0 << "nan" << fallback;
        QTest::newRow("empty real") << int(pkReal) << QString() << none << 0 << "" << fallback;

        QTest::newRow("text") << int(pkText) << QString() << none << 0 << "АЗС №1" << QVariant(QStringLiteral("АЗС №1"));
        QTest::newRow("empty text") << int(pkText) << QString() << none << 0 << "" << fallback;

        QTest::newRow("date-time") << int(pkDateTime) << QString() << none << 0 << "01.03.2016 14:05:09" << QVariant(kMarch1);
        // A date that does not exist, 31 February, is refused.
        QTest::newRow("no such day") << int(pkDateTime) << QString() << none << 0 << "31.02.2016 14:05:09" << fallback;
        QTest::newRow("date-time that is letters") << int(pkDateTime) << QString() << none << 0 << "вчера" << fallback;
    }

    void parseText()
    {
        QFETCH(int, kind);
        QFETCH(QString, items);
        QFETCH(QVariant, min);
        QFETCH(int, dash);
        QFETCH(QString, text);
        QFETCH(QVariant, expected);
        auto p = Make(kind, items, min, 0, dash);
        const QVariant got = p->ParseText(text, QStringLiteral("fallback"));
        // Comparing meta types as well catches a right number of the wrong type, such as a double
        // where a qint64 is expected.
        QCOMPARE(got.metaType(), expected.metaType());
        QCOMPARE(got, expected);
    }

    // What a row shows reads back as the value it shows.
    void textRoundTrip_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("ru_RU") << "ru_RU";
        QTest::newRow("en_US (two-digit years in its short date)") << "en_US";
        QTest::newRow("de_DE") << "de_DE";
        QTest::newRow("C") << "C";
    }

    void textRoundTrip()
    {
        QFETCH(QString, locale);
        // A default-constructed QLocale is the current default, so saved restores it.
        const QLocale saved;
        QLocale::setDefault(QLocale(locale));
        auto dt = Make(pkDateTime);
        dt->Value.SetSingle(QDateTime(QDate(2016, 3, 1), QTime(14, 5, 9)));
        const QString dtText = dt->ValueText(0);
        auto real = Make(pkReal, QString(), kNoLimit, 3);
        real->Value.SetSingle(1234.5);
        const QString realText = real->ValueText(0);
        QLocale::setDefault(saved);
        // The real's text holds no blank, since display uses no group separator.
        QCOMPARE(realText.contains(QLatin1Char(' ')), false);

        // Parses in the same locale as the display, since the texts are locale-specific.
        QLocale::setDefault(QLocale(locale));
        const QVariant dtBack = dt->ParseText(dtText, QVariant());
        const QVariant realBack = real->ParseText(realText, QVariant());
        QLocale::setDefault(saved);
        // The date-time comes back to the second, four-digit year included, even for en_US.
        QCOMPARE(dtBack.toDateTime(), dt->Value.Item(0).toDateTime());
        QCOMPARE(realBack.toDouble(), 1234.5);
    }

    void dateTimeFormat_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ru_RU") << "ru_RU" << "dd.MM.yyyy HH:mm:ss";
        // The format has a four-digit year and no time zone.
        QTest::newRow("en_US: four-digit year, no time zone") << "en_US" << "M/d/yyyy h:mm:ss AP";
        QTest::newRow("de_DE") << "de_DE" << "dd.MM.yyyy HH:mm:ss";
    }

    void dateTimeFormat()
    {
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        QCOMPARE(DateTimeFormat(QLocale(locale)), expected);
    }

    void code_data()
    {
        QTest::addColumn<QList<qint32>>("registers");
        QTest::addColumn<QString>("code");
        QTest::addColumn<qint32>("first");
        QTest::newRow("one register") << QList<qint32>{664} << "664" << 664;
        QTest::newRow("two registers") << QList<qint32>{565, 17} << "565.17" << 565;
        // The code stops at the first register that is 0 or negative: {565, 3, 0, 7} gives
        // "565.3".
        QTest::newRow("ends at the first value <= 0") << QList<qint32>{565, 3, 0, 7} << "565.3" << 565;
        QTest::newRow("ends at a negative value") << QList<qint32>{12, -1, 5} << "12" << 12;
        QList<qint32> many;
        QStringList parts;
        for (int i = 1; i <= 35; ++i) {
            many << i;
            if (i <= kAddrComponents)
                parts << QString::number(i);
        }
        // Of 35 registers, only the first kAddrComponents (31) enter the code.
        QTest::newRow("at most 31 registers") << many << parts.join(QLatin1Char('.')) << 1;
    }

    void code()
    {
        QFETCH(QList<qint32>, registers);
        QFETCH(QString, code);
        QFETCH(qint32, first);
        const TParam p(pgDevice, paReadOnly, registers, pkInteger, QString(), kNoLimit, kNoLimit, kNoLimit, QString(), 0, 0);
        QCOMPARE(p.Code, code);
        QCOMPARE(p.FirstRegister(), first);
        // Registers always has kAddrComponents slots; the last slot holds register 31 from a
        // 35-long list and 0 for shorter lists.
        QCOMPARE(p.Registers[kAddrComponents - 1], registers.size() >= kAddrComponents ? registers[kAddrComponents - 1] : 0);
    }

    void splitValueList_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("quoted") << "\"отключен\";\"включен\"" << QStringList{"отключен", "включен"};
        QTest::newRow("blanks and commas inside quotes") << "\"включен, 1 клавиатура\";\"с переливом 512К\""
                                                         << QStringList{"включен, 1 клавиатура", "с переливом 512К"};
        QTest::newRow("semicolon inside quotes") << "\"a;b\";\"c\"" << QStringList{"a;b", "c"};
        // Inside quotes, a doubled quote stands for one quote.
        QTest::newRow("doubled quote") << "\"say \"\"hi\"\"\";\"x\"" << QStringList{"say \"hi\"", "x"};
        // Unquoted items are kept with their inner blanks.
        QTest::newRow("unquoted") << "a;b c" << QStringList{"a", "b c"};
        QTest::newRow("empty item") << "\"a\";;\"c\"" << QStringList{"a", "", "c"};
        // An unclosed quote takes the rest of the text, semicolons included.
        QTest::newRow("unclosed quote") << "\"a;b" << QStringList{"a;b"};
        QTest::newRow("nothing") << "" << QStringList{};
    }

    void splitValueList()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, items);
        QCOMPARE(SplitValueList(text), items);
        // Items of a list parameter gives the same split of its item text.
        QCOMPARE(Make(pkList, text, 0)->Items(), items);
    }

    void paramList()
    {
        TParamList list;
        QCOMPARE(list.Count(), 0);
        // Items returns null for any index outside the list, including on an empty list.
        QCOMPARE(list.Items(0), nullptr);
        // Add returns the new item's index.
        QCOMPARE(list.Add(TParam::IntegerReadOnly(pgDevice, 52, QStringLiteral("ID-номер"))), 0);
        QCOMPARE(list.Add(TParam::Text(pgDevice, 507, QStringLiteral("Название устройства"), QString())), 1);
        QCOMPARE(list.Count(), 2);
        QCOMPARE(list.Items(1)->Code, QStringLiteral("507"));
        QCOMPARE(list.Items(2), nullptr);
        QCOMPARE(list.Items(-1), nullptr);

        list.Items(0)->StatusText = kStatusUnavailable;
        list.Items(1)->StatusText = kStatusUnsupported;
        list.Items(1)->Value.SetSingle(QStringLiteral("АЗС"));
        // ClearStatusTexts clears each status text but keeps the values.
        list.ClearStatusTexts();
        QCOMPARE(list.Items(0)->StatusText, QString());
        QCOMPARE(list.Items(1)->StatusText, QString());
        QCOMPARE(list.Items(1)->ValueText(0), QStringLiteral("АЗС"));

        // Clear leaves an empty list.
        list.Clear();
        QCOMPARE(list.Count(), 0);
        QCOMPARE(list.Items(0), nullptr);
    }

    void groups_data()
    {
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("caption");
        QTest::newRow("device") << 0 << 0 << "Параметры устройства";
        // Each group maps to a position in the address and to a caption; groups 9 to 11 have a
        // position but no caption.
        QTest::newRow("side") << 1 << 8 << "Параметры стороны";
        QTest::newRow("hose") << 2 << 1 << "Параметры рукава";
        QTest::newRow("protocol") << 3 << 10 << "Параметры протокола";
        QTest::newRow("payment") << 4 << 0 << "Параметры оплаты";
        QTest::newRow("bill acceptor") << 5 << 19 << "Параметры купюроприемника";
        QTest::newRow("tank") << 6 << 16 << "Параметры емкости";
        QTest::newRow("payment post") << 7 << 20 << "Параметры поста оплаты";
        QTest::newRow("payment system") << 8 << 23 << "Параметры платежной системы";
        QTest::newRow("key") << 9 << 24 << "";
        QTest::newRow("fuel type") << 10 << 26 << "";
        QTest::newRow("module") << 11 << 3 << "";
        // Out-of-range groups, above or below, give position 0 and an empty caption; device and
        // payment also give position 0.
        QTest::newRow("beyond the groups") << 12 << 0 << "";
        QTest::newRow("negative") << -1 << 0 << "";
    }

    void groups()
    {
        QFETCH(int, group);
        QFETCH(int, position);
        QFETCH(QString, caption);
        // Both the position and the caption are looked up by group index.
        QCOMPARE(GroupAddressPosition(group), position);
        QCOMPARE(GroupCaption(group), caption);
    }
};

QTEST_GUILESS_MAIN(TestParam)
#include "test_param.moc"
