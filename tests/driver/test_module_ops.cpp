// Command 64 from the driver's side, end to end against the simulated
// controller and its modules: the request on the wire, every status and its
// text, the polls of a module that answers late and of one that never does,
// writes, the generic form, and answers the controller should not give.

#include "driver_fixture.h"
#include "test_helpers.h"

#include "protocol/cp1251.h"
#include "sim/sim_module.h"
#include "../sim/sim_requests.h"

#include <QtTest>

namespace {

constexpr quint64 kGauge = 12345678901ULL;

TSimModule Gauge()
{
    TSimModule m;
    m.Id = kGauge;
    auto add = [&m](const char* addr, quint8 type, const QVariant& v, const char* status = "") {
        TSimRegister r;
        r.Addr = SimRegAddress(QString::fromLatin1(addr));
        r.Type = type;
        r.Values = {v};
        r.Status = QString::fromLatin1(status);
        m.Registers.insert(SimRegKey(r.Addr), r);
    };
    add("367", vtInteger, 12);
    add("620.-15.2", vtReal, 1.25);
    add("630", vtString, QStringLiteral("АЗС"));
    add("700", vtInteger, 0, "16");
    TSimTarirTank tank;
    tank.Rows = {{10, TCurrency{15000}}, {20, TCurrency{30000}}};
    tank.RowCount = 2;
    m.Tanks.insert(1, tank);
    return m;
}

QByteArray InnerOf(const std::function<void(TkhParser&)>& add)
{
    TkhParser p;
    p.Init(QByteArray(), TkhParser::pmInner, 400);
    add(p);
    p.FinishInner();
    return p.Bytes();
}

// A controller that answers command 64 with what the test says.
TSimEngine::THandler Answering(const std::function<TSimAnswer()>& make)
{
    return [make](TkhCommand&, TSimDevice&) { return make(); };
}

TSimAnswer Status4(const QByteArray& inner)
{
    return TSimAnswer(64).Add(TSimArg::Of(vtInteger, 4)).Add(TSimArg::Of(vtString, FromCp1251(inner)));
}

class TModuleFixture : public TDriverFixture {
public:
    TModuleFixture()
    {
        SetSimModule(Engine.Device(), Gauge());
        // The bound of the polls is the channel's time-out: short here.
        Canal->SetTimeout(300);
    }

    void Module(const std::function<void(TSimModule&)>& edit) { EditSimModule(Engine.Device(), kGauge, edit); }

    // ModReadReg in a batch of its own; the batch's error text.
    QString Read(TRegRec& rec, bool* result = nullptr, quint64 id = kGauge)
    {
        bool ok = false;
        const TBatchResult r = Run({Step(QStringLiteral("Чтение"), [&](TKelvoDriver& d) {
            ok = d.Modules().ModReadReg(rec, id, QStringLiteral("Чтение"));
            return ok;
        })});
        if (result)
            *result = ok;
        return r.ErrText;
    }
};

} // namespace

class TestModuleOps : public QObject {
    Q_OBJECT

private slots:
    // After the session start (sequence 10): command 64, the ID, the inner
    // packet 1A E3 67 ED (1 [367]) as a string, sequence 11; the poll that
    // follows a status 1 is command 64 alone, sequence 10.
    void wireBytes()
    {
        TModuleFixture f;
        f.StartSession();
        TRegRec rec(Addr("367"), vtReal);
        QVERIFY(f.Read(rec).isEmpty());
        QCOMPARE(f.Engine.Counters().LastRequest.toHex(' '),
                 Hex("D0 19 00 B6 4A 12 34 56 78 90 1B F0 68 83 26 60 5D 72 19").toHex(' '));
        f.Module([](TSimModule& m) { m.Polls = 1; });
        f.Engine.ResetCounters();
        QVERIFY(f.Read(rec).isEmpty());
        QCOMPARE(f.Engine.Counters().RequestsReceived, 2);
        QCOMPARE(f.Engine.Counters().LastRequest.toHex(' '), Hex("D0 07 00 B6 4D 52 F3").toHex(' '));
    }

