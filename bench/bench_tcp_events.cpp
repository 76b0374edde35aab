// Reading 10,000 events over TCP loopback from a simulated controller
// dialling the tool's server, plain and in protected mode: events a second
// into the journal store, and the exchanges it took.

#include "tcp_bench_fixture.h"

#include "journals/event_reader.h"
#include "journals/local_db.h"
#include "sim/sim_journals.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

namespace {

// The same count sizes the simulated journal, the read request and the check that every event
// arrived in the store.
constexpr qint32 kEvents = 10000;

void BM_TcpReadEvents(benchmark::State& state)
{
    const bool secure = state.range(0) != 0;
    TTcpBenchLink link(secure);
    TSimJournalProfile journals;
    journals.Events.Count = kEvents;
    SetSimJournals(link.engine.Device(), journals);
    if (const QString err = link.StartSession(); !err.isEmpty()) {
        state.SkipWithError(err.toUtf8().constData());
        return;
    }
    double seconds = 0;
    qint64 stored = 0;
    // Each pass gets a fresh temporary folder and store and zeroed engine counters, so what it
    // stores and counts comes from this read alone.
    for (auto _ : state) {
        QTemporaryDir folder;
        TLocalDB db(folder.path());
        link.engine.ResetCounters();
        QElapsedTimer t;
        t.start();
        const QString err =
            link.Run(std::make_unique<TActionReadEvents>(nullptr, false, kEvents, QList<qint32>{}, &db));
        // Assigned, not added: the rates describe the last pass, and Iterations(1) makes that the
        // only pass.
        seconds = t.nsecsElapsed() / 1e9;
        stored = db.EventCount();
        if (!err.isEmpty())
            state.SkipWithError(err.toUtf8().constData());
        else if (stored != kEvents)
            state.SkipWithError("not every event was stored");
    }
    // The engine counters are reset at the start of each pass, so after the loop they hold the
    // last pass's exchanges and bytes.
    const TSimCounters c = link.engine.Counters();
    state.counters["events_stored"] = double(stored);
    state.counters["events_per_s"] = seconds > 0 ? double(stored) / seconds : 0;
    state.counters["exchanges"] = double(c.AnswersSent);
    state.counters["bytes_from_device"] = double(c.BytesOut);
    state.SetLabel(secure ? "secure" : "plain");
}

} // namespace

BENCHMARK(BM_TcpReadEvents)->ArgName("secure")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
