// Calibration tables read from and written to a level gauge through the
// controller, end to end: the requests the module gets (logged from the
// simulator's side), write mode and its resumption, the code order, and
// command-70 answers that would overrun the table, lie about their layout or
// stop short.

#include "operations/tarir_actions.h"
#include "protocol/cp1251.h"
#include "sim/sim_answer.h"
#include "sim/sim_module.h"

#include "../driver/driver_fixture.h"
#include "sim_module_log.h"

#include <QtTest>

Q_DECLARE_METATYPE(TTarirData)

namespace {

constexpr quint64 kGauge = 100000000001ULL;

TTarirPoint Pt(qint32 code, qint64 raw)
{
    return {code, TCurrency{raw}};
}

TTarirData Rows(int n)
{
    TTarirData t;
    for (int i = 1; i <= n; ++i)
        t << Pt(i * 100, i * 12500);
    return t;
}

TRegAddress TankRegister(qint32 reg, qint32 tank = 1)
{
    TRegAddress addr = DefaultRegAddress();
    addr[0] = reg;
    addr[16] = tank;
    return addr;
}

class TTarirFixture : public TDriverFixture {
public:
    TTarirFixture()
    {
        TSimModule m;
        m.Id = kGauge;
        m.RowsPerAnswer = 3;
        m.Tanks.insert(1, TSimTarirTank{1, 7, Rows(7)});
        SetSimModule(Engine.Device(), m);
        Canal->SetTimeout(300);
        // Logs every forwarded request; the one whose line is failAt gets
        // "module did not answer" instead.
        Engine.SetHandler(64, [this](TkhCommand& command, TSimDevice& device) {
            const QString line = Describe(command);
            if (!line.isEmpty())
                Log << line;
            if (!line.isEmpty() && line == FailAt) {
                FailAt.clear();
                return TSimAnswer(64).Add(TSimArg::Of(vtInteger, msNoAnswer));
            }
            if (!line.isEmpty() && line == CodeAt) {
                // The module answers the register with a code of its own.
                const qint32 reg = line.section(QLatin1Char(' '), 1).section(QLatin1Char('='), 0, 0).toInt();
                TSimAnswer inner(line.startsWith(QLatin1String("read")) ? 1 : 2);
                inner.Add(TSimArg::OfAddress(TankRegister(reg))).Add(TSimArg::OfError(Code));
                TkhParser p;
                p.Init(QByteArray(), TkhParser::pmInner, 400);
                WriteSimAnswer(p, inner);
                p.FinishInner();
                return TSimAnswer(64).Add(TSimArg::Of(vtInteger, msAnswer)).Add(TSimArg::Of(vtString, FromCp1251(p.Bytes())));
            }
            return SimModuleRequest(command, device);
        });
        StartSession();
    }

    void Module(const std::function<void(TSimModule&)>& edit) { EditSimModule(Engine.Device(), kGauge, edit); }
    TSimTarirTank Tank(qint32 tank = 1) { return SimModuleOf(Engine.Device(), kGauge)->Tanks.value(tank); }

    QString Read(TTarirData& table, qint32 tank = 1)
    {
        auto* a = new TActionModReadTarirData(tank, QStringLiteral("Таблица"), kGauge);
        return Run({a}, [&](TActionList*) { table = a->Table; }).ErrText;
    }

    QString Write(const TTarirData& table, int& nextRow)
    {
        auto* a = new TActionModWriteTarirData(1, QStringLiteral("Таблица"), table, nextRow, kGauge);
        return Run({a}, [&](TActionList*) { nextRow = a->NextRow; }).ErrText;
    }

    QStringList Log;
    QString FailAt;
    // The forwarded request whose register the module answers with Code.
    QString CodeAt;
    QString Code;
};

} // namespace

class TestTarirActions : public QObject {
    Q_OBJECT

private slots:
    void read_data()
    {
        QTest::addColumn<int>("firstCodeAt");
        QTest::addColumn<int>("rowStep");
        QTest::newRow("position 3, step 2") << 3 << 2;
        QTest::newRow("fillers: position 5, step 4") << 5 << 4;
    }
    // State, row count, then the rows from 1, 4 and 7, three to an answer.
    void read()
    {
        QFETCH(int, firstCodeAt);
        QFETCH(int, rowStep);
        TTarirFixture f;
        f.Module([&](TSimModule& m) {
            m.FirstCodeAt = firstCodeAt;
            m.RowStep = rowStep;
        });
        TTarirData table;
        QCOMPARE(f.Read(table), QString());
        QCOMPARE(table, Rows(7));
        QCOMPARE(f.Log, (QStringList{"read 686", "read 685", "read rows from 1", "read rows from 4", "read rows from 7"}));
    }

