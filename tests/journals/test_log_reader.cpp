// The controller's own log read end to end against the simulator: offsets,
// the whole log, its end, a stop between blocks, busy answers, nonsense,
// and saving the text.

#include "../driver/driver_fixture.h"
#include "journals/journal_progress.h"
#include "journals/local_db.h"
#include "journals/log_reader.h"
#include "sim/sim_journal_records.h"
#include "sim/sim_journals.h"

#include <optional>

namespace {

// The offsets the tool asked for, and answers a test puts in instead of the
// controller's (call counts from 1).
struct TSpy {
    // The first int64 argument of each log request, in the order the requests came.
    QList<qint64> Offsets;
    // Returning nullopt lets the simulator answer as usual.
    std::function<std::optional<TSimAnswer>(int call, TkhCommand& command, TSimDevice& device)> Answer;
};

std::shared_ptr<TSpy> Spy(TDriverFixture& f)
{
    auto spy = std::make_shared<TSpy>();
    // The offset is read from a copy, so the command handed on still starts at its first argument.
    f.Engine.SetHandler(46, [spy](TkhCommand& command, TSimDevice& device) -> TSimAnswer {
        TkhCommand copy = command;
        qint64 offset = 0;
        copy.GetInt64(offset);
        spy->Offsets << offset;
        if (spy->Answer)
            if (auto a = spy->Answer(int(spy->Offsets.size()), command, device))
                return *a;
        return SimDeviceLog(command, device);
    });
    return spy;
}

// The log size and the number of bytes per answered block, 96 unless given.
void SetLog(TDriverFixture& f, qint32 size, qint32 block = 96)
{
    TSimJournalProfile p;
    p.LogSize = size;
    p.LogBlock = block;
    SetSimJournals(f.Engine.Device(), p);
}

TBatchResult Read(TDriverFixture& f, TLocalDB& db, qint32 start, bool save = false, TJournalProgress* progress = nullptr,
                  qint64* offset = nullptr)
{
    auto* action = new TActionReadLog(&db, progress, save, start);
    // When asked for, the reached offset is taken from the action inside Run's callback.
    return f.Run(TSteps{action}, [&](TActionList*) {
        if (offset)
            *offset = action->Offset();
    });
}

TSimAnswer Block(qint64 at, const QByteArray& bytes)
{
    // A log answer: the next offset, then the bytes as a Latin-1 string.
    return TSimAnswer(46).Add(TSimArg::Of(vtInt64, at)).Add(TSimArg::Of(vtString, QString::fromLatin1(bytes)));
}

} // namespace

class TestLogReader : public QObject {
    Q_OBJECT

private slots:
    void wholeLog()
    {
        TDriverFixture f;
        SetLog(f, 5000);
        const auto spy = Spy(f);
        TLocalDB db(m_dir.path());
        qint64 offset = 0;
        // Reading all 5000 bytes from 0 must end at offset 5000 with the simulator's exact bytes.
        // Strictly rising offsets show that no block was asked for twice.
        QCOMPARE(Read(f, db, 0, false, nullptr, &offset).ErrText, QString());
        TSimJournalProfile p;
        p.LogSize = 5000;
        QCOMPARE(db.DevLog(), SimDevLogBytes(p, 0, 5000));
        QCOMPARE(offset, 5000);
        QCOMPARE(spy->Offsets.first(), 0);
        for (int i = 1; i < spy->Offsets.size(); ++i)
            QVERIFY(spy->Offsets[i] > spy->Offsets[i - 1]);
    }

