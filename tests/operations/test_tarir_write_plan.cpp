// Where a calibration-table write starts ("Записать" or "Продолжить") and
// the tables that are refused before anything is sent.

#include "operations/tarir_actions.h"
#include "operations/tarir_write_plan.h"

#include <QtTest>

Q_DECLARE_METATYPE(TTarirData)

namespace {

TTarirData Rows(int n)
{
    TTarirData t;
    for (int i = 0; i < n; ++i)
        t << TTarirPoint{i * 10, {i * 10000}};
    return t;
}

} // namespace

class TestTarirWritePlan : public QObject {
    Q_OBJECT

private slots:
    void resume()
    {
        const TTarirData table = Rows(100);
        TTarirResume r;
        QCOMPARE(r.From(table), 0);
        QCOMPARE(r.Caption(), QStringLiteral("Записать"));
        r.Stopped(40);
        QCOMPARE(r.From(table), 40);
        QCOMPARE(r.Caption(), QStringLiteral("Продолжить"));
        QVERIFY(r.Resuming());
        // A table that ends before the stop starts over.
        QCOMPARE(r.From(Rows(40)), 0);
        QCOMPARE(r.From(Rows(41)), 40);
        // Stopped before the first row (the row count was refused): still
        // "Продолжить", from the start.
        r.Stopped(0);
        QCOMPARE(r.From(table), 0);
        QCOMPARE(r.Caption(), QStringLiteral("Продолжить"));
        r.Reset();
        QCOMPARE(r.Caption(), QStringLiteral("Записать"));
        QVERIFY(!r.Resuming());
    }

    void problems_data()
    {
        QTest::addColumn<TTarirData>("table");
        QTest::addColumn<QString>("problem");
        QTest::newRow("fine") << Rows(7) << "";
        QTest::newRow("empty") << TTarirData() << "Нет данных для записи";
        QTest::newRow("duplicate code") << (Rows(5) << TTarirPoint{20, {1}})
                                        << "Код 20 повторяется в таблице тарировки (точки 3 и 6)";
        QTest::newRow("largest") << Rows(kMaxTarirRows) << "";
        QTest::newRow("too many") << Rows(kMaxTarirRows + 1)
                                  << "В таблице тарировки 100001 точек, а уровнемер принимает не больше 100000";
    }
    void problems()
    {
        QFETCH(TTarirData, table);
        QFETCH(QString, problem);
        QCOMPARE(TarirWriteProblem(table), problem);
    }
};

QTEST_GUILESS_MAIN(TestTarirWritePlan)
#include "test_tarir_write_plan.moc"
