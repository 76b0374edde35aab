// The fill list over the store: what each column shows (the mass only when
// measured, the fuel of the wallet or of the fill) and the sort rules of
// every column in both directions, equal rows keeping their order.

#include "journals/fill_list.h"
#include "journals/local_db.h"

#include <QtTest>

namespace {

// Plain rows for Store, indexed so that kFills[i] is stored as record i; Store multiplies each
// amount by 100 before wrapping it in TCurrency, so 1050 hundredths becomes TCurrency{105000} and
// shows as "10,50 л".
struct TFill {
    int Hour;
    qint64 Volume; // hundredths
    qint64 Mass;   // hundredths; -100: none
    qint64 Totaliser;
    qint32 Wallet;
    qint32 Fuel;
    const char* Card;
    qint32 Side, Hose, HoseAddr;
    qint64 Order;
    qint32 Tank;
    const char* Card2;
};

// Fill 3 equals fill 0 but for its moment.
const TFill kFills[] = {
    {6, 1050, -100, 100000, 0, 3, "FF", 1, 2, 3, 77, 2, ""},
    {5, 225, 150, 99950, 255, 4, "НАЛИЧНЫЕ", 10, 1, 12, 5, 1, "A1"},
    {7, 10000, 0, 500, 1, 0, "123", 2, 1, 4, 100, 3, "9"},
    {8, 1050, -100, 100000, 0, 3, "FF", 1, 2, 3, 77, 2, ""},
};

// Every fill lands on the same day at its row's hour, so moments order by Hour alone: hours 5, 6,
// 7, 8 give records 1, 0, 2, 3 ascending.
void Store(TLocalDB& db, const TFill& f, int recordNo)
{
    TFillInput in;
    in.RecordNo = recordNo;
    in.Moment = QDateTime(QDate(2024, 3, 1), QTime(f.Hour, 0));
    in.Volume = TCurrency{f.Volume * 100};
    in.Mass = TCurrency{f.Mass * 100};
    in.Totaliser = TCurrency{f.Totaliser * 100};
    in.Wallet = f.Wallet;
    in.Fuel = f.Fuel;
    in.Card = QString::fromUtf8(f.Card);
    in.Card2 = QString::fromUtf8(f.Card2);
    in.Side = f.Side;
    in.Hose = f.Hose;
    in.HoseAddr = f.HoseAddr;
    in.OrderId = f.Order;
    in.Tank = f.Tank;
    db.AddFill(in);
}

// Wallet 0 has the code 257, which shows as its low 8 bits (1, "СГ");
// wallet 1 the code 255, which stands for none.
void Fill(TLocalDB& db)
{
    // Wallet positions follow insertion: a fill with Wallet 0 gets code 257, one with Wallet 1
    // gets 255, and fill 1's Wallet 255 matches no wallet at all.
    db.AddWallet(257);
    db.AddWallet(255);
    // The loop index is the record number, which Order reads back, so the expected lists in
    // sort_data are indices into kFills.
    for (int i = 0; i < 4; ++i)
        Store(db, kFills[i], i);
}

// Record numbers of the rows in display order, so a sort is checked without going through the
// column texts.
QList<int> Order(const TFillList& list)
{
    QList<int> records;
    for (int row = 0; row < list.Count(); ++row)
        records << list.Fill(row).RecordNo;
    return records;
}

} // namespace

