// Transfer mode and the logging parameters end to end: command 43 on a
// controller that answers, one that goes silent and one that does not know
// it; the logging subsystems with their levels, none at all, and lists that
// disagree.

#include "operations/log_params_action.h"
#include "operations/transfer_mode_action.h"
#include "sim/sim_logging.h"
#include "sim/sim_transfer.h"

#include "../driver/driver_fixture.h"
#include "../sim/sim_requests.h"

#include <QtTest>

Q_DECLARE_METATYPE(TSimTransferMode)
Q_DECLARE_METATYPE(TTransferOutcome)

namespace {

QString Levels(const QList<TLogSubsystem>& list)
{
    QStringList out;
    for (const TLogSubsystem& s : list)
        out << s.Name + QLatin1Char('=') + (s.Level ? QString::number(*s.Level) : QStringLiteral("-"));
    return out.join(u' ');
}

} // namespace

class TestTransferLogActions : public QObject {
    Q_OBJECT

private slots:
    void transfer_data()
    {
        QTest::addColumn<TSimTransferMode>("mode");
        QTest::addColumn<QString>("errText");
        QTest::addColumn<TTransferOutcome>("outcome");
        QTest::newRow("answering") << TSimTransferMode::Answer << "" << TTransferOutcome::Entered;
        QTest::newRow("silent") << TSimTransferMode::Silent << "" << TTransferOutcome::Entered;
        // The code's own message is already in the step message.
        QTest::newRow("unsupported") << TSimTransferMode::Unsupported << "На шаге \"\" произошла ошибка: 2"
                                     << TTransferOutcome::Unsupported;
    }
    // After the session start: 43 alone, sequence 11. The caption stays
    // empty; the exchange log names the request.
    void transfer()
    {
        QFETCH(TSimTransferMode, mode);
        QFETCH(QString, errText);
        TDriverFixture f;
        SetSimTransferMode(f.Engine.Device(), mode);
        f.StartSession();
        auto* a = new TActionEnterTransMode();
        QCOMPARE(a->Caption, QString());
        const TBatchResult r = f.Run({a});
        QCOMPARE(r.ErrText, errText);
        QFETCH(TTransferOutcome, outcome);
        QCOMPARE(TransferOutcome(r.ErrText), outcome);
        QCOMPARE(f.Engine.Counters().LastRequest.toHex(' '), Hex("D0 07 00 B4 3D 52 77").toHex(' '));
        QCOMPARE(SimInTransferMode(f.Engine.Device()), mode != TSimTransferMode::Unsupported);
    }

    // No controller at all: the session start goes unanswered, command 43
    // never goes out, and that is no success.
    void transferWithoutController()
    {
        TDriverFixture f;
        f.Engine.Faults().SetSilent(true);
        const TBatchResult r = f.Run({new TActionEnterTransMode()});
        QCOMPARE(r.ErrText, QStringLiteral("Нет связи с устройством"));
        QCOMPARE(TransferOutcome(r.ErrText), TTransferOutcome::Failed);
        QCOMPARE(ReadAnswer(f.Engine.Counters().LastRequest)[0].Code(), 29);
    }

    // Texts no simulator mode gives: a refusal with another code fails, and
    // so does a lost link, which can only come before 43 went out.
    void transferOutcome_data()
    {
        QTest::addColumn<QString>("errText");
        QTest::addColumn<TTransferOutcome>("outcome");
        const QString step = QStringLiteral("На шаге \"\" произошла ошибка: ");
        QTest::newRow("class 2.3") << step + "2.3" << TTransferOutcome::Unsupported;
        QTest::newRow("class 20") << step + "20" << TTransferOutcome::Failed;
        QTest::newRow("class 3") << step + "3" << TTransferOutcome::Failed;
        QTest::newRow("lost link") << QStringLiteral("Нет связи с устройством") << TTransferOutcome::Failed;
        QTest::newRow("lost link after a step") << step + "3\r\nНет связи с устройством" << TTransferOutcome::Failed;
    }
    void transferOutcome()
    {
        QFETCH(QString, errText);
        QFETCH(TTransferOutcome, outcome);
        QCOMPARE(TransferOutcome(errText), outcome);
    }

    void transferArgument()
    {
        TDriverFixture f;
        SetSimTransferMode(f.Engine.Device(), TSimTransferMode::Answer);
        QCOMPARE(f.Run({new TActionEnterTransMode(5, QStringLiteral("Режим"))}).ErrText, QString());
        const TAnswer request = ReadAnswer(f.Engine.Counters().LastRequest);
        QCOMPARE(request[0].Code(), 43);
        qint32 argument = -1;
        QVERIFY(request[0].GetInteger(argument));
        QCOMPARE(argument, 5);
    }

    void logParams_data()
    {
        QTest::addColumn<QList<TSimLogSubsystem>>("subsystems");
        QTest::addColumn<QString>("levels");
        QTest::addColumn<QString>("errText");
        QTest::newRow("three with levels")
            << QList<TSimLogSubsystem>{{"Обмен", 2}, {"ТРК", 0}, {"Уровнемеры", 3}} << "Обмен=2 ТРК=0 Уровнемеры=3" << "";
        QTest::newRow("none") << QList<TSimLogSubsystem>{} << "" << "";
        QTest::newRow("three names, two levels") << QList<TSimLogSubsystem>{{"Обмен", 2}, {"ТРК", 0}, {"Уровнемеры", {}}}
                                                 << "Обмен=- ТРК=- Уровнемеры=-"
                                                 << "Несовпадение количества подсистем и уровней";
        QTest::newRow("names without levels") << QList<TSimLogSubsystem>{{"Обмен", {}}, {"ТРК", {}}} << "Обмен=- ТРК=-" << "";
    }
    void logParams()
    {
        QFETCH(QList<TSimLogSubsystem>, subsystems);
        QFETCH(QString, levels);
        QFETCH(QString, errText);
        TDriverFixture f;
        SetSimLogging(f.Engine.Device(), subsystems);
        auto* a = new TActionReadLogParams(QStringLiteral("Параметры логирования"));
        QList<TLogSubsystem> result;
        const TBatchResult r = f.Run({a}, [&](TActionList*) { result = a->Subsystems; });
        QCOMPARE(r.ErrText, errText);
        QCOMPARE(Levels(result), levels);
    }

    // A lost link is a failure, not a controller without subsystems.
    void logParamsLostLink()
    {
        TDriverFixture f;
        SetSimLogging(f.Engine.Device(), {{"Обмен", 2}});
        f.StartSession();
        f.Engine.Faults().DropAnswers(100);
        auto* a = new TActionReadLogParams();
        const TBatchResult r = f.Run({a});
        QCOMPARE(r.ErrText, QStringLiteral("Нет связи с устройством"));
    }
};

QTEST_GUILESS_MAIN(TestTransferLogActions)
#include "test_transfer_log_actions.moc"