    void start_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<qint64>("asked");
        QTest::addColumn<qint64>("from");
        QTest::addColumn<qint64>("to");
        // Start counts in KiB, and a negative start counts from the end. -4 asks for -4096 and
        // gets 5904..10000. 2 asks for 2048 and gets 2048..2240, which is two 96-byte blocks. -40
        // asks for -40960, more than the 10000 bytes there are, and gets the whole log from 0.
        QTest::newRow("last 4 KiB") << -4 << qint64(-4096) << qint64(10000 - 4096) << qint64(10000);
        QTest::newRow("2 blocks from 2 KiB") << 2 << qint64(2048) << qint64(2048) << qint64(2048 + 2 * 96);
        QTest::newRow("more than the log") << -40 << qint64(-40960) << qint64(0) << qint64(10000);
    }
    void start()
    {
        QFETCH(int, start);
        QFETCH(qint64, asked);
        QFETCH(qint64, from);
        QFETCH(qint64, to);
        TDriverFixture f;
        SetLog(f, 10000);
        const auto spy = Spy(f);
        TLocalDB db(m_dir.path());
        QCOMPARE(Read(f, db, start).ErrText, QString());
        QCOMPARE(spy->Offsets.first(), asked);
        TSimJournalProfile p;
        p.LogSize = 10000;
        QCOMPARE(db.DevLog(), SimDevLogBytes(p, from, to - from));
    }

    // The first request of "the last 4 KiB", literally: 46 -4096.
    void requestBytes()
    {
        TDriverFixture f;
        // With an empty log, the first request is also the last one the engine records.
        SetLog(f, 0);
        TLocalDB db(m_dir.path());
        Read(f, db, -4);
        const QByteArray hex = f.Engine.Counters().LastRequest.toHex();
        QCOMPARE(hex.mid(7, hex.size() - 11), QByteArray("46b4096dd"));
    }

    void answers_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<qint64>("offset");
        // Kind 0 answers with a skipped offset, and the text stays empty at 0. Kind 1 gives "abc"
        // at 100 once, then the empty log, so the offset ends at 100 + 3 = 103. Kinds 2 and 3 swap
        // the argument types. Kind 4 repeats the same block: "abc" is kept and the repeat is
        // refused. Kind 5 never answers.
        QTest::newRow("nothing at once") << 0 << "" << QByteArray() << qint64(0);
        QTest::newRow("abc at 100") << 1 << "" << QByteArray("abc") << qint64(103);
        QTest::newRow("offset as text") << 2 << "Ошибка при чтении лога (номер следующего блока)" << QByteArray()
                                        << qint64(0);
        QTest::newRow("data as number") << 3 << "Ошибка при чтении лога (данные)" << QByteArray() << qint64(0);
        QTest::newRow("the same block again") << 4 << "Ошибка при чтении лога (номер следующего блока)"
                                              << QByteArray("abc") << qint64(103);
        QTest::newRow("no command, twice") << 5 << "Устройство не ответило ни на одну команду запроса"
                                           << QByteArray() << qint64(0);
    }
    void answers()
    {
        QFETCH(int, kind);
        QFETCH(QString, error);
        QFETCH(QByteArray, text);
        QFETCH(qint64, offset);
        TDriverFixture f;
        SetLog(f, 0);
        const auto spy = Spy(f);
        spy->Answer = [kind](int call, TkhCommand&, TSimDevice&) -> std::optional<TSimAnswer> {
            TSimAnswer a(46);
            switch (kind) {
            case 0:
                return a.Add(TSimArg::Of(vtSkip, QVariant())).Add(TSimArg::Of(vtInteger, 5));
            case 1:
                if (call == 1)
                    return Block(100, "abc");
                return std::nullopt;
            case 2:
                return a.Add(TSimArg::Of(vtString, QStringLiteral("1"))).Add(TSimArg::Of(vtString, QStringLiteral("x")));
            case 3:
                return a.Add(TSimArg::Of(vtInteger, 0)).Add(TSimArg::Of(vtInteger, 5));
            case 4:
                return Block(100, "abc");
            default:
                a.Omit = true;
                return a;
            }
        };
        TLocalDB db(m_dir.path());
        qint64 reached = -1;
        QCOMPARE(Read(f, db, 0, false, nullptr, &reached).ErrText.trimmed(), error);
        QCOMPARE(db.DevLog(), text);
        QCOMPARE(reached, offset);
        // Each failure ends the reading within a few requests.
        QVERIFY(spy->Offsets.size() < 5);
    }

    // Stopped between two blocks: the blocks read stay.
    void stop()
    {
        TDriverFixture f;
        SetLog(f, 10000, 50);
        TLocalDB db(m_dir.path());
        auto* action = new TActionReadLog(&db, nullptr, false, 0);
        const auto spy = Spy(f);
        // Abort is called while the second request is being answered. No third request follows,
        // and the text read so far is the start of the log.
        spy->Answer = [action](int call, TkhCommand&, TSimDevice&) -> std::optional<TSimAnswer> {
            if (call == 2)
                action->Abort();
            return std::nullopt;
        };
        const TBatchResult r = f.Run(TSteps{action});
        QCOMPARE(r.ErrText.trimmed(), QStringLiteral("Прервано пользователем"));
        QVERIFY(!db.DevLog().isEmpty());
        QCOMPARE(spy->Offsets.size(), 2);
        TSimJournalProfile p;
        p.LogSize = 10000;
        QCOMPARE(db.DevLog(), SimDevLogBytes(p, 0, db.DevLog().size()));
    }

    // Nine busy answers are waited out and all 300 bytes arrive. A tenth busy answer ends the
    // reading with nothing kept.
    void busy_data()
    {
        QTest::addColumn<int>("busy");
        QTest::addColumn<QString>("error");
        QTest::newRow("nine") << 9 << "";
        QTest::newRow("ten") << 10 << "Команда не может быть выполнена в данной ситуации";
    }
    void busy()
    {
        QFETCH(int, busy);
        QFETCH(QString, error);
        TDriverFixture f;
        SetLog(f, 300);
        SimBusyJournals(f.Engine.Device(), busy, QStringLiteral("4"));
        TLocalDB db(m_dir.path());
        // After the step message of the last busy answer.
        QCOMPARE(Read(f, db, 0).ErrText.split(QStringLiteral("\r\n")).last(), error);
        QCOMPARE(db.DevLog().size(), error.isEmpty() ? 300 : 0);
        // Each time a new request: the same nibble again would be a repeat,
        // which the controller answers with its busy answer again.
        QCOMPARE(f.Engine.Counters().RequestsRepeated, qint64(0));
    }

    void progressAndSave()
    {
        TDriverFixture f;
        SetLog(f, 1000, 100);
        TJournalProgress progress;
        QList<qint64> lengths;
        // With 100-byte blocks, the first notice reports 100 bytes and the last reports 1000.
        connect(&progress, &TJournalProgress::Notice, this, [&](int notice, qint64 value) {
            QCOMPARE(notice, int(TJournalProgress::npLogBytes));
            lengths << value;
        });
        QTemporaryDir dir;
        TLocalDB db(dir.path());
        db.ControllerNumber = 7401;
        QCOMPARE(Read(f, db, 0, true, &progress).ErrText, QString());
        // Events are processed so that any notice posted to this thread's event loop arrives
        // before the checks.
        QCoreApplication::processEvents();
        QCOMPARE(lengths.first(), 100);
        QCOMPARE(lengths.last(), 1000);
        // With save on, the log lands in Dev740Logs/7401.txt and matches the text read.
        QFile saved(dir.filePath(QStringLiteral("Dev740Logs/7401.txt")));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), db.DevLog());
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestLogReader)
#include "test_log_reader.moc"
