// The two charts redrawn offscreen at the size their windows give them: the
// calibration curve of a 4,000-point table (a few points falling), and the
// history of about 10,000 tank measurements of the simulator's usual mix.
// Goal: each redraw (new data, layout and paint) under 50 ms.

#include "journals/level_list.h"
#include "model/tarir_check.h"
#include "ui/pages/tank_history_chart.h"
#include "ui/service/tarir_chart.h"

#include "sim_event_store.h"

#include "offscreen_application.h"

#include <QApplication>
#include <QLineSeries>
#include <QScatterSeries>

#include <benchmark/benchmark.h>

namespace {

// About one event in eight is a measurement: this many give some 10,000.
constexpr int kEvents = 84000;
constexpr int kTarirPoints = 4000;

TTarirData RisingTable(int points)
{
    TTarirData table;
    for (int i = 0; i < points; ++i)
        table.append(TTarirPoint{i * 5, TCurrency{qint64(i) * 12345 + (i % 997 == 500 ? -40000 : 0)}});
    return table;
}

// New data, then what the event loop does with it, then the paint.
void Redraw(QWidget& view)
{
    QApplication::processEvents();
    view.repaint();
}

void BM_TarirCurve(benchmark::State& state)
{
    OffscreenApplication();
    const TTarirData table = RisingTable(kTarirPoints);
    TTarirChart chart;
    chart.resize(440, 380);
    chart.show();
    Redraw(chart);
    for (auto _ : state) {
        chart.Show(table, TarirFaults(table));
        Redraw(chart);
    }
    state.counters["points"] = double(chart.Curve()->count());
    state.counters["faults"] = double(chart.FaultPoints()->count());
}
BENCHMARK(BM_TarirCurve)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TankHistory(benchmark::State& state)
{
    OffscreenApplication();
    const TLocalDB& store = SimEventStore(kEvents);
    TLevelList levels;
    levels.Reset(store);
    TTankHistoryChart chart;
    chart.resize(940, 300);
    chart.show();
    Redraw(chart);
    for (auto _ : state) {
        chart.Show(store, levels);
        Redraw(chart);
    }
    state.counters["measurements"] = levels.Count();
    state.counters["tanks"] = double(chart.LevelLines().size());
}
BENCHMARK(BM_TankHistory)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
