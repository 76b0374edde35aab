// The module types the tool names and the parameters it knows of them: the
// type names, the catalogues of the keyboard and the gauge with their
// in-house rows, the group headers and the elements per type.

#include "model/module_catalogue.h"

#include <QtTest>

namespace {

// Joins the codes with spaces in list order; an empty list gives "".
QString Codes(const TParamList& list)
{
    QStringList codes;
    for (int i = 0; i < list.Count(); ++i)
        codes << list.Items(i)->Code;
    return codes.join(u' ');
}

} // namespace

class TestModuleCatalogue : public QObject {
    Q_OBJECT

private slots:
    void typeNames_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("name");
        // Types 1 to 4 have names; any other value, negative or INT32_MAX included, gives "Тип"
        // followed by the number.
        QTest::newRow("1") << 1 << "Kelvo-520";
        QTest::newRow("2") << 2 << "Kelvo-530";
        QTest::newRow("3: keyboard") << 3 << "Серия Kelvo-540";
        QTest::newRow("4: gauge") << 4 << "Kelvo-550";
        QTest::newRow("0") << 0 << "Тип 0";
        QTest::newRow("5") << 5 << "Тип 5";
        QTest::newRow("-1") << -1 << "Тип -1";
        QTest::newRow("largest") << int(INT32_MAX) << "Тип 2147483647";
    }
    void typeNames()
    {
        QFETCH(int, type);
        QFETCH(QString, name);
        QCOMPARE(ModuleTypeName(type), name);
    }

    // The in-house rows sit among the others in table order.
    void catalogues_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("inHouse");
        QTest::addColumn<QString>("codes");
        // Without in-house rows the keyboard catalogue holds ten codes.
        QTest::newRow("keyboard") << int(mtKeyboard) << false << "367 724 725 726 727 728 729 721 722 723";
        // In-house codes 812 and 813 come after 729, and 814 and 816-820 after 723, rather than at
        // the end.
        QTest::newRow("keyboard, in-house")
            << int(mtKeyboard) << true << "367 724 725 726 727 728 729 812 813 721 722 723 814 816 817 818 819 820";
        QTest::newRow("gauge") << int(mtGauge) << false << "53 55 113 367 618 619 620 621 622 623 624 625 676";
        // The gauge's only in-house code, 668, sits after 113.
        QTest::newRow("gauge, in-house") << int(mtGauge) << true
                                         << "53 55 113 367 668 618 619 620 621 622 623 624 625 676";
        // Types without a catalogue give an empty list, in-house or not.
        QTest::newRow("type 1") << 1 << true << "";
        QTest::newRow("type 7") << 7 << true << "";
    }
    void catalogues()
    {
        QFETCH(int, type);
        QFETCH(bool, inHouse);
        QFETCH(QString, codes);
        TParamList list;
        BuildModuleCatalogue(list, type, inHouse);
        QCOMPARE(Codes(list), codes);
    }

    // What the window and the wire take from a definition: the group (the
    // address field), read-only rows, the value type of a write, the list's
    // items and the decimals shown.
    void definitions_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("reg");
        QTest::addColumn<int>("group");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<int>("kindCode");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        // Version 105.0 shows as "105". The "drift" row shows one decimal, "level" three and
        // "density" two, so the decimals come from each definition.
        QTest::newRow("version") << int(mtKeyboard) << 367 << int(pgDevice) << true << 2 << QVariant(105.0) << "105";
        QTest::newRow("drift") << int(mtKeyboard) << 725 << int(pgDevice) << false << 4 << QVariant(4.0) << "4.0";
        QTest::newRow("threshold") << int(mtKeyboard) << 721 << int(pgKey) << false << 2 << QVariant(10.0) << "10";
        QTest::newRow("address") << int(mtGauge) << 618 << int(pgTank) << false << 2 << QVariant(2.0) << "2";
        // Unit 0 shows the first list item; 2 lies beyond the list and shows the value itself.
        QTest::newRow("unit") << int(mtGauge) << 619 << int(pgTank) << false << 2 << QVariant(0.0) << "метры";
        QTest::newRow("unit out of list") << int(mtGauge) << 619 << int(pgTank) << false << 2 << QVariant(2.0)
                                          << "Неизвестное значение: 2";
        QTest::newRow("level") << int(mtGauge) << 620 << int(pgTank) << true << 4 << QVariant(0.861) << "0.861";
        QTest::newRow("density") << int(mtGauge) << 676 << int(pgTank) << true << 4 << QVariant(745.3) << "745.30";
    }
    void definitions()
    {
        QFETCH(int, type);
        QFETCH(int, reg);
        QFETCH(int, group);
        QFETCH(bool, readOnly);
        QFETCH(int, kindCode);
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        // The C locale pins the decimal point to '.' for the expected texts.
        QLocale::setDefault(QLocale::c());
        TParamList list;
        BuildModuleCatalogue(list, type, false);
        TParam* p = nullptr;
        // Takes the first item whose first register is reg; QVERIFY fails the row if none matches.
        for (int i = 0; i < list.Count() && !p; ++i)
            if (list.Items(i)->FirstRegister() == reg)
                p = list.Items(i);
        QVERIFY(p);
        QCOMPARE(int(p->Group), group);
        QCOMPARE(p->Access == paReadOnly, readOnly);
        QCOMPARE(int(p->KindCode()), kindCode);
        // The value becomes a single-item list.
        p->Value = {value};
        QCOMPARE(p->ValueText(0), text);
    }

    void groupsAndElements()
    {
        // Titles begin with a space. pgModule has no title of its own and gets the generic one
        // with its group number 11.
        QCOMPARE(ModuleGroupTitle(pgDevice), QStringLiteral(" Параметры устройства"));
        QCOMPARE(ModuleGroupTitle(pgTank), QStringLiteral(" Параметры уровнемера"));
        QCOMPARE(ModuleGroupTitle(pgKey), QStringLiteral(" Параметры кнопки"));
        QCOMPARE(ModuleGroupTitle(pgModule), QStringLiteral(" Параметры группы 11"));
        QCOMPARE(ModuleElements(mtKeyboard)->Label, QStringLiteral("№ клавиши"));
        // 16 keys and 12 gauges per module; ModuleElements returns null for a type without
        // elements, as type 7 shows.
        QCOMPARE(ModuleElements(mtKeyboard)->Count, 16);
        QCOMPARE(ModuleElements(mtGauge)->Label, QStringLiteral("№ уровнемера"));
        QCOMPARE(ModuleElements(mtGauge)->Count, 12);
        QVERIFY(!ModuleElements(7));
        // Of the two types, only the gauge has calibration tables.
        QVERIFY(HasCalibrationTables(mtGauge));
        QVERIFY(!HasCalibrationTables(mtKeyboard));
    }
};

QTEST_GUILESS_MAIN(TestModuleCatalogue)
#include "test_module_catalogue.moc"
