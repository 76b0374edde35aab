// The logging levels as the window and kelvo-cli edit them: level names
// both ways, the "*" of an unsaved choice (also after a write and after
// "apply to all"), and the choices written end to end to register 564 of
// each subsystem, the request checked byte for byte.

#include "operations/log_levels.h"
#include "operations/register_actions.h"
#include "sim/sim_logging.h"

#include "../driver/driver_fixture.h"

#include <QtTest>

namespace {

QStringList Shown(const TLogLevels& l)
{
    QStringList out;
    for (int i = 0; i < l.Count(); ++i)
        out << l.ShownName(i) + QLatin1Char('=') + l.LevelText(i);
    return out;
}

TLogLevels FourRows()
{
    TLogLevels l;
    l.Load({{"Обмен", 10}, {"ТРК", 40}, {"Уровнемеры", 10}, {"Журнал", std::nullopt}});
    return l;
}

} // namespace

class TestLogLevels : public QObject {
    Q_OBJECT

private slots:
    void parseLevel_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("level"); // -1: refused
        QTest::newRow("all") << "all" << 0;
        QTest::newRow("debug") << "debug" << 10;
        QTest::newRow("any case") << "Warning" << 30;
        QTest::newRow("error") << "error" << 40;
        QTest::newRow("number") << "25" << 25;
        QTest::newRow("largest") << "2147483647" << 2147483647;
        QTest::newRow("negative") << "-1" << -1;
        QTest::newRow("beyond 32 bits") << "2147483648" << -1;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("unknown name") << "verbose" << -1;
    }
    void parseLevel()
    {
        QFETCH(QString, text);
        QFETCH(int, level);
        QCOMPARE(ParseLogLevel(text).value_or(-1), level);
    }

    void names()
    {
        QCOMPARE(LogLevelName(20), QStringLiteral("message"));
        QCOMPARE(LogLevelName(2), QString());
    }

    // A choice equal to the level read leaves the name unmarked, another
    // one marks it once, going back removes the mark.
    void marks()
    {
        TLogLevels l = FourRows();
        QCOMPARE(Shown(l), (QStringList{"Обмен=debug", "ТРК=error", "Уровнемеры=debug", "Журнал="}));
        l.Choose(0, 10);
        QCOMPARE(l.ShownName(0), QStringLiteral("Обмен"));
        l.Choose(0, 40);
        l.Choose(0, 40);
        QCOMPARE(l.ShownName(0), QStringLiteral("Обмен*"));
        l.Choose(0, 10);
        QCOMPARE(l.ShownName(0), QStringLiteral("Обмен"));
    }

    // "Apply to all" marks exactly the rows whose level read differs.
    void applyToAll()
    {
        TLogLevels l = FourRows();
        l.ApplyToAll(2);
        QCOMPARE(Shown(l), (QStringList{"Обмен=debug", "ТРК*=debug", "Уровнемеры=debug", "Журнал*=debug"}));
        l.Choose(1, 20);
        l.ApplyToAll(1);
        QCOMPARE(Shown(l), (QStringList{"Обмен*=message", "ТРК*=message", "Уровнемеры*=message", "Журнал*=message"}));
    }

    // Once written, the controller holds the choice: choosing it again is
    // no unsaved change, going back to the old level is one.
    void written()
    {
        TLogLevels l = FourRows();
        l.Choose(1, 10);
        l.Written();
        QCOMPARE(l.ShownName(1), QStringLiteral("ТРК"));
        l.Choose(1, 10);
        QCOMPARE(l.ShownName(1), QStringLiteral("ТРК"));
        l.Choose(1, 40);
        QCOMPARE(l.ShownName(1), QStringLiteral("ТРК*"));
    }

    // A row without a level, read or chosen, has nothing to write.
    void writeRegs()
    {
        TLogLevels l = FourRows();
        QCOMPARE(TLogLevels().WriteRegs().size(), 0);
        const TRegArray regs = l.WriteRegs();
        QCOMPARE(regs.size(), 3);
        QCOMPARE(regs[1].Addr, *ParseRegAddrText(QStringLiteral("564.-16.2")));
        QCOMPARE(regs[1].ValType, quint8(vtInteger));
        QCOMPARE(regs[1].Value.FirstAsInteger(), 40);
        QCOMPARE(*ParseRegAddrText(QStringLiteral("564.-16.3")), regs[2].Addr);
    }

    // Written as the window writes them: one request with a 564 write per
    // subsystem; the controller holds the levels afterwards.
    void writtenEndToEnd()
    {
        TDriverFixture f;
        SetSimLogging(f.Engine.Device(), {{"Обмен", 10}, {"ТРК", 40}});
        f.StartSession();
        f.Engine.ResetCounters();
        TLogLevels l;
        l.Load({{"Обмен", 10}, {"ТРК", 40}});
        l.Choose(0, 30);
        auto* a = new TActionWriteRegs(l.WriteRegs(), false, LogParamsWriteCaption());
        const TBatchResult r = f.Run({a});
        QCOMPARE(r.ErrText, QString());
        QCOMPARE(r.Captions, QStringList{"Запись параметров логирования"});
        QCOMPARE(f.Engine.Counters().RequestsReceived, qint64(1));
        QCOMPARE(f.Engine.Counters().LastRequest.toHex(' '), QByteArray("d0 20 00 b2 ae 56 4e a3 0c 02 ae 56 4e 16 f2 ea 40 dd 21 a2"));
        QCOMPARE(f.Engine.Device().Values(QStringLiteral("564.-16.1")), QVariantList{30});
        QCOMPARE(f.Engine.Device().Values(QStringLiteral("564.-16.2")), QVariantList{40});
    }
};

QTEST_GUILESS_MAIN(TestLogLevels)
#include "test_log_levels.moc"
