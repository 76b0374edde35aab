// The driver end to end against the in-process simulator: batches, the
// session, error collection, and the register, table and command exchanges.

#include "driver_fixture.h"
#include "test_helpers.h"
#include "trace/exchange_view.h"
#include "protocol/exceptions.h"
#include "sim/sim_commands.h"

namespace {

// Sets registers first to first+count-1, each holding its own number as an integer, so a read can
// be checked against its address. For example, SetInts(e, 1000, 40) fills registers 1000 to 1039.
void SetInts(TSimEngine& e, int first, int count)
{
    for (int i = 0; i < count; ++i)
        e.Device().SetRegister(QString::number(first + i), vtInteger, {first + i});
}

// The batch text when the controller does not answer, used by noAnswerEndsTheBatch and
// faultEndsTheBatch.
const QString kNoLink = QStringLiteral("Нет связи с устройством");

// The spaced hex of every request in the exchange view, in order.
QStringList SentRequests()
{
    QStringList out;
    for (const QString& line : ViewLines()) {
        // Only lines with " >> " carry a request, and the hex starts right after that
        // four-character marker. Every other line is skipped.
        const qsizetype at = line.indexOf(QLatin1String(" >> "));
        if (at >= 0)
            out << line.mid(at + 4);
    }
    return out;
}

} // namespace

// Each test builds its own fixture, so simulator state, faults and counters never carry over
// between tests or data rows.
class TestDriver : public QObject {
    Q_OBJECT

private slots:
    void readsAndWrites()
    {
        TDriverFixture f;
        f.Engine.Device().SetRegister(QStringLiteral("507"), vtString, {QStringLiteral("АЗС №1")});
        f.Engine.Device().SetRegister(QStringLiteral("9010"), vtInteger, {10, 20, 30});
        // written and back share address 452.-8.3. written carries 77, while back has no value and
        // reads the register after the write.
        TRegRec name(507, vtString), multi(9010, vtInteger), written(Addr("452.-8.3"), vtInteger, 77), back(Addr("452.-8.3"), vtInteger);
        // Starting at 1 lets a read of 77 show that the write reached the device.
        f.Engine.Device().SetRegister(QStringLiteral("452.-8.3"), vtInteger, {1});
        const TBatchResult r = f.Run({ReadStep("name", name), ReadStep("multi", multi),
                                      Step("write", [&](TKelvoDriver& d) { return d.Registers().WriteReg(written, "w"); }),
                                      ReadStep("back", back)});
        QVERIFY(r.Ended);
        QCOMPARE(r.ErrText, QString());
        QCOMPARE(name.Value.Item(0).toString(), QStringLiteral("АЗС №1"));
        QCOMPARE(multi.Value.JoinText(), QStringLiteral("10 20 30"));
        QCOMPARE(written.ErrText, QString());
        QCOMPARE(back.Value.Item(0).toInt(), 77);
        QCOMPARE(f.Engine.Device().Values(QStringLiteral("452.-8.3")).value(0).toInt(), 77);
        // The inserted session start is gone by the end event.
        QCOMPARE(r.Captions, (QStringList{"name", "multi", "write", "back"}));
    }

    void sessionStartOnlyOnce()
    {
        TDriverFixture f;
        SetInts(f.Engine, 100, 1);
        TRegRec a(100, vtInteger), b(100, vtInteger);
        QVERIFY(!f.Driver.SessionIsStarted());
        f.Run({ReadStep("a", a)});
        // The first batch adds the session start, request 29, before the read.
        QCOMPARE(f.Engine.Counters().RequestsReceived, 2); // 29, then the read
        QVERIFY(f.Driver.SessionIsStarted());
        f.Run({ReadStep("b", b)});
        // The second batch adds a single request: the session is still started, so no new session
        // start is sent.
        QCOMPARE(f.Engine.Counters().RequestsReceived, 3);
        QCOMPARE(b.Value.Item(0).toInt(), 100);
    }

    void packetSizeFromTheController()
    {
        TDriverFixture f;
        f.Engine.Device().SetPacketSize(120);
        // An empty batch still starts the session, and the session start is where the driver takes
        // the controller's packet size.
        f.Run({});
        QCOMPARE(f.Driver.PacketSize(), 120);

        TDriverFixture old;
        // An old controller answers the session start with class 2, and the driver then keeps its
        // default size of 200.
        old.Engine.Device().SetOldController(true);
        TRegRec a(127, vtInteger);
        old.Engine.Device().SetRegister(QStringLiteral("127"), vtInteger, {3});
        const TBatchResult r = old.Run({ReadStep("a", a)});
        QCOMPARE(r.ErrText, QString()); // class 2 to the session start is no error
        QVERIFY(old.Driver.SessionIsStarted());
        QCOMPARE(old.Driver.PacketSize(), 200);
        QCOMPARE(a.Value.Item(0).toInt(), 3);
    }

