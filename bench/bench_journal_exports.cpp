// What the journal pages and exports cost without a window: the event
// list's sort over 100,000 events of the usual mix by every column in both
// directions (goal: under 150 ms), and the HTML report of 100 parameters and
// 10,000 fills, made and written (goal: under 1 s).

#include "journals/event_order.h"
#include "journals/event_types.h"
#include "journals/fill_list.h"
#include "journals/local_db.h"
#include "model/html_report.h"
#include "model/param_catalogue.h"
#include "model/param_report_table.h"
#include "sim_event_store.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

constexpr int kEvents = 100000;
constexpr int kFills = 10000;
constexpr int kParams = 100;

// The store is handed out by const reference; both event benchmarks only read it.
const TLocalDB& EventStore()
{
    return SimEventStore(kEvents);
}

// Column in range(0), direction in range(1): 0 first, 1 second.
void BM_EventSort(benchmark::State& state)
{
    const TLocalDB& db = EventStore();
    const int column = int(state.range(0));
    for (auto _ : state) {
        // A fresh order each iteration: one Click sorts by the column, and a second Click on the
        // same column, when range(1) is 1, gives the other direction.
        TEventOrder order;
        order.Click(column);
        if (state.range(1) == 1)
            order.Click(column);
        order.Apply(db);
        // Reading position 0 keeps the sorted result in use.
        benchmark::DoNotOptimize(order.Position(0));
    }
    // A fixed figure, sizeof(qint32) or 4 bytes, not a measurement.
    state.counters["index_bytes_per_row"] = double(sizeof(qint32));
}

// What the sort by "Описание" costs before it compares: every event's
// information text.
void BM_EventInfoTexts(benchmark::State& state)
{
    const TLocalDB& db = EventStore();
    for (auto _ : state) {
        qsizetype chars = 0;
        // The text lengths are summed so every EventInfo result is used.
        for (int i = 0; i < db.EventCount(); ++i)
            chars += EventInfo(*db.Event(i)).size();
        benchmark::DoNotOptimize(chars);
    }
}

void FillStore(TLocalDB& db)
{
    // Wallets 0 to 2 are registered; one fill in four (i % 4 == 3) names wallet 255, the others
    // wallet i % 3.
    for (int w = 0; w < 3; ++w)
        db.AddWallet(w);
    for (int i = 0; i < kFills; ++i) {
        TFillInput f;
        f.RecordNo = i;
        f.FillId = 120000 + i;
        f.Device = QStringLiteral("АЗС №1 (7401)");
        // Every tenth fill is cash; the rest carry an uppercase hex card, e.g. i = 1 gives
        // 0x10000000 + 7919 = 10001EEF.
        f.Card = i % 10 == 0 ? QStringLiteral("НАЛИЧНЫЕ") : QString::number(0x10000000 + i * 7919, 16).toUpper();
        f.Card2 = i % 3 == 0 ? QStringLiteral("A1B2") : QString();
        f.Wallet = i % 4 == 3 ? 255 : i % 3;
        // Fills are ten minutes apart: fill i comes i * 600 seconds after the first.
        f.Moment = QDateTime(QDate(2024, 3, 1), QTime(6, 0)).addSecs(i * 600);
        f.Volume = TCurrency{(i % 500 + 1) * 1234};
        // Odd fills get a mass of -10000; even ones (i % 500 + 1) * 987, so i = 4 gives 4935.
        f.Mass = TCurrency{i % 2 ? -10000 : (i % 500 + 1) * 987};
        f.Totaliser = TCurrency{qint64(i) * 4321000};
        f.Side = i % 4 + 1;
        f.Hose = i % 3 + 1;
        f.HoseAddr = i % 12 + 1;
        f.Fuel = i % 3;
        f.OrderId = 5000 + i;
        f.Tank = i % 3 + 1;
        db.AddFill(f);
    }
}

void BM_HtmlReport(benchmark::State& state)
{
    TParamList params;
    BuildMainCatalogue(params, true);
    // The catalogue, topped up to a hundred entries.
    for (int i = params.Count(); i < kParams; ++i)
        params.Add(TParam::Integer(pgDevice, 9000 + i, QStringLiteral("Параметр %1").arg(i), 0, 0, 1000));
    for (int i = 0; i < params.Count(); ++i)
        params.Items(i)->Value.SetSingle(i * 3);
    TLocalDB db(QDir::tempPath());
    FillStore(db);
    TFillList fills(db);
    fills.Reset();
    const TParamReportTable paramTable(params, [](const TParam& p) { return p.ValueText(0); });
    TConfRec conf;
    conf.sideCount = 4;
    // Four sides of three nozzles each, numbered 1 to 12 across the sides.
    for (int s = 0; s < 4; ++s) {
        conf.Sides[size_t(s)].nozzleCnt = 3;
        for (int h = 0; h < 3; ++h)
            conf.Sides[size_t(s)].Nozzles[size_t(h)] = {quint8(s * 3 + h + 1), quint8(h), 1, true};
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.html"));
    qint64 bytes = 0;
    for (auto _ : state) {
        // Each iteration makes the report and writes it to the same path; the file's size is then
        // read back.
        SaveHtmlReport(path, &conf, {&paramTable, &fills});
        bytes = QFileInfo(path).size();
    }
    state.counters["params"] = params.Count();
    state.counters["fills"] = fills.Count();
    state.counters["file_bytes"] = double(bytes);
}

} // namespace

// Four columns times two directions: eight runs.
BENCHMARK(BM_EventSort)
    ->ArgsProduct({{TEventOrder::ecNumber, TEventOrder::ecMoment, TEventOrder::ecEvent, TEventOrder::ecInfo}, {0, 1}})
    ->ArgNames({"column", "second"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_EventInfoTexts)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HtmlReport)->Unit(benchmark::kMillisecond)->UseRealTime();
