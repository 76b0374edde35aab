// The main window's catalogue (its order, its texts and its invariants) and
// the switch that adds the in-house entries.

#include "model/param_catalogue.h"

#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The registers in catalogue order; 19, 562 and 668 are the in-house ones.
const QList<qint32> kOrder = {
    52,  53,  55,  111, 112, 113, 117, 125, 126, 127, 130, 131, 132, 133, 202, 349, 367, 385, 474, 496, 497,
    500, 507, 508, 510, 517, 518, 521, 549, 558, 570, 19,  562, 586, 587, 571, 628, 629, 630, 650, 651, 652,
    653, 657, 668, 695, 689, 690, 691, 692, 779, 781, 782, 801, 802, 103, 110, 664, 27,  122, 123, 124, 120,
    129, 445, 446, 479, 477, 482, 503, 504, 505, 550, 551, 618, 620, 621, 622, 623, 624, 625, 626, 627, 633,
    634, 635, 636, 640, 641, 643, 644, 655, 656, 676, 677, 678, 697, 701, 849, 665, 693,
};
// These three rows show only in in-house mode, which gives 98 + 3 = 101 rows. Their names start
// with "*** ".
const QSet<qint32> kInHouse = {19, 562, 668};

// A linear search for the first entry whose first register matches. It returns null when none
// does.
const TParam* ByRegister(const TParamList& list, qint32 reg)
{
    for (int i = 0; i < list.Count(); ++i)
        if (list.Items(i)->FirstRegister() == reg)
            return list.Items(i);
    return nullptr;
}

} // namespace

