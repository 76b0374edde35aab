// The fuel list's editing operations: growing and cutting, deleting and
// moving with the out-of-range positions left alone, copies independent.

#include "model/fuels_info.h"

#include <QtTest>

namespace {

// Fuels A, B and C with codes 1, 2 and 3, each priced at 10000 ten-thousandths.
TFuelsInfo Abc()
{
    TFuelsInfo f;
    f.PriceFormat = 2;
    for (const char* name : {"A", "B", "C"})
        f.Fuels.append({int(f.Fuels.size()) + 1, TCurrency{10000}, QString::fromLatin1(name)});
    return f;
}

// An empty name shows as an underscore, so blank entries added by SetCount stay visible.
QString Names(const TFuelsInfo& f)
{
    QString s;
    for (const TFuelInfo& x : f.Fuels)
        s += x.Name.isEmpty() ? QStringLiteral("_") : x.Name;
    return s;
}

} // namespace

class TestFuelsInfo : public QObject {
    Q_OBJECT

private slots:
    // Move takes the fuel at from and inserts it at to, so 0 to 2 gives BCA. A from or to outside
    // 0..Count-1 leaves the list unchanged.
    void move_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("names");
        QTest::newRow("first to last") << 0 << 2 << "BCA";
        QTest::newRow("last to first") << 2 << 0 << "CAB";
        QTest::newRow("neighbours") << 1 << 2 << "ACB";
        QTest::newRow("same") << 1 << 1 << "ABC";
        QTest::newRow("from outside") << 3 << 0 << "ABC";
        QTest::newRow("to outside") << 0 << 3 << "ABC";
        QTest::newRow("negative") << -1 << 0 << "ABC";
    }
    void move()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, names);
        TFuelsInfo f = Abc();
        f.Move(from, to);
        QCOMPARE(Names(f), names);
    }

    void countDeleteAppend()
    {
        TFuelsInfo f = Abc();
        // Both positions are outside the list, so nothing is deleted.
        f.Delete(3);
        f.Delete(-1);
        QCOMPARE(Names(f), QStringLiteral("ABC"));
        f.Delete(1);
        QCOMPARE(Names(f), QStringLiteral("AC"));
        // Append adds a default TFuelInfo at the end and returns its index.
        QCOMPARE(f.Append(), 2);
        QCOMPARE(f.Fuels[2], TFuelInfo());
        // SetCount pads with default entries and cuts from the end. A negative count leaves an
        // empty list, and PriceFormat is never touched.
        f.SetCount(5);
        QCOMPARE(Names(f), QStringLiteral("AC___"));
        f.SetCount(1);
        QCOMPARE(Names(f), QStringLiteral("A"));
        f.SetCount(-3);
        QCOMPARE(f.Count(), 0);
        QCOMPARE(f.PriceFormat, 2);
    }

    // A copy is a list of its own: the window edits it while the action
    // keeps the one it writes.
    void copiesAreIndependent()
    {
        const TFuelsInfo original = Abc();
        TFuelsInfo copy = original;
        // The copy first compares equal. Changing it afterwards must leave the original as it was.
        QCOMPARE(copy, original);
        copy.Fuels[0].Name = QStringLiteral("АИ-95");
        copy.PriceFormat = 3;
        QCOMPARE(original.Fuels[0].Name, QStringLiteral("A"));
        QCOMPARE(original.PriceFormat, 2);
    }
};

QTEST_GUILESS_MAIN(TestFuelsInfo)
#include "test_fuels_info.moc"