    void readStatuses_data()
    {
        QTest::addColumn<quint64>("id");
        QTest::addColumn<int>("polls");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("addr");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("errText");
        QTest::addColumn<QVariant>("value");
        const QVariant none = QStringLiteral("<нет значения>");
        QTest::newRow("at once") << kGauge << 0 << 4 << "367" << true << "" << QVariant(12.0);
        QTest::newRow("after three polls") << kGauge << 3 << 4 << "620.-15.2" << true << "" << QVariant(1.25);
        QTest::newRow("a string") << kGauge << 0 << 4 << "630" << true << "" << QVariant(QStringLiteral("АЗС"));
        QTest::newRow("the module's code") << kGauge << 0 << 4 << "999" << false << "5" << none;
        QTest::newRow("no such module") << quint64(99) << 0 << 4 << "367" << false << "отсутствует МР с таким ID" << none;
        QTest::newRow("reset") << kGauge << 0 << 0 << "367" << false << "сброс" << none;
        QTest::newRow("no answer") << kGauge << 2 << 3 << "367" << false << "МР не ответил" << none;
        QTest::newRow("no setup mode") << kGauge << 0 << 5 << "367" << false << "МР не поддерживает режима настройки" << none;
        QTest::newRow("unknown status") << kGauge << 0 << 7 << "367" << false << "Неизвестный статус 7" << none;
    }
    // The record holds the value read by its own kind, or the reason; the
    // batch has no error of its own for these.
    void readStatuses()
    {
        QFETCH(quint64, id);
        QFETCH(int, polls);
        QFETCH(int, outcome);
        QFETCH(QString, addr);
        QFETCH(bool, ok);
        QFETCH(QString, errText);
        QFETCH(QVariant, value);
        TModuleFixture f;
        f.Module([&](TSimModule& m) {
            m.Polls = polls;
            m.Outcome = outcome;
        });
        TRegRec rec(*ParseRegAddrText(addr), vtReal);
        bool result = !ok;
        f.Read(rec, &result, id);
        QCOMPARE(result, ok);
        QCOMPARE(rec.ErrText, errText);
        QCOMPARE(rec.Value.Item(0), value);
        QCOMPARE(rec.ValType, quint8(value.typeId() == QMetaType::QString ? vtString : vtReal));
    }

    // A module that never finishes: the polls stop at the channel's
    // time-out, a short pause apart, and the record says why.
    void endlessPollsEnd()
    {
        TModuleFixture f;
        f.Module([](TSimModule& m) { m.Polls = -1; });
        f.StartSession();
        f.Engine.ResetCounters();
        TRegRec rec(Addr("367"), vtReal);
        bool ok = true;
        QCOMPARE(f.Read(rec, &ok), QString());
        QVERIFY(!ok);
        QCOMPARE(rec.ErrText, QStringLiteral("идет передача запроса"));
        const qint64 requests = f.Engine.Counters().RequestsReceived;
        // 300 ms of polls 50 ms apart: a handful, not a flood.
        QVERIFY2(requests >= 2 && requests <= 300 / TModuleOps::kPollPauseMs + 2, qPrintable(QString::number(requests)));
    }

    void write_data()
    {
        QTest::addColumn<QString>("addr");
        QTest::addColumn<QString>("writeError");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("errText");
        QTest::newRow("taken") << "367" << "" << true << "";
        QTest::newRow("read-only") << "367" << "8" << false << "8";
        QTest::newRow("not supported") << "998" << "" << false << "Параметр не поддерживается";
    }
    void write()
    {
        QFETCH(QString, addr);
        QFETCH(QString, writeError);
        QFETCH(bool, ok);
        QFETCH(QString, errText);
        TModuleFixture f;
        f.Module([&](TSimModule& m) {
            m.Polls = 1;
            m.Registers[QStringLiteral("367")].WriteError = writeError;
        });
        TRegRec rec(*ParseRegAddrText(addr), vtInteger, 77);
        bool result = !ok;
        f.Run({Step(QStringLiteral("Запись"), [&](TKelvoDriver& d) {
            result = d.Modules().ModWriteReg(rec, kGauge, QStringLiteral("Запись"));
            return result;
        })});
        QCOMPARE(result, ok);
        QCOMPARE(rec.ErrText, errText);
        QCOMPARE(SimModuleOf(f.Engine.Device(), kGauge)->Registers.value(QStringLiteral("367")).Values,
                 QVariantList{ok ? 77 : 12});
    }