class TestCatalogue : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The Russian locale makes decimals show with a comma, as in "0,01" and "99,99".
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        QVERIFY(m_settingsDir.isValid());
        // Keep the tests off the user's own settings.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
    }

    void orderAndInHouseRows_data()
    {
        QTest::addColumn<bool>("inHouse");
        QTest::addColumn<int>("count");
        QTest::newRow("in-house mode off") << false << 98;
        QTest::newRow("in-house mode on") << true << 101;
    }

    void orderAndInHouseRows()
    {
        QFETCH(bool, inHouse);
        QFETCH(int, count);
        TParamList list;
        BuildMainCatalogue(list, inHouse);
        QCOMPARE(list.Count(), count);
        QList<qint32> order;
        for (int i = 0; i < list.Count(); ++i) {
            order << list.Items(i)->FirstRegister();
            // A name starts with "*** " exactly when its register is one of the in-house ones.
            QCOMPARE(list.Items(i)->Name.startsWith(QStringLiteral("*** ")), kInHouse.contains(order.last()));
        }
        QList<qint32> expected = kOrder;
        // With the mode off, the order is kOrder without the three in-house registers, all others
        // keeping their places.
        if (!inHouse)
            expected.removeIf([](qint32 r) { return kInHouse.contains(r); });
        QCOMPARE(order, expected);
    }

    // What every entry of the catalogue keeps to.
    void invariants()
    {
        TParamList list;
        // Built with the mode on, so all 101 entries are checked. The label names the entry as "#n
        // name" for failures.
        BuildMainCatalogue(list, true);
        QSet<QString> codes;
        for (int i = 0; i < list.Count(); ++i) {
            const TParam* p = list.Items(i);
            const QByteArray at = QStringLiteral("#%1 %2").arg(i + 1).arg(p->Name).toUtf8();
            // Each entry has exactly one register, its Code is that number as text, and no code
            // repeats.
            QVERIFY2(p->Registers[0] > 0 && p->Registers[1] == 0, at);
            QCOMPARE(p->Code, QString::number(p->Registers[0]));
            QVERIFY2(!codes.contains(p->Code), at);
            codes << p->Code;
            QVERIFY2(!GroupCaption(p->Group).isEmpty() && p->Group != pgPayment, at);
            QVERIFY2(p->Access == paReadWrite || p->Access == paReadOnly, at);
            QVERIFY2(p->Kind <= pkInt64, at);
            QVERIFY2(!p->Name.isEmpty(), at);
            // Items exist exactly for list entries, and each list entry starts its range at 0.
            QCOMPARE(p->Items().isEmpty(), p->Kind != pkList);
            if (p->Kind == pkList)
                QVERIFY2(p->MinValue == QVariant(0), at);
            if (p->Kind == pkText)
                QVERIFY2(p->DefaultValue.toString().isEmpty(), at);
            // A shorthand that mixes up its arguments shows a default the
            // value editor would refuse.
            const bool numeric = p->Kind != pkText && p->Kind != pkDateTime;
            // A default or limit counts as set when it is valid and not kNoLimit.
            const auto set = [](const QVariant& v) { return v.isValid() && v.toDouble() != kNoLimit; };
            if (numeric && set(p->DefaultValue) && set(p->MinValue))
                QVERIFY2(p->MinValue.toDouble() <= p->DefaultValue.toDouble(), at);
            if (numeric && set(p->DefaultValue) && set(p->MaxValue))
                QVERIFY2(p->DefaultValue.toDouble() <= p->MaxValue.toDouble(), at);
            // A read-only number shows only what the controller reports, so it carries no default.
            if (numeric && p->Access == paReadOnly)
                QVERIFY2(!set(p->DefaultValue), at);
            QVERIFY2(p->Decimals == 0 || p->Kind == pkReal, at);
            QVERIFY2(p->DashDigits == 0 || p->Kind == pkInteger, at);
            // Any line break in a hint must be part of a CRLF pair.
            QVERIFY2(!p->Hint.contains(QLatin1Char('\n')) || p->Hint.count(QStringLiteral("\r\n")) == p->Hint.count('\n'), at);
            // A freshly built entry has no status text and no value yet.
            QVERIFY2(p->StatusText.isEmpty() && p->Value.Count() == 0, at);
        }
    }

    // Rows with texts, limits and hints that matter, as the catalogue gives them.
    void rows_data()
    {
        QTest::addColumn<qint32>("reg");
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("access");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("limits"); // ValueText of default, min, max
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("hint");

        // In these rows, an unset value shows as -1. A list shows its value's item, or
        // "Неизвестное значение: -1" when it has none.
        QTest::newRow("52") << 52 << 0 << int(pkInteger) << int(paReadOnly) << "ID-номер" << "-1 -1 -1" << 0 << "";
        QTest::newRow("117") << 117 << 0 << int(pkList) << int(paReadWrite) << "Округление рублевой дозы"
                             << "с недоливом с недоливом Неизвестное значение: -1" << 0 << "";
        // Rows marked "Latin c" pin names whose unit letter is the Latin c, so a Cyrillic letter
        // typed in its place would fail.
        QTest::newRow("127, Latin c") << 127 << 0 << int(pkInteger) << int(paReadWrite) << "Тайм-аут регистрации налива, c"
                                      << "3 0 10" << 0 << "Допустимые значения: 0-10 с\r\nПо умолчанию: 3с";
        QTest::newRow("349") << 349 << 0 << int(pkList) << int(paReadWrite) << "Режим работы БМУ"
                             << "автоматическое переключение БМУ запрещен Неизвестное значение: -1" << 0 << "";
        QTest::newRow("385") << 385 << 0 << int(pkInteger) << int(paReadOnly) << "Температура внутри устройства, °С"
                             << "-1 -1 -1" << 0 << "";
        QTest::newRow("508, the factory password") << 508 << 0 << int(pkInteger) << int(paReadWrite)
                                                   << "Пароль блокировки клавиатуры" << "1234 0 9999" << 0
                                                   << "Допустимые значения: 0-9999";
        QTest::newRow("570") << 570 << 0 << int(pkText) << int(paReadOnly) << "Код последней считанной карты" << " -1 -1" << 0 << "";
        QTest::newRow("650, only 0") << 650 << 0 << int(pkInteger) << int(paReadWrite) << "Счетчик потерь связи с колонками"
                                     << "-1 0 0" << 0 << "";
        // The limits use the locale's comma, while the hint keeps the dots as written.
        QTest::newRow("110") << 110 << 1 << int(pkReal) << int(paReadWrite) << "Минимальная доза отпуска, л"
                             << "0,01 -1,00 255,00" << 2
                             << "Для ТРК:\r\nДопустимые значения: 0.01-2.55 л\r\nПо умолчанию: 0.01 л\r\n\r\nДля ИУ:\r\n"
                                "Допустимые значения: 1-255 л\r\nПо умолчанию: 1 л";
        QTest::newRow("124") << 124 << 2 << int(pkReal) << int(paReadWrite) << "Установка цен, руб." << "-1 0 99,99" << 0
                             << "Допустимые значения: 00.00-99.99\r\nПозиция точки зависит от значения параметра "
                                "\"Формат цены колонки\"";
        QTest::newRow("129, Latin c") << 129 << 3 << int(pkInteger) << int(paReadWrite) << "Тайм-аут разрешения налива, c"
                                      << "999 1 999" << 0
                                      << "Допустимые значения: 1-998 с, 999 - параметр отключен\r\nПо умолчанию: 999";
        // 445 and 446 are integers whose values are shown in a dashed form such as "2-2".
        QTest::newRow("445") << 445 << 3 << int(pkInteger) << int(paReadWrite) << "Формат цены колонки" << "2-2 1-3 4-0" << 0
                             << "Допустимые значения: 1-3, 2-2, 3-1, 4-0\r\nПо умолчанию: 2-2";
        QTest::newRow("446") << 446 << 3 << int(pkInteger) << int(paReadWrite) << "Формат стоимости колонки" << "5-2 2-3 7-0"
                             << 0
                             << "Допустимые значения: 5-0, 6-0, 7-0, 4-1, 5-1, 6-1, 3-2, 4-2, 5-2, 2-3, 3-3, 4-3\r\n"
                                "По умолчанию: 5-2";
        QTest::newRow("479") << 479 << 3 << int(pkInteger) << int(paReadWrite) << "Тайм-аут разрешения долива, с"
                             << "999 0 999" << 0
                             << "Допустимые значения: 1-998 с, 0 - долив запрещен, 999 - параметр отключен\r\n"
                                "По умолчанию: 999";
        QTest::newRow("550") << 550 << 5 << int(pkList) << int(paReadOnly) << "Ошибка купюроприемника"
                             << "Неизвестное значение: -1 Нет ошибок Неизвестное значение: -1" << 0 << "";
        QTest::newRow("625, Latin c") << 625 << 6 << int(pkReal) << int(paReadOnly) << "Уровень подтоварной жидкости в емкоcти, м"
                                      << "-1,000 -1,000 -1,000" << 3 << "";
        QTest::newRow("677, vertical bar") << 677 << 6 << int(pkReal) << int(paReadWrite) << "Ограничение приема топлива, л|м"
                                           << "-1,00 -1,00 -1,00" << 2 << "";
        QTest::newRow("849") << 849 << 6 << int(pkInteger) << int(paReadWrite) << "Время ожидания после приема топлива, мин"
                             << "0 0 120" << 0 << "";
        QTest::newRow("665") << 665 << 7 << int(pkInteger) << int(paReadWrite) << "Адрес терминала" << "-1 1 255" << 0 << "";
        QTest::newRow("693") << 693 << 8 << int(pkInt64) << int(paReadWrite) << "ID терминала EFTPOS" << "-1 -1 -1" << 0 << "";
    }

    void rows()
    {
        QFETCH(qint32, reg);
        QFETCH(int, group);
        QFETCH(int, kind);
        QFETCH(int, access);
        QFETCH(QString, name);
        QFETCH(QString, limits);
        QFETCH(int, decimals);
        QFETCH(QString, hint);
        TParamList list;
        BuildMainCatalogue(list, false);
        const TParam* p = ByRegister(list, reg);
        // A missing register stops the row before p is used.
        QVERIFY(p);
        QCOMPARE(int(p->Group), group);
        QCOMPARE(int(p->Kind), kind);
        QCOMPARE(p->Access, access);
        QCOMPARE(p->Name, name);
        QCOMPARE(QStringList({p->ValueText(3), p->ValueText(1), p->ValueText(2)}).join(QLatin1Char(' ')), limits);
        QCOMPARE(p->Decimals, decimals);
        QCOMPARE(p->Hint, hint);
    }

    void listItems_data()
    {
        QTest::addColumn<qint32>("reg");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::newRow("117") << 117 << 7 << "с недоливом" << "без сдачи";
        QTest::newRow("126") << 126 << 3 << "Em-Marine" << "Em-Marine(расширенный)";
        QTest::newRow("202") << 202 << 5 << "после заправки" << "после заправки + дубликат";
        QTest::newRow("558") << 558 << 3 << "отключен" << "включен, 2 клавиатуры";
        QTest::newRow("628") << 628 << 6 << "закрыта" << "переоткрытие";
        // 550 has 20 items, for values 0..19.
        QTest::newRow("550") << 550 << 20 << "Нет ошибок" << "Сбой";
        QTest::newRow("627") << 627 << 3 << "готов" << "ожидание после приема";
    }

    void listItems()
    {
        QFETCH(qint32, reg);
        QFETCH(int, count);
        QFETCH(QString, first);
        QFETCH(QString, last);
        TParamList list;
        BuildMainCatalogue(list, false);
        const TParam* p = ByRegister(list, reg);
        QVERIFY(p);
        QCOMPARE(p->Items().size(), count);
        QCOMPARE(p->Items().first(), first);
        QCOMPARE(p->Items().last(), last);
    }

    void billAcceptorTexts()
    {
        TParamList list;
        BuildMainCatalogue(list, false);
        // ByRegister returns a const pointer, and setting the value needs a writable one.
        TParam* p = const_cast<TParam*>(ByRegister(list, 550));
        p->Value.SetSingle(qint64(5));
        // Values 5 and 9 show a long description rather than their short item names.
        QCOMPARE(p->ValueText(0), QStringLiteral(
            "Состояние, при котором купюроприемник не может выполнять операции по причине того, что во время "
            "транспортировки или хранения первой купюры была вставлена вторая купюра (после того, как вторая купюра "
            "удаляется, транспортировка первой возобновляется)"));
        p->Value.SetSingle(qint64(9));
        QCOMPARE(p->ValueText(0), QStringLiteral("Сбой в работе привода транспортера (подающего устройства)"));
        // 20 is past the last item, so it is shown as unknown.
        p->Value.SetSingle(qint64(20));
        QCOMPARE(p->ValueText(0), QStringLiteral("Неизвестное значение: 20"));
    }

    void workgroupMatch_data()
    {
        QTest::addColumn<QString>("workgroup");
        QTest::addColumn<QString>("fixed");
        QTest::addColumn<bool>("on");
        // The match is exact and case-sensitive. An empty workgroup never matches, not even an
        // empty fixed name.
        QTest::newRow("same") << "KELVO-LAB" << "KELVO-LAB" << true;
        QTest::newRow("other case") << "kelvo-lab" << "KELVO-LAB" << false;
        QTest::newRow("other name") << "WORKGROUP" << "KELVO-LAB" << false;
        QTest::newRow("no workgroup") << "" << "KELVO-LAB" << false;
        QTest::newRow("empty fixed name and no workgroup") << "" << "" << false;
    }

    void workgroupMatch()
    {
        QFETCH(QString, workgroup);
        QFETCH(QString, fixed);
        QFETCH(bool, on);
        QCOMPARE(IsInHouseWorkgroup(workgroup, fixed), on);
    }

    void sambaConfig_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("workgroup");
        // Section names ignore case, and key names ignore case and blanks, as "Work Group" shows.
        // Only [global], or lines before any section, count. Lines starting with # or ; are
        // comments. After a section line with no closing bracket, nothing counts.
        QTest::newRow("global section") << QByteArray("[global]\n   workgroup = KELVO-LAB\n   server string = x\n")
                                        << "KELVO-LAB";
        QTest::newRow("case and blanks in the name") << QByteArray("[Global]\nWork Group=LAB 2\n") << "LAB 2";
        QTest::newRow("before any section") << QByteArray("workgroup = EARLY\n[homes]\n") << "EARLY";
        QTest::newRow("another section only") << QByteArray("[global]\nx = 1\n[share]\nworkgroup = SHARE\n") << "";
        QTest::newRow("comments") << QByteArray("[global]\n# workgroup = A\n; workgroup = B\n") << "";
        QTest::newRow("empty file") << QByteArray() << "";
        QTest::newRow("broken section line") << QByteArray("[global\nworkgroup = W\n") << "";
    }

    void sambaConfig()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, workgroup);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("smb.conf"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        QCOMPARE(WorkgroupFromSambaConfig(path), workgroup);
        // A missing file gives an empty workgroup.
        QCOMPARE(WorkgroupFromSambaConfig(dir.filePath(QStringLiteral("missing.conf"))), QString());
    }

    // The fixed name is a setting, and the workgroup is compared with it.
    void inHouseMode()
    {
        QSettings settings(QStringLiteral("Kelvo"), QStringLiteral("Z740I"));
        // With no setting, the fixed name falls back to kDefaultInHouseWorkgroup.
        settings.remove(kInHouseWorkgroupKey);
        QCOMPARE(InHouseWorkgroup(), kDefaultInHouseWorkgroup);
        settings.setValue(kInHouseWorkgroupKey, QStringLiteral("ЛАБ-7"));
        QCOMPARE(InHouseWorkgroup(), QStringLiteral("ЛАБ-7"));

        // Here the workgroup is read from kWorkgroupVariable, and InHouseModeNow compares it with
        // the fixed name at each call.
        qputenv(kWorkgroupVariable, QStringLiteral("ЛАБ-7").toUtf8());
        QCOMPARE(WorkgroupName(), QStringLiteral("ЛАБ-7"));
        QVERIFY(InHouseModeNow());
        qputenv(kWorkgroupVariable, "SOMEWHERE-ELSE");
        QVERIFY(!InHouseModeNow());
        // Both the variable and the setting are removed so later slots start from defaults.
        qunsetenv(kWorkgroupVariable);
        settings.remove(kInHouseWorkgroupKey);
    }

    // Whichever test asks first, the answer is kept: the catalogue does not
    // change under a running window when the workgroup does.
    void inHouseModeIsKept()
    {
        // InHouseMode keeps its first answer. The environment is then switched to the opposite
        // answer.
        const bool first = InHouseMode();
        QSettings settings(QStringLiteral("Kelvo"), QStringLiteral("Z740I"));
        settings.setValue(kInHouseWorkgroupKey, QStringLiteral("ЛАБ-7"));
        const QByteArray other = first ? QByteArray("SOMEWHERE-ELSE") : QStringLiteral("ЛАБ-7").toUtf8();
        qputenv(kWorkgroupVariable, other);
        QCOMPARE(InHouseModeNow(), !first);
        QCOMPARE(InHouseMode(), first);
        TParamList list;
        // Without an argument, the catalogue follows the kept answer and not the current
        // workgroup.
        BuildMainCatalogue(list);
        QCOMPARE(list.Count(), first ? 101 : 98);
        qunsetenv(kWorkgroupVariable);
        settings.remove(kInHouseWorkgroupKey);
    }

private:
    // It lives for the whole test case, so the settings path set in initTestCase stays valid.
    QTemporaryDir m_settingsDir;
};

QTEST_GUILESS_MAIN(TestCatalogue)
#include "test_catalogue.moc"
