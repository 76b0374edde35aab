// The device log: a log of 4 MiB read from the simulator in-process (the
// tool's and the simulator's own work per block), 64 KiB over the
// pseudo-terminal at 115200 baud against the wire time of the bytes moved,
// and the 4 MiB turned into the text the window shows.

#include "link_bench_fixture.h"

#include "journals/dev_log_text.h"
#include "journals/local_db.h"
#include "journals/log_reader.h"
#include "sim/sim_canal.h"
#include "sim/sim_journal_records.h"
#include "sim/sim_journals.h"

#include <QDir>
#include <QElapsedTimer>

namespace {

constexpr qint32 kBigLog = 4 << 20;
constexpr qint32 kLineLog = 64 << 10;
// About the most one answer of a 200-byte packet carries.
constexpr qint32 kBlock = 128;

void SetLog(TSimEngine& engine, qint32 size)
{
    TSimJournalProfile p;
    p.LogSize = size;
    p.LogBlock = kBlock;
    SetSimJournals(engine.Device(), p);
}

QString RunRead(TKelvoDriver& driver, TLocalDB& db)
{
    auto list = std::make_unique<TActionList>(&driver);
    list->Add<TActionReadLog>(&db, nullptr, false, 0);
    auto err = std::make_shared<QString>();
    list->OnActionEnd = [err](TActionList*, const QString& e) { *err = e; };
    driver.Run(std::move(list));
    while (!driver.WaitIdle(600000)) {
    }
    return *err;
}

// range(0): baud rate, 0 for in-process.
void BM_ReadDevLog(benchmark::State& state)
{
    const int baud = int(state.range(0));
    EnsureApplication();
    std::unique_ptr<TBenchLink> line;
    TSimEngine local;
    TKelvoDriver localDriver{TKelvoDriver::ckNone, QStringLiteral("/nonexistent/Errors.ini")};
    TSimEngine* engine = &local;
    TKelvoDriver* driver = &localDriver;
    if (baud > 0) {
        line = std::make_unique<TBenchLink>(baud);
        engine = &line->engine;
        driver = &line->driver;
    } else {
        localDriver.SetChannel(std::make_unique<TSimCanal>(local));
    }
    const qint32 size = baud > 0 ? kLineLog : kBigLog;
    SetLog(*engine, size);
    double seconds = 0;
    qsizetype read = 0;
    for (auto _ : state) {
        TLocalDB db(QDir::tempPath());
        engine->ResetCounters();
        QElapsedTimer t;
        t.start();
        const QString err = RunRead(*driver, db);
        seconds = t.nsecsElapsed() / 1e9;
        read = db.DevLog().size();
        if (!err.isEmpty())
            state.SkipWithError(err.toUtf8().constData());
    }
    const TSimCounters c = engine->Counters();
    state.counters["log_bytes"] = double(read);
    state.counters["log_bytes_per_s"] = seconds > 0 ? read / seconds : 0;
    if (line) {
        line->Report(state, baud, seconds, c);
    } else {
        state.counters["exchanges"] = double(c.RequestsReceived);
        state.counters["wall_s"] = seconds;
    }
}

void BM_DevLogViewText(benchmark::State& state)
{
    TSimJournalProfile p;
    p.LogSize = kBigLog;
    QByteArray log = SimDevLogBytes(p, 0, kBigLog);
    // A NUL every kilobyte, as a controller's log may hold.
    for (qsizetype i = 0; i < log.size(); i += 1024)
        log[i] = '\0';
    for (auto _ : state)
        benchmark::DoNotOptimize(DevLogViewText(DevLogShownBytes(log)).size());
    state.SetBytesProcessed(state.iterations() * log.size());
}

} // namespace

BENCHMARK(BM_ReadDevLog)->ArgName("baud")->Arg(0)->Arg(115200)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DevLogViewText)->Unit(benchmark::kMillisecond);
