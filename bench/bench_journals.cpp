// Reading 10,000 fills and 10,000 events from the simulator, over the
// pseudo-terminal at 115200 baud and in-process: wall time, bytes each way,
// exchanges, and over the line the ratio of wall time to wire time.

#include "link_bench_fixture.h"

#include "journals/event_reader.h"
#include "journals/fill_reader.h"
#include "journals/local_db.h"
#include "sim/sim_canal.h"
#include "sim/sim_journals.h"

#include <QDir>
#include <QElapsedTimer>

namespace {

constexpr qint32 kRecords = 10000;

// Sets four registers and journals of kRecords fills and kRecords events over wallets 0 to 2, with
// fill ids starting at 1000.
void SetController(TSimEngine& engine)
{
    TSimDevice& d = engine.Device();
    d.SetRegister(QStringLiteral("55"), vtInteger, {3});
    d.SetRegister(QStringLiteral("52"), vtInt64, {7401});
    d.SetRegister(QStringLiteral("113"), vtInteger, {9});
    d.SetRegister(QStringLiteral("507"), vtString, {QStringLiteral("АЗС №1")});
    TSimJournalProfile p;
    p.Wallets = {0, 1, 2};
    p.FirstFillId = 1000;
    p.Fills.Count = kRecords;
    p.Events.Count = kRecords;
    SetSimJournals(d, p);
}

// Runs one reader to its end; the batch's error text.
QString RunAction(TKelvoDriver& driver, std::unique_ptr<TAction> action)
{
    auto list = std::make_unique<TActionList>(&driver);
    list->Add(std::move(action));
    auto err = std::make_shared<QString>();
    // err is shared with the callback so the text outlives the list once it is moved into the
    // driver; each action end overwrites it, so the last one is returned.
    list->OnActionEnd = [err](TActionList*, const QString& e) { *err = e; };
    driver.Run(std::move(list));
    // Polls WaitIdle until the driver reports idle; the loop has no other way out.
    while (!driver.WaitIdle(600000)) {
    }
    return *err;
}

// The driver on the in-process channel: no line at all, only the tool's
// and the simulator's own work.
struct TInProcess {
    TInProcess()
    {
        EnsureApplication();
        driver.SetChannel(std::make_unique<TSimCanal>(engine));
        // An action that only returns true runs once here, so the driver's first run lies outside
        // the timed reads.
        RunAction(driver, std::make_unique<TActionCall>(QStringLiteral("bench"), [](TKelvoDriver&) { return true; }));
    }
    // engine is declared before driver, so it is built first and destroyed last, outliving the
    // channel over it that driver holds.
    TSimEngine engine;
    TKelvoDriver driver{TKelvoDriver::ckNone, QStringLiteral("/nonexistent/Errors.ini")};
};

std::unique_ptr<TAction> Reader(int journal, TLocalDB& db)
{
    if (journal == 0)
        return std::make_unique<TActionRead>(&db);
    return std::make_unique<TActionReadEvents>(nullptr, false, kRecords, QList<qint32>{}, &db);
}

int Stored(int journal, const TLocalDB& db)
{
    return journal == 0 ? db.FillCount() : db.EventCount();
}

// range(0): 0 fills, 1 events; range(1): baud rate, 0 for in-process.
void BM_ReadJournal(benchmark::State& state)
{
    const int journal = int(state.range(0));
    const int baud = int(state.range(1));
    std::unique_ptr<TBenchLink> line;
    std::unique_ptr<TInProcess> local;
    TSimEngine* engine = nullptr;
    TKelvoDriver* driver = nullptr;
    if (baud > 0) {
        line = std::make_unique<TBenchLink>(baud);
        engine = &line->engine;
        driver = &line->driver;
    } else {
        local = std::make_unique<TInProcess>();
        engine = &local->engine;
        driver = &local->driver;
    }
    SetController(*engine);
    double seconds = 0;
    int stored = 0;
    for (auto _ : state) {
        // A new store each iteration and counters reset, so the figures cover one read.
        TLocalDB db(QDir::tempPath());
        engine->ResetCounters();
        QElapsedTimer t;
        t.start();
        const QString err = RunAction(*driver, Reader(journal, db));
        seconds = t.nsecsElapsed() / 1e9;
        stored = Stored(journal, db);
        // An error text starting with <EC> is not treated as a failure; any other marks the run
        // failed.
        if (!err.isEmpty() && !err.startsWith(QStringLiteral("<EC>")))
            state.SkipWithError(err.toUtf8().constData());
    }
    const TSimCounters c = engine->Counters();
    state.counters["records_stored"] = stored;
    // The rate uses the kRecords requested, not the count stored.
    state.counters["records_per_s"] = seconds > 0 ? kRecords / seconds : 0;
    if (line) {
        line->Report(state, baud, seconds, c);
    } else {
        // Without a line there is no wire time to compare, so only raw counters are reported.
        state.counters["bytes_to_device"] = double(c.BytesIn);
        state.counters["bytes_from_device"] = double(c.BytesOut);
        state.counters["exchanges"] = double(c.RequestsReceived);
        state.counters["wall_s"] = seconds;
    }
}

} // namespace

// Fills and events, each in-process and at 115200 baud, one iteration apiece.
BENCHMARK(BM_ReadJournal)
    ->ArgNames({"events", "baud"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 115200})
    ->Args({1, 115200})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