    void readEmpty()
    {
        TTarirFixture f;
        f.Module([](TSimModule& m) { m.Tanks[1] = TSimTarirTank{1, 0, {}}; });
        TTarirData table{Pt(1, 1)};
        QCOMPARE(f.Read(table), QString());
        QVERIFY(table.isEmpty());
        QCOMPARE(f.Log, (QStringList{"read 686", "read 685"}));
    }

    // Each ends with its reason and an empty table: no crash, no loop, no
    // row written past the table.
    void readRefused_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("errText");
        QTest::newRow("write mode") << "state 0" << "Таблица тарировки находится в режиме записи";
        QTest::newRow("more rows than 685 says") << "count 2" << "В ответе больше строк, чем в таблице тарировки (2)";
        QTest::newRow("step 0") << "step 0" << "Некорректный шаг строк таблицы тарировки в ответе: 0";
        QTest::newRow("step -1") << "step -1" << "Некорректный шаг строк таблицы тарировки в ответе: -1";
        QTest::newRow("position outside") << "position 99" << "Позиция первой строки таблицы тарировки вне ответа: 99";
        QTest::newRow("garbage rows") << "garbage" << "Некорректная строка таблицы тарировки в ответе: аргументы 3, 4";
        QTest::newRow("rows stop coming") << "no rows" << "Модуль передал не все строки таблицы тарировки: 0 из 7";
        QTest::newRow("no such tank") << "tank 2" << "Параметр не поддерживается";
        QTest::newRow("module never answers") << "endless" << "идет передача запроса";
    }
    void readRefused()
    {
        QFETCH(QString, setup);
        QFETCH(QString, errText);
        TTarirFixture f;
        qint32 tank = 1;
        f.Module([&](TSimModule& m) {
            TSimTarirTank& t = m.Tanks[1];
            if (setup == QLatin1String("state 0"))
                t.State = 0;
            else if (setup == QLatin1String("count 2"))
                t.RowCount = 2;
            else if (setup == QLatin1String("step 0"))
                m.RowStep = 0;
            else if (setup == QLatin1String("step -1"))
                m.RowStep = -1;
            else if (setup == QLatin1String("position 99"))
                m.FirstCodeAt = 99;
            else if (setup == QLatin1String("garbage"))
                m.GarbageRows = true;
            else if (setup == QLatin1String("no rows"))
                m.RowsPerAnswer = 0;
            else if (setup == QLatin1String("tank 2"))
                tank = 2;
            else if (setup == QLatin1String("endless"))
                m.Polls = -1;
        });
        TTarirData table{Pt(1, 1)};
        QCOMPARE(f.Read(table, tank), errText);
        QVERIFY(table.isEmpty());
    }

    // A module with another table (state 1, 5 rows): 685 first, then the
    // rows three at a time, in code order.
    void write_data()
    {
        QTest::addColumn<TTarirData>("table");
        QTest::newRow("in order") << Rows(7);
        TTarirData shuffled = Rows(7);
        std::reverse(shuffled.begin(), shuffled.end());
        shuffled.swapItemsAt(1, 4);
        QTest::newRow("out of order") << shuffled;
    }
    void write()
    {
        QFETCH(TTarirData, table);
        TTarirFixture f;
        f.Module([](TSimModule& m) { m.Tanks[1] = TSimTarirTank{1, 5, Rows(5)}; });
        int nextRow = 0;
        QCOMPARE(f.Write(table, nextRow), QString());
        QCOMPARE(nextRow, 7);
        QCOMPARE(f.Log, (QStringList{"read 686", "read 685", "write 685=7", "rows 1-3", "rows 4-6", "rows 7-7"}));
        QCOMPARE(f.Tank().Rows, Rows(7));
        QCOMPARE(f.Tank().State, 1);
    }

    // The inner request is built in 80 nibbles: rows of long numbers go two
    // to a request where three would not fit.
    void longRowsTwoToARequest()
    {
        TTarirFixture f;
        f.Module([](TSimModule& m) { m.Tanks[1] = TSimTarirTank{1, 5, Rows(5)}; });
        TTarirData big;
        for (qint32 i = 0; i < 4; ++i)
            big << Pt(-2000000000 + i, 999999999990000LL);
        int nextRow = 0;
        QCOMPARE(f.Write(big, nextRow), QString());
        QCOMPARE(f.Log, (QStringList{"read 686", "read 685", "write 685=4", "rows 1-2", "rows 3-4"}));
        QCOMPARE(f.Tank().Rows, big);
    }

    // A write that fails at row 4 says so; the module stays in write mode
    // with 7 rows, and the same write again starts at row 4 without
    // writing 685.
    void resume()
    {
        TTarirFixture f;
        f.FailAt = QStringLiteral("rows 4-6");
        int nextRow = 0;
        QCOMPARE(f.Write(Rows(7), nextRow), QStringLiteral("МР не ответил"));
        QCOMPARE(nextRow, 3);
        QCOMPARE(f.Tank().State, 0);
        QCOMPARE(f.Tank().RowCount, 7);
        f.Log.clear();
        QCOMPARE(f.Write(Rows(7), nextRow), QString());
        QCOMPARE(nextRow, 7);
        QCOMPARE(f.Log, (QStringList{"read 686", "read 685", "rows 4-6", "rows 7-7"}));
        QCOMPARE(f.Tank().Rows, Rows(7));
        QCOMPARE(f.Tank().State, 1);
    }

    // A resume point the module does not share starts afresh: the module is
    // out of write mode, or has another row count.
    void resumeStartsAfresh_data()
    {
        QTest::addColumn<qint32>("state");
        QTest::addColumn<qint32>("count");
        QTest::newRow("not in write mode") << 1 << 7;
        QTest::newRow("other row count") << 0 << 6;
    }
    void resumeStartsAfresh()
    {
        QFETCH(qint32, state);
        QFETCH(qint32, count);
        TTarirFixture f;
        f.Module([&](TSimModule& m) { m.Tanks[1] = TSimTarirTank{state, count, TTarirData(count)}; });
        int nextRow = 3;
        QCOMPARE(f.Write(Rows(7), nextRow), QString());
        QCOMPARE(f.Log.mid(2, 2), (QStringList{"write 685=7", "rows 1-3"}));
        QCOMPARE(f.Tank().Rows, Rows(7));
    }

    // A code a table register answers with shows the text of that
    // register's command, never command 64's text for the same code (4.2
    // there means the controller is busy).
    void registerCodeText_data()
    {
        QTest::addColumn<QString>("at");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("errText");
        QTest::newRow("read 4.2") << "read 686" << "4.2" << "4.2";
        QTest::newRow("read 5") << "read 685" << "5" << "Параметр не поддерживается";
        QTest::newRow("write 4.2") << "write 685=7" << "4.2" << "4.2";
        QTest::newRow("write 5") << "write 685=7" << "5" << "Параметр не поддерживается";
    }
    void registerCodeText()
    {
        QFETCH(QString, at);
        QFETCH(QString, code);
        QFETCH(QString, errText);
        TTarirFixture f;
        f.Module([](TSimModule& m) { m.Tanks[1] = TSimTarirTank{1, 5, Rows(5)}; });
        f.CodeAt = at;
        f.Code = code;
        int nextRow = 0;
        QCOMPARE(f.Write(Rows(7), nextRow), errText);
        QCOMPARE(f.Tank().Rows, Rows(5));
    }

    // Nothing is written when the table's state cannot be read.
    void writeRefused()
    {
        TTarirFixture f;
        f.Module([](TSimModule& m) { m.Outcome = msNoSetup; });
        int nextRow = 0;
        QCOMPARE(f.Write(Rows(3), nextRow), QStringLiteral("МР не поддерживает режима настройки"));
        QCOMPARE(f.Log, QStringList{"read 686"});
        QCOMPARE(f.Tank().Rows, Rows(7));
    }
};

QTEST_GUILESS_MAIN(TestTarirActions)
#include "test_tarir_actions.moc"