    // The generic form: every answer command, its arguments by their own
    // kinds; a status other than 4 raises its text.
    void exchange()
    {
        TModuleFixture f;
        QList<TCmdRec> answer;
        const QByteArray inner = InnerOf([](TkhParser& p) {
            p.BeginCommand(70);
            p.AddInteger(1);
            p.AddInteger(1);
            p.BeginCommand(1);
            p.AddRegAddr(*ParseRegAddrText(QStringLiteral("999")));
        });
        TBatchResult r = f.Run({Step(QStringLiteral("Обмен"), [&](TKelvoDriver& d) {
            answer = d.Modules().ModExchange(inner, kGauge, QStringLiteral("Обмен"));
            return true;
        })});
        QCOMPARE(r.ErrText, QString());
        QCOMPARE(answer.size(), 2);
        QCOMPARE(answer[0].Cmd, 70);
        QStringList args;
        for (const TValue& v : answer[0].Args)
            args << QStringLiteral("%1:%2").arg(v.ValType).arg(v.Value.Item(0).toString());
        QCOMPARE(args.join(u' '), QStringLiteral("4:3 4:2 4:10 4:1.5 4:20 4:3"));
        QCOMPARE(answer[1].Cmd, 1);
        QCOMPARE(answer[1].ErrText, QStringLiteral("5"));
        QCOMPARE(answer[1].Args.size(), 1);
        QCOMPARE(answer[1].Args[0].ValType, quint8(vtRegAddr));

        f.Module([](TSimModule& m) { m.Outcome = 3; });
        r = f.Run({Step(QStringLiteral("Обмен"), [&](TKelvoDriver& d) {
            d.Modules().ModExchange(inner, kGauge, QStringLiteral("Обмен"));
            return true;
        })});
        QCOMPARE(r.ErrText, QStringLiteral("МР не ответил"));
    }

    // Answers a controller should not give end the operation with the
    // reason, never with a value taken from the wrong place.
    void badAnswers_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("no command") << 0 << "Отсутствует код команды в ответе";
        QTest::newRow("another command") << 1 << "Ответ не на ту команду";
        QTest::newRow("no status") << 2 << "Отсутствует поле \"Статус\"";
        QTest::newRow("status 4 without data") << 3 << "Отсутствуют вложенные данные в ответе";
        QTest::newRow("inner answer to another command") << 4 << "Ответ не на ту команду";
        QTest::newRow("inner answer without address") << 5 << "Не указан адрес запрошенного регистра в ответе";
        QTest::newRow("empty inner answer") << 6 << "Ответ не на ту команду";
    }
    void badAnswers()
    {
        QFETCH(int, kind);
        QFETCH(QString, message);
        TModuleFixture f;
        f.StartSession();
        f.Engine.SetHandler(64, Answering([kind] {
            switch (kind) {
            case 0: {
                TSimAnswer a(64);
                a.Omit = true;
                return a;
            }
            case 1:
                return TSimAnswer(65).Add(TSimArg::Of(vtInteger, 4));
            case 2:
                return TSimAnswer(64);
            case 3:
                return TSimAnswer(64).Add(TSimArg::Of(vtInteger, 4));
            case 4:
                return Status4(InnerOf([](TkhParser& p) {
                    p.BeginCommand(2);
                    p.AddRegAddr(*ParseRegAddrText(QStringLiteral("367")));
                }));
            case 5:
                return Status4(InnerOf([](TkhParser& p) {
                    p.BeginCommand(1);
                    p.AddInteger(12);
                }));
            default:
                return Status4(InnerOf([](TkhParser&) {}));
            }
        }));
        TRegRec rec(Addr("367"), vtReal);
        QCOMPARE(f.Read(rec), message);
    }

    // The inner request is built in 80 nibbles, 7 of them kept back: the
    // longest text that fits them is written, one character more is refused
    // before anything goes out. An outer request beyond the packet size
    // cannot be built either.
    void noRoom()
    {
        TModuleFixture f;
        f.StartSession();
        qsizetype longest = 0;
        for (;; ++longest) {
            TkhParser p;
            p.Init(QByteArray(), TkhParser::pmInner, 80);
            if (!p.BeginCommand(2) || !p.AddRegAddr(Addr("630")) || !p.AddString(QString(longest + 1, u'x')))
                break;
        }
        QVERIFY(longest > 10);
        const auto write = [&f](const QString& text) {
            TRegRec rec(Addr("630"), vtString, text);
            return f.Run({Step(QStringLiteral("Запись"), [&](TKelvoDriver& d) {
                      return d.Modules().ModWriteReg(rec, kGauge, QStringLiteral("Запись"));
                  })}).ErrText;
        };
        QCOMPARE(write(QString(longest, u'x')), QString());
        QCOMPARE(SimModuleOf(f.Engine.Device(), kGauge)->Registers.value(SimRegKey(Addr("630"))).Values.value(0),
                 QVariant(QString(longest, u'x')));
        f.Engine.ResetCounters();
        QCOMPARE(write(QString(longest + 1, u'x')), QStringLiteral("Не удалось сформировать вложенный запрос"));
        QCOMPARE(f.Engine.Counters().RequestsReceived, qint64(0));
        f.Driver.SetPacketLimit(20);
        TRegRec rec(Addr("367"), vtReal);
        QCOMPARE(f.Read(rec), QStringLiteral("Не удалось сформировать запрос"));
    }
};

QTEST_GUILESS_MAIN(TestModuleOps)
#include "test_module_ops.moc"
