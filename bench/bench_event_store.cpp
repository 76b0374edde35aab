// The journal store's memory: 100,000 events of the usual mix, as the
// simulator makes them, read from their answer commands and stored. Reports
// the heap the store holds per event (goal: at most 300 bytes) and how fast
// events are read and stored.

#include "journals/event_types.h"
#include "journals/local_db.h"
#include "protocol/kh_parser.h"
#include "sim/sim_answer.h"
#include "sim/sim_journal_records.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>

#include <malloc.h>

namespace {

constexpr int kEvents = 100000;

// The answer command of the table method for one event.
QByteArray Packet(const TSimRecord& event)
{
    TSimAnswer answer(6);
    for (const TSimValue& v : event)
        answer.Add(TSimArg::Of(v.Type, v.Value));
    TkhParser p;
    p.Init(QByteArray(), TkhParser::pmInner, 600);
    WriteSimAnswer(p, answer);
    p.FinishInner();
    return p.Bytes();
}

size_t HeapInUse()
{
    return mallinfo2().uordblks;
}

void BM_EventStore(benchmark::State& state)
{
    TSimJournalProfile profile;
    profile.Wallets = {0, 1, 2};
    profile.Events.Count = kEvents;
    QList<QByteArray> packets;
    packets.reserve(kEvents);
    for (qint32 i = 0; i < kEvents; ++i)
        packets << Packet(SimEventRecord(profile, i));

    double bytesPerEvent = 0;
    double seconds = 0;
    for (auto _ : state) {
        malloc_trim(0);
        const size_t before = HeapInUse();
        QElapsedTimer timer;
        timer.start();
        TLocalDB db(QDir::tempPath());
        for (const QByteArray& packet : packets) {
            TkhParser reader;
            reader.Init(packet, TkhParser::pmInner, 600);
            reader.SetPositioned();
            const auto command = reader.NextCommand();
            TEventRec e;
            ParseEvent(*command, db, e);
            db.AddEvent(e);
        }
        seconds = timer.nsecsElapsed() / 1e9;
        bytesPerEvent = double(HeapInUse() - before) / kEvents;
        benchmark::DoNotOptimize(db.EventCount());
    }
    state.counters["bytes_per_event"] = bytesPerEvent;
    state.counters["events_per_s"] = kEvents / seconds;
    state.counters["record_bytes"] = double(sizeof(TEventRec));
}

} // namespace

BENCHMARK(BM_EventStore)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