class TestFillList : public QObject {
    Q_OBJECT

private slots:
    // Without a sort the rows keep the store's order, so row i is kFills[i]; for example row 1 has
    // volume 225 and mass 150, giving "2,25 л (1,50 кг)".
    void texts_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::newRow("number") << 2 << int(TFillList::fcNumber) << "3";
        QTest::newRow("moment") << 0 << int(TFillList::fcMoment) << "01.03.2024 06:00:00";
        QTest::newRow("no mass") << 0 << int(TFillList::fcVolume) << "10,50 л";
        QTest::newRow("mass") << 1 << int(TFillList::fcVolume) << "2,25 л (1,50 кг)";
        // A mass of 0 is still shown; only the -100 of rows 0 and 3 leaves it out.
        QTest::newRow("mass 0") << 2 << int(TFillList::fcVolume) << "100,00 л (0,00 кг)";
        // Row 0 carries Fuel 3, but its wallet's code 257 wins, and 257 & 0xFF = 1 shows as "СГ".
        QTest::newRow("wallet code, 8 bits") << 0 << int(TFillList::fcFuel) << "СГ";
        // Wallet 255 matches no stored wallet, so the fill's own Fuel 4 is shown; in the next row
        // wallet code 255 also falls back, to Fuel 0.
        QTest::newRow("no wallet") << 1 << int(TFillList::fcFuel) << "ДЭ";
        QTest::newRow("wallet code 255") << 2 << int(TFillList::fcFuel) << "ДТ";
        QTest::newRow("card") << 1 << int(TFillList::fcCard) << "НАЛИЧНЫЕ";
        QTest::newRow("totaliser") << 1 << int(TFillList::fcTotaliser) << "999,50";
        // Side 10, hose 1 and hose address 12 give "10-1 (12)".
        QTest::newRow("side - hose") << 1 << int(TFillList::fcSideHose) << "10-1 (12)";
        QTest::newRow("order") << 2 << int(TFillList::fcOrderId) << "100";
        QTest::newRow("tank") << 2 << int(TFillList::fcTank) << "3";
        QTest::newRow("second card") << 1 << int(TFillList::fcCard2) << "A1";
        QTest::newRow("no second card") << 0 << int(TFillList::fcCard2) << "";
    }
    void texts()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, text);
        TLocalDB db(m_dir.path());
        Fill(db);
        TFillList list(db);
        // Reset is called before any Text, so the list holds the stored fills in store order.
        list.Reset();
        QCOMPARE(list.Text(row, column), text);
    }

    // Record numbers in the order each column sorts them.
    void sort_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QList<int>>("ascending");
        QTest::addColumn<QList<int>>("descending");
        // Fills 0 and 3 tie in every column but number and moment, and in both directions 0 stays
        // before 3: volume descending is {2, 0, 3, 1}, not {2, 3, 0, 1}.
        QTest::newRow("number") << int(TFillList::fcNumber) << QList<int>{0, 1, 2, 3} << QList<int>{3, 2, 1, 0};
        QTest::newRow("moment") << int(TFillList::fcMoment) << QList<int>{1, 0, 2, 3} << QList<int>{3, 2, 0, 1};
        QTest::newRow("volume") << int(TFillList::fcVolume) << QList<int>{1, 0, 3, 2} << QList<int>{2, 0, 3, 1};
        QTest::newRow("fuel names") << int(TFillList::fcFuel) << QList<int>{2, 1, 0, 3} << QList<int>{0, 3, 1, 2};
        QTest::newRow("cards: numbers first") << int(TFillList::fcCard) << QList<int>{2, 0, 3, 1} << QList<int>{1, 0, 3, 2};
        QTest::newRow("totaliser") << int(TFillList::fcTotaliser) << QList<int>{2, 1, 0, 3} << QList<int>{0, 3, 1, 2};
        // Sorted as text, "10-1 (12)" comes before "2-1 (4)" although 10 > 2.
        QTest::newRow("side - hose as text") << int(TFillList::fcSideHose) << QList<int>{0, 3, 1, 2}
                                             << QList<int>{2, 1, 0, 3};
        QTest::newRow("order") << int(TFillList::fcOrderId) << QList<int>{1, 0, 3, 2} << QList<int>{2, 0, 3, 1};
        QTest::newRow("tank") << int(TFillList::fcTank) << QList<int>{1, 0, 3, 2} << QList<int>{2, 0, 3, 1};
        QTest::newRow("second card") << int(TFillList::fcCard2) << QList<int>{2, 0, 3, 1} << QList<int>{1, 0, 3, 2};
    }
    void sort()
    {
        QFETCH(int, column);
        QFETCH(QList<int>, ascending);
        QFETCH(QList<int>, descending);
        TLocalDB db(m_dir.path());
        Fill(db);
        TFillList list(db);
        list.Reset();
        list.Sort(column, true);
        QCOMPARE(Order(list), ascending);
        // Each direction starts from a fresh read, so the descending order does not depend on the
        // ascending sort before it.
        list.Reset();
        list.Sort(column, false);
        QCOMPARE(Order(list), descending);
        // The first column counts the rows as they stand.
        QCOMPARE(list.Text(0, TFillList::fcNumber), QStringLiteral("1"));
        QCOMPARE(list.Text(3, TFillList::fcNumber), QStringLiteral("4"));
    }

    // A new read is sorted as the list was; the store's order until a sort.
    void resetKeepsSort()
    {
        TLocalDB db(m_dir.path());
        Fill(db);
        TFillList list(db);
        list.Reset();
        // -1 means no sort column, and the rows stay in the order the store gives them.
        QCOMPARE(list.SortColumn(), -1);
        QCOMPARE(Order(list), (QList<int>{0, 1, 2, 3}));
        list.Sort(TFillList::fcMoment, false);
        // The store is emptied and refilled with records 10 (hour 5) and 11 (hour 7); Reset still
        // applies the descending moment sort, giving {11, 10} although 10 was stored first.
        db.Clear();
        db.AddWallet(1);
        db.AddWallet(2);
        Store(db, kFills[1], 10);
        Store(db, kFills[2], 11);
        list.Reset();
        QCOMPARE(Order(list), (QList<int>{11, 10}));
        list.Clear();
        QCOMPARE(list.Count(), 0);
    }

    // The report writes every column, the amounts aligned right.
    void reportView()
    {
        TLocalDB db(m_dir.path());
        const TFillList list(db);
        QCOMPARE(list.Title(), QStringLiteral("Журнал наливов"));
        QCOMPARE(list.Caption(TFillList::fcSideHose), QStringLiteral("Сторона - рукав\r\n(адрес рукава)"));
        QCOMPARE(list.GroupCaption(0), kDefaultGroup);
        QStringList aligns;
        // The expected list has ten entries, so the comparison also demands that kColumnCount is
        // 10; exactly two of the columns answer "right" and the rest an empty string.
        for (int c = 0; c < TFillList::kColumnCount; ++c)
            aligns << list.Align(c);
        QCOMPARE(aligns, (QStringList{"", "", "right", "", "", "right", "", "", "", ""}));
    }

private:
    // Each test function opens its own TLocalDB in this folder.
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestFillList)
#include "test_fill_list.moc"
