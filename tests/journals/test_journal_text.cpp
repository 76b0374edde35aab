// Amounts and moments as the journal pages, exports and the report write
// them: rounding half away from zero at the limits of the 64-bit amount, and
// the packed moment's text equal to the QDateTime's without making one.

#include "journals/journal_text.h"

#include <QtTest>

#include <limits>

class TestJournalText : public QObject {
    Q_OBJECT

private slots:
    // Raw amounts carry four decimal places and the text shows two, with a comma. So 10000 gives
    // "1,00". Half a hundredth is 50, which rounds away from zero: 50 gives "0,01" and -50 gives
    // "-0,01". -49 rounds to zero and shows no minus sign. The litres row traces 123456789 as
    // 12345.6789, which rounds to "12345,68".
    void amounts_data()
    {
        QTest::addColumn<qint64>("raw");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0,00";
        QTest::newRow("half a hundredth up") << qint64(50) << "0,01";
        QTest::newRow("below half") << qint64(49) << "0,00";
        QTest::newRow("minus half a hundredth") << qint64(-50) << "-0,01";
        QTest::newRow("minus, rounds to zero") << qint64(-49) << "0,00";
        QTest::newRow("minus one") << qint64(-10000) << "-1,00";
        QTest::newRow("litres") << qint64(123456789) << "12345,68";
        // Both limits end in ...5807 and ...5808, so each rounds its last hundredth up in
        // magnitude. The smallest value has no positive qint64 of the same size, yet its text must
        // mirror the largest one's.
        QTest::newRow("largest") << std::numeric_limits<qint64>::max() << "922337203685477,58";
        QTest::newRow("smallest") << std::numeric_limits<qint64>::min() << "-922337203685477,58";
    }
    void amounts()
    {
        QFETCH(qint64, raw);
        QFETCH(QString, text);
        QCOMPARE(AmountText(raw), text);
    }

    // With false as the second argument the text is "-" whatever the amount is.
    void absentAmount() { QCOMPARE(AmountText(12345, false), QStringLiteral("-")); }

    // Moments are written as dd.MM.yyyy hh:mm:ss with two-digit fields padded by zeros. An invalid
    // QDateTime gives an empty text.
    void moments_data()
    {
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QString>("text");
        QTest::newRow("controller's first") << QDateTime(QDate(2000, 1, 1), QTime(0, 0)) << "01.01.2000 00:00:00";
        QTest::newRow("end of day") << QDateTime(QDate(2024, 3, 1), QTime(23, 59, 59)) << "01.03.2024 23:59:59";
        QTest::newRow("leap day") << QDateTime(QDate(2024, 2, 29), QTime(6, 5, 9)) << "29.02.2024 06:05:09";
        QTest::newRow("controller's last") << QDateTime(QDate(2255, 12, 31), QTime(12, 0)) << "31.12.2255 12:00:00";
        QTest::newRow("none") << QDateTime() << "";
    }
    // Three routes must give the same text: direct formatting, the packed value's own text, and a
    // pack-unpack round trip. The empty row checks that an invalid moment also survives packing as
    // empty.
    void moments()
    {
        QFETCH(QDateTime, moment);
        QFETCH(QString, text);
        QCOMPARE(MomentText(moment), text);
        QCOMPARE(PackedMomentText(PackMoment(moment)), text);
        QCOMPARE(MomentText(UnpackMoment(PackMoment(moment))), text);
    }
};

QTEST_GUILESS_MAIN(TestJournalText)
#include "test_journal_text.moc"