    // A lower limit holds against the controller's larger size: the session
    // starts again, and every request after stays within the limit.
    void packetLimit()
    {
        TDriverFixture f;
        SetInts(f.Engine, 1000, 40);
        f.Run({});
        f.Driver.SetPacketLimit(TKelvoDriver::kDefaultPacketSize);
        QVERIFY(f.Driver.SessionIsStarted()); // the same limit changes nothing
        // A lower limit ends the session, so the next batch starts a new one under the limit.
        f.Driver.SetPacketLimit(60);
        QVERIFY(!f.Driver.SessionIsStarted());
        QCOMPARE(f.Driver.PacketSize(), 60);

        // Cleared so that SentRequests sees only the requests of this batch.
        ClearView();
        TRegArray recs;
        for (int i = 0; i < 40; ++i)
            recs << TRegRec(1000 + i, vtInteger);
        const TBatchResult r = f.Run({Step("regs", [&](TKelvoDriver& d) { return d.Registers().ReadRegs(recs, "regs", false); })});
        QCOMPARE(r.ErrText, QString());
        QCOMPARE(f.Driver.PacketSize(), 60);
        QCOMPARE(recs[39].Value.Item(0).toInt(), 1039);
        const QStringList sent = SentRequests();
        // The session start, then the reads: 40 at 60 bytes take many more
        // requests than the two that 200 bytes need.
        QVERIFY2(sent.size() > 4, qPrintable(sent.join(u'\n')));
        // Only one session start appears in the view, however many requests the reads take.
        QCOMPARE(ViewLines().filter(QStringLiteral("Начало обмена")).size(), 1);
        for (const QString& request : sent)
            QVERIFY2(QByteArray::fromHex(request.toLatin1()).size() <= 60, qPrintable(request));
    }

    void unsupportedRegister()
    {
        TDriverFixture f;
        // A register the controller does not have answers 5.
        TRegRec r(9500, vtInteger);
        bool ok = true;
        const TBatchResult res = f.Run({Step("Чтение параметра", [&](TKelvoDriver& d) {
            ok = d.Registers().ReadReg(r, "Чтение параметра");
            return ok;
        })});
        QVERIFY(!ok);
        // The record keeps the controller's code 5, while the batch text turns that code into a
        // message that names the step's caption.
        QCOMPARE(r.ErrText, QStringLiteral("5"));
        QCOMPARE(res.ErrText, QStringLiteral("На шаге \"Чтение параметра\" произошла ошибка: Параметр не поддерживается"));
    }

    void noAnswerEndsTheBatch()
    {
        TDriverFixture f;
        SetInts(f.Engine, 100, 1);
        // The session is started first, so the single dropped answer hits the read of a.
        f.Run({});
        f.Engine.Faults().DropAnswers(1);
        TRegRec a(100, vtInteger), b(100, vtInteger);
        auto* second = ReadStep("b", b);
        // Taken before the run because the batch owns the step and frees it after the end event;
        // the handle still reads the count afterwards.
        const auto secondRuns = second->Runs;
        const TBatchResult r = f.Run({ReadStep("a", a), second});
        QCOMPARE(r.ErrText, kNoLink);
        // A missing answer ends the whole batch, so b never runs.
        QCOMPARE(*secondRuns, 0);
    }

