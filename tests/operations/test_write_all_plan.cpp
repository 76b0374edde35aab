// "Записать все" decides once which catalogue entries go and with what value:
// the entries' rules, values that are no values, and values the wire cannot
// carry, each said before anything is sent.

#include "model/param_catalogue.h"
#include "operations/write_all_plan.h"

#include <QtTest>

namespace {

// Every slot of the selector table is set to 1, and each plan in this file is built on this one
// table.
const TSelectorTable kNoSelectors = [] {
    TSelectorTable t{};
    t.fill(1);
    return t;
}();

// Walks the catalogue in order and returns the index of the first entry whose first register is
// reg, or -1 when none has it; entries checks for -1 before using the result.
int Position(const TParamList& list, qint32 reg)
{
    for (int i = 0; i < list.Count(); ++i)
        if (list.Items(i)->FirstRegister() == reg)
            return i;
    return -1;
}

} // namespace

Q_DECLARE_METATYPE(TWriteAllSkip)

class TestWriteAllPlan : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the entry's register, the text offered as its value, whether the link is TCP,
    // and the skip reason Take must return for that text.
    void entries_data()
    {
        QTest::addColumn<int>("reg");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("tcp");
        QTest::addColumn<TWriteAllSkip>("skip");
        QTest::newRow("integer") << 127 << "5" << false << TWriteAllSkip::None;
        QTest::newRow("read-only") << 52 << "7401" << false << TWriteAllSkip::ReadOnly;
        QTest::newRow("the clock") << 125 << "01.03.2024 10:00:00" << false << TWriteAllSkip::NotInWriteAll;
        QTest::newRow("provider string, serial") << 496 << "\"gate\"" << false << TWriteAllSkip::None;
        QTest::newRow("provider string, TCP") << 496 << "\"gate\"" << true << TWriteAllSkip::NotOverTcp;
        QTest::newRow("server, TCP") << 497 << "\"10.0.0.1\"" << true << TWriteAllSkip::NotOverTcp;
        QTest::newRow("not a number") << 127 << "пять" << false << TWriteAllSkip::NoValue;
        QTest::newRow("not a choice") << 117 << "как-нибудь" << false << TWriteAllSkip::NoValue;
        QTest::newRow("loss counter 0") << 650 << "0" << false << TWriteAllSkip::None;
        QTest::newRow("loss counter 5") << 650 << "5" << false << TWriteAllSkip::NotZero;
        // "1,5" uses the decimal comma of the Russian locale set in entries, so it parses as a
        // number and the row reaches the zero rule (NotZero) rather than NoValue.
        QTest::newRow("leak volume 1,5") << 640 << "1,5" << false << TWriteAllSkip::NotZero;
        QTest::newRow("ban switched on") << 656 << "включен" << false << TWriteAllSkip::NotZero;
        // Three hundred copies of one Cyrillic letter make a name too long for a request, so the
        // entry is refused with CannotSend.
        QTest::newRow("name too long for a request") << 507 << QString(300, QChar(0x042F)) << false << TWriteAllSkip::CannotSend;
    }
    void entries()
    {
        QFETCH(int, reg);
        QFETCH(QString, text);
        QFETCH(bool, tcp);
        QFETCH(TWriteAllSkip, skip);
        // The locale is set before any text is parsed, so comma decimals such as "1,5" read as
        // numbers.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        // A fresh list for each row, so a value given by Take in an earlier row never shows here.
        TParamList list;
        BuildMainCatalogue(list, false);
        const int position = Position(list, reg);
        QVERIFY(position >= 0);
        TWriteAllPlan plan(list, kNoSelectors, tcp);
        QCOMPARE(plan.Take(position, text), skip);
        const bool taken = skip == TWriteAllSkip::None;
        // An empty selection stands for every entry: the plan is then not run.
        QCOMPARE(plan.IsEmpty(), !taken);
        if (taken)
            QVERIFY(plan.Selection().Covers(position));
        // A value is given to the entry only when it goes.
        QCOMPARE(list.Items(position)->Value.Count() > 0 && !list.Items(position)->Value.Item(0).isNull(), taken);
        // CannotSend also leaves a reason and a message that names the register.
        if (skip == TWriteAllSkip::CannotSend) {
            QCOMPARE(plan.SendReason(), QStringLiteral("значение не помещается в пакет"));
            QVERIFY2(plan.SendError().startsWith(QStringLiteral("Значение регистра 507")), qPrintable(plan.SendError()));
        }
    }

    // The positions as taken; an entry beyond the first 256 cannot be.
    void positionsAndTheSelectionLimit()
    {
        TParamList list;
        BuildMainCatalogue(list, false);
        // Integer entries at registers 3000 + i pad the list to 300, so index 299 lies beyond the
        // first 256.
        for (int i = list.Count(); i < 300; ++i)
            list.Add(TParam::Integer(pgDevice, 3000 + i, QStringLiteral("x"), 0, 0, 10));
        TWriteAllPlan plan(list, kNoSelectors, false);
        // Register 521 is taken before 127; Positions must keep that order, not catalogue order.
        QCOMPARE(plan.Take(Position(list, 521), QStringLiteral("200")), TWriteAllSkip::None);
        QCOMPARE(plan.Take(Position(list, 127), QStringLiteral("5")), TWriteAllSkip::None);
        // "1" would do as a value for the padded entries, yet index 299 is refused with NoValue.
        QCOMPARE(plan.Take(299, QStringLiteral("1")), TWriteAllSkip::NoValue);
        QCOMPARE(plan.Positions(), (QList<int>{Position(list, 521), Position(list, 127)}));
    }
};

QTEST_GUILESS_MAIN(TestWriteAllPlan)
#include "test_write_all_plan.moc"