    void sequenceMismatch()
    {
        TDriverFixture f;
        SetInts(f.Engine, 100, 1);
        f.Run({});
        f.Engine.ResetCounters();
        // Counters and view are reset so that only this read's requests are counted and listed.
        ClearView();
        // One answer comes back with the wrong sequence number, and the driver repeats the request
        // instead of failing.
        f.Engine.Faults().WrongSeqOnce();
        TRegRec a(100, vtInteger);
        const TBatchResult r = f.Run({ReadStep("a", a)});
        QCOMPARE(r.ErrText, QString());
        QCOMPARE(a.Value.Item(0).toInt(), 100);
        // The first request and its repeat make two requests.
        QCOMPARE(f.Engine.Counters().RequestsReceived, 2);
        // The repeat is the same request, sequence nibble included.
        const QStringList sent = SentRequests();
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[0], sent[1]);
    }

    void sessionLapse()
    {
        TDriverFixture f;
        SetInts(f.Engine, 100, 1);
        f.Run({});
        f.Engine.ResetCounters();
        // Every answer lapses, and the step switches the fault off after its first read, so the
        // repeated step succeeds.
        f.Engine.Faults().SetSessionLapseEvery(1);
        TRegRec a(100, vtInteger);
        // The first read gets 15 and then the controller behaves again.
        auto* step = Step("a", [&](TKelvoDriver& d) {
            const bool ok = d.Registers().ReadReg(a, "a");
            f.Engine.Faults().SetSessionLapseEvery(0);
            return ok;
        });
        const auto runs = step->Runs;
        const TBatchResult r = f.Run({step});
        QCOMPARE(r.ErrText, QString()); // no step message for class 15
        // The driver started the session again and ran the same step a second time.
        QCOMPARE(*runs, 2);
        QCOMPARE(f.Engine.Counters().RequestsReceived, 3); // read, session start, read
        QCOMPARE(a.Value.Item(0).toInt(), 100);
        QVERIFY(f.Driver.SessionIsStarted());
    }

    void sessionLapseEveryTime()
    {
        TDriverFixture f;
        SetInts(f.Engine, 100, 1);
        // The lapse is switched on before any session exists, so even the session start lapses.
        // The driver gives up with the restart message.
        f.Engine.Faults().SetSessionLapseEvery(1);
        TRegRec a(100, vtInteger);
        const TBatchResult r = f.Run({ReadStep("a", a)});
        QCOMPARE(r.ErrText, QStringLiteral("Требуется инициализация"));
        // The attempts are bounded: fewer than 10 requests before the driver gives up.
        QVERIFY(f.Engine.Counters().RequestsReceived < 10);
    }

    void protectedMode()
    {
        TDriverFixture f;
        SetInts(f.Engine, 100, 1);
        f.Run({});
        // Switched on after the session start, so only the read meets protected mode.
        f.Engine.Faults().SetProtected(true);
        TRegRec a(100, vtInteger);
        const TBatchResult r = f.Run({ReadStep("Чтение", a)});
        QVERIFY2(r.ErrText.contains(QStringLiteral("Устройство находится в защищенном режиме. Введите пароль")),
                 qPrintable(r.ErrText));
    }

    void busyTableReads_data()
    {
        QTest::addColumn<int>("busy");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("read");
        // Nine busy answers in a row are still waited out, and all three records are read.
        QTest::newRow("nine times busy") << 9 << QString() << 3;
        // The tenth busy answer gives up: no record is read, and err holds the controller's
        // message.
        QTest::newRow("ten times busy") << 10 << QStringLiteral("Команда не может быть выполнена в данной ситуации") << 0;
    }
    void busyTableReads()
    {
        QFETCH(int, busy);
        TDriverFixture f;
        f.Engine.Device().SetTableRecord(1, 0, {{vtInteger, 1}, {vtString, QStringLiteral("АИ-92")}});
        f.Engine.Device().SetTableRecord(1, 1, {{vtInteger, 2}, {vtString, QStringLiteral("ДТ")}});
        // The answer skips the second field of record 2, so the default added to recs[2] below
        // appears in its place.
        f.Engine.Device().SetTableRecord(1, 2, {{vtInteger, 3}, {vtSkip, QVariant()}});
        f.Run({});
        f.Engine.Faults().BusyTableReads(busy);
        QList<TTableRec> recs{TTableRec(0, 2), TTableRec(1, 2), TTableRec(2, 1)};
        recs[2].Add(TValue::WithDefault(vtString, QStringLiteral("нет")));
        QString err;
        int read = -1;
        const TBatchResult r = f.Run({Step("Таблица", [&](TKelvoDriver& d) {
            // ReadTable returns how many records it read and puts its error into err. The step
            // returns true either way, so the table error never reaches the batch text, as checked
            // below.
            read = d.Commands().ReadTable(1, recs, "Таблица", err);
            return true;
        })});
        QTEST(read, "read");
        QTEST(err, "error");
        QCOMPARE(r.ErrText, QString());
        if (read == 3) {
            QCOMPARE(recs[1].Fields[1].Value.Item(0).toString(), QStringLiteral("ДТ"));
            QCOMPARE(recs[1].Fields[1].ValType, quint8(vtString));
            QCOMPARE(recs[2].Fields[1].Value.Item(0).toString(), QStringLiteral("нет"));
        }
    }

    void tableFieldErrors()
    {
        TDriverFixture f;
        // Record 0 has only one field, but two are asked for, so the missing field 1 is reported
        // with its record and table numbers.
        f.Engine.Device().SetTableRecord(1, 0, {{vtInteger, 1}});
        QList<TTableRec> recs{TTableRec(0, 2)};
        QString err;
        f.Run({Step("t", [&](TKelvoDriver& d) {
            d.Commands().ReadTable(1, recs, "t", err);
            return true;
        })});
        QCOMPARE(err, QStringLiteral("Отсутствует необходимое значение поля 1 записи 0 таблицы 1"));
    }

    void readRegsInSeveralRequests()
    {
        TDriverFixture f;
        SetInts(f.Engine, 1000, 40);
        f.Run({});
        f.Engine.ResetCounters();
        TRegArray recs;
        for (int i = 0; i < 40; ++i)
            recs << TRegRec(1000 + i, vtInteger);
        bool ok = false;
        const TBatchResult r = f.Run({Step("regs", [&](TKelvoDriver& d) { return ok = d.Registers().ReadRegs(recs, "regs", false); })});
        QVERIFY(ok);
        QCOMPARE(r.ErrText, QString());
        QVERIFY(f.Engine.Counters().RequestsReceived > 1);
        for (int i = 0; i < 40; ++i)
            QCOMPARE(recs[i].Value.Item(0).toInt(), 1000 + i);
    }

    void readRegsStopAtError_data()
    {
        QTest::addColumn<bool>("stop");
        QTest::newRow("stop at error") << true;
        QTest::newRow("go on") << false;
    }
    void readRegsStopAtError()
    {
        QFETCH(bool, stop);
        TDriverFixture f;
        SetInts(f.Engine, 1000, 40);
        // Register 1005 answers with the status 4.5 instead of a value.
        f.Engine.Device().SetRegisterStatus(QStringLiteral("1005"), QStringLiteral("4.5"));
        TRegArray recs;
        for (int i = 0; i < 40; ++i)
            recs << TRegRec(1000 + i, vtInteger, -1);
        bool ok = true;
        f.Run({Step("regs", [&](TKelvoDriver& d) { return ok = d.Registers().ReadRegs(recs, "regs", stop); })});
        // Going on past the error makes the call succeed, even though recs[5] keeps the error.
        QCOMPARE(ok, !stop);
        QCOMPARE(recs[4].Value.Item(0).toInt(), 1004);
        QCOMPARE(recs[5].ErrText, QStringLiteral("4.5"));
        // Later records keep their previous values when the reading stopped.
        QCOMPARE(recs[39].Value.Item(0).toInt(), stop ? -1 : 1039);
    }

    void writeRegs()
    {
        TDriverFixture f;
        SetInts(f.Engine, 1000, 30);
        // A write to register 1003 is refused with code 8, and the other writes still go through.
        f.Engine.Device().SetWriteError(QStringLiteral("1003"), QStringLiteral("8"));
        TRegArray recs;
        for (int i = 0; i < 30; ++i)
            recs << TRegRec(1000 + i, vtInteger, 5000 + i);
        f.Run({Step("w", [&](TKelvoDriver& d) { return d.Registers().WriteRegs(recs, "w"); })});
        QCOMPARE(recs[3].ErrText, QStringLiteral("8"));
        QCOMPARE(recs[29].ErrText, QString());
        QCOMPARE(f.Engine.Device().Values(QStringLiteral("1029")).value(0).toInt(), 5029);
        // The refused register keeps its old value, 1003, from SetInts.
        QCOMPARE(f.Engine.Device().Values(QStringLiteral("1003")).value(0).toInt(), 1003);
    }

    void register570ByItsOwnType_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("string") << int(vtString) << QVariant(QStringLiteral("0000123456")) << true;
        QTest::newRow("number") << int(vtInt64) << QVariant(qint64(42)) << true;
        // Register 570 is read by its own type whether it holds a string or a 64-bit number. A bit
        // field is refused even so.
        QTest::newRow("bit field") << int(vtBitField) << QVariant(QStringLiteral("0101")) << false;
    }
    void register570ByItsOwnType()
    {
        QFETCH(int, type);
        QFETCH(QVariant, value);
        TDriverFixture f;
        f.Engine.Device().SetRegister(QStringLiteral("570"), static_cast<quint8>(type), {value});
        // The record asks for an integer, but the device stores the type given by the row.
        TRegRec r(570, vtInteger);
        bool ok = false;
        f.Run({Step("570", [&](TKelvoDriver& d) { return ok = d.Registers().ReadReg(r, "570"); })});
        QTEST(ok, "accepted");
    }

    void skipModeAfterASecondStepFails()
    {
        TDriverFixture f;
        SetInts(f.Engine, 100, 1);
        f.Run({});
        auto* a = Step("a", [](TKelvoDriver&) { return true; });
        auto* b = Step("Шаг Б", [](TKelvoDriver&) -> bool { throw EKelvoException(QStringLiteral("сбой Б")); });
        auto* c = Step("c", [](TKelvoDriver&) { return true; });
        const auto aRuns = a->Runs, cRuns = c->Runs;
        const TBatchResult r = f.Run({a, b, c});
        // The batch text is the exception's message alone, without a step prefix, and step c is
        // skipped.
        QCOMPARE(r.ErrText, QStringLiteral("сбой Б"));
        QCOMPARE(*aRuns, 1);
        QCOMPARE(*cRuns, 0);

        // The same holds when the very first step of the batch fails: the step after it does not
        // run.
        auto* first = Step("first", [](TKelvoDriver&) -> bool { throw EKelvoException(QStringLiteral("сбой")); });
        auto* after = Step("after", [](TKelvoDriver&) { return true; });
        const auto afterRuns = after->Runs;
        QCOMPARE(f.Run({first, after}).ErrText, QStringLiteral("сбой"));
        QCOMPARE(*afterRuns, 0);
    }

    void messagesAreNotRepeated()
    {
        TDriverFixture f;
        f.Run({});
        auto* a = Step("a", [](TKelvoDriver& d) {
            d.AddListError(QStringLiteral("одно"));
            d.AddListError(QStringLiteral("другое"));
            d.AddListError(QStringLiteral("одно"));
            return true;
        });
        // A repeated message is dropped, the first appearances keep their order, and they are
        // joined with CRLF.
        QCOMPARE(f.Run({a}).ErrText, QStringLiteral("одно\r\nдругое"));
    }

    void driverBusyAndSuccessMessage()
    {
        TDriverFixture f;
        f.Run({});
        QSignalSpy messages(&f.Driver, &TKelvoDriver::BatchMessage);
        // The semaphore holds the step on the worker thread, so the driver stays busy until
        // release.
        QSemaphore release;
        auto list = std::make_unique<TActionList>(&f.Driver, QStringLiteral("Проверка"));
        list->Add(std::make_unique<TActionCall>("wait", [&release](TKelvoDriver&) {
            release.acquire();
            return true;
        }));
        f.Driver.Run(std::move(list));
        QVERIFY(f.Driver.IsBusy());
        auto second = std::make_unique<TActionList>(&f.Driver);
        try {
            f.Driver.Run(std::move(second));
            QFAIL("a second batch was taken");
        } catch (const EKelvoException& e) {
            // A busy driver refuses the second batch with an exception and does not take it over.
            QCOMPARE(e.Message(), QStringLiteral("Драйвер занят"));
        }
        QVERIFY(second); // it stays with the caller
        release.release();
        QVERIFY(f.Driver.WaitIdle(5000));
        // Only the first batch ends, so there is exactly one message: the success message with
        // that batch's caption.
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0][0].toString(), QStringLiteral("Действие \"Проверка\" успешно завершено"));
    }

    // The end of an earlier batch, still queued, must not end the wait for
    // the next one.
    void waitIdleOutlastsAnEarlierBatchEnd()
    {
        TDriverFixture f;
        f.Driver.Run(std::make_unique<TActionList>(&f.Driver));
        // Serve the batch's hooks, but stop before its end notice is handled:
        // it is posted before the driver counts as idle.
        while (f.Driver.IsBusy())
            QCoreApplication::processEvents();
        // Atomic because the worker thread polls it while the main thread sets it.
        std::atomic<bool> release{false};
        auto list = std::make_unique<TActionList>(&f.Driver);
        // Bounded, so that a failed check never leaves the driver's thread
        // spinning under the fixture's destructor.
        list->Add(std::make_unique<TActionCall>("wait", [&release](TKelvoDriver&) {
            for (int i = 0; i < 10000 && !release; ++i)
                QThread::msleep(1);
            return true;
        }));
        f.Driver.Run(std::move(list));
        // The earlier end notice, handled inside the wait, lets the second batch end;
        // when the loop above already took that notice, a timer does.
        QObject::connect(&f.Driver, &TKelvoDriver::BatchFinished, &f.Driver, [&release] { release = true; },
                         Qt::SingleShotConnection);
        // The fallback when the earlier end notice was already taken by the loop above.
        QTimer::singleShot(200, &f.Driver, [&release] { release = true; });
        QVERIFY(f.Driver.WaitIdle(10000));
        QVERIFY(!f.Driver.IsBusy());
        // Set once more so the worker's loop ends whatever the checks above did.
        release = true;
    }

    void hooksRunOnTheMainThread()
    {
        TDriverFixture f;
        f.Run({});
        struct THooked : TAction {
            // Each hook records the thread it ran on. callBefore, callAfter and the end event are
            // expected on the main thread, and Execute on the worker.
            QThread* before = nullptr;
            QThread* execute = nullptr;
            QThread* after = nullptr;
            bool callBefore() override { before = QThread::currentThread(); return true; }
            bool Execute() override { execute = QThread::currentThread(); return true; }
            // Returning false stops the batch after this step without an error, so "never" does
            // not run and err stays empty.
            bool callAfter() override { after = QThread::currentThread(); return false; }
        };
        auto list = std::make_unique<TActionList>(&f.Driver);
        auto* h = static_cast<THooked*>(list->Add(std::make_unique<THooked>()));
        auto* never = static_cast<TActionCall*>(list->Add(std::make_unique<TActionCall>("never", [](TKelvoDriver&) { return true; })));
        QString err = QStringLiteral("unset");
        QThread* endThread = nullptr;
        int neverRuns = -1;
        THooked seen; // the batch and its steps are freed after this event
        list->OnActionEnd = [&](TActionList*, const QString& e) {
            err = e;
            endThread = QThread::currentThread();
            neverRuns = *never->Runs;
            seen.before = h->before;
            seen.execute = h->execute;
            seen.after = h->after;
        };
        f.Driver.Run(std::move(list));
        QVERIFY(f.Driver.WaitIdle(5000));
        QCOMPARE(seen.before, QThread::currentThread());
        QCOMPARE(seen.after, QThread::currentThread());
        // Execute must have run, and on another thread than the main one.
        QVERIFY(seen.execute && seen.execute != QThread::currentThread());
        QCOMPARE(endThread, QThread::currentThread());
        QCOMPARE(neverRuns, 0); // callAfter returned false
        QCOMPARE(err, QString());
    }

    // A step's callAfter and the next step's callBefore share one visit to
    // the main thread, and keep their order and their meaning: a false or a
    // failure of callBefore belongs to its own step. "q" is an event that the
    // first callAfter posts to the main thread: it comes after the second
    // callBefore, which therefore ran in the same visit.
    void hooksShareOneVisit_data()
    {
        QTest::addColumn<QString>("plan");   // per step: before, after ("+" goes on, "-" stops, "!" raises)
        QTest::addColumn<QString>("hooks");  // what the main thread saw
        QTest::addColumn<int>("executed");
        QTest::addColumn<QString>("error");
        // "q" lands after b1: a0 posted it, and b1 ran in the same visit before the main thread
        // handled its events.
        QTest::newRow("all go on") << "++ ++ ++" << "b0 a0 b1 q a1 b2 a2" << 3 << "";
        // A false from callAfter stops the batch, so no later callBefore runs.
        QTest::newRow("callAfter stops") << "+- ++ ++" << "b0 a0 q" << 1 << "";
        QTest::newRow("next callBefore stops") << "++ -+ ++" << "b0 a0 b1 q" << 1 << "";
        // A failure of b1 stops its own step before Execute, and the batch text carries the
        // exception's message.
        QTest::newRow("next callBefore raises") << "++ !+ ++" << "b0 a0 b1 q" << 1 << "b1 raised";
        QTest::newRow("callAfter raises") << "+! ++ ++" << "b0 a0 q" << 1 << "a0 raised";
    }
    void hooksShareOneVisit()
    {
        QFETCH(QString, plan);
        QFETCH(QString, hooks);
        QFETCH(int, executed);
        QFETCH(QString, error);
        TDriverFixture f;
        f.Run({});
        struct TStep : TAction {
            // Seen and Runs are references shared by all the steps, so together they record the
            // whole batch in order.
            TStep(int n, QChar before, QChar after, QStringList& seen, std::atomic<int>& runs)
                : N(n), Before(before), After(after), Seen(seen), Runs(runs) {}
            // Records the hook's name first, then follows the plan's character: "!" raises, "+"
            // goes on and "-" stops.
            bool Hook(const QString& name, QChar how)
            {
                Seen << name;
                if (how == u'!')
                    throw EKelvoException(name + QStringLiteral(" raised"));
                return how == u'+';
            }
            bool callBefore() override { return Hook(QStringLiteral("b%1").arg(N), Before); }
            bool Execute() override { ++Runs; return true; }
            bool callAfter() override
            {
                // Only step 0 posts "q". Where "q" lands in seen shows which hooks ran in the same
                // visit to the main thread.
                if (N == 0)
                    QMetaObject::invokeMethod(QCoreApplication::instance(), [this] { Seen << QStringLiteral("q"); }, Qt::QueuedConnection);
                return Hook(QStringLiteral("a%1").arg(N), After);
            }
            int N;
            QChar Before, After;
            QStringList& Seen;
            std::atomic<int>& Runs;
        };
        QStringList seen;
        std::atomic<int> runs = 0;
        auto list = std::make_unique<TActionList>(&f.Driver);
        const QStringList steps = plan.split(u' ');
        for (int i = 0; i < steps.size(); ++i)
            list->Add(std::make_unique<TStep>(i, steps[i][0], steps[i][1], seen, runs));
        QString err = QStringLiteral("unset");
        list->OnActionEnd = [&err](TActionList*, const QString& e) { err = e; };
        f.Driver.Run(std::move(list));
        QVERIFY(f.Driver.WaitIdle(5000));
        // When the batch stops early, "q" may still be queued after WaitIdle, so the loop is run
        // until it arrives.
        QTRY_VERIFY(seen.contains(QStringLiteral("q")));
        QCOMPARE(seen.join(u' '), hooks);
        QCOMPARE(runs.load(), executed);
        QVERIFY2(error.isEmpty() ? err.isEmpty() : err.contains(error), qPrintable(err));
    }

    // What each misbehaviour of the controller makes of a batch that reads
    // 40 registers in several requests: how it ends, whether the values are
    // all there, and that it ends after a bounded number of requests.
    void faultEndsTheBatch_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("errText");
        QTest::addColumn<bool>("values");
        const QString restart = QStringLiteral("Требуется инициализация");
        QTest::newRow("none") << "" << "" << true;
        // Every answer is dropped, so the driver's repeats fail too.
        QTest::newRow("no answer") << "drop" << kNoLink << false;
        QTest::newRow("sequence mismatch once") << "seq once" << "" << true;
        QTest::newRow("sequence mismatch always") << "seq always" << "Рассинхронизация пакетов" << false;
        QTest::newRow("lapse once") << "lapse first" << "" << true;
        // LapseAfter(0) hits the read's first request. LapseAfter(1) lets one answer through
        // first, so the lapse falls in the middle of the read that spans several requests.
        QTest::newRow("lapse inside the read") << "lapse second" << "" << true;
        QTest::newRow("lapse every time") << "lapse 1" << restart << false;
        // Even with every other answer lapsing, the read never completes, and the driver ends with
        // the restart message.
        QTest::newRow("lapse every other time") << "lapse 2" << restart << false;
        QTest::newRow("echo without suppression") << "echo" << "" << true;
        QTest::newRow("protected mode") << "protected"
                                        << "На шаге \"Чтение\" произошла ошибка: 16\r\n"
                                           "Устройство находится в защищенном режиме. Введите пароль"
                                        << false;
    }
    void faultEndsTheBatch()
    {
        QFETCH(QString, fault);
        QFETCH(QString, errText);
        QFETCH(bool, values);
        TDriverFixture f;
        SetInts(f.Engine, 1000, 40);
        TSimFaults& faults = f.Engine.Faults();
        // An echo belongs to the line from the start; the controller's
        // faults come later.
        faults.SetEcho(fault == QLatin1String("echo"));
        f.StartSession();
        f.Engine.ResetCounters();
        if (fault == QLatin1String("drop"))
            faults.DropAnswers(1000);
        else if (fault == QLatin1String("seq once"))
            faults.WrongSeqOnce();
        else if (fault == QLatin1String("seq always"))
            faults.SetWrongSeqAlways(true);
        else if (fault == QLatin1String("lapse first"))
            faults.LapseAfter(0);
        else if (fault == QLatin1String("lapse second"))
            faults.LapseAfter(1);
        else if (fault == QLatin1String("lapse 1"))
            faults.SetSessionLapseEvery(1);
        else if (fault == QLatin1String("lapse 2"))
            faults.SetSessionLapseEvery(2);
        else if (fault == QLatin1String("protected"))
            faults.SetProtected(true);
        TRegArray recs;
        for (int i = 0; i < 40; ++i)
            recs << TRegRec(1000 + i, vtInteger, -1);
        const TBatchResult r =
            f.Run({Step("Чтение", [&](TKelvoDriver& d) { return d.Registers().ReadRegs(recs, "Чтение", false); })});
        QCOMPARE(r.ErrText, errText);
        // In every row the batch ends after fewer than 20 requests, so no fault makes the driver
        // retry without end.
        QVERIFY2(f.Engine.Counters().RequestsReceived < 20, QByteArray::number(f.Engine.Counters().RequestsReceived));
        if (!values)
            return;
        for (int i = 0; i < 40; ++i) {
            QCOMPARE(recs[i].ErrText, QString());
            QCOMPARE(recs[i].Value.JoinText(), QString::number(1000 + i));
        }
    }

    // Every session start the driver put in is gone by the end event, and an
    // action the caller put at the head runs once.
    void insertedSessionStartsAreRemoved_data()
    {
        QTest::addColumn<bool>("atHead");
        QTest::addColumn<int>("lapses");
        QTest::newRow("appended, no lapse") << false << 0;
        QTest::newRow("appended, two lapses") << false << 2;
        QTest::newRow("put at the head") << true << 0;
    }
    void insertedSessionStartsAreRemoved()
    {
        QFETCH(bool, atHead);
        QFETCH(int, lapses);
        TDriverFixture f;
        SetInts(f.Engine, 100, 2);
        // The driver's own session start passes; the lapses hit the steps.
        f.Engine.Faults().LapseAfter(1, lapses);
        TRegRec a(100, vtInteger), b(101, vtInteger);
        auto* first = ReadStep("a", a);
        auto* second = ReadStep("b", b);
        const auto firstRuns = first->Runs;
        auto list = std::make_unique<TActionList>(&f.Driver, QStringLiteral("Тест"));
        list->Add(std::unique_ptr<TAction>(second));
        // Index 0 puts first at the head of the list, and -1 appends it after second.
        list->Add(std::unique_ptr<TAction>(first), false, atHead ? 0 : -1);
        QStringList captions;
        bool ended = false;
        list->OnActionEnd = [&](TActionList* l, const QString& err) {
            ended = true;
            QCOMPARE(err, QString());
            for (int i = 0; i < l->Count(); ++i)
                captions << l->At(i)->Caption;
        };
        f.Driver.Run(std::move(list));
        QVERIFY(f.Driver.WaitIdle(kBatchLimitMs));
        QVERIFY(ended);
        // Only the caller's two steps remain, in the order they were added.
        QCOMPARE(captions, (atHead ? QStringList{"a", "b"} : QStringList{"b", "a"}));
        // In every row, step a runs exactly once.
        QCOMPARE(*firstRuns, 1);
        QCOMPARE(a.Value.Item(0).toInt(), 100);
        QCOMPARE(b.Value.Item(0).toInt(), 101);
    }

    // The channel and the settings the worker reads are not changed under it.
    void channelStaysWhileBusy()
    {
        TDriverFixture f;
        f.StartSession();
        QSemaphore release;
        auto list = std::make_unique<TActionList>(&f.Driver);
        list->Add(std::make_unique<TActionCall>("wait", [&release](TKelvoDriver&) {
            release.acquire();
            return true;
        }));
        f.Driver.Run(std::move(list));
        for (auto change : {std::function<void()>([&] { f.Driver.SetChannel(nullptr); }),
                            std::function<void()>([&] { f.Driver.SetChannelKind(TKelvoDriver::ckSerial); })}) {
            try {
                change();
                QFAIL("the channel was changed during a batch");
            } catch (const EKelvoException& e) {
                QCOMPARE(e.Message(), QStringLiteral("Драйвер занят"));
            }
        }
        // The fixture's channel is still in place after both refused changes.
        QCOMPARE(f.Driver.Channel(), static_cast<TKelvoCanal*>(f.Canal));
        release.release();
        QVERIFY(f.Driver.WaitIdle(kBatchLimitMs));
        f.Driver.SetChannel(nullptr); // idle: allowed
        QCOMPARE(f.Driver.Channel(), nullptr);
    }

    // Every value read by its own kind gives its kind; the answer's address,
    // not the request's, says whether it is register 570; a good answer
    // leaves no stale code behind.
    void readAnswersAsTheyAre()
    {
        TDriverFixture f;
        // Command 1 is the register read. Registers 9001 and 9002 get hand-made answers, and every
        // other register falls back to the simulator's normal read.
        f.Engine.SetHandler(1, [](TkhCommand& c, TSimDevice& d) {
            const TArgPtr arg = c.PeekArg();
            const TRegAddress asked = static_cast<const TkhRegAddr*>(arg.get())->Addr;
            if (asked[0] == 9001) // a string, then a number
                return TSimAnswer(1).Add(TSimArg::OfAddress(asked)).Add(TSimArg::Of(vtString, QStringLiteral("x"))).Add(
                    TSimArg::Of(vtInt64, 5));
            if (asked[0] == 9002) // answered as register 570
                return TSimAnswer(1).Add(TSimArg::OfAddress(RegAddressOf(570))).Add(
                    TSimArg::Of(vtString, QStringLiteral("0000123456")));
            return SimReadRegister(c, d);
        });
        f.Engine.Device().SetRegister(QStringLiteral("100"), vtInteger, {7});
        // mixed asks for the answer's own types. stale starts with code 5, which a good read must
        // clear.
        TRegRec mixed(9001, vtAnswerType), as570(9002, vtInteger), stale(100, vtInteger);
        stale.ErrText = QStringLiteral("5");
        bool ok570 = false, okStale = false;
        const TBatchResult r = f.Run({Step("mixed", [&](TKelvoDriver& d) { return d.Registers().ReadRegAnyType(mixed, "m"); }),
                                      Step("570", [&](TKelvoDriver& d) { return ok570 = d.Registers().ReadReg(as570, "570"); }),
                                      Step("stale", [&](TKelvoDriver& d) { return okStale = d.Registers().ReadReg(stale, "s"); })});
        QCOMPARE(r.ErrText, QString());
        QCOMPARE(mixed.Value.JoinText(), QStringLiteral("x 5"));
        // Decoded from the 64-bit value, the last item sets the record's kind to vtReal.
        QCOMPARE(int(mixed.ValType), int(vtReal)); // the last value's kind: a number
        QVERIFY(ok570);
        // The answer named register 570, so the string is accepted even though the request asked
        // for 9002 as an integer.
        QCOMPARE(as570.Value.Item(0).toString(), QStringLiteral("0000123456"));
        QVERIFY(okStale);
        QCOMPARE(stale.ErrText, QString());
    }

    void sequenceMismatchTwice()
    {
        TDriverFixture f;
        SetInts(f.Engine, 100, 1);
        f.Run({});
        // Every answer now has the wrong sequence number, so the repeat fails as well and the
        // batch ends with the out-of-sync message.
        f.Engine.Faults().SetWrongSeqAlways(true);
        TRegRec a(100, vtInteger);
        const TBatchResult r = f.Run({ReadStep("a", a)});
        QCOMPARE(r.ErrText, QStringLiteral("Рассинхронизация пакетов"));
    }
};

// QTEST_GUILESS_MAIN creates a QCoreApplication, whose event loop runs the hooks and end events on
// the main thread.
QTEST_GUILESS_MAIN(TestDriver)
#include "test_driver.moc"
